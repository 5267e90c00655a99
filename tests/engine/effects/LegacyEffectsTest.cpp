#include "effects/LegacyEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double rate = 48000.0;

vr::LegacyEffects prepared(int program, int time, int balance)
{
    vr::LegacyEffects unit;
    unit.prepare(rate);
    unit.set(program, time, balance, false);
    return unit;
}

// Lets the effect share settle (12 ms smoothing).
void settle(vr::LegacyEffects& unit)
{
    for (int i = 0; i < 9600; ++i)
        unit.process(0.0f, 0.0f);
}

TEST(LegacyEffects, PrepareSizesTheLines)
{
    for (const double r : {44100.0, 48000.0, 96000.0}) {
        vr::LegacyEffects unit;
        unit.prepare(r);
        for (const auto& line : unit.lines)
            EXPECT_EQ(line.size(), static_cast<std::size_t>(2.5 * r) + 64);
        EXPECT_DOUBLE_EQ(unit.smoothing, 1.0 - std::exp(-1.0 / (0.012 * r)));
        EXPECT_EQ(unit.wetLevel, 1.0);
    }
}

TEST(LegacyEffects, SetLimitsWithoutClearing)
{
    auto unit = prepared(4, 20, 99);
    unit.process(0.5f, 0.5f);
    unit.set(12, 55, 140, true);
    EXPECT_EQ(unit.program, 10);
    EXPECT_EQ(unit.time, 40);
    EXPECT_EQ(unit.balance, 99);
    EXPECT_TRUE(unit.bypass);
    EXPECT_NE(unit.lines[0][0], 0.0f); // nothing cleared
    unit.set(-1, -1, -1, false);
    EXPECT_EQ(unit.program, 0);
    EXPECT_EQ(unit.time, 0);
    EXPECT_EQ(unit.balance, 0);

    struct Case { float level; double target; };
    for (const Case c : {Case{0.3f, 0.3f}, Case{std::numeric_limits<float>::quiet_NaN(), 1.0}, Case{5.0f, 1.0}, Case{-2.0f, 0.0}}) {
        unit.setWetLevel(c.level);
        EXPECT_DOUBLE_EQ(unit.wetTarget, c.target) << c.level;
    }
}

TEST(LegacyEffects, TapAndPutStayInsideTheLine)
{
    auto unit = prepared(1, 20, 50);
    const int length = static_cast<int>(unit.lines[0].size());
    unit.put(0, 0.75f);
    unit.put(0, std::numeric_limits<float>::infinity());
    EXPECT_EQ(unit.tap(0, 2), 0.75f);
    EXPECT_EQ(unit.tap(0, 1), 0.0f); // the non-finite value was stored as 0
    EXPECT_EQ(unit.tap(0, 0), unit.tap(0, 1));
    EXPECT_EQ(unit.tap(0, -50), unit.tap(0, 1));
    EXPECT_EQ(unit.tap(0, length + 10), unit.tap(0, length - 1));
    for (int i = 0; i < length; ++i)
        unit.put(0, 0.0f);
    EXPECT_EQ(unit.positions[0], 2u); // wrapped around
}

TEST(LegacyEffects, ThroughAndBypassAreBitExact)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
    for (const bool bypass : {false, true}) {
        auto unit = prepared(bypass ? 3 : 0, 20, 99);
        unit.set(bypass ? 3 : 0, 20, 99, bypass);
        for (int i = 0; i < 5000; ++i) {
            const float l = noise(random), r = noise(random);
            const auto out = unit.process(l, r);
            ASSERT_EQ(out[0], l);
            ASSERT_EQ(out[1], r);
        }
        // Program 0 keeps feeding its reverb lines while the output stays dry.
        EXPECT_TRUE(std::any_of(unit.lines[0].begin(), unit.lines[0].end(), [](float v) { return v != 0.0f; }));
    }
}

TEST(LegacyEffects, BalanceZeroFadesToDry)
{
    auto unit = prepared(1, 20, 99);
    for (int i = 0; i < 4800; ++i)
        unit.process(0.5f, 0.5f);
    unit.set(1, 20, 0, false);
    float mix = unit.mix;
    for (int i = 0; i < 576; ++i) // 12 ms
        unit.process(0.5f, 0.5f);
    EXPECT_NEAR(unit.mix / mix, std::exp(-1.0), 0.01);
    for (int i = 0; i < 48000; ++i)
        unit.process(0.5f, 0.5f);
    const auto out = unit.process(0.25f, -0.25f);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    EXPECT_NEAR(out[1], -0.25f, 1e-6f);
}

// Impulse response of the wet part: the dry share is removed so the echoes stand alone.
std::vector<std::array<float, 2>> wetResponse(vr::LegacyEffects& unit, std::size_t length)
{
    settle(unit);
    std::vector<std::array<float, 2>> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const float x = i == 0 ? 0.5f : 0.0f;
        const float dry = (1.0f - unit.mix) * x;
        const auto y = unit.process(x, x);
        out[i] = {y[0] - dry, y[1] - dry};
    }
    return out;
}

