// The audio guard of the effect unit: wherever a value enters or leaves the unit or one of its
// feedback networks, a non-finite value becomes 0 and the rest is limited to -4..4.
#pragma once

#include <algorithm>
#include <limits>

namespace vr {

inline float limitAudio(float v)
{
    const float clamped = std::min(std::max(v, -4.0f), 4.0f);
    return std::abs(v) <= std::numeric_limits<float>::max() ? clamped : 0.0f;
}

} // namespace vr
