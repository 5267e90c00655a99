// Env: the four-stage envelope of one six-operator operator, advanced once per 64-sample block.
// Stages 0..2 run while the key is down, the level then rests at level 3; stage 3 (release)
// runs after key-up; stage 4 is finished. Levels are log2 amplitude in Q24.
#pragma once

#include <cstdint>

class Env {
public:
    // Output level 0..99 on the internal 0..127 scale.
    static std::int32_t scaleoutlevel(std::int32_t level);

    // Starts from level 0 with the key down.
    void init(const std::int32_t rates[4], const std::int32_t levels[4], std::int32_t outputLevel,
              std::int32_t rateScaling);
    // Takes new settings in place: stage and level continue.
    void update(const std::int32_t rates[4], const std::int32_t levels[4],
                std::int32_t outputLevel, std::int32_t rateScaling);
    // Next block's level.
    std::int32_t getsample();
    // Key down restarts at stage 0, key up goes to stage 3; a repeated state does nothing.
    void keydown(bool down);
    // Enters a stage, setting stages 0..3 up from the current level.
    void advance(std::int32_t stage);

    std::int32_t rates[4] = {};
    std::int32_t levels[4] = {};
    std::int32_t outputLevel = 0;
    std::int32_t rateScaling = 0;
    std::int32_t level = 0;
    std::int32_t targetLevel = 0;
    bool rising = false;
    std::int32_t stage = 0;
    std::int32_t increment = 0;
    bool down = false;
};
