// A readable description of one four-operator voice (operators numbered OP1..OP4 as on the
// instruments, frequencies as ratios or in Hz) and its translation into the 129-byte record.
#pragma once

#include "fourop/Patch.h"

#include <array>
#include <string>

namespace voicegen {

// What a four-operator model can store: the OPZ models (DX11, TX81Z, V50 and the Vireo set) have
// operator waveforms, fine and fixed frequencies, EG shift and envelope reverb; the older DX21 /
// DX27 / DX100 have none of these, so their records keep those bytes at 0.
struct FourOpModel {
    bool opz = true;
    bool effects = false; // the model carries a meaningful effect setting
    int seed = 0;         // shifts the small per-model differences between shared recipes
    bool linearLfo = false; // LFO speed 0..99 spread evenly over the chip's rate register (the
                            // Vireo model); otherwise speed follows the table in Hz of the others
};

// What a voice's LFO does while the wheel rests, as a listener hears it.
enum class Motion {
    none,    // nothing until the wheel brings in vibrato (or no LFO at all)
    vibrato, // a gentle pitch vibrato
    tremolo, // a level tremolo
    sweep,   // a wide pitch sweep (sirens, lasers, chirps)
    swell,   // a slow rise and fall of level
    random,  // random pitch steps
};

struct Op4 {
    double ratio = 1.0;   // frequency ratio, rounded to the nearest step the model can play
    double fixedHz = 0.0; // > 0: fixed frequency in Hz (OPZ models only)
    int out = 0;          // output level 0..99
    int ar = 31, d1r = 0, d1l = 15, d2r = 0, rr = 7;
    int vel = 1;          // velocity sensitivity 0..7
    int keyLevel = 0;     // keyboard level scaling 0..99
    int rateScale = 1;    // keyboard rate scaling 0..3
    int am = 0;           // amplitude modulation enable
    int detune = 3;       // 0..6, 3 = centre
    int wave = 0;         // OPZ waveform 0..7
    int egShift = 0;      // 0..3
};

struct Voice4 {
    std::string name;
    int alg = 1;          // 1..8 as printed on the instruments
    int feedback = 0;     // 0..7
    std::array<Op4, 4> op{}; // op[0] = OP1 .. op[3] = OP4
    double lfoHz = 5.5;   // LFO rate the voice is meant to have, turned into LFO speed on the
                          // model's own scale
    Motion motion = Motion::none;
    bool wheelVibrato = false; // the modulation wheel is meant to bring in vibrato
    int lfoDelay = 0, pitchDepth = 0, ampDepth = 0, lfoSync = 0, lfoWave = 2;
    int pitchSens = 0, ampSens = 0;
    int transpose = 24, bendRange = 2, mono = 0, portamentoTime = 0;
    int wheelPitch = 40, wheelAmp = 0, breathPitch = 0, breathAmp = 0;
    int reverb = 0;       // OPZ envelope reverb rate 0..7
    int pressurePitch = 0, pressureAmp = 0, pressureEgBias = 0;
    int effect = 0, effectTime = 20, effectBalance = 0;
};

// The LFO speed 0..99 whose rate on the model's scale lies nearest to `hz` (in the ratio sense).
int lfoSpeedFor(double hz, const FourOpModel& model);

// The record of a description for a model; throws std::logic_error when the result is not valid.
vr::Patch toPatch(const Voice4& v, const FourOpModel& model);

} // namespace voicegen
