// Construction of the four-operator engine and everything that turns a voice, its controllers and
// the global tone into chip register writes.
#include "fourop/VireoEngine.h"

#include <algorithm>
#include <cmath>

namespace vr {

namespace {

// Chip note codes of the twelve semitones of an octave (codes 3, 7, 11 and 15 are unused).
constexpr int noteCodes[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

// 12 x log2(3,579,545 / 3,200,000): the chip runs slower than the instrument's original clock.
constexpr double clockOffsetSemitones = 1.9404517372555452;

// A rate scaled by a time factor (0.25..4, larger = slower); 0 stays 0 (that stage never moves).
int scaledRate(int rate, float factor) {
    if (rate == 0) return 0;
    const float s = factor < 0.25f ? -4.0f : 2.0f * std::log2f(std::min(factor, 4.0f));
    return std::clamp(rate - static_cast<int>(std::lroundf(s)), 1, 31);
}

int scaledReleaseRate(int rate, float factor) {
    const float s = factor < 0.25f ? -2.0f : std::log2f(std::min(factor, 4.0f));
    return std::clamp(rate - static_cast<int>(std::lroundf(s)), 1, 15);
}

// Values of the operator detune byte 0..6 (3 = centre) as the chip's DT1 field.
int chipDetune1(int detune) { return detune < 3 ? 7 - detune : detune - 3; }

} // namespace

VireoEngine::VireoEngine() {
    for (auto& p : patchSlots) p.init();
    std::fill(std::begin(bend), std::end(bend), 8192);
    std::fill(std::begin(volume), std::end(volume), 127);
    std::fill(std::begin(expression), std::end(expression), 127);
    std::fill(std::begin(modWheel), std::end(modWheel), 0);
    std::fill(std::begin(aftertouch), std::end(aftertouch), 0);
    std::fill(std::begin(sustain), std::end(sustain), false);

    // Four DT2 steps for each multiplier; multiplier 0 is half of multiplier 1.
    constexpr double detune2Factors[4] = {1.0, 1.41421356237, 1.570560241, 1.731535};
    constexpr double halfRatios[4] = {0.5, 0.707106781185, 0.7852801205, 0.8657675};
    for (int m = 0; m < 16; ++m)
        for (int d = 0; d < 4; ++d)
            ratios[m * 4 + d] = {m == 0 ? halfRatios[d] : m * detune2Factors[d], m, d};
    std::sort(ratios.begin(), ratios.end(),
              [](const Ratio& a, const Ratio& b) { return a.ratio < b.ratio; });
}

void VireoEngine::writeRegister(int address, int value) {
    chip.write_address(static_cast<std::uint8_t>(address));
    chip.write_data(static_cast<std::uint8_t>(value));
}

void VireoEngine::writeKey(int voice, bool on) {
    const auto& p = patchSlots[voices[voice].slot].data;
    writeRegister(0x08, voice);
    writeRegister(0x20 + voice, 0x80 | p[53] << 3 | p[52] | (on ? 0x40 : 0));
}

void VireoEngine::updateLFO(int slot) {
    const auto& p = patchSlots[slot].data;
    long rate = 0;
    if (!lfoHzMode) {
        rate = std::lround(p[54] * 255.0 / 99.0);
    } else {
        const double target = fourOpLfoHz[p[54]];
        double best = 0.0;
        for (int i = 0; i < 256; ++i) {
            const double hz = std::ldexp((16 + i % 16) * chipRate, i / 16 - 30);
            const double difference = std::abs(hz - target);
            if (i == 0 || difference < best) {
                best = difference;
                rate = i;
            }
        }
    }
    writeRegister(0x18, static_cast<int>(rate));
    writeRegister(0x19, static_cast<int>(std::lround(p[57] * 127.0 / 99.0)));
    writeRegister(0x19, static_cast<int>(std::lround(p[56] * 127.0 / 99.0)) | 0x80);
    writeRegister(0x1B, p[58] << 4 | p[59]);
}

void VireoEngine::programSlot(int voice, bool rekey, bool skipKeyOn) {
    // A stolen voice's channel still carries the old note; the new one is programmed at its key on.
    if (stealing(voice)) return;
    const Voice& v = voices[voice];
    const auto& p = patchSlots[v.slot].data;
    const int part = multiPart ? v.slot : 0;
    const GlobalTone& t = globalTone;

    writeRegister(0x08, voice);
    if (rekey) writeRegister(0x20 + voice, 0x80 | p[53] << 3 | p[52]);

    // Attenuation shared by all four operators: the part's volume and expression.
    const bool muted = volume[part] == 0 || expression[part] == 0;
    const int loudness =
        muted ? 0
              : static_cast<int>(std::log10(expression[part] * (volume[part] / 127.0) / 127.0) *
                                 -20.0 / 0.75);
    const double velocityDepth = (127 - v.velocity) / 127.0;

    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* o = &p[Patch::opBlockSize * k];
        const std::uint8_t* x = &p[Patch::acedStart + 5 * k];
        const int r = voice + 8 * k;
        const Ratio& ratio = ratios[o[11]];
        const bool fixed = x[0] != 0;

        writeRegister(0x40 + r, fixed ? x[1] << 4 | o[11] >> 2
                                      : chipDetune1(o[12]) << 4 | ratio.multiplier);
        writeRegister(0x40 + r, x[3] << 4 | x[2] | 0x80);

        int totalLevel = 127;
        if (!muted) {
            const int base = o[10] == 0 ? 127 : static_cast<int>(std::lround((99 - o[10]) * 0.75));
            const int levelScaling = o[5] * std::max(v.note - 60, 0) / 240;
            const float kvs = std::clamp(o[9] + 7.0f * t.velocity, 0.0f, 7.0f);
            const int velocityTerm = static_cast<int>(kvs * velocityDepth * 5.5);
            const int bias = aftertouch[part] != 0 && p[119] != 0
                                 ? static_cast<int>(p[119] * (aftertouch[part] / 127.0) * 0.25)
                                 : 0;
            totalLevel =
                std::clamp(base + levelScaling + velocityTerm + bias + loudness, 0, 127);
        }
        writeRegister(0x60 + r, totalLevel);

        writeRegister(0x80 + r, o[6] << 6 | x[0] << 5 | scaledRate(o[0], t.attack));
        writeRegister(0xA0 + r, o[8] << 7 | scaledRate(o[1], t.decay));
        writeRegister(0xC0 + r, (fixed ? 0 : ratio.detune2 << 6) | scaledRate(o[2], t.decay));
        writeRegister(0xC0 + r, x[4] << 6 | p[113] | 0x20);
        const int sustainLevel = std::clamp(o[4] + static_cast<int>(std::lroundf(t.sustain)), 0, 15);
        writeRegister(0xE0 + r, (15 - sustainLevel) << 4 | scaledReleaseRate(o[3], t.release));
    }

