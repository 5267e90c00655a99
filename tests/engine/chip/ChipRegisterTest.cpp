#include "ChipRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace opzrig;

namespace {

constexpr std::uint64_t kStep4A = 8248;

bool silent(const std::vector<std::int32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x == 0; });
}

// Channel 3 with only O1 audible (algorithm 7), programmed but not keyed.
void programChannel3(opz::Chip& chip, const OpSettings& o1 = {}) {
    const OpSettings ops[4] = {o1, silentOperator(), silentOperator(), silentOperator()};
    programChannel(chip, 3, 7, 0, 0x4A, 0, ops);
}

TEST(ChipRegisters, KeyWritesActOnlyOnTheChannelNamedBy0x08) {
    opz::Chip chip;
    programChannel3(chip);
    write(chip, 0x08, 2);
    write(chip, 0x23, 0xC7); // not a key event: 0x08 names channel 2
    EXPECT_TRUE(silent(render(chip, 200).left));
    write(chip, 0x08, 3);
    write(chip, 0x23, 0xC7);
    const auto keyed = render(chip, 200).left;
    for (int m = 0; m < 200; ++m) ASSERT_EQ(keyed[m], expectedOutput(0, indexAt(m, kStep4A), 0)) << m;
    // An ungated key-off write does not release the channel either.
    write(chip, 0x08, 4);
    write(chip, 0x23, 0x87);
    const auto held = render(chip, 200).left;
    for (int m = 0; m < 200; ++m) ASSERT_EQ(held[m], expectedOutput(0, indexAt(200 + m, kStep4A), 0)) << m;
}

TEST(ChipRegisters, UngatedWritesStillSetAlgorithmAndFeedback) {
    opz::Chip chip;
    programChannel3(chip);
    key(chip, 3, true);
    render(chip, 100);
    write(chip, 0x08, 0);
    write(chip, 0x23, 0x80); // algorithm 0: O1 is no carrier; the key stays on
    EXPECT_TRUE(silent(render(chip, 100).left));
    write(chip, 0x23, 0x87); // algorithm 7 again, still without a key event
    const auto out = render(chip, 100).left;
    for (int m = 0; m < 100; ++m) ASSERT_EQ(out[m], expectedOutput(0, indexAt(200 + m, kStep4A), 0)) << m;
}

TEST(ChipRegisters, KeyChangesApplyAtTheNextFrameAndOnlyOnAChange) {
    opz::Chip chip;
    programChannel3(chip);
    key(chip, 3, true);
    render(chip, 100);
    key(chip, 3, true); // already on: the phase runs on
    auto out = render(chip, 50).left;
    for (int m = 0; m < 50; ++m) ASSERT_EQ(out[m], expectedOutput(0, indexAt(100 + m, kStep4A), 0)) << m;
    key(chip, 3, false);
    key(chip, 3, true); // off and on between two frames: no change of state, no restart
    out = render(chip, 50).left;
    for (int m = 0; m < 50; ++m) ASSERT_EQ(out[m], expectedOutput(0, indexAt(150 + m, kStep4A), 0)) << m;
    key(chip, 3, false);
    render(chip, 1);
    key(chip, 3, true); // a real off-on: phase from 0, AR 31 jumps to full level
    out = render(chip, 50).left;
    for (int m = 0; m < 50; ++m) ASSERT_EQ(out[m], expectedOutput(0, indexAt(m, kStep4A), 0)) << m;
}

