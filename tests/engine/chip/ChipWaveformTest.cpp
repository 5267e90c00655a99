#include "ChipRig.h"

#include "chip/ChipTables.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace opzrig;

namespace {

TEST(ChipTables, AreTheRoundedFormulas) {
    for (int j = 0; j < 256; ++j) ASSERT_EQ(opz::tables::logSine[j], logSine(j)) << j;
    for (int k = 0; k < 256; ++k) ASSERT_EQ(opz::tables::power[k], power(k)) << k;
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(opz::tables::octaveSteps[i], std::lround(41568 * std::exp2(i / 768.0) / 32) * 32) << i;
    EXPECT_EQ(opz::tables::logSine[0], 2137);
    EXPECT_EQ(opz::tables::logSine[255], 0);
    EXPECT_EQ(opz::tables::octaveSteps[512], 65984u);
}

TEST(ChipWaveform, EachWaveformHasItsShapeAtEveryIndex) {
    // Key code 0 steps 324 per frame: a cycle of 3237 frames passes every index.
    for (int w = 0; w < 8; ++w) {
        SCOPED_TRACE(w);
        OpSettings s;
        s.waveform = w;
        s.tl = 3; // e = 24 keeps every level distinct from full scale
        opz::Chip chip;
        playSingle(chip, s, 0x00);
        const auto out = render(chip, 3300).left;
        for (int m = 0; m < 3300; ++m) ASSERT_EQ(out[m], expectedOutput(w, indexAt(m, 324), 24)) << m;
    }
}

TEST(ChipWaveform, ShapesDifferAsDescribed) {
    // Spot checks of the shapes in the linear domain at full level.
    auto value = [](int w, int i) { return expectedOutput(w, i, 0); };
    EXPECT_EQ(value(0, 256), 8160);
    EXPECT_EQ(value(0, 768), -8176);
    EXPECT_EQ(value(0, 0), 25);       // Z: the near-zero positive value
    EXPECT_EQ(value(2, 768), 25);     // half sine: the second half is Z
    EXPECT_EQ(value(1, 256), 8160);   // doubled log: narrower, same peak
    EXPECT_LT(value(1, 128), value(0, 128));
    EXPECT_EQ(value(4, 128), 8160);   // a whole cycle in the first half
    EXPECT_EQ(value(4, 384), -8176);
    EXPECT_EQ(value(6, 384), 8160);   // two positive humps
    EXPECT_EQ(value(7, 600), 25);
}

TEST(ChipOutput, FullLevelPeaksAt8160AndMinus8176) {
    opz::Chip chip;
    playSingle(chip, {});
    const auto f = render(chip, 50000);
    EXPECT_EQ(*std::max_element(f.left.begin(), f.left.end()), 8160);
    EXPECT_EQ(*std::min_element(f.left.begin(), f.left.end()), -8176);
    EXPECT_EQ(f.left, f.right);
}

TEST(ChipOutput, OutputEnablesRouteTheChannel) {
    struct Case {
        int reg20Bit7, reg30Bit0;
        bool left, right;
    };
    const Case cases[] = {{1, 1, true, true}, {1, 0, false, true}, {0, 1, true, true}, {0, 0, false, false}};
    for (const Case& c : cases) {
        opz::Chip chip;
        playSingle(chip, {});
        write(chip, 0x08, 0);
        write(chip, 0x20, c.reg20Bit7 << 7 | 0x40 | 7);
        write(chip, 0x30, c.reg30Bit0);
        const auto f = render(chip, 200);
        auto sounds = [](const std::vector<std::int32_t>& v) {
            return std::any_of(v.begin(), v.end(), [](std::int32_t x) { return x != 0; });
        };
        EXPECT_EQ(sounds(f.left), c.left) << c.reg20Bit7 << c.reg30Bit0;
        EXPECT_EQ(sounds(f.right), c.right) << c.reg20Bit7 << c.reg30Bit0;
    }
}

TEST(ChipOutput, ChannelsSumBeforeTheDac) {
    // Two channels with the same full-level sine: the DAC sees twice the value.
    opz::Chip chip;
    const OpSettings ops[4] = {{}, silentOperator(), silentOperator(), silentOperator()};
    programChannel(chip, 0, 7, 0, 0x4A, 0, ops);
    programChannel(chip, 3, 7, 0, 0x4A, 0, ops);
    key(chip, 0, true);
    key(chip, 3, true);
    const auto out = render(chip, 1000).left;
    for (int m = 0; m < 1000; ++m) {
        const LogValue v = waveform(0, indexAt(m, 8248));
        ASSERT_EQ(out[m], dac(2 * static_cast<std::int64_t>(linear(v.magnitude, v.negative, 0)))) << m;
    }
}

} // namespace
