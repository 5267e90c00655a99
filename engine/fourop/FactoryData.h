// The embedded four-operator and Korg factory banks, exactly the bytes of the files in
// resources/banks (written by tools/voicegen); the build generates their definitions.
#pragma once

#include <cstdint>

namespace vr {

// The 100 Vireo voices: 100 records of the four messages of vr::exportSysex.
extern const std::uint8_t factoryData[19100];

// 32-voice VMEM bulk dumps.
extern const std::uint8_t dx11Bank0[4104], dx11Bank1[4104], dx11Bank2[4104], dx11Bank3[4104];
extern const std::uint8_t tx81zBank0[4104], tx81zBank1[4104], tx81zBank2[4104], tx81zBank3[4104];
extern const std::uint8_t v50Bank0[4104], v50Bank1[4104], v50Bank2[4104], v50Bank3[4104];
extern const std::uint8_t dx21Bank0[4104], dx21Bank1[4104], dx21Bank2[4104], dx21Bank3[4104];
extern const std::uint8_t dx100Bank0[4104], dx100Bank1[4104], dx100Bank2[4104], dx100Bank3[4104],
    dx100Bank4[4104], dx100Bank5[4104], dx100Bank6[4104], dx100Bank7[4104];

// Korg bank dumps of 100 voices.
extern const std::uint8_t korg707Data[7990];
extern const std::uint8_t korgDS8Data[7550];

} // namespace vr
