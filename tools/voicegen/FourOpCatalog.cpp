/*
 * Makes four-operator voices from parameter recipes, one function per instrument family, each
 * taking a variant number and the target model. describeFourOpList finds a pick's recipe by its
 * id, builds the voice, shifts it a little with personalise and names it; buildFourOpList sends
 * the results through toPatch. A recipe starts from whole operators made by op() and then changes
 * single fields for certain variants, so later steps overwrite earlier ones and their order
 * matters. Where m.opz is set, a recipe may add waves, reverb or fixed frequencies.
 */
#include "FourOpCatalog.h"
#include "Variants.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace voicegen {

namespace {

// Which operators (OP1..OP4) are carriers in each algorithm 1..8.
constexpr std::array<std::array<bool, 4>, 8> carriers{{{true, false, false, false},
                                                      {true, false, false, false},
                                                      {true, false, false, false},
                                                      {true, false, false, false},
                                                      {true, false, true, false},
                                                      {true, true, true, false},
                                                      {true, true, true, false},
                                                      {true, true, true, true}}};

// One operator: ratio, output level and envelope (attack, decay 1, decay level, decay 2, release),
// velocity sensitivity.
Op4 op(double ratio, int out, int ar, int d1r, int d1l, int d2r, int rr, int vel = 1) {
    // Each call starts from a fresh Op4, so assigning the result to an operator drops the detune,
    // key level, wave and other fields set on it before. Changes to single fields belong after the
    // last op() call for that operator. Rates run opposite to times: 31 is the quickest attack,
    // and a decay rate of 0 holds the level.
    Op4 o;
    o.ratio = ratio;
    o.out = out;
    o.ar = ar;
    o.d1r = d1r;
    o.d1l = d1l;
    o.d2r = d2r;
    o.rr = rr;
    o.vel = vel;
    return o;
}

// A triangle vibrato at `hz` on pitch depth `depth`. At depth 40 and pitch sensitivity `rest` it
// is heard with the wheel down (0: not at all; 2: about 10 cents peak to peak, 3: about 20); the
// wheel at full travel raises the sensitivity to `wheel` (4: about 40 cents, 5: about 80). The
// wheel depth byte is 14 per step of sensitivity, as the engine divides wheel depth x wheel
// position by 14 x 127.
void vibrato(Voice4& v, double hz, int rest, int wheel, int delay = 0, int depth = 40) {
    // A call replaces all the settings named here except the motion, which lets a variant call it
    // a second time with other values.
    v.lfoHz = hz;
    v.pitchDepth = depth;
    v.pitchSens = rest;
    // Wheel 4 gives 56 and wheel 5 gives 70.
    v.wheelPitch = 14 * wheel;
    v.wheelVibrato = wheel > rest;
    v.lfoDelay = delay;
    v.lfoWave = 2;
    // With rest 0 no motion is recorded, since the vibrato then waits for the wheel. A motion set
    // earlier is kept.
    if (rest > 0 && v.motion == Motion::none) v.motion = Motion::vibrato;
}

// Amplitude modulation of the given operators at `hz`; kept gentle (at most about 6 dB deep),
// since the chip's deeper settings silence the carriers for much of each cycle.
void tremolo(Voice4& v, double hz, int depth, int sens, std::initializer_list<int> ops, Motion motion = Motion::tremolo) {
    // The voice has one LFO rate, so this also changes the speed of a vibrato set before. The
    // motion is replaced as well, while pitch depth and wheel settings stay; a recipe that wants
    // both therefore calls vibrato first.
    v.lfoHz = hz;
    // Larger requests are cut rather than refused: the seashore's depth 80 and sensitivity 3
    // arrive as 30 and 1.
    v.ampDepth = std::min(depth, 30);
    v.ampSens = std::min(sens, 1);
    v.motion = motion;
    // The list counts operators from 1, the array from 0.
    for (int i : ops) v.op[std::size_t(i - 1)].am = 1;
}

// A pitch movement of the LFO heard without the wheel: wave 0 saw, 1 square, 2 triangle, 3 random.
void pitchLfo(Voice4& v, double hz, int wave, int depth, int sens, Motion motion) {
    // Leaves the wheel settings and the delay as they are, unlike vibrato.
    v.lfoHz = hz;
    v.lfoWave = wave;
    v.pitchDepth = depth;
    v.pitchSens = sens;
    v.motion = motion;
}

// The time given here is not final: personalise may move it by two steps either way.
void effect(Voice4& v, int program, int time, int balance) {
    v.effect = program;
    v.effectTime = time;
    v.effectBalance = balance;
}

// Algorithm 5 makes two pairs, OP2 into OP1 and OP4 into OP3. The offset b moves both modulators
// together and so sets the brightness: variant 1 has 66 + 8 = 74 and 52 + 8 = 60, variant 2 only
// 58 and 44.
Voice4 piano(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int b = knob({0, 8, -8, 0, 5, 2, 0, 4}, v);
    x.op[0] = op(1, 99, 31, 9, 8, 5, 7, 2);
    x.op[1] = op(1, 66 + b, 31, 12, 6, 6, 7, 5);
    x.op[2] = op(v == 3 ? 1 : 2, 86, 31, 11, 6, 6, 7, 2);
    x.op[3] = op(rk({3, 5, 3, 3, 7, 3, 3, 5}, v), 52 + b, 31, 18, 0, 0, 8, 6);
    x.op[0].rateScale = x.op[2].rateScale = 2;
    x.op[1].keyLevel = 20;
    if (v == 3) { // honky-tonk: the two strings of a key mistuned against each other
        x.op[0].detune = 0;
        x.op[2].detune = 6;
        // Close to OP1's 99, since two strings beat clearly only when they are about equally loud.
        // The ratio of 1 chosen above for this variant puts them in unison.
        x.op[2].out = 95;
    }
    if (v == 4) x.feedback = 3;
    if (v == 5) { // upright: shorter, woodier
        x.op[0].d1r = 11;
        x.op[1].ratio = 2;
        // Replaces 66 + 2 = 68 from the table; the lower level offsets the brighter ratio of 2.
        x.op[1].out = 58;
    }
    if (v == 7) x.op[3].ratio = 1;
    if (m.opz) x.reverb = knob({4, 5, 4, 5, 5, 5, 3, 4}, v);
    vibrato(x, 5.5, 0, 4);
    effect(x, v == 6 ? 1 : 2, v == 6 ? 20 : 10, 22);
    return x;
}

// OP1 and OP2 give the body. OP4, mostly at a high ratio, falls quickly to level 0 and gives the
// struck tine, which is gone while the body still rings. The modulators react more to velocity
// than the carriers do, so a harder touch brightens the tone more than it raises it.
Voice4 epiano(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    x.op[0] = op(1, 99, 31, 7, 7, 4, 7, 3);
    x.op[1] = op(1, knob({62, 58, 50, 60, 70, 66, 60, 62}, v), 31, 10, 4, 4, 7, 5);
    x.op[2] = op(1, 88, 31, 9, 5, 5, 7, 2);
    x.op[3] = op(rk({14, 14, 14, 17.32, 14, 1, 14, 7}, v), knob({58, 66, 45, 68, 60, 68, 58, 62}, v), 31, 18, 0, 0, 8, 6);
    x.op[2].detune = 4;
    x.op[1].keyLevel = 25;
    x.op[3].keyLevel = 30;
    if (v == 4) x.op[1].vel = 7;
    if (v == 5) { // reed piano
        // The slower decay stops at level 4, and with a second decay of 0 it stays there, so OP3
        // keeps its buzz where the tine variants lose it.
        x.op[3].d1r = 14;
        x.op[3].d1l = 4;
        if (m.opz) x.op[3].wave = 1;
    }
    vibrato(x, 5.5, 0, 4);
    if (v == 6) { // tremolo of the amplifier's built-in vibrato circuit
        // Comes after vibrato, because both write the LFO rate. OP1 and OP3 are the carriers of
        // algorithm 5, so the loudness swings and not the brightness.
        tremolo(x, 5.5, 40, 2, {1, 3});
        x.op[0].vel = x.op[2].vel = 1;
        x.op[2].out = 96;
    }
    if (m.opz && v == 3) x.op[1].wave = 4;
    if (m.opz) x.reverb = 4;
    effect(x, v == 6 ? 3 : 1, knob({14, 12, 16, 18, 10, 12, 14, 16}, v), 20);
    return x;
}

// Four carriers act as drawbars: a row of bars holds the ratios and levels of OP1 to OP4. Decay
// rate 0 with decay level 15 holds the tone for as long as the key is down, and velocity 0 takes
// the touch out of it.
Voice4 organ(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 8;
    struct Bars {
        double r[4];
        int out[4];
    };
    const Bars bars[8] = {{{1, 2, 3, 0.5}, {92, 84, 80, 86}}, {{1, 2, 3, 1}, {90, 86, 84, 86}},
                          {{1, 2, 4, 0.5}, {90, 84, 78, 88}}, {{0.5, 1, 2, 4}, {88, 90, 84, 76}},
                          {{1, 2, 3, 0.5}, {90, 80, 80, 86}}, {{1, 2, 4, 3}, {92, 82, 74, 78}},
                          {{1, 3, 2, 5}, {92, 70, 78, 64}},   {{1, 2, 0.5, 4}, {90, 84, 86, 72}}};
    const Bars& s = bars[v % 8];
    for (int i = 0; i < 4; ++i) {
        // Variants 2 and 3, the pipe organs, speak with the slower attack of 22.
        x.op[std::size_t(i)] = op(s.r[i], s.out[i], v == 2 || v == 3 ? 22 : 31, 0, 15, 0, 9, 0);
        x.op[std::size_t(i)].rateScale = 0;
    }
    x.op[1].detune = 4;
    x.op[2].detune = 2;
    if (v == 1) { // rock organ: overdriven top drawbar
        x.op[3].ratio = 1;
        x.feedback = 4;
    }
    if (v == 4) { // percussion on the third harmonic
        // Algorithm 7 leaves OP4 as the only modulator. OP1 and OP2 sustain as before, while OP3
        // becomes a separate ping that falls to 0 at rate 16.
        x.alg = 7;
        x.op[2] = op(3, 90, 31, 16, 0, 0, 8, 0);
        x.op[3] = op(3, 40, 31, 18, 0, 0, 9, 0);
    }
    if (m.opz && (v == 5 || v == 6)) {
        x.op[1].wave = 4;
        x.op[3].wave = 1;
    }
    // The scanner-like vibrato of a tonewheel or combo organ; pipe and reed organs stand still.
    vibrato(x, 6.5, knob({2, 2, 0, 0, 2, 2, 0, 2}, v), 4);
    if (v == 6) {
        // Algorithm 5 turns OP2 and OP4 from carriers into modulators, so their drawbar levels no
        // longer fit and both are set anew, at 60 and 56.
        x.alg = 5; // reed organ: two buzzy stacks
        x.op[1] = op(1, 60, 26, 0, 15, 0, 9, 0);
        x.op[3] = op(2, 56, 26, 0, 15, 0, 9, 0);
        x.op[0].ar = x.op[2].ar = 24;
        x.op[2].out = 90;
        x.op[2].ratio = 1;
        x.feedback = 2;
    }
    // All four operators are carriers in algorithm 8; one left out would hold steady under the
    // others.
    if (v == 7) tremolo(x, 6.5, 30, 1, {1, 2, 3, 4}); // theatre organ tremulant
    effect(x, v == 2 || v == 3 ? 1 : 2, v == 2 || v == 3 ? 26 : 12, 28);
    return x;
}

// The offset b sets the brightness through both modulators, from 66 + 12 = 78 and 52 + 12 = 64 for
// the slap bass down to 52 and 38 for the sub bass. OP4 drops to 0 fast and makes the click of the
// attack, while OP2 shapes the longer body.
Voice4 bass(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    x.transpose = 12;
    const int b = knob({0, 4, 8, 12, 6, -8, -4, -14}, v);
    x.op[0] = op(1, 99, 31, 8, 9, 5, 9, 2);
    x.op[1] = op(1, 66 + b, 31, 13, 5, 6, 9, 4);
    x.op[2] = op(rk({1, 1, 1, 1, 1, 1, 0.5, 0.5}, v), 86, 31, 10, 6, 6, 9, 2);
    x.op[3] = op(rk({3, 2, 5, 7, 1, 1, 3, 1}, v), 52 + b, 31, 19, 0, 0, 9, 5);
    x.op[2].detune = 4;
    if (v == 3) { // slap
        x.op[1].ratio = 3;
        x.op[3].d1r = 22;
    }
    if (v == 4) { // synth bass: feedback saw with a decaying filter-like envelope
        x.feedback = 6;
        x.op[3].out = 70;
        x.op[3].d1r = 12;
        // The fall stops at level 6 and creeps on at rate 4, in place of the base envelope's drop
        // to 0, so the feedback saw still colours the held note.
        x.op[3].d1l = 6;
        x.op[3].d2r = 4;
        x.mono = 1;
        if (m.opz) x.op[1].wave = 1;
    }
    vibrato(x, 5.0, 0, 4);
    if (v == 5) { // fretless
        x.op[1].d1r = 9;
        // Replaces the call above: the vibrato is now heard without the wheel, after a delay of
        // 50.
        vibrato(x, 5.0, 3, 5, 50);
        x.portamentoTime = 20;
    }
    if (v == 7) x.op[1].d1r = 9;
    effect(x, 0, 20, 0);
    return x;
}

// The modulators attack one and two steps slower than the carriers, so the tone brightens just
// after it starts to sound. Variant 0 has 17 for the carriers, 16 for OP2 and 15 for OP4; deriving
// them from one value keeps that gap for each variant.
Voice4 brass(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int b = knob({0, 6, -4, -10, 4, 2, -6, 0}, v);
    const int atk = knob({17, 19, 16, 15, 22, 18, 15, 20}, v);
    x.op[0] = op(1, 99, atk, 10, 14, 2, 7, 1);
    x.op[1] = op(1, 70 + b, atk - 1, 9, 11, 3, 7, 3);
    x.op[2] = op(1, 95, atk, 10, 14, 2, 7, 1);
    x.op[3] = op(1, 68 + b, atk - 2, 10, 11, 3, 7, 3);
    x.feedback = knob({5, 6, 5, 4, 6, 5, 4, 5}, v);
    x.op[0].detune = 2;
    x.op[2].detune = 4;
    if (v == 2 || v == 6) x.transpose = 12; // trombone, tuba
    if (v == 3) {                           // french horn: round, slower
        x.op[1].ratio = 1;
        x.op[3].ratio = 2;
        // Below the 68 - 10 = 58 of the table, as the ratio of 2 would otherwise make this stack
        // too bright for the horn.
        x.op[3].out = 50;
    }
    if (v == 4 && m.opz) x.op[1].wave = 1;
    vibrato(x, 5.0, 2, 5, 45);
    x.breathAmp = 0;
    effect(x, 1, 14, 18);
    return x;
}

// Here the modulators attack one step quicker than the carriers, the reverse of the brass, so the
// brightness is already there as the sound swells in. A second decay of 0 lets the tone stand at
// its decay level under a held key.
Voice4 strings(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int atk = knob({14, 15, 13, 14, 16, 15, 12, 11}, v);
    const int b = knob({0, 4, -4, 2, 6, -2, 0, -6}, v);
    x.op[0] = op(1, 99, atk, 6, 14, 0, 5, 1);
    x.op[1] = op(1, 64 + b, atk + 1, 8, 13, 0, 5, 1);
    x.op[2] = op(1, 96, atk, 6, 14, 0, 5, 1);
    x.op[3] = op(1, 62 + b, atk + 1, 8, 13, 0, 5, 1);
    x.feedback = 5;
    x.op[0].detune = 2; // the two stacks a little apart, not so far that their beat blurs the vibrato
    x.op[2].detune = 5;
    if (v == 2) x.transpose = 12;         // cellos
    if (v == 1) x.op[3].ratio = 2;        // violins: brighter second stack
    if (v == 4 && m.opz) x.op[3].wave = 1; // synth strings
    if (v == 7) {                          // slow strings
        x.op[0].rr = x.op[2].rr = 4;
    }
    // 40 is the delay and 50 the depth, above the default depth of 40.
    vibrato(x, 5.5, 3, 5, 40, 50); // a little deeper, to stand out from the beat of the two stacks
    effect(x, 1, 22, 30);
    return x;
}

// The variant picks the algorithm, so the same operator is a modulator in one pad and a carrier in
// the next. The levels are first set for algorithm 5 and corrected below for the others.
Voice4 pad(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = knob({5, 8, 5, 7, 5, 8, 5, 6}, v);
    const int atk = knob({11, 12, 10, 12, 13, 10, 12, 11}, v);
    x.op[0] = op(1, 99, atk, 4, 13, 0, 4, 0);
    x.op[1] = op(rk({1, 2, 1, 3, 1, 4, 0.5, 1}, v), 60, atk - 2, 3, 10, 0, 4, 0);
    x.op[2] = op(rk({1, 1, 2, 2, 1, 1, 1, 1}, v), 94, atk, 4, 13, 0, 4, 0);
    x.op[3] = op(rk({2, 3, 1, 1, 1, 7, 1, 2}, v), 58, atk + 1, 3, 10, 0, 4, 0);
    x.op[0].detune = 2;
    x.op[2].detune = 4;
    if (x.alg == 8 || x.alg == 7 || x.alg == 6) {
        // Starts at OP2, as OP1 keeps its 99. With algorithm 8 the other three go to 84; with 6
        // and 7 OP4 remains a modulator at 58. Without this a carrier OP2 would stay at its
        // modulator level of 60, far below OP1.
        for (int i = 1; i < 4; ++i)
            if (carriers[std::size_t(x.alg - 1)][std::size_t(i)]) x.op[std::size_t(i)].out = 84;
        x.op[1].detune = 5;
        x.op[3].detune = 1;
    }
    if (v == 4) { // sweep: modulator rises slowly then falls
        // Rate 8 is well below the carriers' 13, so the tone opens up after the sound has come in.
        x.op[1].ar = 8;
        x.op[1].out = 72;
        x.op[1].d1r = 5;
        x.op[1].d1l = 6;
        x.op[3].ar = 9;
        x.op[3].out = 70;
    }
    if (m.opz) {
        x.op[1].wave = knob({1, 4, 2, 5, 1, 6, 3, 1}, v);
        x.op[3].wave = knob({4, 1, 1, 3, 1, 2, 1, 5}, v);
        // One table sets both waves here and replaces the two lines above. Its entries for
        // variants 0, 2, 4 and 6 have no effect, since those use algorithm 5.
        if (x.alg != 5) x.op[1].wave = x.op[3].wave = knob({0, 4, 0, 5, 0, 1, 0, 0}, v);
    }
    vibrato(x, 4.5, 2, 4, 30);
    // The shared LFO slows this pad's vibrato from 4.5 to 3.5 Hz too.
    if (v == 2) tremolo(x, 3.5, 25, 1, {1, 3}); // space pad: a slow shimmer
    effect(x, 1, knob({26, 30, 33, 24, 28, 32, 22, 30}, v), 35);
    return x;
}

// The decay rates step up from OP1: variant 0 has 8, then 9 for OP3, 10 for OP2 and 12 for OP4.
// The modulators fade first, so the clang gives way to a plain hum, and a decay level of 0 lets
// the whole voice die out.
Voice4 bell(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    // The tables hold tenths: 35 becomes 3.5 and 28 becomes 2.8. Dividing by 10.0 instead of 10
    // keeps the fraction.
    const double r2 = m.opz ? knob({35, 35, 70, 40, 55, 35, 25, 45}, v) / 10.0 : knob({28, 28, 70, 40, 56, 28, 28, 40}, v) / 10.0;
    const double r4 = knob({1, 5, 10, 14, 7, 3, 1, 17}, v);
    const int dec = knob({8, 7, 12, 11, 10, 12, 9, 9}, v);
    x.op[0] = op(1, 99, 31, dec, 0, 0, 6, 2);
    x.op[1] = op(r2, knob({66, 72, 56, 58, 60, 62, 70, 64}, v), 31, dec + 2, 0, 0, 6, 4);
    x.op[2] = op(rk({2, 3, 4, 4, 2, 2, 2, 3}, v), 88, 31, dec + 1, 0, 0, 6, 2);
    x.op[3] = op(r4, 54, 31, dec + 4, 0, 0, 7, 4);
    x.op[2].detune = 5;
    if (v == 2 || v == 3 || v == 4) x.transpose = 36; // glockenspiel, celesta, music box
    if (v == 7) x.feedback = 3;                        // gamelan
    if (m.opz) x.reverb = 5;
    effect(x, 1, 24, 30);
    return x;
}

// One value sets the length of the voice: OP2, OP3 and OP4 decay 4, 3 and 6 steps faster than OP1,
// so the strike is over before the bar stops ringing. The xylophone's 18 gives 22, 21 and 24. A
// value above 25 would push OP4 past 31, the chip's top rate.
Voice4 mallet(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int dec = knob({16, 11, 18, 15, 12, 17, 15, 13}, v);
    x.op[0] = op(1, 99, 31, dec, 0, 0, 8, 2);
    x.op[1] = op(rk({4, 4, 3, 8, 2, 3, 5, 3}, v), knob({52, 44, 62, 50, 68, 48, 60, 62}, v), 31, dec + 4, 0, 0, 8, 5);
    x.op[2] = op(rk({4, 4, 3, 6, 2, 1, 3, 5}, v), knob({66, 82, 76, 64, 80, 70, 74, 72}, v), 31, dec + 3, 0, 0, 8, 3);
    x.op[3] = op(rk({1, 1, 7, 3, 3.5, 2, 1, 7}, v), 48, 31, dec + 6, 0, 0, 8, 5);
    // Only variant 4 brings 3.5, which is exact in binary, so comparing with == works. The other
    // OP4 ratios of this recipe are whole numbers and pass unchanged.
    if (!m.opz && x.op[3].ratio == 3.5) x.op[3].ratio = 3;
    if (v == 1) { // vibraphone
        tremolo(x, 6.0, 40, 2, {1, 3}); // the motor-driven vanes
        x.op[0].vel = x.op[2].vel = 1;
        x.op[2].out = 99;
    }
    if (v == 2) x.transpose = 36;             // xylophone
    if (v == 4) {                             // steel drum
        x.op[0].d1l = 3;
        x.op[0].d2r = 12;
    }
    if (m.opz) x.reverb = 6;
    effect(x, v == 1 ? 3 : 2, 14, 24);
    return x;
}

// The decay has two stages: a quick drop to level 3, then a longer ring at a rate two steps lower,
// 11 and then 9 for the guitar. OP2 follows the same shape faster, with 15 and then 11, while OP3
// and OP4 fall straight to 0.
Voice4 pluck(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int dec = knob({11, 12, 10, 9, 13, 15, 8, 14}, v);
    x.op[0] = op(1, 99, 31, dec, 3, dec - 2, 7, 2);
    x.op[1] = op(rk({1, 1, 3, 1, 5, 3, 1, 2}, v), knob({68, 58, 64, 52, 66, 72, 76, 66}, v), 31, dec + 4, 2, dec, 7, 4);
    x.op[2] = op(rk({2, 1, 2, 1, 3, 2, 2, 1}, v), 84, 31, dec + 2, 0, 0, 7, 2);
    x.op[3] = op(rk({3, 2, 5, 4, 7, 5, 1, 4}, v), 54, 31, dec + 6, 0, 0, 8, 5);
    x.op[2].detune = 4;
    if (v == 4) x.feedback = 4; // koto
    if (v == 6) {               // sitar: a buzzing modulator that keeps sounding
        x.feedback = 6;
        // The base envelope would take OP4 to 0; stopping at level 8 keeps the buzz alive under
        // the ringing string.
        x.op[3].d1l = 8;
        x.op[3].d2r = 6;
        x.op[3].out = 62;
        x.op[1].d1l = 8;
        if (m.opz) x.op[1].wave = 1;
    }
    if (m.opz) x.reverb = 5;
    // Without the call the LFO fields of these two, wheel depth included, keep the defaults of
    // Voice4.
    if (v != 5 && v != 7) vibrato(x, 5.5, 0, 4); // banjo and mandolin die away too soon for it
    effect(x, 2, 12, 20);
    return x;
}

// Both stages of the decay are fast and a release of 9 cuts the note soon after the key goes up.
// The modulators OP2 and OP4 have the higher velocity values, so the touch is heard mainly as
// bite.
Voice4 clav(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    x.op[0] = op(1, 99, 31, 12, 5, 9, 9, 3);
    x.op[1] = op(rk({1, 4, 2, 3, 4, 3, 1, 1}, v), knob({76, 70, 68, 74, 66, 64, 80, 64}, v), 31, 14, 5, 9, 9, 5);
    x.op[2] = op(rk({2, 2, 1, 3, 1, 2, 3, 2}, v), 82, 31, 13, 4, 10, 9, 2);
    x.op[3] = op(rk({5, 7, 3, 1, 7, 5, 3, 5}, v), 58, 31, 18, 0, 0, 9, 4);
    x.feedback = knob({2, 4, 0, 3, 5, 3, 3, 0}, v);
    if (v == 1 || v == 4) { // harpsichords: plucked, long ringing strings
        // Only OP1 is slowed, from 12, 9 and 9 to 10, 7 and 8. Its modulator OP2 still fades at
        // the old rates, so the string grows mellower as it rings.
        x.op[0].d1r = 10;
        x.op[0].d2r = 7;
        x.op[0].rr = 8;
    }
    if (v == 7) { // muted clav
        x.op[0].d1r = 15;
        x.op[1].out = 56;
    }
    if (m.opz) x.op[3].wave = knob({0, 1, 0, 4, 1, 0, 5, 0}, v);
    vibrato(x, 5.5, 0, 4);
    effect(x, v == 1 || v == 4 ? 2 : 0, 12, 16);
    return x;
}

Voice4 lead(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = knob({5, 8, 1, 5, 8, 5, 5, 8}, v);
    x.mono = 1;
    x.portamentoTime = knob({10, 20, 0, 30, 0, 15, 25, 5}, v);
    // All four start as equal operators at full level, and the branch for the algorithm replaces
    // those it needs to. Algorithm 5 keeps OP1 and OP3 from here, algorithms 8 and 1 keep only
    // OP1.
    for (int i = 0; i < 4; ++i) x.op[std::size_t(i)] = op(1, 99, 30, 3, 14, 0, 8, 1);
    if (x.alg == 5) {
        x.op[1] = op(rk({2, 1, 1, 2, 1, 1, 1, 2}, v), 64, 31, 4, 13, 0, 8, 2);
        x.op[3] = op(rk({2, 1, 1, 1, 1, 3, 1, 1}, v), 60, 31, 4, 13, 0, 8, 2);
        x.op[2].detune = 4;
        // Counts only for variants 0, 3, 5 and 6, the ones with algorithm 5.
        x.feedback = knob({0, 4, 4, 4, 4, 5, 4, 4}, v);
    } else if (x.alg == 8) {
        x.op[1] = op(2, 70, 30, 3, 14, 0, 8, 1);
        x.op[2] = op(v == 4 ? 4 : 3, 60, 30, 3, 14, 0, 8, 1);
        x.op[3] = op(1, 90, 30, 3, 14, 0, 8, 1);
        x.op[0].detune = 4;
        x.feedback = v == 4 ? 0 : 5; // whistle is pure
        if (v == 4) {
            // Down from 70 and 60, so that OP1 stands out almost as a pure sine.
            x.op[1].out = x.op[2].out = 40;
            x.op[3].out = 70;
        }
    } else {
        // Variant 2 with algorithm 1: OP1 is the only carrier, so these three levels set
        // brightness, not loudness, and fall from 64 to 50 as the ratios rise from 1 to 3.
        x.op[1] = op(1, 64, 31, 6, 12, 0, 8, 2);
        x.op[2] = op(2, 56, 31, 8, 10, 0, 8, 2);
        x.op[3] = op(3, 50, 31, 10, 9, 0, 8, 2);
        x.feedback = 3;
    }
    if (m.opz) {
        x.op[1].wave = knob({1, 0, 0, 4, 0, 1, 5, 0}, v);
        if (v == 7) x.op[0].wave = x.op[3].wave = 4;
    }
    vibrato(x, 5.5, 3, 5, 45);
    effect(x, 4, 60, 22);
    return x;
}

// OP4 attacks two steps quicker than the rest and then drops to level 6, so a note opens with a
// short puff before it settles into the steady tone, which the decay rate of 0 holds.
Voice4 wind(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int atk = knob({16, 18, 19, 18, 15, 18, 17, 21}, v);
    x.op[0] = op(1, 99, atk, 5, 14, 0, 8, 1);
    x.op[1] = op(rk({1, 2, 1, 1, 1, 2, 2, 1}, v), knob({46, 66, 72, 74, 40, 70, 50, 72}, v), atk, 6, 12, 0, 8, 3);
    x.op[2] = op(rk({1, 3, 2, 2, 2, 1, 3, 2}, v), knob({72, 70, 78, 80, 68, 76, 60, 82}, v), atk, 6, 13, 0, 8, 1);
    x.op[3] = op(rk({1, 1, 3, 2, 1, 3, 1, 3}, v), knob({64, 50, 58, 66, 70, 52, 48, 60}, v), atk + 2, 14, 6, 0, 8, 3);
    x.feedback = knob({7, 0, 4, 6, 7, 3, 5, 4}, v);
    if (v == 0 || v == 4) { // flutes: the noisy feedback stack is a breath chiff
        x.op[3].d1r = 16;
        x.op[3].d1l = 3;
        x.op[2].out = 64;
    }
    // Around OP1 at 1, a modulator at 3 puts sidebands at 2 and 4, then 5 and 7. At ratio 2 the
    // first lower one would fold back onto 1.
    if (v == 2) x.op[1].ratio = 3;           // oboe: reedy, no sideband on the fundamental
    if (v == 5) x.transpose = 12;            // bassoon
    vibrato(x, 5.0, v == 7 ? 0 : 3, 5, 55);
    // The rest value of 0 above keeps the LFO off the pitch, as the same LFO drives this flutter.
    // OP3 is left steady.
    if (v == 7) tremolo(x, 5.0, 20, 1, {1}); // harmonica: the hand's flutter
    x.breathAmp = 60;
    if (m.opz && v == 2) x.op[1].wave = 4;
    effect(x, 1, 16, 22);
    return x;
}

// Algorithm 7 gives three carriers for the partials of the vowel; OP4 is the only modulator and
// stays between 36 and 60, adding just a little edge.
Voice4 voice(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 7;
    const int atk = knob({13, 14, 13, 15, 14, 12, 16, 15}, v);
    x.op[0] = op(1, 99, atk, 4, 14, 0, 5, 1);
    x.op[1] = op(2, knob({84, 80, 70, 86, 76, 82, 84, 80}, v), atk, 4, 13, 0, 5, 1);
    x.op[2] = op(rk({3, 3, 2, 4, 4, 3, 5, 3}, v), knob({78, 76, 74, 72, 70, 74, 76, 80}, v), atk, 4, 13, 0, 5, 1);
    x.op[3] = op(1, knob({50, 44, 36, 58, 40, 52, 54, 60}, v), atk, 6, 10, 0, 5, 2);
    x.op[1].detune = 5;
    x.op[2].detune = 1;
    if (m.opz) {
        // A fixed frequency stays where it is as the keys change, like the resonance of a mouth.
        // Models without opz keep the ratio and level from the tables above.
        x.op[2].fixedHz = knob({760, 700, 420, 880, 800, 640, 980, 1100}, v); // a vowel formant
        x.op[2].out = 70;
        x.op[1].wave = knob({0, 0, 0, 4, 0, 0, 1, 4}, v);
    }
    if (v == 4) x.transpose = 36; // boys' choir
    vibrato(x, 5.0, 3, 5, 35);
    effect(x, 1, 28, 38);
    return x;
}

// The offset b shifts both modulators, from 68 + 10 = 78 and 74 in variant 4 down to 60 and 56 in
// variant 7. Their first decay ends well below the carriers' level 12, so the tone darkens while
// it stays loud.
Voice4 synth(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    const int b = knob({0, 6, 8, -4, 10, 4, 2, -8}, v);
    x.op[0] = op(1, 99, knob({31, 24, 31, 28, 31, 31, 30, 24}, v), 6, 12, 2, 7, 2);
    x.op[1] = op(1, 68 + b, 31, knob({10, 12, 6, 8, 9, 16, 7, 9}, v), 7, 3, 7, 4);
    x.op[2] = op(rk({1, 1, 2, 1, 1, 1, 1, 0.5}, v), 94, 31, 6, 12, 2, 7, 2);
    x.op[3] = op(1, 64 + b, 31, knob({11, 12, 7, 9, 10, 17, 8, 10}, v), 6, 3, 7, 4);
    x.feedback = knob({6, 6, 5, 4, 7, 6, 5, 3}, v);
    x.op[0].detune = 1;
    x.op[2].detune = 5;
    vibrato(x, 5.5, 0, 5);
    if (v == 3) { // pulse-width-like chorus: a slow pitch wobble over two stacks kept close
        // Raises the rest value from 0 to 3, so the wobble is heard without the wheel. The detunes
        // move in to 2 and 4 from 1 and 5, as a faster beat between the stacks would cover it.
        vibrato(x, 3.5, 3, 5);
        x.op[0].detune = 2;
        x.op[2].detune = 4;
    }
    if (v == 5) { // stab: short
        // Level 6 in place of 12, followed by a decay of 8 in place of 2, lets even a held chord
        // die away.
        x.op[0].d1l = 6;
        x.op[2].d1l = 6;
        x.op[0].d2r = x.op[2].d2r = 8;
    }
    if (m.opz) x.op[1].wave = knob({0, 1, 4, 5, 1, 0, 2, 0}, v);
    effect(x, knob({1, 5, 6, 1, 7, 2, 6, 1}, v), knob({18, 40, 50, 20, 14, 12, 45, 22}, v), 24);
    return x;
}

Voice4 drum(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    for (auto& o : x.op) o.rateScale = 0;
    // Each case sets all four operators with a decay level of 0, so a hit ends by itself however
    // long the key is held.
    switch (v % 8) {
    case 0: // kick
        x.op[0] = op(0.5, 99, 31, 18, 0, 0, 10, 2);
        x.op[1] = op(1, 70, 31, 24, 0, 0, 11, 4);
        x.op[2] = op(0.5, 90, 31, 20, 0, 0, 10, 2);
        x.op[3] = op(3, 60, 31, 26, 0, 0, 11, 4);
        x.transpose = 0;
        // Both carriers sound at 55 Hz whatever the key, while the modulators still go by their
        // ratios.
        if (m.opz) x.op[0].fixedHz = x.op[2].fixedHz = 55;
        break;
    case 1: // snare: a tone and a burst of feedback noise
        x.op[0] = op(1, 99, 31, 19, 0, 0, 11, 2);
        x.op[1] = op(1.41, 56, 31, 22, 0, 0, 11, 3);
        x.op[2] = op(7, 92, 31, 18, 0, 0, 11, 2);
        // At full level with feedback 7 OP4 turns into noise and passes it on to OP3, while OP1
        // and OP2 supply the drum's tone.
        x.op[3] = op(9, 99, 31, 16, 0, 0, 11, 2);
        x.feedback = 7;
        if (m.opz) x.op[0].fixedHz = 190;
        break;
    case 2: // tom
        x.op[0] = op(1, 99, 31, 15, 0, 0, 10, 2);
        x.op[1] = op(1.41, 52, 31, 20, 0, 0, 10, 4);
        x.op[2] = op(1.5, 80, 31, 17, 0, 0, 10, 2);
        x.op[3] = op(5, 50, 31, 24, 0, 0, 10, 4);
        x.transpose = 12;
        break;
    case 3: // timpani
        x.op[0] = op(1, 99, 31, 11, 0, 0, 8, 3);
        x.op[1] = op(1.41, 58, 31, 16, 0, 0, 8, 5);
        x.op[2] = op(1.5, 82, 31, 13, 0, 0, 8, 2);
        x.op[3] = op(2.83, 50, 31, 20, 0, 0, 9, 4);
        x.transpose = 12;
        break;
    case 4: // cowbell
        x.op[0] = op(1, 99, 31, 17, 0, 0, 11, 2);
        x.op[1] = op(1.41, 50, 31, 20, 0, 0, 11, 3);
        x.op[2] = op(1.5, 94, 31, 17, 0, 0, 11, 2);
        x.op[3] = op(2.83, 44, 31, 20, 0, 0, 11, 3);
        if (m.opz) {
            // 840 / 560 = 1.5, the same interval as the ratios 1 and 1.5 used by the other models.
            x.op[0].fixedHz = 560;
            x.op[2].fixedHz = 840;
        }
        break;
    case 5: // wood block
        x.op[0] = op(1, 99, 31, 22, 0, 0, 12, 2);
        x.op[1] = op(2.83, 58, 31, 24, 0, 0, 12, 3);
        x.op[2] = op(4, 80, 31, 22, 0, 0, 12, 2);
        x.op[3] = op(1, 40, 31, 24, 0, 0, 12, 3);
        x.transpose = 36;
        break;
    case 6: // hand clap: noise bursts
        x.op[0] = op(3, 99, 31, 19, 0, 0, 11, 2);
        x.op[1] = op(7, 99, 31, 19, 0, 0, 11, 2);
        x.op[2] = op(5, 96, 31, 18, 0, 0, 11, 2);
        x.op[3] = op(11, 99, 31, 17, 0, 0, 11, 2);
        x.feedback = 7;
        x.op[1].wave = 0;
        break;
    default: // hi-hat: bright noise, very short
        x.op[0] = op(13, 99, 31, 22, 0, 0, 13, 2);
        x.op[1] = op(15, 99, 31, 22, 0, 0, 13, 2);
        x.op[2] = op(11, 99, 31, 21, 0, 0, 13, 2);
        x.op[3] = op(14, 99, 31, 20, 0, 0, 13, 2);
        x.feedback = 7;
        break;
    }
    // Only the hand clap leaves program 2.
    effect(x, v % 8 == 6 ? 9 : 2, 10, 18);
    return x;
}

Voice4 fx(int v, const FourOpModel& m) {
    Voice4 x;
    x.alg = 5;
    // A slow, sustaining base. Cases 0, 3 and 5 build on parts of it, and the others replace all
    // four operators.
    x.op[0] = op(1, 99, 12, 4, 13, 0, 6, 0);
    x.op[1] = op(1, 60, 12, 4, 12, 0, 6, 0);
    x.op[2] = op(1, 90, 12, 4, 13, 0, 6, 0);
    x.op[3] = op(1, 70, 12, 4, 12, 0, 6, 0);
    switch (v % 8) {
    case 0: // space wind: slow feedback noise with a slow swell
        x.feedback = 7;
        x.op[3] = op(7, 99, 10, 2, 13, 0, 5, 0);
        x.op[2] = op(3, 92, 10, 3, 13, 0, 5, 0);
        x.op[1].out = 40;
        // At 0.6 Hz one swell lasts about 1.7 seconds.
        tremolo(x, 0.6, 60, 3, {1, 3}, Motion::swell);
        break;
    case 1: // laser: fast falling saw sweep
        x.op[0] = op(4, 99, 31, 12, 0, 0, 8, 0);
        x.op[1] = op(2, 72, 31, 14, 0, 0, 8, 0);
        x.op[2] = op(8, 80, 31, 14, 0, 0, 8, 0);
        x.op[3] = op(1, 60, 31, 14, 0, 0, 8, 0);
        pitchLfo(x, 8.0, 0, 99, 7, Motion::sweep);
        // Restarts the LFO with the note, so each shot begins at the same point of the saw and not
        // somewhere in mid-sweep.
        x.lfoSync = 1;
        break;
    case 2: // bubbles: random pitch steps
        x.op[0] = op(2, 99, 31, 8, 10, 0, 7, 0);
        x.op[1] = op(1, 40, 31, 8, 10, 0, 7, 0);
        x.op[2] = op(3, 80, 31, 9, 8, 0, 7, 0);
        x.op[3] = op(1, 30, 31, 10, 8, 0, 7, 0);
        pitchLfo(x, 12.0, 3, 70, 6, Motion::random);
        break;
    case 3: // UFO: a warbling triangle sweep of most of a semitone each way
        pitchLfo(x, 2.5, 2, 80, 5, Motion::sweep);
        x.op[3].ratio = 3;
        x.op[1].ratio = 2;
        break;
    case 4: // thunder: low rumbling noise
        x.transpose = 0;
        x.feedback = 7;
        // A second decay of 2 lets the thunder fade slowly even under a held key, whereas the wind
        // and the sea stand at their level with 0.
        x.op[3] = op(0.5, 99, 26, 6, 10, 2, 5, 0);
        x.op[2] = op(0.5, 96, 24, 6, 10, 2, 5, 0);
        x.op[1] = op(1, 70, 24, 6, 8, 2, 5, 0);
        x.op[0] = op(0.5, 99, 22, 6, 10, 2, 5, 0);
        tremolo(x, 1.2, 70, 3, {1, 3}, Motion::swell);
        break;
    case 5: // seashore: noise that swells and falls
        x.feedback = 7;
        x.op[3] = op(5, 99, 9, 2, 13, 0, 5, 0);
        x.op[2] = op(2, 90, 9, 2, 13, 0, 5, 0);
        x.op[1].out = 30;
        tremolo(x, 0.2, 80, 3, {1, 3}, Motion::swell); // one wave every five seconds
        break;
    case 6: // birds: chirping pitch
        x.transpose = 48;
        x.op[0] = op(1, 99, 31, 6, 12, 0, 7, 0);
        x.op[1] = op(1, 30, 31, 6, 12, 0, 7, 0);
        x.op[2] = op(2, 70, 31, 6, 12, 0, 7, 0);
        x.op[3] = op(1, 20, 31, 6, 12, 0, 7, 0);
        pitchLfo(x, 10.0, 0, 60, 6, Motion::sweep);
        break;
    default: // alarm: square pitch switch
        x.op[0] = op(1, 99, 31, 0, 15, 0, 8, 0);
        x.op[1] = op(2, 62, 31, 0, 15, 0, 8, 0);
        x.op[2] = op(1, 90, 31, 0, 15, 0, 8, 0);
        x.op[3] = op(2, 60, 31, 0, 15, 0, 8, 0);
        // One cycle at 2.5 Hz lasts 0.4 seconds, so the pitch switches every 0.2 seconds. The
        // envelopes hold at level 15 meanwhile, and only the pitch moves.
        pitchLfo(x, 2.5, 1, 60, 5, Motion::sweep);
        break;
    }
    if (m.opz) {
        x.op[1].wave = knob({2, 1, 0, 4, 0, 2, 0, 1}, v);
    }
    effect(x, knob({1, 6, 5, 6, 1, 1, 4, 5}, v), knob({33, 40, 55, 60, 34, 32, 30, 50}, v), 40);
    return x;
}

// The small differences between two voices made from the same recipe: brightness of the
// modulators and the spread of the carriers.
void personalise(Voice4& v, int amount) {
    // The amount is the model's seed plus the number of earlier uses of the name in the list; 0
    // leaves the recipe as written. It must not be negative, because the remainder that serves as
    // an index below would be negative as well.
    if (amount == 0) return;
    const auto& isCarrier = carriers[std::size_t(v.alg - 1)];
    // Amount 1 gives +4, 2 gives -4, 3 gives +7 and 4 gives -7; 5 starts again at 0 and then
    // differs only in detune and effect time.
    const int bright = std::array<int, 5>{0, 4, -4, 7, -7}[std::size_t(amount % 5)];
    for (int i = 0; i < 4; ++i) {
        Op4& o = v.op[std::size_t(i)];
        // Carriers are skipped, so the balance of the voice holds and only its colour changes. An
        // operator at 0 stays off, where the clamp would lift it to 20; at the top, 99 + 4 stays
        // 99.
        if (!isCarrier[std::size_t(i)] && o.out > 0) o.out = std::clamp(o.out + bright, 20, 99);
    }
    if (amount % 2 == 1) {
        // OP1 and OP2 move one step in opposite directions, for odd amounts only, and stop at 0
        // and 6.
        v.op[0].detune = std::clamp(v.op[0].detune - 1, 0, 6);
        v.op[1].detune = std::clamp(v.op[1].detune + 1, 0, 6);
    }
    // A remainder of 0, 1 or 2 moves the time by -2, 0 or +2, so amount 3 turns 20 into 18.
    v.effectTime = std::clamp(v.effectTime + (amount % 3) * 2 - 2, 0, 99);
}

} // namespace

