// The embedded TX816 module banks (DX7 32-voice bulk dumps, module 1 first), exactly the bytes of
// the files in resources/banks (written by tools/voicegen); the build generates their definitions.
#pragma once

#include <cstdint>

namespace tx816 {

extern const std::uint8_t bank0[4104], bank1[4104], bank2[4104], bank3[4104], bank4[4104], bank5[4104], bank6[4104],
    bank7[4104];

} // namespace tx816
