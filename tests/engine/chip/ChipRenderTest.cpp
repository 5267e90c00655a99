/*
 * Renders whole mixes of eight channels to check what single-operator tests cannot: the summed
 * output stays within 16 bits, clips at both limits when too loud, and repeats exactly on a second
 * chip.
 */
#include "ChipRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace opzrig;

namespace {

// All eight channels with different algorithms, feedback, waveforms and envelopes, LFO 1
// modulating pitch and amplitude; keys go on and off during the render.
Frames playEightChannels(int seconds) {
    opz::Chip chip;
    write(chip, 0x18, 0xD3);
    write(chip, 0x19, 0x50);
    write(chip, 0x19, 0x80 | 0x7F);
    write(chip, 0x1B, 0x12);
    for (int c = 0; c < 8; ++c) {
        OpSettings ops[4];
        // The modulos keep the values inside their register fields, since programOperator combines
        // them without masking and a larger one would spill into its neighbour.
        for (int k = 0; k < 4; ++k) {
            ops[k].mul = (c + 3 * k) % 16;
            ops[k].dt1 = (c + k) % 8;
            ops[k].waveform = (c * 3 + k) % 8;
            ops[k].tl = (c * 7 + k * 11) % 40;
            ops[k].ar = 20 + (c + k) % 12;
            ops[k].d1r = (c * 5 + k) % 20;
            ops[k].sl = (c + k) % 16;
            ops[k].d2r = c % 6;
            ops[k].rr = 3 + (c + k) % 13;
            ops[k].ks = k % 4;
            ops[k].am = k & 1;
            ops[k].egShift = c % 4;
            ops[k].reverb = c % 8;
            ops[k].dt2 = (c + k) % 4;
        }
        programChannel(chip, c, c, c, 0x20 + c * 9, c * 7, ops);
        // Bit 7 stays clear, so all channels follow the LFO programmed above, with sensitivities
        // that differ by channel.
        write(chip, 0x38 + c, (c % 8) << 4 | c % 4);
    }
    Frames all;
    const int blocks = seconds * 10;
    for (int b = 0; b < blocks; ++b) {
        const int c = b % 8;
        // Each block keys one channel, on in even rounds of eight and off in odd ones. The key
        // write shares its register with algorithm and feedback, so both are passed again; the
        // defaults would replace them.
        key(chip, c, (b / 8) % 2 == 0, c, c);
        Frames f = render(chip, 5000);
        all.left.insert(all.left.end(), f.left.begin(), f.left.end());
        all.right.insert(all.right.end(), f.right.begin(), f.right.end());
    }
    return all;
}

TEST(ChipRender, TenSecondsOfEightChannelsStayInRangeAndRepeatExactly) {
    const Frames first = playEightChannels(10);
    ASSERT_EQ(first.left.size(), 500000u);
    auto inRange = [](std::int32_t v) { return v >= -32768 && v <= 32767; };
    EXPECT_TRUE(std::all_of(first.left.begin(), first.left.end(), inRange));
    EXPECT_TRUE(std::all_of(first.right.begin(), first.right.end(), inRange));
    // A silent render would pass the range checks too.
    EXPECT_TRUE(std::any_of(first.left.begin(), first.left.end(), [](std::int32_t v) { return v != 0; }));
    const Frames second = playEightChannels(10);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST(ChipRender, TheSumOfEightLoudChannelsClips) {
    opz::Chip chip;
    const OpSettings ops[4] = {{}, {}, {}, {}};
    for (int c = 0; c < 8; ++c) {
        programChannel(chip, c, 7, 0, 0x4A, 0, ops);
        key(chip, c, true);
    }
    // Equal pitches keyed before the first frame run in phase. One carrier peaks at 8168, so even
    // one per channel sums to 65344, and 500 frames hold almost four cycles, enough to reach both
    // limits.
    const auto out = render(chip, 500).left;
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

} // namespace
