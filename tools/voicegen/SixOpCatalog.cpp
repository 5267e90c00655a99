/*
 * Builds six-operator voices from recipes and packs them into banks of 32 records. Each builder
 * picks a DX7 algorithm and fills op[0] to op[5], which are operators 1 to 6, while the variant
 * number selects from small tables of ratios, levels and rates. sixOpVoice finds a builder by key
 * and adds the display name. bankOf turns a list of picks into a bank, and tx816Banks follows its
 * own rack plan instead. For the extended banks extend runs between the builder and
 * toExtendedPatch, because it derives zone levels from finished output levels.
 */
#include "SixOpCatalog.h"
#include "Variants.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace voicegen {

namespace {

// One operator: ratio, output level, envelope rates and levels, velocity sensitivity.
Op6 e6(double ratio, int out, std::array<int, 4> rate, std::array<int, 4> level, int vel = 2) {
    // Each call starts from a fresh Op6, so assigning the result replaces the whole operator. Set
    // detune, fixedHz, ams and zone levels after it, or they are lost.
    Op6 o;
    o.ratio = ratio;
    o.out = out;
    o.rate = rate;
    o.level = level;
    o.vel = vel;
    return o;
}


// Depth and sensitivity work together: on the DX7 a pitch sensitivity of 0 mutes the pitch LFO
// whatever the depth. Wave 4 is the sine.
void vibrato(Voice6& x, int speed, int depth, int sens, int delay) {
    x.lfoSpeed = speed;
    x.pitchDepth = depth;
    x.pitchSens = sens;
    x.lfoDelay = delay;
    x.lfoWave = 4;
}

// Algorithm 5 has three separate stacks: op[1], op[3] and op[5] modulate op[0], op[2] and op[4].
// Since b goes to the modulators alone, it changes brightness and leaves the carrier levels as
// they are; b = 8 takes op[1] from 74 to 82.
Voice6 epiano(int v) {
    Voice6 x;
    x.alg = 5;
    const int b = knob({0, 5, -6, 3, 8, -3, 0, 4}, v);
    x.op[0] = e6(1, 99, {96, 25, 25, 67}, {99, 75, 0, 0}, 2);
    x.op[1] = e6(1, 74 + b, {95, 29, 20, 50}, {99, 95, 0, 0}, 6);
    x.op[2] = e6(1, 99, {95, 20, 20, 60}, {99, 95, 0, 0}, 2);
    // This modulator decays faster than op[1] (second rate 50 against 29), so its partials colour
    // the attack and leave a plainer tone behind.
    x.op[3] = e6(rk({14, 14, 14, 17, 14, 1, 14, 7}, v), 64 + b, {95, 50, 35, 78}, {99, 75, 0, 0}, 7);
    x.op[4] = e6(1, 90, {95, 20, 20, 60}, {99, 95, 0, 0}, 2);
    x.op[5] = e6(1, 58 + b, {95, 29, 20, 50}, {99, 95, 0, 0}, 6);
    x.op[2].detune = 8;
    x.op[4].detune = 6;
    x.feedback = knob({6, 6, 4, 6, 7, 5, 6, 6}, v);
    x.op[3].rightDepth = 20;
    x.op[1].rightDepth = 12;
    if (v % 8 == 5) { // reed piano
        x.op[3].rate = {95, 60, 30, 70};
        x.op[3].level = {99, 80, 40, 0};
    }
    if (v % 8 == 6) { // with tremolo
        x.ampDepth = 30;
        x.lfoSpeed = 34;
        x.op[0].ams = x.op[2].ams = 2;
    }
    // fracMid repeats the operator's own output level, here 74 + b, so keep the two in step when
    // changing either. The two modulators lean opposite ways: with b = 0, op[1] goes from 80 down
    // to 58 across the keyboard and op[3] from 56 up to 72.
    x.op[1].fracLow = 80 + b;
    x.op[1].fracMid = 74 + b;
    x.op[1].fracHigh = 58;
    x.op[3].fracLow = 56;
    x.op[3].fracMid = 64 + b;
    x.op[3].fracHigh = 72;
    return x;
}

// The stacks are those of epiano, but the second carrier plays at ratio 2 and adds the octave. The
// third envelope level is 0 throughout, so a note dies away even while the key is held.
Voice6 piano(int v) {
    Voice6 x;
    x.alg = 5;
    const int b = knob({0, 6, -6, 2, 4, -2, 8, 0}, v);
    x.op[0] = e6(1, 99, {97, 30, 22, 55}, {99, 85, 0, 0}, 2);
    x.op[1] = e6(1, 76 + b, {97, 40, 25, 55}, {99, 80, 0, 0}, 5);
    x.op[2] = e6(2, 92, {97, 32, 24, 55}, {99, 82, 0, 0}, 2);
    x.op[3] = e6(rk({3, 5, 3, 7, 3, 2, 5, 3}, v), 66 + b, {98, 60, 30, 60}, {99, 60, 0, 0}, 6);
    x.op[4] = e6(1, 95, {97, 28, 22, 55}, {99, 85, 0, 0}, 2);
    x.op[5] = e6(rk({1, 1, 1, 1, 2, 1, 1, 1}, v), 70 + b, {97, 45, 28, 55}, {99, 70, 0, 0}, 6);
    x.op[4].detune = v % 8 == 3 ? 11 : 8; // honky-tonk mistuning on variant 3
    // Rate scaling speeds up the envelopes towards the treble, so high notes die away sooner, as
    // on a real piano.
    x.op[0].rateScale = x.op[2].rateScale = x.op[4].rateScale = 3;
    x.feedback = knob({3, 4, 2, 3, 5, 3, 4, 3}, v);
    x.op[1].fracLow = 84 + b;
    x.op[1].fracMid = 76 + b;
    x.op[1].fracHigh = 62;
    x.op[5].fracLow = 78 + b;
    x.op[5].fracMid = 70 + b;
    x.op[5].fracHigh = 58;
    return x;
}

// In algorithm 22 op[1] modulates op[0], and op[5] drives op[2], op[3] and op[4] together. The
// modulators attack a little slower than the carriers (58 and 56 against 62 when atk is 62), so
// the tone opens up just after the note starts.
Voice6 brass(int v) {
    Voice6 x;
    x.alg = 22;
    const int b = knob({0, 4, -4, 6, -6, 2, -2, 8}, v);
    const int atk = knob({62, 66, 58, 70, 55, 64, 60, 72}, v);
    x.op[0] = e6(1, 99, {atk, 40, 30, 60}, {99, 95, 92, 0}, 1);
    x.op[1] = e6(1, 78 + b, {atk - 4, 35, 30, 60}, {99, 92, 88, 0}, 3);
    for (int i = 2; i < 5; ++i) x.op[std::size_t(i)] = e6(1, 95, {atk, 40, 30, 60}, {99, 95, 92, 0}, 1);
    x.op[5] = e6(1, 74 + b, {atk - 6, 32, 30, 60}, {99, 90, 86, 0}, 3);
    x.op[2].detune = 5;
    x.op[3].detune = 9;
    x.op[4].ratio = knob({1, 1, 1, 2, 1, 1, 1, 2}, v);
    x.feedback = knob({7, 6, 6, 7, 5, 7, 6, 7}, v);
    x.pitchRate = {84, 60, 50, 50};
    // Level 50 means no pitch change, so the note dips to 46, passes slightly above to 51 and then
    // settles.
    x.pitchLevel = {46, 51, 50, 50};
    vibrato(x, 33, 6, 3, 40);
    // Normal pitch is 24, so 12 sounds an octave lower.
    if (v % 4 == 2) x.transpose = 12;
    return x;
}

// Here op[1], op[3] and op[4] attack faster than the carriers (50, 50 and 53 against 45 when atk
// is 45), so the tone colour is in place while the loudness still swells. Algorithm 2 pairs op[1]
// with op[0] and chains op[5], op[4], op[3] into op[2], with the feedback on op[1].
Voice6 strings(int v) {
    Voice6 x;
    x.alg = 2;
    const int b = knob({0, 4, -4, 2, -2, 6, -6, 3}, v);
    const int atk = knob({45, 50, 40, 48, 42, 52, 38, 46}, v);
    x.op[0] = e6(1, 99, {atk, 30, 30, 36}, {99, 95, 92, 0}, 1);
    x.op[1] = e6(1, 75 + b, {atk + 5, 30, 30, 36}, {99, 92, 90, 0}, 1);
    x.op[2] = e6(1, 99, {atk, 30, 30, 36}, {99, 95, 92, 0}, 1);
    x.op[3] = e6(1, 72 + b, {atk + 5, 30, 30, 36}, {99, 92, 90, 0}, 1);
    x.op[4] = e6(rk({3, 2, 3, 1, 3, 2, 3, 4}, v), 60 + b, {atk + 8, 30, 30, 36}, {99, 90, 88, 0}, 1);
    x.op[5] = e6(1, 56, {atk, 30, 30, 36}, {99, 90, 88, 0}, 1);
    x.op[0].detune = 5;
    x.op[2].detune = 9;
    x.feedback = knob({6, 7, 6, 5, 7, 6, 5, 6}, v);
    vibrato(x, 30, 6, 3, 45);
    if (v % 4 == 2) x.transpose = 12;
    return x;
}

// All six operators are carriers in algorithm 32, so each acts like a drawbar: ratios picks the
// harmonic and outs its strength. A velocity sensitivity of 0 makes the level independent of
// touch.
Voice6 organ(int v) {
    Voice6 x;
    x.alg = 32;
    static const double ratios[8][6] = {{0.5, 1, 1.5, 2, 3, 4},  {0.5, 1, 2, 3, 4, 6},  {1, 2, 3, 4, 5, 8}, {0.5, 1, 2, 4, 8, 3},
                                        {1, 2, 3, 4, 6, 8},      {0.5, 1, 1.5, 2, 4, 6}, {1, 3, 5, 7, 2, 4}, {0.5, 1, 2, 3, 4, 5}};
    static const int outs[8][6] = {{90, 92, 80, 86, 82, 78}, {88, 92, 88, 82, 80, 74}, {92, 86, 82, 80, 74, 70}, {86, 92, 88, 82, 76, 70},
                                   {92, 88, 84, 82, 78, 72}, {90, 92, 84, 86, 80, 76}, {92, 82, 78, 74, 86, 80}, {88, 92, 86, 82, 78, 74}};
    const int atk = v % 8 == 3 ? 75 : 99;
    for (int i = 0; i < 6; ++i) {
        // The largest entry in outs is 92, so adding 7 just reaches the maximum of 99. v % 8 is a
        // bare array index here, so v must not be negative.
        x.op[std::size_t(i)] = e6(ratios[v % 8][i], std::min(99, outs[v % 8][i] + 7), {atk, 80, 80, 75}, {99, 99, 99, 0}, 0);
        x.op[std::size_t(i)].rateScale = 0;
        x.op[std::size_t(i)].detune = 6 + i % 3;
    }
    x.feedback = knob({0, 4, 0, 0, 5, 2, 3, 0}, v);
    vibrato(x, 40, 8, 2, 0);
    if (v % 8 == 1 || v % 8 == 4) { // percussive click on the top harmonic
        // The level reaches 0 in the third segment, so this operator fades out while the other
        // five hold at 99.
        x.op[5].rate = {99, 60, 50, 75};
        x.op[5].level = {99, 50, 0, 0};
    }
    return x;
}

// The carriers hold at a third level of 60 or 65 while the key is down, but op[3] and op[5] fall
// to 0, so their brightness belongs to the attack. Transpose 12 puts the whole voice an octave
// down.
Voice6 bass(int v) {
    Voice6 x;
    x.alg = 5;
    x.transpose = 12;
    const int b = knob({0, 6, -6, 10, 3, -3, 8, -8}, v);
    x.op[0] = e6(1, 99, {97, 40, 30, 70}, {99, 80, 60, 0}, 2);
    x.op[1] = e6(rk({1, 1, 3, 1, 0.5, 1, 2, 1}, v), 78 + b, {97, 55, 35, 70}, {99, 70, 50, 0}, 5);
    x.op[2] = e6(rk({0.5, 1, 1, 0.5, 1, 0.5, 1, 1}, v), 95, {97, 35, 30, 70}, {99, 85, 65, 0}, 2);
    x.op[3] = e6(rk({1, 2, 1, 5, 1, 1, 3, 1}, v), 70 + b, {98, 65, 40, 70}, {99, 50, 0, 0}, 6);
    x.op[4] = e6(1, 88, {97, 38, 30, 70}, {99, 80, 60, 0}, 2);
    x.op[5] = e6(rk({3, 5, 1, 7, 1, 3, 5, 1}, v), 62 + b, {99, 80, 40, 70}, {99, 40, 0, 0}, 6);
    x.feedback = knob({5, 6, 4, 7, 6, 3, 5, 7}, v);
    x.op[4].detune = 8;
    return x;
}

// Higher rates are faster, so the offsets on dec set the order of decay: with dec 30 the carriers
// use 30 to 32 and the modulators 34, 36 and 38. The overtones thin out first and a purer tone
// rings on.
Voice6 bell(int v) {
    Voice6 x;
    x.alg = 5;
    const int dec = knob({30, 28, 40, 36, 34, 44, 32, 38}, v);
    x.op[0] = e6(1, 99, {99, dec, 20, 45}, {99, 70, 0, 0}, 2);
    x.op[1] = e6(rk({3.5, 1.41, 2.82, 3.46, 4.24, 5.19, 1.73, 7.07}, v), 76, {99, dec + 4, 20, 45}, {99, 60, 0, 0}, 4);
    x.op[2] = e6(rk({2, 3, 4, 2, 3, 4, 2, 3}, v), 94, {99, dec + 2, 20, 45}, {99, 65, 0, 0}, 2);
    x.op[3] = e6(rk({5.19, 7.07, 9.9, 3.5, 11.3, 1.41, 6.93, 2.82}, v), 70, {99, dec + 6, 20, 45}, {99, 50, 0, 0}, 4);
    x.op[4] = e6(rk({4, 1, 1, 5, 2, 6, 1, 4}, v), 86, {99, dec + 1, 20, 45}, {99, 65, 0, 0}, 2);
    x.op[5] = e6(rk({1.41, 9, 3.5, 1, 7, 2.82, 11, 1.73}, v), 64, {99, dec + 8, 20, 45}, {99, 40, 0, 0}, 4);
    x.op[2].detune = 9;
    x.op[4].detune = 5;
    x.feedback = knob({2, 3, 0, 4, 1, 2, 5, 3}, v);
    if (v % 4 == 2) x.transpose = 36;
    return x;
}

// The modulator offsets of 12 to 20 are wider than in bell, so the knock of the stroke passes
// quickly. The highest sum is 62 + 20 = 82; raising dec must keep every sum within the rate limit
// of 99.
Voice6 mallet(int v) {
    Voice6 x;
    x.alg = 5;
    const int dec = knob({55, 42, 62, 50, 45, 58, 48, 52}, v);
    x.op[0] = e6(1, 99, {99, dec, 30, 60}, {99, 50, 0, 0}, 2);
    x.op[1] = e6(rk({4, 4, 3, 8, 2, 3, 5, 3}, v), 70, {99, dec + 12, 30, 60}, {99, 30, 0, 0}, 5);
    x.op[2] = e6(rk({4, 4, 3, 6, 2, 1, 3, 5}, v), 92, {99, dec + 6, 30, 60}, {99, 40, 0, 0}, 3);
    x.op[3] = e6(rk({1, 1, 7, 3, 3.5, 2, 1, 7}, v), 62, {99, dec + 16, 30, 60}, {99, 20, 0, 0}, 5);
    x.op[4] = e6(1, 90, {99, dec + 2, 30, 60}, {99, 50, 0, 0}, 2);
    x.op[5] = e6(rk({10, 14, 1, 2, 7, 9, 4, 11}, v), 56, {99, dec + 20, 30, 60}, {99, 0, 0, 0}, 6);
    x.feedback = knob({0, 2, 3, 1, 4, 2, 0, 3}, v);
    // Tremolo needs LFO depth as well as ams on the operators. Only the three carriers get ams
    // here, so the loudness pulses and not the brightness.
    if (v % 8 == 1) {
        x.ampDepth = 40;
        x.lfoSpeed = 36;
        x.op[0].ams = x.op[2].ams = x.op[4].ams = 2;
    }
    if (v % 8 == 2) x.transpose = 36;
    return x;
}

// In algorithm 7 op[1] modulates op[0], while op[2] is modulated by both op[3] and op[4], and
// op[4] in turn by op[5]. With dec 38 the modulators decay at 48 to 58 and the carriers at 38 and
// 42, so the tone mellows as it fades.
Voice6 pluck(int v) {
    Voice6 x;
    x.alg = 7;
    const int dec = knob({38, 42, 34, 30, 46, 50, 28, 44}, v);
    x.op[0] = e6(1, 99, {99, dec, 25, 60}, {99, 78, 0, 0}, 2);
    x.op[1] = e6(rk({1, 1, 3, 1, 5, 3, 1, 2}, v), 80, {99, dec + 10, 25, 60}, {99, 60, 0, 0}, 5);
    x.op[2] = e6(rk({2, 1, 2, 1, 3, 2, 1, 1}, v), 95, {99, dec + 4, 25, 60}, {99, 70, 0, 0}, 2);
    x.op[3] = e6(rk({3, 2, 5, 4, 7, 5, 1, 4}, v), 66, {99, dec + 15, 25, 60}, {99, 40, 0, 0}, 5);
    x.op[4] = e6(rk({5, 3, 7, 1, 9, 7, 1, 3}, v), 62, {99, dec + 18, 25, 60}, {99, 30, 0, 0}, 5);
    x.op[5] = e6(1, 52, {99, dec + 20, 25, 60}, {99, 20, 0, 0}, 5);
    x.op[2].detune = 8;
    x.feedback = knob({4, 3, 5, 2, 6, 5, 7, 4}, v);
    if (v % 8 == 6) { // sitar: buzzing, slowly decaying modulator
        x.op[5].out = 74;
        x.op[5].level = {99, 80, 60, 0};
        x.op[5].rate = {99, 30, 20, 60};
    }
    return x;
}

// Unlike in piano, the carriers keep a third level of 35 or 40, so a held key goes on sounding
// softly; the release rate of 75 then ends it fast.
Voice6 clav(int v) {
    Voice6 x;
    x.alg = 5;
    const int b = knob({0, 4, -4, 6, 2, -2, 8, -6}, v);
    x.op[0] = e6(1, 99, {99, 40, 30, 75}, {99, 80, 40, 0}, 3);
    x.op[1] = e6(rk({1, 4, 2, 3, 4, 3, 1, 1}, v), 84 + b, {99, 55, 35, 75}, {99, 70, 30, 0}, 5);
    x.op[2] = e6(rk({2, 2, 1, 3, 1, 2, 3, 2}, v), 92, {99, 42, 30, 75}, {99, 78, 35, 0}, 2);
    x.op[3] = e6(rk({5, 7, 3, 1, 7, 5, 3, 5}, v), 72 + b, {99, 70, 40, 75}, {99, 40, 0, 0}, 4);
    x.op[4] = e6(rk({1, 4, 1, 2, 4, 1, 1, 1}, v), 88, {99, 38, 30, 75}, {99, 82, 40, 0}, 2);
    x.op[5] = e6(rk({3, 7, 5, 5, 9, 7, 2, 3}, v), 70 + b, {99, 60, 40, 75}, {99, 50, 20, 0}, 5);
    x.feedback = knob({5, 6, 4, 7, 6, 5, 7, 3}, v);
    return x;
}

// In algorithm 21 op[2] modulates op[0] and op[1], and op[5] modulates op[3] and op[4]. The loop
// fills all six alike, then the two modulators are replaced whole.
Voice6 lead(int v) {
    Voice6 x;
    x.alg = 21;
    const int b = knob({0, 5, -5, 8, 3, -3, 6, -6}, v);
    for (int i = 0; i < 6; ++i) x.op[std::size_t(i)] = e6(1, 95, {90, 50, 40, 70}, {99, 95, 92, 0}, 1);
    x.op[0].out = x.op[1].out = 99;
    x.op[2] = e6(rk({1, 2, 1, 3, 2, 1, 1, 2}, v), 76 + b, {95, 50, 40, 70}, {99, 90, 85, 0}, 2);
    x.op[5] = e6(rk({1, 1, 2, 1, 3, 1, 2, 1}, v), 74 + b, {95, 50, 40, 70}, {99, 90, 85, 0}, 2);
    x.op[1].detune = 9;
    x.op[4].detune = 5;
    x.feedback = knob({7, 6, 7, 5, 6, 7, 4, 6}, v);
    vibrato(x, 35, 8, 3, 50);
    // toPatch does not write this; it reaches the record through toExtendedPatch.
    x.portamentoTime = 20;
    return x;
}

// In algorithm 25 op[0] to op[4] are carriers, and op[5] modulates op[3] and op[4]. It attacks
// slower than they do (40 against 50 when atk is 50), so the colour comes in behind the swell.
Voice6 pad(int v) {
    Voice6 x;
    x.alg = 25;
    const int atk = knob({50, 54, 46, 52, 48, 56, 47, 53}, v);
    for (int i = 0; i < 5; ++i) x.op[std::size_t(i)] = e6(1, 90, {atk, 30, 25, 32}, {99, 95, 92, 0}, 0);
    x.op[0].out = 99;
    x.op[1].ratio = rk({2, 1, 2, 3, 1, 2, 0.5, 4}, v);
    x.op[2].ratio = rk({1, 2, 3, 1, 2, 1, 1, 1}, v);
    x.op[3].ratio = 1;
    x.op[4].ratio = rk({1, 1, 1, 2, 1, 3, 1, 2}, v);
    x.op[5] = e6(rk({1, 2, 3, 1, 5, 1, 2, 7}, v), 72, {atk - 10, 20, 25, 32}, {99, 80, 75, 0}, 0);
    // Gives 4, 7, 10, 6 and 9: five different tunings around the centre 7, so the carriers beat
    // against each other.
    for (int i = 0; i < 5; ++i) x.op[std::size_t(i)].detune = 4 + (i * 3) % 7;
    x.feedback = knob({5, 3, 6, 4, 7, 2, 5, 6}, v);
    vibrato(x, 25, 5, 2, 30);
    // This does not repeat in step with the eight names: variants 2 and 10 share a name, but only
    // 10 leaves a remainder of 1 and gets the tremolo.
    if (v % 3 == 1) {
        x.ampDepth = 20;
        x.op[1].ams = x.op[2].ams = 1;
    }
    return x;
}

// Algorithm 19 chains op[2] through op[1] into op[0] for the body of the tone, while op[5]
// modulates op[3] and op[4]. The attacks of op[4] and op[5] are 10 and 20 faster and then drop
// back, which gives a breathy onset ahead of the body.
Voice6 wind(int v) {
    Voice6 x;
    x.alg = 19;
    const int atk = knob({60, 55, 52, 58, 62, 50, 56, 54}, v);
    x.op[0] = e6(1, 99, {atk, 40, 30, 68}, {99, 95, 92, 0}, 1);
    x.op[1] = e6(rk({1, 2, 1, 1, 1, 2, 2, 1}, v), knob({66, 78, 82, 84, 60, 80, 70, 82}, v), {atk, 40, 30, 68}, {99, 92, 90, 0}, 3);
    x.op[2] = e6(rk({1, 1, 3, 2, 1, 3, 1, 2}, v), knob({60, 64, 68, 74, 56, 66, 60, 70}, v), {atk, 40, 30, 68}, {99, 90, 88, 0}, 3);
    x.op[3] = e6(rk({2, 3, 2, 2, 2, 1, 3, 2}, v), 94, {atk, 40, 30, 68}, {99, 92, 88, 0}, 1);
    x.op[4] = e6(rk({1, 1, 4, 3, 1, 1, 2, 3}, v), 88, {atk + 10, 60, 30, 68}, {99, 60, 40, 0}, 1);
    x.op[5] = e6(rk({9, 5, 7, 3, 11, 5, 9, 3}, v), 70, {atk + 20, 60, 30, 68}, {99, 40, 30, 0}, 2);
    x.feedback = knob({7, 3, 4, 6, 7, 3, 5, 5}, v);
    vibrato(x, 33, 6, 3, 55);
    if (v % 8 == 5) x.transpose = 12;
    return x;
}

Voice6 voice(int v) {
    Voice6 x;
    x.alg = 23;
    const int atk = knob({42, 45, 40, 48, 44, 38, 46, 50}, v);
    x.op[0] = e6(1, 99, {atk, 30, 30, 38}, {99, 95, 92, 0}, 1);
    x.op[1] = e6(2, 90, {atk, 30, 30, 38}, {99, 95, 92, 0}, 1);
    x.op[2] = e6(rk({1, 2, 1, 3, 1, 2, 1, 3}, v), 60, {atk, 30, 30, 38}, {99, 90, 88, 0}, 1);
    x.op[3] = e6(1, 0, {atk, 30, 30, 38}, {99, 95, 92, 0}, 1);
    // A fixed frequency does not follow the keyboard, so this carrier acts as a formant that stays
    // put from note to note. toPatch then ignores the ratio, and the level of 0 given above
    // becomes 80 on the next line.
    x.op[3].fixedHz = knob({760, 700, 420, 880, 800, 640, 980, 1100}, v);
    x.op[3].out = 80;
    x.op[4] = e6(1, 96, {atk, 30, 30, 38}, {99, 95, 92, 0}, 1);
    x.op[5] = e6(1, 58, {atk, 30, 30, 38}, {99, 85, 80, 0}, 1);
    x.op[4].detune = 10;
    x.op[0].detune = 5;
    x.feedback = knob({2, 3, 1, 4, 2, 3, 0, 5}, v);
    vibrato(x, 31, 8, 3, 35);
    if (v % 8 == 4) x.transpose = 36;
    return x;
}

// Algorithm 3 has two stacks of three, ending in op[0] and op[3]. Their detunes of 4 and 10 lie
// six steps apart, so the stacks beat like two oscillators.
Voice6 synth(int v) {
    Voice6 x;
    x.alg = 3;
    const int b = knob({0, 6, 8, -4, 10, 4, 2, -8}, v);
    x.op[0] = e6(1, 99, {99, 40, 30, 65}, {99, 90, 80, 0}, 2);
    x.op[1] = e6(1, 80 + b, {99, knob({45, 50, 35, 40, 42, 60, 38, 40}, v), 30, 65}, {99, 70, 60, 0}, 4);
    x.op[2] = e6(1, 66 + b, {99, 50, 30, 65}, {99, 70, 60, 0}, 4);
    x.op[3] = e6(rk({1, 1, 2, 1, 1, 1, 1, 0.5}, v), 99, {99, 40, 30, 65}, {99, 90, 80, 0}, 2);
    x.op[4] = e6(1, 78 + b, {99, 45, 30, 65}, {99, 70, 60, 0}, 4);
    x.op[5] = e6(1, 70 + b, {99, 50, 30, 65}, {99, 70, 60, 0}, 4);
    x.op[3].detune = 10;
    x.op[0].detune = 4;
    x.feedback = knob({7, 6, 7, 5, 7, 6, 5, 4}, v);
    return x;
}

// The envelope levels after the first are 0, so a hit dies away by itself. Higher operators go
// sooner, as dec grows by 3 for each: 70, 73, 76, 79, 82 when dec is 70.
Voice6 perc(int v) {
    Voice6 x;
    x.alg = 31;
    for (auto& o : x.op) o.rateScale = 0;
    const int dec = knob({70, 62, 58, 50, 66, 75, 64, 78}, v);
    static const double hz[8][5] = {{55, 82, 110, 65, 0},    {190, 330, 0, 0, 0},   {110, 165, 98, 147, 0}, {98, 147, 196, 131, 0},
                                    {560, 845, 0, 0, 0},     {1200, 1800, 0, 0, 0}, {0, 0, 0, 0, 0},        {0, 0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        x.op[std::size_t(i)] = e6(rk({1, 1.5, 2.1, 2.9, 3.7}, i), 95 - 2 * i, {99, dec + 3 * i, 40, dec}, {99, 0, 0, 0}, 2);
        // A 0 leaves the operator on its ratio, so it follows the key; any other value replaces
        // the ratio with a fixed pitch.
        x.op[std::size_t(i)].fixedHz = hz[v % 8][i];
    }
    x.op[0].out = 99;
    x.op[5] = e6(rk({1, 9, 1, 1, 3, 7, 11, 13}, v), knob({40, 90, 50, 40, 60, 70, 99, 99}, v), {99, dec + 10, 40, dec}, {99, 0, 0, 0}, 3);
    x.feedback = knob({0, 7, 2, 1, 3, 4, 7, 7}, v);
    if (v % 8 == 6 || v % 8 == 7) { // noise: every carrier high and rough
        for (int i = 1; i < 5; ++i) x.op[std::size_t(i)].ratio = 5 + 2 * i;
        x.op[4].ratio = 13;
    }
    x.pitchRate = {99, 70, 50, 50};
    // The pitch envelope starts from its last level, 50, so a first level of 70 makes the pitch
    // jump up at rate 99 and fall back at rate 70. A first level of 50 keeps it still.
    x.pitchLevel = {knob({70, 58, 62, 56, 50, 50, 50, 50}, v), 50, 50, 50};
    return x;
}

Voice6 fx(int v) {
    Voice6 x;
    x.alg = 29;
    const int atk = knob({55, 99, 80, 60, 50, 48, 90, 99}, v);
    x.op[0] = e6(1, 99, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.op[1] = e6(rk({2, 3, 1, 4, 0.5, 1, 8, 1}, v), 95, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.op[2] = e6(rk({1, 7, 2, 1, 1, 3, 4, 2}, v), 92, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.op[3] = e6(rk({7, 3, 5, 9, 11, 13, 2, 3}, v), 80, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.op[4] = e6(rk({3, 1, 1, 2, 0.5, 1, 1, 2}, v), 90, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.op[5] = e6(rk({9, 5, 11, 7, 13, 3, 1, 2}, v), 85, {atk, 30, 25, 45}, {99, 92, 90, 0}, 0);
    x.feedback = 7;
    x.lfoWave = knob({4, 1, 5, 0, 4, 0, 1, 3}, v);
    x.lfoSpeed = knob({12, 60, 45, 25, 8, 6, 70, 40}, v);
    x.pitchDepth = knob({0, 99, 80, 70, 0, 0, 60, 60}, v);
    x.ampDepth = knob({25, 0, 0, 0, 25, 30, 0, 0}, v);
    x.pitchSens = 6;
    // The amplitude LFO needs both ampDepth and ams. The table entries with an ampDepth are those
    // whose pitchDepth is 0, so a variant wobbles in loudness or in pitch, not in both. op[0] is
    // reset below and stays steady underneath.
    for (auto& o : x.op) o.ams = x.ampDepth > 0 ? 1 : 0;
    x.op[0].ams = 0;
    x.lfoSync = 1;
    return x;
}

// A builder and its display names in variant order. The builders repeat on v % 8, so names needs
// eight entries: a ninth would put names and sounds out of step.
struct Recipe {
    Voice6 (*build)(int);
    std::vector<const char*> names;
};

const std::map<std::string, Recipe>& recipes() {
    static const std::map<std::string, Recipe> list{
        {"epiano", {epiano, {"E.PIANO", "TINE EP", "SOFT EP", "BELL EP", "HARD EP", "REED EP", "TREM EP", "FM EP"}}},
        {"piano", {piano, {"PIANO", "BRIGHT PNO", "SOFT PIANO", "HONKYTONK", "ROCK PIANO", "UPRIGHT", "CONCERT GR", "EL.GRAND"}}},
        {"brass", {brass, {"BRASS", "TRUMPETS", "TROMBONES", "HORNS", "SYN BRASS", "BRASS SECT", "TUBA", "POLY BRASS"}}},
        {"strings", {strings, {"STRINGS", "VIOLINS", "CELLOS", "ORCHESTRA", "SYN STRING", "CHAMBER", "ENSEMBLE", "SLOW STRGS"}}},
        {"organ", {organ, {"ORGAN", "PERC ORGAN", "PIPE ORGAN", "CHURCH ORG", "ROCK ORGAN", "JAZZ ORGAN", "REED ORGAN", "THEATRE OR"}}},
        {"bass", {bass, {"E.BASS", "FINGER BAS", "PICK BASS", "SLAP BASS", "SYN BASS", "FRETLESS", "WOOD BASS", "SUB BASS"}}},
        {"bell", {bell, {"TUB BELLS", "CHURCH BEL", "GLOCKEN", "CELESTA", "HANDBELLS", "GAMELAN", "CHIMES", "BELL TREE"}}},
        {"mallet", {mallet, {"MARIMBA", "VIBES", "XYLOPHONE", "KALIMBA", "STEEL DRUM", "WOOD MALLT", "BALAFON", "SANTUR"}}},
        {"pluck", {pluck, {"GUITAR", "NYLON GTR", "STEEL GTR", "HARP", "KOTO", "BANJO", "SITAR", "MANDOLIN"}}},
        {"clav", {clav, {"CLAV", "HARPSICHRD", "LUTE", "FUNK CLAV", "HARPSI 8'", "SPINET", "WAH CLAV", "MUTE CLAV"}}},
        {"lead", {lead, {"SAW LEAD", "SQUARE LD", "SOLO LEAD", "SYNC LEAD", "FUZZ LEAD", "MINI LEAD", "TECHNO LD", "CHIP LEAD"}}},
        {"pad", {pad, {"WARM PAD", "GLASS PAD", "SPACE PAD", "HALO PAD", "SWEEP PAD", "AIR PAD", "DARK PAD", "NEW AGE"}}},
        {"wind", {wind, {"FLUTE", "CLARINET", "OBOE", "SAXOPHONE", "PAN FLUTE", "BASSOON", "RECORDER", "HARMONICA"}}},
        {"voice", {voice, {"CHOIR", "AAH VOX", "OOH VOX", "SYN VOX", "BOYS CHOIR", "VOX HUMANA", "BRIGHT VOX", "DIGI VOX"}}},
        {"synth", {synth, {"POLY SYNTH", "BRASSY SYN", "SYNC POLY", "PWM SYNTH", "HOOVER", "SYN STAB", "RESO SYNTH", "SOFT SYNTH"}}},
        {"perc", {perc, {"KICK", "SNARE", "TOMS", "TIMPANI", "COWBELL", "WOODBLOCK", "HI-HAT", "CRASH"}}},
        {"fx", {fx, {"SPACE WIND", "LASER", "BUBBLES", "UFO", "THUNDER", "SEASHORE", "BIRDS", "ALARM"}}},
    };
    return list;
}

// The voices of one bank: each pick built, named (numbered when a name repeats in the bank) and
// turned into a record by convert(voice, pick).
template <typename Convert>
std::vector<dx7::Patch> bankOf(const std::vector<Pick>& list, Convert convert) {
    std::vector<dx7::Patch> bank;
    std::map<std::string, int> used;
    for (const auto& p : list) {
        Voice6 v = sixOpVoice(p.id, p.variant);
        // Count before renaming, so that repeats are found under the recipe's plain name.
        const int n = ++used[v.name];
        v.name = numberedName(v.name, n);
        // The second copy goes one step down, the third one up, the fourth down again, within the
        // DX7 detune range 0..14.
        if (n > 1) // a repeated recipe: a slightly different tuning
            for (auto& o : v.op) o.detune = std::clamp(o.detune + (n % 2 ? 1 : -1), 0, 14);
        bank.push_back(convert(v, p));
    }
    // The counts in a picks list must add up to 32, so raising one means lowering another.
    if (bank.size() != 32) throw std::logic_error("a six-operator bank holds 32 voices");
    return bank;
}

// Extensions that make a voice of the later models: wider bend, controller depths, per-operator
// amplitude sensitivity, a little random pitch on ensembles, unison on some leads.
Voice6 extend(Voice6 v, const std::string& id, int variant) {
    v.bendRange = id == "lead" ? 7 : 2;
    v.wheelPitch = 50;
    v.pressurePitch = id == "lead" || id == "strings" ? 30 : 0;
    v.pressureAmp = id == "brass" || id == "wind" ? 40 : 0;
    if (id == "strings" || id == "pad" || id == "voice") v.randomPitch = 2;
    if (id == "pad") v.lfoMulti = 1;
    if (id == "brass" || id == "synth") v.pitchEgVelocity = 1;
    if (id == "lead" && variant % 2 == 0) { // unison: several voices per note, so a little softer each
        v.unison = 1;
        v.unisonDetune = 3;
        // These are the four carriers of algorithm 21; the modulators keep their levels and so the
        // timbre. The drop must come before the zone blocks below, which read op[1].out: 99
        // becomes 93, and the default zones then give 99, 93 and 69.
        for (int i : {0, 1, 3, 4}) v.op[std::size_t(i)].out -= 6;
    }
    if (id == "pad" || id == "strings") { // upper operators fade in towards the treble
        // An output of 90, as in pad, gives 66, 90 and 98. op[1] is a carrier in pad but a
        // modulator in strings, so the rise means loudness in one and brightness in the other.
        v.op[1].fracLow = v.op[1].out - 24;
        v.op[1].fracMid = v.op[1].out;
        v.op[1].fracHigh = std::min(99, v.op[1].out + 8);
    }
    if (id == "bass") { // brightness falls away above the bass register
        v.op[1].fracLow = std::min(99, v.op[1].out + 10);
        v.op[1].fracMid = v.op[1].out;
        // There is no floor because bass sets this operator to 70 or more, which leaves at least
        // 40. A base level below 30 would need one.
        v.op[1].fracHigh = v.op[1].out - 30;
    }
    // One operator with zones is enough to skip the default, so the two pianos and the families
    // shaped above keep their own curves.
    const bool shaped = std::any_of(v.op.begin(), v.op.end(), [](const Op6& o) { return o.fracMid >= 0; });
    if (!shaped) { // the second and sixth operators a little stronger low down, softer up high
        for (std::size_t i : {std::size_t(1), std::size_t(5)}) {
            v.op[i].fracLow = std::min(99, v.op[i].out + 10);
            v.op[i].fracMid = v.op[i].out;
            v.op[i].fracHigh = std::max(0, v.op[i].out - 24);
        }
    }
    return v;
}

} // namespace

// The name is looked up modulo the number of names, so variant 10 gets the third of eight. The
// variant must not be negative, since builders use it as an array index. An unknown key throws
// std::logic_error.
Voice6 sixOpVoice(const char* id, int variant) {
    const auto found = recipes().find(id);
    if (found == recipes().end()) throw std::logic_error(std::string("unknown six-operator recipe ") + id);
    Voice6 v = found->second.build(variant);
    v.name = found->second.names[std::size_t(variant) % found->second.names.size()];
    return v;
}

// Six families of three, five of two and four of one make the 32 that bankOf demands. The plain
// record drops the zone levels.
std::vector<dx7::Patch> dx7Voices() {
    return bankOf(picks({{"brass", 3}, {"strings", 3}, {"organ", 3}, {"piano", 3}, {"epiano", 3}, {"bass", 3}, {"bell", 2},
                         {"mallet", 2}, {"clav", 2}, {"pluck", 2}, {"wind", 2}, {"voice", 1}, {"synth", 1}, {"perc", 1}, {"fx", 1}},
                        0),
                  [](const Voice6& v, const Pick&) { return toPatch(v); });
}

std::array<std::vector<dx7::Patch>, 8> dx7ExtendedBanks() {
    std::array<std::vector<dx7::Patch>, 8> banks;
    for (int b = 0; b < 8; ++b) {
        // Voices of banks 2 and 3 still pass through extend, but toExtendedPatch then skips the
        // zone levels it set.
        const bool fractional = b != 2 && b != 3;
        const int first = b;
        const auto list = b % 2 == 0 ? picks({{"piano", 4}, {"epiano", 4}, {"organ", 3}, {"clav", 2}, {"brass", 4}, {"strings", 4},
                                              {"pad", 3}, {"voice", 2}, {"bass", 3}, {"lead", 3}},
                                             first)
                                     : picks({{"bell", 3}, {"mallet", 3}, {"pluck", 4}, {"wind", 4}, {"synth", 4}, {"bass", 2},
                                              {"lead", 3}, {"pad", 3}, {"perc", 3}, {"fx", 3}},
                                             first);
        // Here v is already renamed and detuned by bankOf, so extend goes by the recipe key in p
        // and not by the name.
        banks[std::size_t(b)] = bankOf(list, [&](const Voice6& v, const Pick& p) {
            return toExtendedPatch(extend(v, p.id, p.variant), fractional);
        });
    }
    return banks;
}

// Slot k of all eight banks belongs to the same rack, one layer per module. The voice is built
// afresh for each module, so the shades do not add up.
std::array<std::vector<dx7::Patch>, 8> tx816Banks() {
    // The 32 factory racks: the name of module 1's voice, the short name of the layers on the
    // other modules, and the recipe they are made from.
    struct RackPlan {
        const char* name;
        const char* layer;
        const char* id;
        int variant;
    };
    static const std::array<RackPlan, 32> plan{{
        {"AC.PNO", "PNO", "piano", 0},   {"STRGS", "STR", "strings", 0}, {"P.ORG", "ORG", "organ", 2},  {"VOICE", "VOX", "voice", 0},
        {"TRMPT", "TPT", "brass", 1},    {"E.PNO", "EP", "epiano", 0},   {"CELLO", "CEL", "strings", 2}, {"E.ORG", "ORG", "organ", 5},
        {"E.HORN", "HRN", "brass", 3},   {"PCSYN", "SYN", "synth", 5},   {"FMPNO", "FMP", "piano", 7},   {"TRIGL", "TRI", "bell", 4},
        {"E.PNO", "EP", "epiano", 1},    {"E.PNO", "EP", "epiano", 4},   {"STGSM", "STG", "strings", 4}, {"PLUK", "PLK", "pluck", 0},
        {"A.PNO", "PNO", "piano", 1},    {"B.TBS", "BRS", "brass", 6},   {"DINGL", "DNG", "bell", 2},    {"P.SYN", "SYN", "synth", 0},
        {"STRGS", "STR", "strings", 5},  {"TRBNE", "TBN", "brass", 2},   {"CELLO", "CEL", "strings", 6}, {"AFMAL", "MAL", "mallet", 6},
        {"P.ICE", "ICE", "pad", 1},      {"FLCLD", "FLT", "wind", 0},    {"GL.WC.", "CHM", "bell", 6},   {"HARPS", "HPS", "clav", 1},
        {"CLAV.", "CLV", "clav", 0},     {"VIBES", "VIB", "mallet", 1},  {"DB.HP.", "HRP", "pluck", 3},  {"BLTRE", "BEL", "bell", 7},
    }};
    std::array<std::vector<dx7::Patch>, 8> banks;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 32; ++k) {
            const RackPlan& r = plan[std::size_t(k)];
            Voice6 v = sixOpVoice(r.id, r.variant);
            // Each module plays its own shade of the rack's sound: module 1 the voice itself,
            // the others detuned, brighter, softer or an octave away, so that the eight layers
            // together sound wide.
            const int shade = m;
            for (int i = 0; i < 6; ++i) {
                Op6& o = v.op[std::size_t(i)];
                o.detune = std::clamp(o.detune + std::array<int, 8>{0, 2, -2, 3, -3, 1, -1, 4}[std::size_t(shade)], 0, 14);
            }
            // (Organs, pads and percussion are all carriers: their levels stay.)
            const int bright = v.alg >= 24 ? 0 : std::array<int, 8>{0, 0, 4, -4, 6, -6, 2, -2}[std::size_t(shade)];
            for (auto& o : v.op)
                if (o.out < 90) o.out = std::clamp(o.out + bright, 0, 99);
            // Transpose runs from 0 to 48, and the conditions skip a shift that would leave that
            // range: 36 still goes up to 48, and 12 down to 0.
            if (shade == 6 && v.transpose <= 36) v.transpose += 12;
            if (shade == 7 && v.transpose >= 12) v.transpose -= 12;
            const std::string suffix = std::to_string(k + 1) + "." + std::to_string(m + 1);
            std::string prefix = m == 0 ? r.name : std::string(r.layer) + "." + char('A' + m - 1);
            // Names are ten characters long, and the prefix is padded or cut to what the number
            // leaves. Rack 1 gives "AC.PNO 1.1" on module 1; from rack 10 on the number takes four
            // characters and leaves six.
            prefix.resize(10 - suffix.size(), ' ');
            v.name = prefix + suffix;
            banks[std::size_t(m)].push_back(toPatch(v));
        }
    return banks;
}

} // namespace voicegen
