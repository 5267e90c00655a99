// Dx7Note: one sounding six-operator voice. From the 155 voice bytes it derives each operator's
// envelope, level, pitch and amplitude-modulation sensitivity plus the pitch envelope,
// algorithm and feedback; once per 64-sample block it applies envelopes, bend, LFO and
// controller modulation and lets its FmCore render the block.
#pragma once

#include "sixop/Controllers.h"
#include "sixop/Env.h"
#include "sixop/FmCore.h"
#include "sixop/PitchEnv.h"

#include <cstdint>

class Dx7Note {
public:
    // Sets the voice up for a note (already transposed). With retrigger the envelopes start
    // from the beginning; without it they, the phases and the feedback continue.
    void init(const std::uint8_t* voice, int note, int velocity, bool retrigger);
    // Applies the 49 additional bytes and, with hasFractional, the six fractional-scaling
    // blocks; note is the untransposed key. Called after init for extended voices only.
    void configureExtended(const std::uint8_t* extra, const std::uint8_t* fractional,
                           bool hasFractional, int note, int velocity);
    // Renders one block into output (cleared by the caller). lfoValue is 0..2^24 around 2^23,
    // lfoDelay the pitch-modulation fade-in 0..2^24.
    void compute(std::int32_t* output, std::int32_t lfoValue, std::int32_t lfoDelay,
                 const Controllers* controllers);
    // Key released: every envelope goes to its release stage.
    void keyup();
    // Every operator's release has ended at the envelope floor: the voice has finished. What it
    // still puts out is the floor's faint level, which fractional level scaling can lift above
    // the silence of an unscaled voice, but which no envelope moves again.
    bool ended() const;
    // Re-pitches the operators to a fractional, already transposed note.
    void tune(float note, const std::uint8_t* voice);
    // Sets each phase to where a free-running oscillator would be after that many samples.
    void unsync(std::uint64_t samples);

    FmCore core;
    Env envelopes[6];
    FmOpParams params[6] = {};
    PitchEnv pitchEnvelope;
    std::int32_t basePitch[6] = {};
    std::int32_t feedbackBuffer[2] = {};
    std::int32_t feedbackShift = 0;
    std::int32_t algorithm = 0;
    std::int32_t pitchModDepth = 0;
    std::int32_t pitchModSens = 0;
    std::int32_t ampModDepth = 0;
    std::int32_t ampModSens[6] = {};
    bool extended = false;
    float pitchEnvScale = 1.0f;
    std::int32_t levelOffset[6] = {};
    std::int32_t scaledLevel[6] = {};
};
