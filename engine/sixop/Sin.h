// Sin: the sine of the six-operator core. One cycle is 2^24 phase units; the table holds 1024
// points with linear interpolation in between, peak amplitude 2^24.
#pragma once

#include <cstdint>

class Sin {
public:
    // Fills the table by integer rotation; called once per process before any voice renders.
    static void init();

    // Sine of phase p (only bits 0..23 count), full scale 2^24.
    static std::int32_t lookup(std::int32_t p)
    {
        const std::int32_t i = (p >> 14) & 1023;
        const std::int64_t low = p & 0x3FFF;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(sintab[2 * i + 1]) +
                                         static_cast<std::uint32_t>((low * sintab[2 * i]) >> 14));
    }

    // 1024 pairs (delta to the next value, value) over one full cycle.
    static std::int32_t sintab[2048];
};
