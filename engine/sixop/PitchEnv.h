// PitchEnv: the four-stage pitch envelope of a six-operator voice, advanced once per block.
// Its level is a pitch offset in Q24 log frequency (up to +-4 octaves); stages behave as those
// of the operator envelope but move linearly.
#pragma once

#include "sixop/StageEnvelope.h"

#include <cstdint>

class PitchEnv : public StageEnvelope<PitchEnv> {
public:
    // Sets the rate unit for the given core rate; called once per process.
    static void init(double sampleRate);

    // New key: starts from level 4 at stage 0 with the key down.
    void set(const std::int32_t rates[4], const std::int32_t levels[4]);
    // New rates in place (levels and state stay).
    void updateRates(const std::int32_t rates[4]);
    // Adds delta to each rate, limited to 0..99.
    void rateScale(std::int32_t delta);

    static std::int32_t unit_;

    std::int32_t rates[4] = {};
    std::int32_t levels[4] = {};

private:
    friend class StageEnvelope<PitchEnv>;
    std::int32_t stageTarget(std::int32_t stage) const;
    std::int32_t stageIncrement(std::int32_t stage) const;
    void rise() { level += increment; }
};