const std::vector<FourOpArchetype>& fourOpArchetypes() {
    // Built on the first call and kept until the program ends, so pointers into it stay valid.
    // Position matters: the name at index i belongs to variant i of the recipe, and the two have
    // to change together. The names keep to ten characters.
    static const std::vector<FourOpArchetype> list{
        {"piano", piano, {"GRAND PNO", "BRIGHT PNO", "SOFT PIANO", "HONKYTONK", "ROCK PIANO", "UPRIGHT", "CONCERT GR", "EL.GRAND"}},
        {"epiano", epiano, {"E.PIANO", "TINE EP", "SOFT EP", "BELL EP", "HARD EP", "REED EP", "TREM EP", "FM EP"}},
        {"organ", organ, {"JAZZ ORGAN", "ROCK ORGAN", "PIPE ORGAN", "CHURCH ORG", "PERC ORGAN", "COMBO ORG", "REED ORGAN", "THEATRE OR"}},
        {"bass", bass, {"FM BASS", "FINGER BAS", "PICK BASS", "SLAP BASS", "SYNTH BASS", "FRETLESS", "WOOD BASS", "SUB BASS"}},
        {"brass", brass, {"BRASS", "TRUMPETS", "TROMBONES", "FR.HORNS", "SYN BRASS", "BRASS SECT", "TUBA", "POLY BRASS"}},
        {"strings", strings, {"STRINGS", "VIOLINS", "CELLOS", "ORCHESTRA", "SYN STRING", "CHAMBER", "ENSEMBLE", "SLOW STRGS"}},
        {"pad", pad, {"WARM PAD", "GLASS PAD", "SPACE PAD", "BELL PAD", "SWEEP PAD", "AIR PAD", "DARK PAD", "NEW AGE"}},
        {"bell", bell, {"TUB BELLS", "CHURCH BEL", "GLOCKEN", "CELESTA", "MUSIC BOX", "HANDBELLS", "CHIMES", "GAMELAN"}},
        {"mallet", mallet, {"MARIMBA", "VIBES", "XYLOPHONE", "KALIMBA", "STEEL DRUM", "WOOD MALLT", "BALAFON", "SANTUR"}},
        {"pluck", pluck, {"GUITAR", "NYLON GTR", "STEEL GTR", "HARP", "KOTO", "BANJO", "SITAR", "MANDOLIN"}},
        {"clav", clav, {"CLAV", "HARPSICHRD", "LUTE", "FUNK CLAV", "HARPSI 8'", "SPINET", "WAH CLAV", "MUTE CLAV"}},
        {"lead", lead, {"SQUARE LD", "SAW LEAD", "SOLO LEAD", "SYNC LEAD", "WHISTLE", "FUZZ LEAD", "MINI LEAD", "CHIP LEAD"}},
        {"wind", wind, {"FLUTE", "CLARINET", "OBOE", "SAXOPHONE", "PAN FLUTE", "BASSOON", "RECORDER", "HARMONICA"}},
        {"voice", voice, {"CHOIR", "AAH VOX", "OOH VOX", "SYN VOX", "BOYS CHOIR", "VOX HUMANA", "BRIGHT VOX", "DIGI VOX"}},
        {"synth", synth, {"POLY SYNTH", "BRASSY SYN", "SYNC POLY", "PWM SYNTH", "HOOVER", "SYN STAB", "RESO SYNTH", "SOFT SYNTH"}},
        {"drum", drum, {"KICK DRUM", "SNARE", "TOM TOM", "TIMPANI", "COWBELL", "WOODBLOCK", "HAND CLAP", "HI-HAT"}},
        {"fx", fx, {"SPACE WIND", "LASER", "BUBBLES", "UFO", "THUNDER", "SEASHORE", "BIRDS", "ALARM"}},
    };
    return list;
}

