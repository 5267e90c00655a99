/*
 * Selects a register by address, writes a byte, and expects reg() to return it.
 */
#include "chip/Chip.h"

#include <gtest/gtest.h>

TEST(ChipApi, RecordsWrites) {
    opz::Chip chip;
    chip.write_address(0x20);
    chip.write_data(0xC7);
    EXPECT_EQ(chip.reg(0x20), 0xC7);
}
