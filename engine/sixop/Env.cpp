/*
 * Turns one operator's rate and level settings into the targets and per-block increments of its
 * envelope stages.
 */
#include "sixop/Env.h"

#include "sixop/CoreTables.h"

#include <algorithm>

std::int32_t Env::scaleoutlevel(std::int32_t level)
{
    return level < 20 ? levellut[std::max(level, 0)] : level + 28;
}

void Env::init(const std::int32_t r[4], const std::int32_t l[4], std::int32_t ol, std::int32_t rs)
{
    std::copy(r, r + 4, rates);
    std::copy(l, l + 4, levels);
    outputLevel = ol;
    rateScaling = rs;
    level = 0;
    down = true;
    advance(0);
}

void Env::update(const std::int32_t r[4], const std::int32_t l[4], std::int32_t ol, std::int32_t rs)
{
    std::copy(r, r + 4, rates);
    std::copy(l, l + 4, levels);
    outputLevel = ol;
    rateScaling = rs;
    // A finished envelope has no stage left to re-aim, so it only stores the settings.
    if (stage < 4) advance(stage);
}

std::int32_t Env::stageTarget(std::int32_t s) const
{
    const std::int32_t scaled = ((scaleoutlevel(levels[s]) >> 1) << 6) + outputLevel - 4256;
    return std::max(scaled, kFloor >> 16) << 16;
}

std::int32_t Env::stageIncrement(std::int32_t s) const
{
    // The low two bits of q pick a mantissa of 4 to 7, the rest an octave: q = 63 gives 7 << 23.
    const std::int32_t q = std::min(((rates[s] * 41) >> 6) + rateScaling, 63);
    return (4 + (q & 3)) << (8 + (q >> 2));
}
