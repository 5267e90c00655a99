// Freqlut: log frequency (log2 Hz in Q24) to phase increment per sample at the core rate,
// through a one-octave table of 1025 entries with linear interpolation.
#pragma once

#include <cstdint>

class Freqlut {
public:
    // Fills the table for the given rate; the core always uses 44100.
    static void init(double sampleRate);

    // Phase increment (2^24 per cycle) of log frequency f; 0 below 2^-11 Hz and from 2^52 Hz.
    static std::int32_t lookup(std::int32_t f)
    {
        const std::int32_t hi = f >> 24;
        if (hi < -11) return 0;
        const std::int32_t i = (f >> 14) & 1023;
        const std::int64_t low = f & 0x3FFF;
        const auto y = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(lut[i]) +
            static_cast<std::uint32_t>((low * (std::int64_t{lut[i + 1]} - lut[i])) >> 14));
        if (hi <= 20) return y >> (20 - hi);
        if (hi < 52) return static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << (hi - 20));
        return 0;
    }

    // Phase increments of 2^20 Hz .. 2^21 Hz in 1024 steps.
    static std::int32_t lut[1025];
};