TEST(LegacyEffects, DelayRepeatsWithFeedback)
{
    // Program 4 at time 40: every 58799 samples (1.225 s), each repeat 0.42 of the last.
    auto unit = prepared(4, 40, 99);
    const auto wet = wetResponse(unit, 2 * 58799 + 10);
    const float first = wet[58799][0];
    EXPECT_NEAR(first, 0.5f * unit.mix, 1e-5f);
    EXPECT_NEAR(wet[2 * 58799][0], 0.42f * first, 1e-5f);
    EXPECT_EQ(wet[58798][0], 0.0f);
    EXPECT_EQ(wet[58800][0], 0.0f);
    EXPECT_EQ(wet[58799][1], first);
}

TEST(LegacyEffects, DelayLeftRightTimes)
{
    // Program 5 at time 20: left 30000 samples, right 21900.
    auto unit = prepared(5, 20, 99);
    const auto wet = wetResponse(unit, 30010);
    EXPECT_GT(wet[30000][0], 0.1f);
    EXPECT_GT(wet[21900][1], 0.1f);
    EXPECT_EQ(wet[21900][0], 0.0f);
    EXPECT_EQ(wet[30000][1], 0.0f);
    // Distortion + Echo at time 0: 25 ms, the input shaped by tanh.
    auto dist = prepared(8, 0, 99);
    const auto shaped = wetResponse(dist, 1300);
    EXPECT_NEAR(shaped[1200][0], std::tanh(7.0f * 0.5f) * 0.35f * dist.mix, 1e-5f);
}

TEST(LegacyEffects, DelaysFollowTheRateAndTheTime)
{
    // Settings given before prepare count at the prepared rate: program 5 at time 20 and
    // 44.1 kHz delays the left side by trunc(44100 x 0.625) = 27562 samples, the right side by
    // trunc(27562 x 0.73) = 20120.
    vr::LegacyEffects unit;
    unit.set(5, 20, 99, false);
    unit.prepare(44100.0);
    const auto wet = wetResponse(unit, 27570);
    EXPECT_GT(wet[27562][0], 0.1f);
    EXPECT_GT(wet[20120][1], 0.1f);
    EXPECT_EQ(wet[27561][0], 0.0f);
    EXPECT_EQ(wet[20119][1], 0.0f);
    // A new time within the program moves the echoes: time 0 gives 1102 and 804 samples.
    unit.reset();
    unit.set(5, 0, 99, false);
    const auto shorter = wetResponse(unit, 1110);
    EXPECT_GT(shorter[1102][0], 0.1f);
    EXPECT_GT(shorter[804][1], 0.1f);
    EXPECT_EQ(shorter[1101][0], 0.0f);
    EXPECT_EQ(shorter[803][1], 0.0f);
}

TEST(LegacyEffects, StereoEchoCrossesItsFeedback)
{
    // With a mono input both lines carry the same echoes; a value in line 0 alone shows the
    // crossing: its repeat comes back on the right side.
    auto unit = prepared(6, 0, 99);
    settle(unit);
    const int d = static_cast<int>(rate * 0.025);
    std::fill(unit.lines[0].begin(), unit.lines[0].end(), 0.0f);
    std::fill(unit.lines[1].begin(), unit.lines[1].end(), 0.0f);
    unit.put(0, 1.0f);
    unit.put(1, 0.0f);
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < 2 * d + 10; ++i)
        out.push_back(unit.process(0.0f, 0.0f));
    EXPECT_GT(out[d - 1][0], 0.5f);       // left first
    EXPECT_EQ(out[d - 1][1], 0.0f);
    EXPECT_GT(out[2 * d - 1][1], 0.2f);   // then right, at 0.42
    EXPECT_EQ(out[2 * d - 1][0], 0.0f);
}

TEST(LegacyEffects, ReverseGateWindow)
{
    // Against Reverb Hall (same network and feedback) the gate's gain shows: silent after the
    // onset, full at w = 1/1.7, falling from w = 0.95 and closed at w = 1 (2880 samples at time 0).
    auto hall = prepared(1, 0, 99);
    auto gate = prepared(10, 0, 99);
    settle(hall);
    settle(gate);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<double> gain;
    for (int i = 0; i < 4000; ++i) {
        const float x = i == 0 ? 1.0f : noise(random);
        const float dry = (1.0f - hall.mix) * x;
        const float a = hall.process(x, x)[0] - dry;
        const float b = gate.process(x, x)[0] - dry;
        gain.push_back(std::abs(a) > 1e-3f ? b / a : std::nan(""));
    }
    auto expectGain = [&](int at, double expected) {
        for (int i = at; i < at + 40; ++i)
            if (!std::isnan(gain[i])) {
                EXPECT_NEAR(gain[i], expected, 2e-3) << i;
                return;
            }
        ADD_FAILURE() << "no reverb signal near " << at;
    };
    expectGain(700, 1.7 * 700 / 2880.0);
    expectGain(1700, 1.0);
    expectGain(2700, 1.0);
    const double w = 2808.0 / 2880.0;
    expectGain(2808, (1.0 - w) * 20.0);
    expectGain(2900, 0.0);
}

TEST(LegacyEffects, UnpreparedPassesThrough)
{
    vr::LegacyEffects unit;
    unit.set(1, 20, 99, false);
    const auto out = unit.process(0.5f, -0.5f);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
}

} // namespace