TEST(ChipRegisters, A0x08WriteReloadsTheStoresOfItsChannel) {
    // O4 of channel 3 sustains at SL 8 (256) with EG shift 2; the EG shift heard after the
    // writes shows what the alternate 0xC0 register holds.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> writes;
        int shift;
    };
    const int s = slotOf(3, 4);
    const int shift3 = 0x20 | 3 << 6, shift1 = 0x20 | 1 << 6;
    const Case cases[] = {
        {"an unchanged 0x08 value reloads the programmed values", {{0x08, 3}}, 2},
        {"an uncaptured alternate 0xC0 write is undone", {{0xC0 + s, shift3}, {0x08, 3}}, 2},
        {"without a 0x08 write it stays", {{0xC0 + s, shift3}}, 3},
        {"0x08 naming another channel reloads nothing here", {{0xC0 + s, shift3}, {0x08, 2}}, 3},
        {"only the low three bits of 0x08 name the channel", {{0xC0 + s, shift3}, {0x08, 0x0B}}, 2},
        {"armed alternate 0xC0 writes are captured, the last one counts",
         {{0x40 + s, 0x80}, {0xC0 + s, shift3}, {0xC0 + s, shift1}, {0x08, 3}},
         1},
        {"0xE0 disarms the capture", {{0x40 + s, 0x80}, {0xE0 + s, 0x8F}, {0xC0 + s, shift3}, {0x08, 3}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpSettings o4;
        o4.d1r = 31;
        o4.sl = 8;
        o4.egShift = 2;
        const OpSettings ops[4] = {silentOperator(), silentOperator(), silentOperator(), o4};
        opz::Chip chip;
        programChannel(chip, 3, 7, 0, 0x4A, 0, ops);
        key(chip, 3, true);
        render(chip, 200);
        for (const auto& [address, data] : c.writes) write(chip, address, data);
        const auto out = render(chip, 300).left;
        for (int m = 0; m < 300; ++m)
            ASSERT_EQ(out[m], expectedOutput(0, indexAt(200 + m, kStep4A), 256 >> c.shift)) << m;
        // A later 0x08 write on its own brings the stored value back from the next frame on.
        write(chip, 0x08, 3);
        const auto reloaded = render(chip, 100).left;
        for (int m = 0; m < 100; ++m)
            ASSERT_EQ(reloaded[m], expectedOutput(0, indexAt(500 + m, kStep4A), 256 >> (c.shift == 3 ? 2 : c.shift))) << m;
    }
}

TEST(ChipRegisters, StoresStartAtZeroAfterReset) {
    // 0xE0 and the alternate 0xC0 written without arming: the key write's 0x08 reloads zeros, so
    // SL 0, RR 0 (rate 4: no step within 2000 frames) and EG shift 0.
    opz::Chip chip;
    write(chip, 0x23, 0x87);
    write(chip, 0x2B, 0x4A);
    for (int op = 1; op <= 4; ++op) {
        const int slot = slotOf(3, op);
        write(chip, 0x40 + slot, 0x01);
        write(chip, 0x60 + slot, op == 1 ? 0 : 127);
        write(chip, 0x80 + slot, 0x1F);
        write(chip, 0xC0 + slot, 0x20 | 0xC0); // EG shift 3 (not on O1 anyway)
        write(chip, 0xE0 + slot, 0x0F);
    }
    key(chip, 3, true);
    render(chip, 100);
    key(chip, 3, false);
    const auto out = render(chip, 2000).left;
    for (int m = 0; m < 2000; ++m) ASSERT_EQ(out[m], expectedOutput(0, indexAt(100 + m, kStep4A), 0)) << m;
    // Captured through an armed slot, RR 15 survives the 0x08 writes and releases within 310
    // frames, also after an uncaptured 0xE0 write of RR 0.
    for (bool overwrite : {false, true}) {
        opz::Chip again;
        programChannel3(again);
        key(again, 3, true);
        render(again, 100);
        if (overwrite) write(again, 0xE0 + slotOf(3, 1), 0x00);
        key(again, 3, false);
        const auto released = render(again, 2000).left;
        EXPECT_FALSE(silent(std::vector<std::int32_t>(released.begin(), released.begin() + 200))) << overwrite;
        EXPECT_TRUE(silent(std::vector<std::int32_t>(released.begin() + 310, released.end()))) << overwrite;
    }
}

TEST(ChipRegisters, RegAndObserverSeeEveryWrite) {
    opz::Chip chip;
    std::vector<std::pair<int, int>> seen;
    chip.observeWrites(
        [](void* context, std::uint8_t address, std::uint8_t data) {
            static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(address, data);
        },
        &seen);
    write(chip, 0x40, 0x13);
    write(chip, 0x40, 0x95); // the alternate register shares the address
    write(chip, 0x19, 0x40);
    write(chip, 0x19, 0xC0);
    EXPECT_EQ(chip.reg(0x40), 0x95);
    EXPECT_EQ(chip.reg(0x19), 0xC0);
    const std::vector<std::pair<int, int>> expected = {{0x40, 0x13}, {0x40, 0x95}, {0x19, 0x40}, {0x19, 0xC0}};
    EXPECT_EQ(seen, expected);
    chip.observeWrites(nullptr, nullptr);
    chip.reset();
    for (int a = 0; a < 256; ++a) EXPECT_EQ(chip.reg(static_cast<std::uint8_t>(a)), (a >= 0x30 && a < 0x38) ? 1 : 0) << a;
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(ChipRegisters, ResetSilencesAndClearsKeysButKeepsOutputsEnabled) {
    opz::Chip chip;
    programChannel3(chip);
    key(chip, 3, true);
    render(chip, 100);
    chip.reset();
    EXPECT_TRUE(silent(render(chip, 100).left));
    // Programmed again without touching 0x30: both outputs are on after a reset.
    const OpSettings ops[4] = {{}, silentOperator(), silentOperator(), silentOperator()};
    write(chip, 0x23, 0x07);
    write(chip, 0x2B, 0x4A);
    for (int op = 1; op <= 4; ++op) programOperator(chip, slotOf(3, op), ops[op - 1]);
    write(chip, 0x08, 3);
    write(chip, 0x23, 0x47);
    const auto f = render(chip, 100);
    for (int m = 0; m < 100; ++m) {
        ASSERT_EQ(f.left[m], expectedOutput(0, indexAt(m, kStep4A), 0)) << m;
        ASSERT_EQ(f.right[m], f.left[m]) << m;
    }
}

} // namespace
