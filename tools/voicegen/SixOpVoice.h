// A readable description of one six-operator voice (operators OP1..OP6, ratios or fixed Hz,
// envelopes as rates and levels) with the DX7S / DX7 II extensions, and its translation into
// the six-operator record.
#pragma once

#include "sixop/Patch.h"

#include <array>
#include <string>

namespace voicegen {

struct Op6 {
    double ratio = 1.0;   // frequency ratio (coarse and fine of the nearest setting)
    double fixedHz = 0.0; // > 0: fixed frequency
    int out = 0;          // output level 0..99
    std::array<int, 4> rate{99, 99, 99, 99};
    std::array<int, 4> level{99, 99, 99, 0};
    int breakPoint = 39, leftDepth = 0, rightDepth = 0, leftCurve = 0, rightCurve = 0;
    int rateScale = 2;
    int ams = 0;          // 0..3 (0..7 in the additional block of an extended voice)
    int vel = 1;
    int detune = 7;       // 0..14, 7 = centre
    // Fractional level scaling (DX7S / DX7 II): output level 0..99 at the lowest and highest
    // keyboard zones, -1 = not used; the level runs between them through the zone at middle C.
    int fracLow = -1, fracMid = -1, fracHigh = -1;
};

struct Voice6 {
    std::string name;
    int alg = 1;      // 1..32
    int feedback = 0; // 0..7
    std::array<Op6, 6> op{}; // op[0] = OP1 .. op[5] = OP6
    std::array<int, 4> pitchRate{99, 99, 99, 99};
    std::array<int, 4> pitchLevel{50, 50, 50, 50};
    int lfoSpeed = 35, lfoDelay = 0, pitchDepth = 0, ampDepth = 0, lfoSync = 0, lfoWave = 0;
    int pitchSens = 3;
    int transpose = 24;
    int oscSync = 1;
    // Extensions of the DX7S / DX7 II.
    int bendRange = 2, randomPitch = 0, unison = 0, unisonDetune = 0, lfoMulti = 0;
    int wheelPitch = 40, wheelAmp = 0, pressurePitch = 0, pressureAmp = 0;
    int pitchEgVelocity = 0, portamentoTime = 0;
};

// The plain DX7 record of a description (extensions not in force); throws std::logic_error for
// an invalid result.
dx7::Patch toPatch(const Voice6& v);

// The record with the additional block in force and, when fractional is set, the fractional
// blocks of the operators that ask for them.
dx7::Patch toExtendedPatch(const Voice6& v, bool fractional);

} // namespace voicegen
