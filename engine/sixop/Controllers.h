// Controllers: the controller state one six-operator voice plays with for one block: MIDI
// controller values, bend, pressure and extra pitch, and for voices with the DX7S / DX7 II
// extension the bend range and step and the routed modulation depths, EG bias and pitch bias.
#pragma once

#include <cstdint>

struct Controllers {
    std::int32_t values[128] = {};
    std::int32_t bend = 8192;       // 0..16383, 8192 = centre
    std::int32_t pitchOffset = 0;   // extra pitch in Q24 log frequency
    std::int32_t modWheel = 0;      // 0..127
    std::int32_t pressure = 0;      // 0..127
    bool extended = false;          // the fields below are in force
    std::int32_t bendRange = 3;     // semitones for full bend
    std::int32_t bendStep = 0;      // semitones, 0 = continuous
    float pitchMod = 0.0f;          // controller pitch-modulation depth 0..1
    float ampMod = 0.0f;            // controller amplitude-modulation depth 0..1
    float egBias = 0.0f;            // controller EG bias 0..1
    float pitchBias = 0.0f;         // semitones
};
