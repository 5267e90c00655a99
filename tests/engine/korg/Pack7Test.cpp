/*
 * Checks pack7 and unpack7 against each other, and checks that unpack7 refuses a group whose
 * leading byte claims more data bytes than follow it.
 */
#include "korg/Pack7.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

TEST(KorgPack7, UnpackingUndoesPackingOnRandomData) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length : {0, 1, 6, 7, 8, 13, 14, 15, 84, 6600, 6601}) {
        std::vector<std::uint8_t> data(length);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(byte(rng));
        const std::vector<std::uint8_t> packed = korgfm::pack7(data);
        // One high-bits byte goes before each group of up to seven data bytes, so 8 bytes pack to
        // 8 + 2 = 10 and an empty input stays empty.
        EXPECT_EQ(packed.size(), length + (length + 6) / 7);
        for (std::uint8_t b : packed)
            ASSERT_LT(b, 0x80);
        EXPECT_EQ(korgfm::unpack7(packed), data) << length;
    }
}

TEST(KorgPack7, HighBitsMustMatchTheGroup) {
    const std::vector<std::uint8_t> loneZero{0x00};
    EXPECT_TRUE(korgfm::unpack7(loneZero).empty());
    const std::vector<std::uint8_t> loneOne{0x01};
    EXPECT_THROW(korgfm::unpack7(loneOne), std::runtime_error);
    // Bit 0 belongs to the first data byte and bit 1 to the second, so 0x03 turns 0x11 and 0x22
    // into 0x91 and 0xA2.
    const std::vector<std::uint8_t> twoOfThree{0x03, 0x11, 0x22};
    EXPECT_EQ(korgfm::unpack7(twoOfThree), (std::vector<std::uint8_t>{0x91, 0xA2}));
    const std::vector<std::uint8_t> thirdBitOfTwo{0x04, 0x11, 0x22};
    try {
        korgfm::unpack7(thirdBitOfTwo);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid Korg packed high bits.");
    }
}

} // namespace
