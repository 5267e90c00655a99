#include "effects/Effects.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

using namespace vireo_test;

std::unique_ptr<vr::Effects> configured(int program, int time)
{
    return makeEffects(48000.0, 1, program, time, 50);
}

TEST(EffectPrograms, NetworkLengthsPerProgram)
{
    struct Case { int program; std::array<int, 8> lengths; };
    const Case cases[] = {
        {1, {947, 1151, 1327, 1493, 1669, 1867, 1999, 2137}},
        {7, {947, 1151, 1327, 1493, 1669, 1867, 1999, 2137}},
        {2, {625, 759, 875, 985, 1101, 1233, 1319, 1411}},
        {3, {795, 967, 1115, 1255, 1401, 1569, 1679, 1795}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configured(c.program, 10)->networkLengths, c.lengths) << c.program;
}

TEST(EffectPrograms, DecayAndDampingConstants)
{
    // Every line loses 60 dB in the effect time (at least 0.3 s).
    auto room = configured(2, 36);
    EXPECT_FLOAT_EQ(room->networkGainTargets[0], static_cast<float>(std::pow(10.0, -3.0 * 625 / 500000.0)));
    auto hall = configured(1, 0);
    EXPECT_FLOAT_EQ(hall->networkGainTargets[7], static_cast<float>(std::pow(10.0, -3.0 * 2137 / 50000.0 / 0.3)));
    EXPECT_FLOAT_EQ(configured(0, 50)->networkGainTargets[0], static_cast<float>(std::pow(10.0, -3.0 * 947 / 50000.0 / 0.3)));
    // After prepare or a program change the gains start at their targets.
    EXPECT_EQ(room->networkGains, room->networkGainTargets);

    EXPECT_FLOAT_EQ(room->dampingFactor, 0.6152049f);
    EXPECT_FLOAT_EQ(configured(3, 5)->dampingFactor, static_cast<float>(1.0 - std::exp(-2.0 * M_PI * 9400.0 / 50000.0)));
    EXPECT_FLOAT_EQ(hall->dampingFactor, static_cast<float>(1.0 - std::exp(-2.0 * M_PI * 5800.0 / 50000.0)));

    EXPECT_EQ(configured(4, 75)->delayTarget, 15000.0f);
    EXPECT_EQ(configured(4, 0)->delayTarget, 5.0f);
    EXPECT_EQ(configured(4, 0)->delay, 5.0f);
    EXPECT_EQ(configured(0, 40)->delayTarget, 0.0f);
}

TEST(EffectPrograms, GateTaps)
{
    // Gate Reverb at time 0 (0.5 s) spreads its taps over 0.002 + 0.0933 x pos seconds.
    auto gate = configured(9, 0);
    const double span = 0.055 + 0.245 * 0.5 / 3.2;
    const std::uint32_t h = 0x9e3779b1u;
    const double pos0 = (((h >> 16) & 255u) / 255.0 - 0.5) / 110.0 + 0.5 / 96.0;
    EXPECT_EQ(gate->gateDelays[0][0], static_cast<int>((span * pos0 + 0.002) * 50000.0));
    EXPECT_FLOAT_EQ(gate->gateGains[0][0], 0.105f); // h is odd: positive, and far from the end
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < vr::Effects::gateTaps; ++k) {
            EXPECT_GE(gate->gateDelays[side][k], 100);
            EXPECT_LE(gate->gateDelays[side][k], static_cast<int>((span + 0.002) * 50000.0));
            EXPECT_LE(std::abs(gate->gateGains[side][k]), 0.105f);
        }
        // Flat, then falling to nothing over the last twelfth.
        EXPECT_FLOAT_EQ(std::abs(gate->gateGains[side][40]), 0.105f);
        EXPECT_LT(std::abs(gate->gateGains[side][95]), 0.105f * 0.1f);
    }
    // The reverse gate's taps grow louder with their delay.
    auto reverse = configured(10, 27);
    for (int k = 1; k < vr::Effects::gateTaps; ++k) {
        EXPECT_GT(std::abs(reverse->gateGains[0][k]), std::abs(reverse->gateGains[0][k - 1])) << k;
        EXPECT_GE(reverse->gateDelays[0][k], reverse->gateDelays[0][k - 1]) << k;
    }
    EXPECT_LE(reverse->gateDelays[1][95], 16380);
    EXPECT_GT(reverse->gateDelays[1][95], 14000);
}

