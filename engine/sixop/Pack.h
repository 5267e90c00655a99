// The packed bank forms of a six-operator voice: the 128-byte VMEM entry of a 32-voice bank
// dump and the 35-byte AMEM entry that carries the additional block of the later models.
#pragma once

#include "sixop/Patch.h"

#include <array>
#include <cstdint>
#include <span>

namespace dx7 {

// One VMEM entry into a record; every other field keeps its default. Bit fields are masked,
// whole bytes copied as they stand, so a damaged entry gives a record that fails valid().
Patch unpack(std::span<const std::uint8_t, 128> entry);
// The voice bytes of a valid record as one VMEM entry.
std::array<std::uint8_t, 128> pack(const Patch& patch);

// One AMEM entry into an additional block.
std::array<std::uint8_t, 49> unpackExtra(std::span<const std::uint8_t, 35> entry);
// A valid additional block as one AMEM entry.
std::array<std::uint8_t, 35> packExtra(const std::array<std::uint8_t, 49>& extra);

} // namespace dx7
