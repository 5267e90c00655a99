/*
 * Turns the 0..99 rates and levels into the targets and per-block increments that the inherited
 * stage walk asks for, using a rate unit shared by all voices, which init must set before a key
 * starts.
 */
#include "sixop/PitchEnv.h"

#include "sixop/CoreTables.h"

#include <algorithm>

std::int32_t PitchEnv::unit_ = 0;

namespace {

std::int32_t pitchLevel(std::int32_t level)
{
    return std::int32_t{pitchtab[std::clamp(level, 0, 99)]} << 19;
}

} // namespace

void PitchEnv::init(double sampleRate)
{
    // At 48000 Hz this gives 1050.
    unit_ = static_cast<std::int32_t>((1 << 30) / (21.3 * sampleRate) + 0.5);
}

void PitchEnv::set(const std::int32_t r[4], const std::int32_t l[4])
{
    std::copy(r, r + 4, rates);
    std::copy(l, l + 4, levels);
    level = pitchLevel(levels[3]);
    down = true;
    // Must come last: it derives stage 0 from the level, rates and levels stored above.
    advance(0);
}

void PitchEnv::updateRates(const std::int32_t r[4])
{
    std::copy(r, r + 4, rates);
    if (stage < 4) advance(stage);
}

void PitchEnv::rateScale(std::int32_t delta)
{
    for (std::int32_t& rate : rates) rate = std::clamp(rate + delta, 0, 99);
    if (stage < 4) advance(stage);
}

std::int32_t PitchEnv::stageTarget(std::int32_t s) const
{
    return pitchLevel(levels[s]);
}

std::int32_t PitchEnv::stageIncrement(std::int32_t s) const
{
    return ratetab[std::clamp(rates[s], 0, 99)] * unit_;
}
