/*
 * Builds the octave table by repeated multiplication; the extra last entry lets lookup interpolate
 * from index 1023.
 */
#include "sixop/Freqlut.h"

#include <cmath>

std::int32_t Freqlut::lut[1025];

void Freqlut::init(double sampleRate)
{
    // This is 2^20 Hz times 2^24 per cycle; at 44100 the first entry rounds to 398915783.
    double y = static_cast<double>(std::int64_t{1} << 44) / sampleRate;
    for (int i = 0; i <= 1024; ++i) {
        lut[i] = static_cast<std::int32_t>(std::floor(y + 0.5));
        y *= 1.0006771306930664; // 2^(1/1024)
    }
}
