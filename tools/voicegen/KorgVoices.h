// The Korg 707 and DS-8 factory voices: readable descriptions of the two two-operator stacks of
// a Korg voice, turned into the 84-byte Korg voice record, the 66-byte bank form and the bank dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

// One Korg operator, with its envelope given in the four-operator sense (attack and decay rates
// 0..31, sustain level 0..15, release rate 1..15) so that it reads like the other voices.
struct KorgOp {
    int row = 1;    // frequency row (multiplier 0..15; modulators of stack B with the three-operator
                    // routing only 0..7)
    int column = 0; // modulator frequency column 0..3 (coarse detune steps)
    int level = 0;  // modulators 0..127, carriers 0..63
    int ar = 31, d1r = 0, sustain = 15, rr = 7;
    int rateScale = 1;
    int vel = 0;
};

struct KorgVoice {
    std::string name;
    KorgOp modA, carA, modB, carB; // stack A = operator slots 0 and 2, stack B = slots 1 and 3
    bool feedbackA = false;        // strong feedback on stack A's modulator
    bool threeOp = false;          // the routing where stack B's modulator and stack A feed one
                                   // carrier (stack B's modulator rows 0..7 only)
    int detune = 1;                // 0..3, spread between the two stacks
    int lfoWave = 0;               // Korg wave 0..3 (triangle, saw, square, random)
    int lfoFreq = 30, lfoDelay = 0, pitchDepth = 0, ampDepth = 0;
    int octave = 1;                // Korg 707 octave 0..2 (1 = as played)
    int bend = 2;
    int wheel = 1;                 // Korg 707 modulation wheel pitch depth 0..3
};

// The descriptions of the 100 voices of each bank, in bank order.
std::vector<KorgVoice> korg707Voices();
std::vector<KorgVoice> korgDS8Voices();

// The complete bank dumps: F0 42 30 1A 4C ... F7 (7990 bytes) and F0 42 30 13 4C ... F7 (7550 bytes).
std::vector<std::uint8_t> korg707Bank();
std::vector<std::uint8_t> korgDS8Bank();

} // namespace voicegen
