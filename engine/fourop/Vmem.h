// The 128-byte packed voice record of a Yamaha four-operator 32-voice bank (VMEM) and its
// conversion to and from vr::Patch.
#pragma once

#include "fourop/Patch.h"

#include <array>
#include <cstdint>
#include <span>

namespace vr {

// One VMEM record to a voice. Whole-byte fields are copied unmasked, so out-of-range values
// survive for valid() to catch; releases of 0 become 1.
Patch unpackVMEM(std::span<const std::uint8_t, 128> record);

// One valid voice to a VMEM record (bytes 120..125 of the voice have no place in it).
std::array<std::uint8_t, 128> packVMEM(const Patch& patch);

} // namespace vr
