// The voice lists of every four-operator model, assembled from the archetypes: the 100 Vireo
// voices, the DX11, TX81Z, V50 and DX21 banks and the eight DX100 banks.
#pragma once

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

} // namespace voicegen
