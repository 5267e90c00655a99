// The voice lists of every four-operator model, assembled from the archetypes: the 100 Vireo
// voices, the DX11, TX81Z, V50 and DX21 banks and the eight DX100 banks.
#pragma once

#include "FourOpVoice.h"

#include "fourop/Patch.h"

#include <array>
#include <vector>

namespace voicegen {

std::vector<vr::Patch> vireoVoices();                     // 100
std::array<std::vector<vr::Patch>, 4> dx11Banks();        // 32 each
std::array<std::vector<vr::Patch>, 4> tx81zBanks();       // 32 each
std::array<std::vector<vr::Patch>, 4> v50Banks();         // 32 each, the first 25 of each in use
std::array<std::vector<vr::Patch>, 4> dx21Banks();        // 32 each
std::array<std::vector<vr::Patch>, 8> dx100Banks();       // 24 voices and 8 initial voices each

// The descriptions behind the voice list the instrument offers for a four-operator model number
// (1 DX11, 2 TX81Z, 3 V50, 8 DX21, 9 and 10 DX27 / DX100, any other Vireo), in the list's order.
// The Korg models are not made from these recipes.
std::vector<Voice4> fourOpModelVoices(int model);

} // namespace voicegen
