// The shared tables of the six-operator core and their lookups.
#include "SixopTestSupport.h"

#include "sixop/CoreTables.h"
#include "sixop/Exp2.h"
#include "sixop/Freqlut.h"
#include "sixop/KeyScaling.h"
#include "sixop/Sin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class OperatorTables : public ::testing::Test {
protected:
    void SetUp() override { sixoptest::useCoreTables(); }
};

TEST_F(OperatorTables, Exp2TableHoldsOneOctaveOfValuesWithDeltas)
{
    for (int i : {0, 1, 255, 512, 1000, 1023}) {
        // Entry i holds 2^(i/1024) in Q30 at the odd index 2i + 1; the even index 2i before it
        // holds the distance to the next entry.
        const double ideal = std::ldexp(std::pow(2.0, i / 1024.0), 30);
        EXPECT_NEAR(Exp2::exp2tab[2 * i + 1], ideal, 2.0) << i;
    }
    EXPECT_EQ(Exp2::exp2tab[1], 1 << 30);
    EXPECT_EQ(Exp2::exp2tab[2 * 100], Exp2::exp2tab[2 * 101 + 1] - Exp2::exp2tab[2 * 100 + 1]);
    // The last delta reaches 2^31, the start of the next octave.
    EXPECT_EQ(std::int64_t{Exp2::exp2tab[2047]} + Exp2::exp2tab[2046], std::int64_t{1} << 31);
}

TEST_F(OperatorTables, Exp2LookupDoublesPerOctaveAndSaturates)
{
    struct Case { std::int32_t x; std::int32_t gain; };
    // Input is in octaves and output is a gain, both Q24: x = -(24 << 24) means 2^-24 of unity,
    // which is exactly 1. At 7 octaves the result would be 2^31, one more than fits, so it is held
    // at the largest value.
    const Case cases[] = {
        {0, 1 << 24},
        {1 << 24, 1 << 25},
        {-(1 << 24), 1 << 23},
        {-(24 << 24), 1},                   // the lowest octave still computes
        {-(24 << 24) - 1, 0},               // below it: silence
        {INT32_MIN, 0},
        {7 << 24, 0x7FFFFFFF},
        {INT32_MAX, 0x7FFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(Exp2::lookup(c.x), c.gain) << c.x;
    // Just under 7 octaves the table's top still fits in 31 bits.
    EXPECT_NEAR(Exp2::lookup((7 << 24) - 1), 2147483647.0, 2048.0);
    // Half an octave up is sqrt 2.
    EXPECT_NEAR(Exp2::lookup(1 << 23), std::sqrt(2.0) * (1 << 24), 4.0);
}

TEST_F(OperatorTables, SineTableIsOneCycleOfFullScale)
{
    for (int i : {0, 1, 128, 256, 300, 511, 512, 768, 1023}) {
        const double ideal = std::ldexp(std::sin(2.0 * std::numbers::pi * i / 1024.0), 24);
        EXPECT_NEAR(Sin::sintab[2 * i + 1], ideal, 3.0) << i;
    }
    for (int i = 0; i < 512; ++i) ASSERT_EQ(Sin::sintab[2 * (i + 512) + 1], -Sin::sintab[2 * i + 1]) << i;
    // The last delta leads from entry 1023 back to zero, so interpolation closes the cycle.
    EXPECT_EQ(Sin::sintab[2046], -Sin::sintab[2047]);
}

TEST_F(OperatorTables, SineLookupInterpolatesAndIgnoresWholeCycles)
{
    EXPECT_EQ(Sin::lookup(0), 0);
    // The phase has 24 bits per cycle: the upper ten pick the entry and the lower 14 interpolate,
    // so 2^22 is entry 256 with no fraction.
    EXPECT_EQ(Sin::lookup(1 << 22), Sin::sintab[2 * 256 + 1]);
    EXPECT_NEAR(Sin::lookup(1 << 22), 1 << 24, 3);
    EXPECT_NEAR(Sin::lookup(3 << 22), -(1 << 24), 3);
    // Halfway between two entries lies the mean of both.
    const std::int32_t a = Sin::sintab[2 * 10 + 1];
    const std::int32_t b = Sin::sintab[2 * 11 + 1];
    EXPECT_EQ(Sin::lookup((10 << 14) + (1 << 13)), a + ((b - a) >> 1));
    EXPECT_EQ(Sin::lookup(12345 + (5 << 24)), Sin::lookup(12345));
    // A negative phase must wrap the same way as a positive one.
    EXPECT_EQ(Sin::lookup(12345 - (1 << 24)), Sin::lookup(12345));
}

TEST_F(OperatorTables, FrequencyTableAndLookup)
{
    EXPECT_EQ(Freqlut::lut[0], 398915783);
    EXPECT_NEAR(Freqlut::lut[1024], 2.0 * 398915783, 2.0);

    // A4 is 440 Hz: 440 x 2^24 / 44100 per sample.
    EXPECT_NEAR(Freqlut::lookup(midinote_to_logfreq(69)), 440.0 * (1 << 24) / 44100.0, 1.5);
    // The argument is log2 of the frequency in Q24. At 20 octaves the table is read unshifted:
    // 2^20 * 2^24 / 44100 rounds to 398915783. Other octaves shift that value left or right.
    EXPECT_EQ(Freqlut::lookup(20 << 24), 398915783);
    EXPECT_EQ(Freqlut::lookup(21 << 24), 2 * 398915783);
    EXPECT_EQ(Freqlut::lookup(19 << 24), 398915783 >> 1);
    // A left shift by 31 keeps just the lowest bit, which is set here, as the sign bit. The
    // unsigned cast spells out this wraparound; one octave higher nothing is left.
    EXPECT_EQ(Freqlut::lookup((51 << 24)), static_cast<std::int32_t>(static_cast<std::uint32_t>(398915783) << 31));
    EXPECT_EQ(Freqlut::lookup(52 << 24), 0);
    EXPECT_EQ(Freqlut::lookup(127 << 24), 0);
    // The right shift by 31 already yields 0, and octaves further down must stay at 0 too.
    EXPECT_EQ(Freqlut::lookup(-(11 << 24)), 398915783 >> 31);
    EXPECT_EQ(Freqlut::lookup(-(12 << 24)), 0);
    EXPECT_EQ(Freqlut::lookup(INT32_MIN), 0);
}

TEST(CoreConstants, StoredTablesAtTheirEnds)
{
    // Coarse 0 has no logarithm of its own and stores -1 octave, a ratio of one half; the loop
    // below therefore starts at 1.
    EXPECT_EQ(coarsemul[0], -16777216);
    EXPECT_EQ(coarsemul[1], 0);
    EXPECT_EQ(coarsemul[31], 83117622);
    EXPECT_EQ(velocity_data[63], 254);
    EXPECT_EQ(exp_scale_data[32], 250);
    EXPECT_EQ(pitchmodsenstab[7], 255);
    EXPECT_EQ(levellut[19], 46);
    EXPECT_EQ(pitchtab[0], -128);
    EXPECT_EQ(pitchtab[50], 0);
    EXPECT_EQ(pitchtab[99], 127);
    EXPECT_EQ(ratetab[99], 255);
    // Each coarse multiplier k is log2(k) in Q24.
    for (int k = 1; k < 32; ++k) EXPECT_NEAR(coarsemul[k], std::log2(k) * (1 << 24), 1.0) << k;
}

} // namespace
