// The audio guard of the effect unit: wherever a value enters or leaves the unit or one of its
// feedback networks, a non-finite value becomes 0 and the rest is limited to -4..4. Also what the
// effect units and the resonant filter share about the host rate: the rates the effect units
// accept and the coefficient of the one-pole that smooths parameter moves.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vr {

inline float limitAudio(float v)
{
    const float clamped = std::min(std::max(v, -4.0f), 4.0f);
    return std::abs(v) <= std::numeric_limits<float>::max() ? clamped : 0.0f;
}

// The rate the effect units run at: a rate that is not finite, below 8 kHz or above the 768 kHz
// that hosts offer at most (the legacy lines grow with the rate) falls back to 48 kHz.
inline double usableSampleRate(double rate)
{
    return std::isfinite(rate) && rate >= 8000.0 && rate <= 768000.0 ? rate : 48000.0;
}

// Per-sample coefficient of the one-pole that smooths parameter moves: a 12 ms time constant.
inline double smoothingCoefficient(double rate)
{
    return 1.0 - std::exp(-1.0 / (0.012 * rate));
}

} // namespace vr
