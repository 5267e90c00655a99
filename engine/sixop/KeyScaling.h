// Keyboard and frequency functions of the six-operator voice: note to log frequency, operator
// frequency from its oscillator settings, and the velocity, rate and level scaling by key.
#pragma once

#include <cstdint>

// Log frequency (log2 Hz in Q24) of a MIDI note.
std::int32_t midinote_to_logfreq(std::int32_t note);

// Log frequency of an operator: ratio mode (mode 0) follows the note, fixed mode ignores it.
std::int32_t osc_freq(std::int32_t note, std::int32_t mode, std::int32_t coarse, std::int32_t fine,
                      std::int32_t detune);

// Level offset (in 1/32 scaled-level steps) of a velocity at a sensitivity 0..7.
std::int32_t ScaleVelocity(std::int32_t velocity, std::int32_t sensitivity);

// Envelope rate offset of a note at a rate-scaling sensitivity 0..7.
std::int32_t ScaleRate(std::int32_t note, std::int32_t sensitivity);

// Level change of one side of the keyboard: curve 0 -LIN, 1 -EXP, 2 +EXP, 3 +LIN.
std::int32_t ScaleCurve(std::int32_t group, std::int32_t depth, std::int32_t curve);

// Keyboard level scaling of a note around the break point.
std::int32_t ScaleLevel(std::int32_t note, std::int32_t breakPoint, std::int32_t leftDepth,
                        std::int32_t rightDepth, std::int32_t leftCurve, std::int32_t rightCurve);
