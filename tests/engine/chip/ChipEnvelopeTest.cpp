#include "ChipRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace opzrig;

namespace {

constexpr std::uint64_t kStep4A = 8248;  // key code 0x4A, MUL 1
constexpr std::uint64_t kStepLow = 324;  // key code 0x00, MUL 1

// Renders `frames` frames and checks each against a single sine carrier whose attenuation at
// absolute frame f is attenuationAt(f); keyOnFrame is the frame where the key on took effect.
template <class Attenuation>
void expectSine(opz::Chip& chip, int firstFrame, int frames, int keyOnFrame, std::uint64_t step, Attenuation attenuationAt,
                int totalLevel = 0) {
    const auto out = render(chip, frames).left;
    for (int n = 0; n < frames; ++n) {
        const int f = firstFrame + n;
        const int att = attenuationAt(f);
        const std::int32_t expected = att > 896 ? 0 : expectedOutput(0, indexAt(f - keyOnFrame, step), att + 8 * totalLevel);
        ASSERT_EQ(out[n], expected) << "frame " << f << " attenuation " << att;
    }
}

// Sum of `increment` over the ticks of frames first..last that satisfy `steps(t)`.
template <class Steps>
int ticksBetween(int first, int last, Steps steps) {
    int count = 0;
    for (int f = first; f <= last; ++f)
        if (isTick(f) && steps(tickNumber(f))) ++count;
    return count;
}

TEST(ChipEnvelope, Attack31IsAtFullLevelOnTheFirstFrame) {
    opz::Chip chip;
    playSingle(chip, {});
    std::int32_t out[2];
    chip.generate(out);
    EXPECT_EQ(out[0], expectedOutput(0, indexAt(0, kStep4A), 0));
    EXPECT_NE(out[0], 0);
    expectSine(chip, 1, 2000, 0, kStep4A, [](int) { return 0; });
}

TEST(ChipEnvelope, AttackBelowRate62FollowsTheExponentialCurve) {
    // AR 30 at key code 0 (no rate scaling): rate 60 steps every tick with increment 8, so
    // att -= ceil((att + 1) / 2): 1023, 511, 255, 127, 63, 31, 15, 7, 3, 1, 0.
    OpSettings s;
    s.ar = 30;
    opz::Chip chip;
    playSingle(chip, s, 0x00);
    const int levels[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1, 0};
    expectSine(chip, 0, 100, 0, kStepLow, [&](int f) {
        const int ticks = ticksBetween(0, f, [](int) { return true; });
        return levels[std::min(ticks, 10)];
    });
}

TEST(ChipEnvelope, SlowAttackRoundsItsStepsUp) {
    // AR 24 at key code 0: rate 48, increment 1 at every tick, att -= ceil((att + 1) / 16).
    OpSettings s;
    s.ar = 24;
    opz::Chip chip;
    playSingle(chip, s, 0x00);
    std::vector<int> levels{1023};
    while (levels.back() > 0) levels.push_back(levels.back() - (levels.back() + 16) / 16);
    const int frames = 3 * static_cast<int>(levels.size()) + 30;
    expectSine(chip, 0, frames, 0, kStepLow, [&](int f) {
        const int ticks = ticksBetween(0, f, [](int) { return true; });
        return levels[std::min<std::size_t>(ticks, levels.size() - 1)];
    });
}

TEST(ChipEnvelope, Release15FallsSilentAfterTheRateTablesFrames) {
    // RR 15 at key code 0x4A (rate key code 18, KS 0 adds 2): rate 63, +8 at every tick.
    opz::Chip chip;
    playSingle(chip, {});
    render(chip, 100);
    key(chip, 0, false);
    auto att = [](int f) { return std::min(8 * ticksBetween(100, f, [](int) { return true; }), 1023); };
    expectSine(chip, 100, 500, 0, kStep4A, att);
    // At attenuation 832 (104 ticks: frame 101 + 3 x 103) even the sine's peak is below the
    // smallest output step; from there on every frame is 0.
    opz::Chip again;
    playSingle(again, {});
    render(again, 100);
    key(again, 0, false);
    const auto out = render(again, 600).left;
    int lastSound = -1;
    for (int n = 0; n < 600; ++n)
        if (out[n] != 0) lastSound = 100 + n;
    EXPECT_LE(lastSound, 409);
    EXPECT_GT(lastSound, 300);
}

TEST(ChipEnvelope, RateScalingAndTheTickScheduleSetTheSpeed) {
    struct Case {
        const char* what;
        int rr, ks;
        bool (*steps)(int tick); // ticks that add 1
    };
    const Case cases[] = {
        // RR 7: raw rate 30. KS 3 adds key code 18: rate 48, +1 at every tick.
        {"rate 48", 7, 3, [](int) { return true; }},
        // KS 0 adds 18 >> 3 = 2: rate 32, shift 8: every 8th tick, increments 0 1 0 1 ... by (t >> 3) & 7.
        {"rate 32", 7, 0, [](int t) { return t % 8 == 0 && ((t >> 3) & 1) == 1; }},
        // KS 1 adds 18 >> 2 = 4: rate 34, shift 8, increments 0 1 1 1 0 1 1 1.
        {"rate 34", 7, 1, [](int t) { return t % 8 == 0 && ((t >> 3) & 3) != 0; }},
        // KS 2 adds 18 >> 1 = 9: rate 39, shift 9, increments 0 1 1 1 1 1 1 1.
        {"rate 39", 7, 2, [](int t) { return t % 4 == 0 && ((t >> 2) & 7) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpSettings s;
        s.rr = c.rr;
        s.ks = c.ks;
        opz::Chip chip;
        playSingle(chip, s);
        render(chip, 30);
        key(chip, 0, false);
        expectSine(chip, 30, 3000, 0, kStep4A, [&](int f) { return ticksBetween(30, f, c.steps); });
    }
}

TEST(ChipEnvelope, FirstDecayAtRate45FollowsItsIncrementPattern) {
    // D1R 18 with KS 2 at key code 0x4A: 36 + 9 = rate 45, shift 11: a step at every tick with
    // increments 0 1 0 1 1 1 0 1 by t & 7.
    OpSettings s;
    s.d1r = 18;
    s.ks = 2;
    s.sl = 15;
    opz::Chip chip;
    playSingle(chip, s);
    expectSine(chip, 0, 3000, 0, kStep4A, [](int f) {
        return ticksBetween(0, f, [](int t) { return ((0b10111010 >> (t & 7)) & 1) != 0; });
    });
}

TEST(ChipEnvelope, SustainLevelEndsTheFirstDecay) {
    for (int sl : {0, 1, 4, 15}) {
        SCOPED_TRACE(sl);
        OpSettings s;
        s.d1r = 31; // rate 63: +8 per tick
        s.sl = sl;
        opz::Chip chip;
        playSingle(chip, s);
        const int sustain = sl == 15 ? 992 : 32 * sl;
        // The tick after the attack checks the level first, so the decay stops exactly at SL x 32
        // (SL 15: 992, silent).
        expectSine(chip, 0, 2000, 0, kStep4A, [&](int f) {
            return std::min(8 * ticksBetween(0, f, [](int) { return true; }), sustain);
        });
    }
}

TEST(ChipEnvelope, SecondDecayContinuesFromTheSustainLevel) {
    OpSettings s;
    s.d1r = 31;
    s.sl = 1;
    s.d2r = 24; // raw 48 + 2: rate 50, increments 1 2 1 2 at every tick
    opz::Chip chip;
    playSingle(chip, s);
    expectSine(chip, 0, 400, 0, kStep4A, [&](int f) {
        int att = 0;
        for (int g = 0; g <= f; ++g) {
            if (!isTick(g)) continue;
            if (att < 32) att = std::min(att + 8, 1023);
            else att = std::min(att + ((tickNumber(g) & 1) ? 2 : 1), 1023);
        }
        return att;
    });
}

TEST(ChipEnvelope, EgShiftCompressesTheRangeExceptOnO1) {
    // Sustain at SL 8 (256). EG shift 2 plays it at 256 >> 2 = 64 on O2..O4; O1 ignores the shift.
    for (int op : {1, 2, 3, 4}) {
        SCOPED_TRACE(op);
        OpSettings s;
        s.d1r = 31;
        s.sl = 8;
        s.egShift = 2;
        OpSettings ops[4] = {silentOperator(), silentOperator(), silentOperator(), silentOperator()};
        ops[op - 1] = s;
        opz::Chip chip;
        programChannel(chip, 0, 7, 0, 0x4A, 0, ops);
        key(chip, 0, true);
        render(chip, 300);
        const int shift = op == 1 ? 0 : 2;
        expectSine(chip, 300, 500, 0, kStep4A, [&](int) { return 256 >> shift; });
    }
}

TEST(ChipEnvelope, AnOperatorAbove896IsExactlySilentEvenWithEgShift) {
    // EG shift 3 on O4 and RR 12 (rate 52, +2 per tick): attenuation 896 still sounds at 112,
    // 898 is cut to 0.
    OpSettings s;
    s.egShift = 3;
    s.rr = 12;
    OpSettings ops[4] = {silentOperator(), silentOperator(), silentOperator(), s};
    opz::Chip chip;
    programChannel(chip, 0, 7, 0, 0x4A, 0, ops);
    key(chip, 0, true);
    render(chip, 100);
    key(chip, 0, false);
    const auto out = render(chip, 1500).left;
    for (int n = 0; n < 1500; ++n) {
        const int f = 100 + n;
        const int att = std::min(2 * ticksBetween(100, f, [](int) { return true; }), 1023);
        const std::int32_t expected = att > 896 ? 0 : expectedOutput(0, indexAt(f, kStep4A), att >> 3);
        ASSERT_EQ(out[n], expected) << f;
    }
    // Attenuation 896 from tick 448 (frame 101 + 3 x 447 = 1442), 898 from frame 1445.
    bool heard = false;
    for (int f = 1442; f < 1445; ++f) heard = heard || out[f - 100] != 0;
    EXPECT_TRUE(heard);
}

TEST(ChipEnvelope, ReverbSlowsTheReleaseBelow18Decibels) {
    // RR 15 (rate 63) until attenuation 192, then reverb 1: raw 6 + 2 = rate 8, +1 on every
    // 512th tick when (t >> 9) is odd: the tail holds near 192 instead of falling silent.
    OpSettings s;
    s.reverb = 1;
    opz::Chip chip;
    playSingle(chip, s);
    render(chip, 100);
    key(chip, 0, false);
    expectSine(chip, 100, 3000, 0, kStep4A, [&](int f) {
        int att = 0;
        for (int g = 100; g <= f; ++g) {
            if (!isTick(g)) continue;
            const int t = tickNumber(g);
            if (att < 192) att += 8;
            else if (t % 512 == 0 && ((t >> 9) & 1)) att += 1;
        }
        return att;
    });
}

TEST(ChipEnvelope, AReverbRateAboveTheReleaseRateDoesNotSpeedTheTail) {
    // Sustain at SL 8 (256, past the reverb entry), then key off with RR 1 (rate 8 at key code
    // 0x4A): reverb 7 (raw 30 + 2) would be faster, so the reverb stage keeps the release rate
    // and the tail is the same as without reverb.
    auto tail = [](int reverb) {
        OpSettings s;
        s.d1r = 31;
        s.sl = 8;
        s.rr = 1;
        s.reverb = reverb;
        opz::Chip chip;
        playSingle(chip, s);
        render(chip, 300);
        key(chip, 0, false);
        return render(chip, 20000).left;
    };
    EXPECT_EQ(tail(7), tail(0));
}

TEST(ChipEnvelope, ResetKeepsTheEnvelopeClockRunning) {
    // The tick counter survives a reset: a chip reset after one frame plays as one that ran a
    // silent frame, not as a new one. AR 20 (rate 42) steps every second tick.
    OpSettings s;
    s.ar = 20;
    auto play = [&](opz::Chip& chip) {
        playSingle(chip, s, 0x00);
        return render(chip, 600).left;
    };
    opz::Chip resetChip, runningChip, newChip;
    render(resetChip, 1);
    resetChip.reset();
    render(runningChip, 1);
    const auto afterReset = play(resetChip);
    EXPECT_EQ(afterReset, play(runningChip));
    EXPECT_NE(afterReset, play(newChip));
}

TEST(ChipEnvelope, KeyOffDuringAttackReleasesFromTheCurrentLevel) {
    OpSettings s;
    s.ar = 30;
    s.rr = 15;
    opz::Chip chip;
    playSingle(chip, s, 0x00);
    render(chip, 9); // ticks at frames 2, 5, 8: 1023 -> 511 -> 255 -> 127
    key(chip, 0, false);
    // Rate 60 release at key code 0: +8 per tick from 127.
    expectSine(chip, 9, 200, 0, kStepLow, [&](int f) {
        return std::min(127 + 8 * ticksBetween(9, f, [](int) { return true; }), 1023);
    });
}

} // namespace
