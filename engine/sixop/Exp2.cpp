/*
 * Builds the one-octave table that lookup interpolates.
 */
#include "sixop/Exp2.h"

#include <cmath>

std::int32_t Exp2::exp2tab[2048];

void Exp2::init()
{
    double y = 1 << 30;
    std::int64_t value[1024];
    for (int i = 0; i < 1024; ++i) {
        value[i] = static_cast<std::int64_t>(std::floor(y + 0.5));
        y *= 1.0006771306930664; // 2^(1/1024)
    }
    for (int i = 0; i < 1024; ++i) {
        // The last entry's neighbour is exactly 2^31, double the first, so interpolation meets the
        // next octave without a step.
        const std::int64_t next = i < 1023 ? value[i + 1] : (std::int64_t{1} << 31);
        exp2tab[2 * i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(next - value[i]));
        exp2tab[2 * i + 1] = static_cast<std::int32_t>(value[i]);
    }
}
