// StageEnvelope: the stage walk that the operator envelope and the pitch envelope of the
// six-operator voice share, advanced once per 64-sample block. Each stage moves the level toward
// its target and enters the next stage on arrival. Stages 0..2 run while the key is down, the
// level then holds until key-up; stage 3 (release) runs after key-up; stage 4 is finished.
// A falling level moves by increment per block. The envelope type E supplies, for stage 0..3,
// stageTarget(stage) and stageIncrement(stage), and rise(), one block of a rising level.
#pragma once

#include <cstdint>

template <class E>
class StageEnvelope {
public:
    // Next block's level.
    std::int32_t getsample()
    {
        if (stage < 3 || (stage < 4 && !down)) {
            if (rising) {
                self().rise();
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

    // Key down restarts at stage 0, key up goes to stage 3; a repeated state does nothing.
    void keydown(bool d)
    {
        if (down == d) return;
        down = d;
        advance(d ? 0 : 3);
    }

    // Enters a stage, setting stages 0..3 up from the current level.
    void advance(std::int32_t newStage)
    {
        stage = newStage;
        if (stage < 0 || stage > 3) return;
        targetLevel = self().stageTarget(stage);
        rising = targetLevel > level;
        increment = self().stageIncrement(stage);
    }

    std::int32_t level = 0;
    std::int32_t targetLevel = 0;
    bool rising = false;
    std::int32_t stage = 0;
    std::int32_t increment = 0;
    bool down = false;

private:
    E& self() { return static_cast<E&>(*this); }
};