TEST(EffectPrograms, InputIsQuantisedToSixteenBits)
{
    struct Case { float in; float stored; };
    const Case cases[] = {
        {1.0f, 32767.0f / 32768.0f}, {-1.5f, -1.0f}, {-1.0f, -1.0f}, {0.5f, 0.5f},
        {0.3f, 9830.0f / 32768.0f}, {-0.3f, -9830.0f / 32768.0f}, {1e-6f, 0.0f}, {3.0f, 32767.0f / 32768.0f},
    };
    for (const Case& c : cases) {
        auto effects = configured(5, 10); // Delay L/R stores its input without feedback
        const int w = effects->writePosition;
        effects->native(c.in);
        EXPECT_EQ(effects->lineLeft[w], c.stored) << c.in;
    }
}

TEST(EffectPrograms, DistortionLimitsTheInput)
{
    struct Case { float previous; float in; float out; };
    const Case cases[] = {
        {1.0f, 1.0f, 0.3024f},       {-1.0f, -1.0f, -0.3024f}, {0.0f, 0.0f, 0.0f},
        {0.0f, 0.04f, 0.108f},       // 0.72 x (0.2 + 0.1) / 2: the average with the previous sample
        {0.5f, -0.5f, -0.1512f},     // clipped low half, silent average
    };
    for (const Case& c : cases) {
        auto effects = configured(8, 10);
        effects->drivePrevious = c.previous;
        EXPECT_NEAR(effects->drive(c.in), c.out, 1e-6f) << c.previous << " " << c.in;
        EXPECT_EQ(effects->drivePrevious, c.in);
    }
    // Whatever comes in, the distorted input stays within 0.3024 (program 8 adds its 0.4 feedback).
    for (const int program : {7, 8}) {
        auto effects = configured(program, 1);
        std::mt19937 random(program);
        std::uniform_real_distribution<float> loud(-4.0f, 4.0f);
        const float bound = program == 7 ? 0.3024f : 0.3024f / 0.6f;
        for (int i = 0; i < 2000; ++i) {
            const int w = effects->writePosition;
            effects->native(loud(random));
            ASSERT_LE(std::abs(effects->lineLeft[w]), bound) << program;
        }
    }
}

// The gate sums are computed a block ahead; they must equal the plain sum of the taps, added in
// order, at every internal sample, across line wraps and table changes.
TEST(EffectPrograms, GateOutputIsTheSumOfItsTaps)
{
    for (const int program : {9, 10}) {
        auto effects = configured(program, 27);
        std::mt19937 random(program);
        std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
        auto filters = effects->outputFilters;
        for (int i = 0; i < 40000; ++i) {
            if (i == 23456) {
                effects->set(program, 3, 50, false); // new tables in the middle of a block
                filters = effects->outputFilters;
            }
            float expected[2];
            for (int side = 0; side < 2; ++side) {
                float sum = 0.0f;
                for (int k = 0; k < vr::Effects::gateTaps; ++k)
                    sum += effects->lineLeft[(effects->writePosition - effects->gateDelays[side][k]) & vr::Effects::lineMask]
                         * effects->gateGains[side][k];
                expected[side] = filters[2 * side + 1].next(filters[2 * side].next(sum));
            }
            const auto wet = effects->native(noise(random));
            ASSERT_EQ(wet[0], expected[0]) << program << " at " << i;
            ASSERT_EQ(wet[1], expected[1]) << program << " at " << i;
        }
    }
}

TEST(EffectPrograms, ReverbNetworkStaysBounded)
{
    // A full-scale square wave into every reverb at its longest time: the lines hold at most 4.
    for (const int program : {0, 1, 2, 3, 7}) {
        auto effects = configured(program, 36);
        for (int i = 0; i < 100000; ++i)
            effects->native((i / 400) % 2 ? 1.0f : -1.0f);
        for (const auto& line : effects->networkLines)
            for (const float v : line)
                ASSERT_LE(std::abs(v), 4.0f) << program;
    }
}

} // namespace
