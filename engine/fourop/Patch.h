// vr::Patch: one four-operator voice as 129 bytes, the record every four-operator model, the
// Korg conversion, the engine, the processor and the editor exchange. Bytes 0..92 follow the
// Yamaha single-voice (VCED) order, 93..115 the additional operator data (ACED), 116..125 the
// aftertouch block and 126..128 the effect program, time and balance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

struct Patch {
    static constexpr std::size_t size = 129;

    // Operator slot k (0 = OP4, 1 = OP2, 2 = OP3, 3 = OP1) starts at byte 13 * k.
    static constexpr int opBlockSize = 13;
    static constexpr int voiceStart = 52;
    static constexpr int nameStart = 77;
    static constexpr int nameLength = 10;
    static constexpr int acedStart = 93;
    static constexpr int aftertouchStart = 116;
    static constexpr int effectProgram = 126;
    static constexpr int effectTime = 127;
    static constexpr int effectBalance = 128;

    std::array<std::uint8_t, size> data = makeEmpty();

    // Turns the record into the initial voice "INIT VOICE".
    void init();
    // Sets bytes 77..86: printable ASCII, clamped to 32..126, padded with spaces.
    void setName(std::string name);
    // The ten name bytes, trailing spaces kept.
    std::string name() const;
    // True when every range-checked byte lies within its limits.
    bool valid() const;

    bool operator==(const Patch&) const = default;

private:
    static constexpr std::array<std::uint8_t, size> makeEmpty() {
        std::array<std::uint8_t, size> bytes{};
        bytes[effectTime] = 20;
        bytes[effectBalance] = 25;
        return bytes;
    }
};

// Maxima of the 13 operator-block bytes, in block order (the release minimum of 1 is separate).
inline constexpr std::array<int, 13> opMax{31, 31, 31, 15, 15, 99, 3, 7, 1, 7, 99, 63, 6};

// Maxima of voice bytes 52..76.
inline constexpr std::array<int, 25> voiceMax{7,  7,  99, 99, 99, 99, 1, 3, 7,  3,  48, 12, 1,
                                              1,  99, 1,  1,  1,  99, 99, 99, 99, 99, 100, 99};

// Maxima of the five ACED bytes of an operator: fixed mode, fixed range, fine, waveform, EG shift.
inline constexpr std::array<int, 5> extraMax{1, 7, 15, 7, 3};

// Labels of the operator-block bytes, in block order.
inline constexpr std::array<const char*, 13> opLabels{
    "Attack", "Decay 1", "Decay 2",  "Release", "Decay level", "Key level", "Rate scale",
    "EG bias sens.", "AM enable", "Velocity", "Output", "Coarse", "Detune"};

// LFO frequency in Hz for LFO speed 0..99 (non-decreasing).
inline constexpr std::array<double, 100> fourOpLfoHz{
    0.001,  0.007,  0.021,  0.042,  0.086,  0.12,   0.193,  0.28,   0.346,  0.426,
    0.533,  0.667,  0.773,  0.907,  1.121,  1.226,  1.44,   1.547,  1.709,  1.923,
    2.242,  2.564,  2.666,  2.994,  3.095,  3.322,  3.861,  4.065,  4.504,  4.694,
    5.128,  5.347,  5.78,   6.211,  6.451,  6.666,  6.849,  7.692,  8.13,   8.547,
    9.009,  9.433,  10.309, 10.752, 11.111, 11.627, 12.048, 12.5,   12.82,  13.227,
    13.227, 14.513, 15.384, 15.384, 16.339, 17.123, 18.018, 18.903, 19.646, 19.646,
    20.618, 21.505, 22.222, 22.321, 23.041, 23.98,  24.752, 24.752, 25.641, 25.641,
    26.455, 27.397, 27.548, 29.325, 30.769, 30.769, 32.573, 34.129, 34.129, 36.363,
    38.022, 38.022, 39.37,  39.37,  41.152, 43.29,  43.29,  44.444, 45.248, 46.082,
    46.082, 47.846, 47.846, 49.504, 49.504, 49.504, 51.282, 52.91,  52.91,  52.91};

} // namespace vr
