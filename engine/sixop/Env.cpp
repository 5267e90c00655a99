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
    if (stage < 4) advance(stage);
}

std::int32_t Env::getsample()
{
    if (stage < 3 || (stage < 4 && !down)) {
        if (rising) {
            constexpr std::int32_t jumpTarget = 1716 << 16;
            if (level < jumpTarget) level = jumpTarget;
            level += (((17 << 24) - level) >> 24) * increment;
            if (level >= targetLevel) {
                level = targetLevel;
                advance(stage + 1);
            }
        } else {
            level -= increment;
            if (level <= targetLevel) {
                level = targetLevel;
                advance(stage + 1);
            }
        }
    }
    return level;
}

void Env::keydown(bool d)
{
    if (down == d) return;
    down = d;
    advance(d ? 0 : 3);
}

void Env::advance(std::int32_t newStage)
{
    stage = newStage;
    if (stage < 0 || stage > 3) return;
    const std::int32_t scaled = ((scaleoutlevel(levels[stage]) >> 1) << 6) + outputLevel - 4256;
    targetLevel = std::max(scaled, 16) << 16;
    rising = targetLevel > level;
    const std::int32_t q = std::min(((rates[stage] * 41) >> 6) + rateScaling, 63);
    increment = (4 + (q & 3)) << (8 + (q >> 2));
}