    const int pms = std::clamp(std::max<int>(p[60], p[71] * modWheel[part] / 1778) +
                                   p[116] * aftertouch[part] / 1778,
                               0, 7);
    writeRegister(0x38 + voice, pms << 4 | p[61]);

    updatePitch(voice);

    if (!skipKeyOn) writeKey(voice, keyHeld(voice) && !keyOnDeferred(voice));
}

void VireoEngine::updatePitch(int voice) {
    const Voice& v = voices[voice];
    if (v.note < 0 || stealing(voice)) return;
    const auto& p = patchSlots[v.slot].data;
    const int part = multiPart ? v.slot : 0;
    const double n = voice == 0 && mono ? glidePitch : static_cast<double>(v.note);

    double f = (p[62] + n - 24) + p[63] * ((bend[part] - 8192) / 8192.0) + clockOffsetSemitones - 13;
    f = std::clamp(f, 0.0, 95.984375);
    int h = static_cast<int>(std::floor(f));
    const long q = std::lround((f - h) * 64);
    int fraction = 0;
    if (q == 64) {
        h += 1;
        fraction = 1;
    } else {
        fraction = static_cast<int>(q) * 4 + 1;
    }
    const int keyCode = (h / 12) << 4 | noteCodes[h % 12];

    if (keyCode != keyCodeCache[voice]) {
        keyCodeCache[voice] = keyCode;
        writeRegister(0x28 + voice, keyCode);
    }
    if (fraction != keyFractionCache[voice]) {
        keyFractionCache[voice] = fraction;
        writeRegister(0x30 + voice, fraction);
    }
}

void VireoEngine::setPatch(int slot, const Patch& patch) {
    if (slot < 0 || slot >= numVoices) return;
    auto& stored = patchSlots[slot];
    // The effect bytes 126..128 belong to the effect unit; they neither count as a change nor
    // get stored on their own. The processor hands the voice over every block, so the cheap
    // comparison comes before the range check.
    if (std::equal(patch.data.begin(), patch.data.begin() + Patch::effectProgram,
                   stored.data.begin()))
        return;
    if (!patch.valid()) return;
    stored = patch;
    updateLFO(slot);
    reprogramSlotVoices(slot);
}

void VireoEngine::setGlobalTone(GlobalTone tone) {
    // A value that is not a number counts as neutral rather than reaching the rate and
    // level arithmetic.
    const GlobalTone neutral{};
    if (std::isnan(tone.attack)) tone.attack = neutral.attack;
    if (std::isnan(tone.decay)) tone.decay = neutral.decay;
    if (std::isnan(tone.sustain)) tone.sustain = neutral.sustain;
    if (std::isnan(tone.release)) tone.release = neutral.release;
    if (std::isnan(tone.velocity)) tone.velocity = neutral.velocity;
    tone.attack = std::clamp(tone.attack, 0.25f, 4.0f);
    tone.decay = std::clamp(tone.decay, 0.25f, 4.0f);
    tone.release = std::clamp(tone.release, 0.25f, 4.0f);
    tone.sustain = std::clamp(tone.sustain, -15.0f, 15.0f);
    tone.velocity = std::clamp(tone.velocity, -1.0f, 1.0f);
    if (tone.attack == globalTone.attack && tone.decay == globalTone.decay &&
        tone.sustain == globalTone.sustain && tone.release == globalTone.release &&
        tone.velocity == globalTone.velocity)
        return;
    globalTone = tone;
    for (int voice = 0; voice < numVoices; ++voice)
        if (voices[voice].note >= 0) programSlot(voice, false, false);
}

void VireoEngine::reprogramSlotVoices(int slot) {
    for (int voice = 0; voice < numVoices; ++voice)
        if (voices[voice].note >= 0 && voices[voice].slot == slot) programSlot(voice, false, false);
}

} // namespace vr
