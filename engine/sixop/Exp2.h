// Exp2: log-to-linear conversion of the six-operator core. A log level (log2 amplitude in Q24)
// becomes a linear gain through a 1024-entry table of one octave with linear interpolation.
#pragma once

#include <cstdint>

class Exp2 {
public:
    // Fills the table; called once per process before any voice renders.
    static void init();

    // Linear gain of log level x: 0 for x below -24 octaves, 0x7FFFFFFF from 7 octaves up;
    // level 0 gives 2^24.
    static std::int32_t lookup(std::int32_t x)
    {
        const std::int32_t hi = x >> 24;
        if (hi >= 7) return 0x7FFFFFFF;
        if (hi < -24) return 0;
        const std::int32_t i = (x >> 14) & 1023;
        const std::int64_t low = x & 0x3FFF;
        const auto y = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(exp2tab[2 * i + 1]) +
            static_cast<std::uint32_t>((low * exp2tab[2 * i]) >> 14));
        return y >> (6 - hi);
    }

    // 1024 pairs (delta to the next value, value), value i = 2^30 * 2^(i / 1024).
    static std::int32_t exp2tab[2048];
};
