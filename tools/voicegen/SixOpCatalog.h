// The six-operator sound archetypes and the DX7, DX7S / DX7 II and TX816 banks built from them.
#pragma once

#include "SixOpVoice.h"

#include <array>
#include <vector>

namespace voicegen {

// One recipe of the catalogue, by key and variant; the name is the variant's display name.
Voice6 sixOpVoice(const char* id, int variant);

std::vector<dx7::Patch> dx7Voices();                        // 32 plain voices
std::array<std::vector<dx7::Patch>, 8> dx7ExtendedBanks();   // 32 extended voices each
std::array<std::vector<dx7::Patch>, 8> tx816Banks();         // 32 plain voices each, module 1 first

} // namespace voicegen
