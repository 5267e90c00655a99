// Test rig for the OPZ emulator: register writes, a one-channel set-up with a single audible
// operator, rendering, and the chip's published formulas recomputed independently of its tables.
#pragma once

#include "chip/Chip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace opzrig {

inline void write(opz::Chip& chip, int address, int data) {
    chip.write_address(static_cast<std::uint8_t>(address));
    chip.write_data(static_cast<std::uint8_t>(data));
}

// Register slot of operator O1..O4 (given as 1..4) of a channel: O1 = group 0, O3 = 1, O2 = 2, O4 = 3.
inline int slotOf(int channel, int op) {
    constexpr int group[5] = {0, 0, 2, 1, 3};
    return channel + 8 * group[op];
}

// Settings of one operator; the defaults give a full-level sine at MUL 1 that holds its level.
struct OpSettings {
    int dt1 = 0, mul = 1, waveform = 0, fine = 0, tl = 0, ks = 0, fixed = 0, ar = 31, am = 0, d1r = 0,
        dt2 = 0, d2r = 0, egShift = 0, reverb = 0, sl = 0, rr = 15;
};

// Programs one operator in the order that keeps the hidden stores equal to the registers.
inline void programOperator(opz::Chip& chip, int slot, const OpSettings& s) {
    write(chip, 0x40 + slot, s.dt1 << 4 | s.mul);
    write(chip, 0x40 + slot, 0x80 | s.waveform << 4 | s.fine);
    write(chip, 0x60 + slot, s.tl);
    write(chip, 0x80 + slot, s.ks << 6 | s.fixed << 5 | s.ar);
    write(chip, 0xA0 + slot, s.am << 7 | s.d1r);
    write(chip, 0xC0 + slot, s.dt2 << 6 | s.d2r);
    write(chip, 0xC0 + slot, s.egShift << 6 | 0x20 | s.reverb);
    write(chip, 0xE0 + slot, s.sl << 4 | s.rr);
}

inline OpSettings silentOperator() {
    OpSettings s;
    s.tl = 127;
    return s;
}

// Programs a channel: algorithm, feedback, key code and fraction, both outputs on; operators
// O1..O4 from ops[0..3].
inline void programChannel(opz::Chip& chip, int channel, int algorithm, int feedback, int keyCode, int fraction,
                           const OpSettings (&ops)[4]) {
    write(chip, 0x20 + channel, 0x80 | feedback << 3 | algorithm);
    write(chip, 0x28 + channel, keyCode);
    write(chip, 0x30 + channel, fraction << 2 | 1);
    for (int op = 1; op <= 4; ++op) programOperator(chip, slotOf(channel, op), ops[op - 1]);
}

inline void key(opz::Chip& chip, int channel, bool on, int algorithm = 7, int feedback = 0) {
    write(chip, 0x08, channel);
    write(chip, 0x20 + channel, 0x80 | (on ? 0x40 : 0) | feedback << 3 | algorithm);
}

// Channel 0 in algorithm 7 with only O1 audible, keyed on.
inline void playSingle(opz::Chip& chip, const OpSettings& o1, int keyCode = 0x4A, int fraction = 0) {
    const OpSettings ops[4] = {o1, silentOperator(), silentOperator(), silentOperator()};
    programChannel(chip, 0, 7, 0, keyCode, fraction, ops);
    key(chip, 0, true);
}

struct Frames {
    std::vector<std::int32_t> left, right;
};

inline Frames render(opz::Chip& chip, int frames) {
    Frames f;
    f.left.reserve(frames);
    f.right.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        std::int32_t out[2];
        chip.generate(out);
        f.left.push_back(out[0]);
        f.right.push_back(out[1]);
    }
    return f;
}

// True when the signs of the samples are those of a sine whose phase (2^20 per cycle) starts at
// 0 and grows by `step` per frame from the first sample on.
inline bool signsFollowStep(const std::vector<std::int32_t>& samples, std::uint64_t step) {
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const bool negative = (((n + 1) * step) & 0xFFFFF) >= 0x80000;
        if ((samples[n] < 0) != negative) return false;
    }
    return true;
}

// Number of rising zero crossings, as a frequency measure.
inline int risingCrossings(const std::vector<std::int32_t>& samples) {
    int count = 0;
    for (std::size_t n = 1; n < samples.size(); ++n)
        if (samples[n - 1] < 0 && samples[n] >= 0) ++count;
    return count;
}

// The chip's published formulas, computed here in floating point.
inline int logSine(int j) { return static_cast<int>(std::lround(-std::log2(std::sin((2 * j + 1) * M_PI / 1024)) * 256)); }
inline int power(int k) { return static_cast<int>(std::lround(1024 * std::exp2(k / 256.0))); }

// Waveform-0 log magnitude and sign at index i.
inline int sineMagnitude(int i) {
    const int q = i & 511;
    return logSine(q < 256 ? q : 511 - q);
}

// Linear value of a log magnitude with sign at attenuation e.
inline std::int32_t linear(int magnitude, bool negative, int e) {
    const int x = magnitude + 4 * e;
    const std::int32_t v = x >= 3328 ? 0 : (4 * power(255 - x % 256)) >> (x / 256);
    return negative ? -v : v;
}

// The DAC's rounding of one output sum.
inline std::int32_t dac(std::int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    const std::uint64_t m = v >= 0 ? static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(-v - 1);
    int bits = 0;
    while ((m >> bits) != 0) ++bits;
    const int drop = bits > 9 ? bits - 9 : 0;
    return static_cast<std::int32_t>(v & ~((std::int64_t{1} << drop) - 1));
}

// Log-domain value of waveform w (0..7) at index i, as the waveform table describes it.
struct LogValue {
    int magnitude;
    bool negative;
};

inline LogValue waveform(int w, int i) {
    auto shape = [w](int k) {
        LogValue v{sineMagnitude(k), (k & 512) != 0};
        if (w & 1) v.magnitude = std::min(2 * v.magnitude, logSine(0));
        return v;
    };
    const LogValue zero{sineMagnitude(0), false};
    switch (w >> 1) {
    case 0: return shape(i);
    case 1: return i < 512 ? shape(i) : zero;
    case 2: return i < 512 ? shape(2 * i) : zero;
    default: return i < 512 ? shape((2 * i) & 511) : zero;
    }
}

// Waveform index of frame m after a key on (m = 0 is the first frame) for a phase step.
inline int indexAt(int m, std::uint64_t step) { return static_cast<int>(((m + 1) * step >> 10) & 1023); }

// Expected output of a single carrier at attenuation e (levels included) and waveform index i.
inline std::int32_t expectedOutput(int w, int i, int e) {
    const LogValue v = waveform(w, i);
    return dac(linear(v.magnitude, v.negative, e));
}

// Envelope ticks: every third frame, counting frames from the chip's construction (2, 5, 8, ...).
inline bool isTick(int frame) { return frame % 3 == 2; }
inline int tickNumber(int frame) { return (frame + 1) / 3; }

} // namespace opzrig