std::vector<Voice4> describeFourOpList(const std::vector<Pick>& picks, const FourOpModel& model) {
    std::map<std::string, const FourOpArchetype*> byId;
    for (const auto& a : fourOpArchetypes()) byId[a.id] = &a;
    std::vector<Voice4> list;
    // Starts empty on each call, so repeats are numbered within one list and not across the banks
    // of a model.
    std::map<std::string, int> used;
    for (const auto& pick : picks) {
        const auto found = byId.find(pick.id);
        // Stops a misspelt id in a plan, which would otherwise lead to a dereference of the end
        // iterator.
        if (found == byId.end()) throw std::logic_error(std::string("unknown archetype ") + pick.id);
        const FourOpArchetype& a = *found->second;
        Voice4 v = a.build(pick.variant, model);
        std::string name = a.names[std::size_t(pick.variant) % a.names.size()];
        const int n = ++used[name];
        // Seed 1 gives amount 1 for the first use of a name and 2 for the second. Models with
        // different seeds thus get their own shade of the same variant, and a repeat within a list
        // differs from the first.
        personalise(v, model.seed + n - 1);
        v.name = numberedName(name, n);
        list.push_back(v);
    }
    return list;
}

std::vector<vr::Patch> buildFourOpList(const std::vector<Pick>& picks, const FourOpModel& model) {
    std::vector<vr::Patch> list;
    // Takes the same model the voice was built for, since the recipe has already chosen its ratios
    // and waves by it.
    for (const auto& v : describeFourOpList(picks, model)) list.push_back(toPatch(v, model));
    return list;
}

} // namespace voicegen
