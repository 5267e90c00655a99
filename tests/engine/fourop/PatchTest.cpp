/*
 * Checks a patch record's defaults, the clean-up of its name, the ranges that valid() enforces and
 * the order of the LFO speed table. The name and range cases each start from a newly initialised
 * voice and change one thing, so a failure points to that name or byte alone. No state passes from
 * one test to the next.
 */
#include "fourop/Patch.h"

#include <gtest/gtest.h>

namespace {

vr::Patch initVoice() {
    vr::Patch p;
    p.init();
    return p;
}

TEST(Patch, ValueInitialisedRecordIsNotValidButInitialVoiceIs) {
    vr::Patch blank;
    EXPECT_EQ(blank.data[127], 20);
    EXPECT_EQ(blank.data[128], 25);
    EXPECT_FALSE(blank.valid()); // releases are 0

    const vr::Patch p = initVoice();
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(p.name(), "INIT VOICE");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.data[13 * k + 10], 0) << "slot " << k;
    EXPECT_EQ(p.data[13 * 3 + 10], 90);
    EXPECT_EQ(p.data[54], 35);
    EXPECT_EQ(p.data[62], 24);
    EXPECT_EQ(p.data[63], 2);
    EXPECT_EQ(p.data[118], 50);
    EXPECT_EQ(p.data[126], 0);
}

TEST(Patch, SetNameClampsAndPads) {
    struct Case {
        std::string in;
        std::string expected;
    };
    // Bytes are limited one by one to 32..126: a tab (9) becomes a space, and each half of a
    // two-byte UTF-8 letter becomes '~' (126). The result is cut or padded to ten characters.
    const Case cases[] = {
        {"ab", "ab        "},
        {"a\tb", "a b       "},
        {"\xC3\xA9t\xC3\xA9", "~~t~~     "},
        {"ABCDEFGHIJK", "ABCDEFGHIJ"},
        {"", "          "},
        {"x\x7Fy", "x~y       "},
    };
    for (const auto& c : cases) {
        vr::Patch p = initVoice();
        p.setName(c.in);
        EXPECT_EQ(p.name(), c.expected) << c.in;
        EXPECT_EQ(p.name().size(), 10u);
    }
}

TEST(Patch, ValidityLimits) {
    struct Case {
        int byte;
        int value;
        bool valid;
    };
    // Name bytes have a floor but no ceiling: 31 at byte 77 fails, while 255 at byte 80 passes.
    const Case cases[] = {
        {75, 100, true},  {75, 101, false}, {118, 100, true}, {118, 101, false},
        {3, 0, false},    {3, 15, true},    {3, 16, false},   {13 * 2 + 11, 63, true},
        {13 * 2 + 11, 64, false}, {13 + 12, 7, false}, {52, 7, true}, {52, 8, false},
        {62, 48, true},   {62, 49, false},  {77, 31, false},  {80, 127, true},
        {80, 255, true},  {87, 99, true},   {92, 100, false}, {93 + 5 * 3 + 4, 3, true},
        {93 + 5 * 3 + 4, 4, false}, {95, 15, true}, {95, 16, false}, {113, 8, false},
        {114, 100, false}, {119, 100, false}, {126, 10, true}, {126, 11, false},
        {127, 100, false}, {128, 100, false},
    };
    for (const auto& c : cases) {
        vr::Patch p = initVoice();
        p.data[c.byte] = static_cast<std::uint8_t>(c.value);
        EXPECT_EQ(p.valid(), c.valid) << "byte " << c.byte << " = " << c.value;
    }
    // valid() puts no limit on bytes 120 to 125, so even 255 passes.
    for (int b = 120; b <= 125; ++b) {
        vr::Patch p = initVoice();
        p.data[b] = 255;
        EXPECT_TRUE(p.valid()) << b;
    }
}

TEST(Patch, LfoTableIsNonDecreasing) {
    EXPECT_DOUBLE_EQ(vr::fourOpLfoHz[0], 0.001);
    EXPECT_DOUBLE_EQ(vr::fourOpLfoHz[99], 52.91);
    for (std::size_t i = 1; i < vr::fourOpLfoHz.size(); ++i)
        EXPECT_LE(vr::fourOpLfoHz[i - 1], vr::fourOpLfoHz[i]) << i;
}

} // namespace
