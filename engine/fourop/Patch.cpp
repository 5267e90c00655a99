// The four-operator voice record: initial voice, name handling and range checks.
#include "fourop/Patch.h"

#include <algorithm>

namespace vr {

// Starting from makeEmpty() drops all earlier content, including the effect bytes, which return to
// time 20 and balance 25. Outputs other than OP1 stay 0, which the engine treats as full
// attenuation.
void Patch::init() {
    data = makeEmpty();
    for (int k = 0; k < 4; ++k) {
        const int o = opBlockSize * k;
        data[o + 0] = 31; // attack
        data[o + 3] = 8;  // release
        // An index into the engine's sorted ratio table, where entries 0..3 lie below 1 and entry
        // 4 is exactly 1.0.
        data[o + 11] = 4; // coarse
        data[o + 12] = 3; // detune centre
    }
    data[opBlockSize * 3 + 10] = 90; // OP1 output: the carrier of algorithm 0
    data[54] = 35;                   // LFO speed
    data[62] = 24;                   // transpose centre
    data[63] = 2;                    // pitch-bend range
    data[118] = 50;                  // aftertouch pitch bias centre
    setName("INIT VOICE");
}

void Patch::setName(std::string name) {
    for (int i = 0; i < nameLength; ++i) {
        int c = 32;
        // Going through unsigned char makes a byte such as 0xE9 count as 233 and clamp to 126; as
        // a negative char it would become a space. Characters past the tenth are dropped.
        if (static_cast<std::size_t>(i) < name.size())
            c = std::clamp(static_cast<int>(static_cast<unsigned char>(name[i])), 32, 126);
        data[nameStart + i] = static_cast<std::uint8_t>(c);
    }
}

std::string Patch::name() const {
    return std::string(data.begin() + nameStart, data.begin() + nameStart + nameLength);
}

// Bytes are unsigned, so only the release and the name need a lower bound. The engine uses several
// bytes as table indexes and relies on this check before storing a voice.
bool Patch::valid() const {
    for (int k = 0; k < 4; ++k) {
        const int o = opBlockSize * k;
        for (int i = 0; i < opBlockSize; ++i)
            if (data[o + i] > opMax[i]) return false;
        if (data[o + 3] < 1) return false; // release
    }
    for (int i = 0; i < static_cast<int>(voiceMax.size()); ++i)
        if (data[voiceStart + i] > voiceMax[i]) return false;
    for (int i = 0; i < nameLength; ++i)
        if (data[nameStart + i] < 32) return false;
    for (int i = 87; i <= 92; ++i)
        if (data[i] > 99) return false;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 5; ++i)
            if (data[acedStart + 5 * k + i] > extraMax[i]) return false;
    if (data[113] > 7) return false;
    for (int i = 114; i <= 117; ++i)
        if (data[i] > 99) return false;
    if (data[118] > 100 || data[119] > 99) return false;
    // Bytes 120..125 are carried unchecked.
    return data[effectProgram] <= 10 && data[effectTime] <= 99 && data[effectBalance] <= 99;
}

} // namespace vr
