// The embedded six-operator factory banks, exactly the bytes of the files in resources/banks
// (written by tools/voicegen); the build generates their definitions.
#pragma once

#include <cstdint>

namespace dx7 {

// One DX7 32-voice VMEM bulk dump.
extern const std::uint8_t factoryData[4104];

// DX7S / DX7 II banks: parameter message, fractional scaling (not in banks 2 and 3), AMEM, VMEM.
extern const std::uint8_t extendedBank0[21404], extendedBank1[21404];
extern const std::uint8_t extendedBank2[5239], extendedBank3[5239];
extern const std::uint8_t extendedBank4[21404], extendedBank5[21404], extendedBank6[21404], extendedBank7[21404];

} // namespace dx7
