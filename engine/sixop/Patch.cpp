/*
 * Holds the upper limit of each voice and additional byte and checks whole records against them.
 * valid() walks the bytes through maximum() and extraMaximum(), which map a position to its table
 * entry. The name sits in the last ten voice bytes and is read and written in place through the
 * NameText helpers.
 */
#include "sixop/Patch.h"

#include "sixop/NameText.h"

#include <span>

namespace dx7 {

namespace {

constexpr int kNameStart = 145;
constexpr int kNameLength = 10;

// Limits of one 21-byte operator block.
constexpr std::array<std::uint8_t, 21> kOperatorMaximum = {
    99, 99, 99, 99, 99, 99, 99, 99, // EG rates and levels
    99, 99, 99,                     // break point, left and right depth
    3, 3, 7, 3, 7,                  // curves, rate scaling, AM sensitivity, velocity sensitivity
    99, 1, 31, 99, 14,              // output level, mode, coarse, fine, detune
};

// Limits of voice bytes 134..144.
constexpr std::array<std::uint8_t, 11> kVoiceMaximum = {31, 7, 1, 99, 99, 99, 99, 1, 5, 7, 48};

// Limits of additional bytes 12..48.
constexpr std::array<std::uint8_t, 37> kExtraMaximum = {
    3, 1, 1, 3, 12, 12, 3, 7, 1, 12,  // 12..21
    99, 99, 99, 99,                   // 22..25
    99, 99, 99, 99, 99, 99, 99, 100,  // 26..33
    99, 99, 99, 100, 7,               // 34..38
    99, 99, 99, 99, 99, 127, 99, 99,  // 39..46
    7, 1,                             // 47, 48
};

} // namespace

// The six operator blocks share one limit table through the modulo: byte 41 is 41 % 21 = 20, a
// detune, with limit 14. Name bytes get 127, and a negative index gets 0.
int maximum(int i) {
    if (i < 0) return 0;
    if (i <= 125) return kOperatorMaximum[static_cast<std::size_t>(i % 21)];
    if (i <= 133) return 99;
    if (i <= 144) return kVoiceMaximum[static_cast<std::size_t>(i - 134)];
    return 127;
}

int extraMaximum(int i) {
    if (i < 6) return 1;
    if (i < 12) return 7;
    if (i <= 48) return kExtraMaximum[static_cast<std::size_t>(i - 12)];
    return 99;
}

std::array<std::uint8_t, 49> defaultExtra() {
    std::array<std::uint8_t, 49> extra{};
    // Entries 33 and 37 run to 100, so 50 is their midpoint; the other entries not set here start
    // at zero.
    extra[16] = 2;
    extra[33] = 50;
    extra[37] = 50;
    return extra;
}

bool Patch::valid() const {
    // The additional block counts only when extended is set; otherwise its content cannot make the
    // record fail.
    if (extended) {
        for (int i = 0; i < static_cast<int>(extra.size()); ++i)
            if (extra[static_cast<std::size_t>(i)] > extraMaximum(i)) return false;
    }
    for (int i = 0; i < static_cast<int>(data.size()); ++i) {
        const int value = data[static_cast<std::size_t>(i)];
        if (value > maximum(i)) return false;
        // Name bytes also have a lower bound, so control characters fail even though they are
        // under the maximum.
        if (i >= kNameStart && value < 32) return false;
    }
    return true;
}

std::string Patch::name() const {
    // Trailing spaces are dropped, so a name of ten spaces comes back empty.
    return readNameField(std::span(data).subspan(kNameStart, kNameLength));
}

void Patch::setName(std::string s) {
    // The span refers to data itself: text past ten characters is cut, and shorter text is padded
    // over the old name.
    writeNameField(std::span(data).subspan(kNameStart, kNameLength), s);
}

} // namespace dx7
