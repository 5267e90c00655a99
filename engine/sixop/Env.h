// Env: the four-stage envelope of one six-operator operator, advanced once per 64-sample block.
// Stages 0..2 run while the key is down, the level then rests at level 3; stage 3 (release)
// runs after key-up; stage 4 is finished. Levels are log2 amplitude in Q24. A rising level
// jumps to the audible range first, then moves in steps that shrink toward the top; a falling
// level moves linearly.
#pragma once

#include "sixop/StageEnvelope.h"

#include <cstdint>

class Env : public StageEnvelope<Env> {
public:
    // Output level 0..99 on the internal 0..127 scale.
    static std::int32_t scaleoutlevel(std::int32_t level);

    // The lowest level: every stage's target lies at or above it.
    static constexpr std::int32_t kFloor = 16 << 16;

    // The release has ended at the floor; the level stays there until the next key-down.
    bool finishedAtFloor() const { return stage == 4 && level == kFloor; }

    // Starts from level 0 with the key down.
    void init(const std::int32_t rates[4], const std::int32_t levels[4], std::int32_t outputLevel,
              std::int32_t rateScaling);
    // Takes new settings in place: stage and level continue.
    void update(const std::int32_t rates[4], const std::int32_t levels[4],
                std::int32_t outputLevel, std::int32_t rateScaling);

    std::int32_t rates[4] = {};
    std::int32_t levels[4] = {};
    std::int32_t outputLevel = 0;
    std::int32_t rateScaling = 0;

private:
    friend class StageEnvelope<Env>;
    std::int32_t stageTarget(std::int32_t stage) const;
    std::int32_t stageIncrement(std::int32_t stage) const;
    void rise()
    {
        constexpr std::int32_t jumpTarget = 1716 << 16;
        if (level < jumpTarget) level = jumpTarget;
        level += (((17 << 24) - level) >> 24) * increment;
    }
};
