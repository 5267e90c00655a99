// The six-operator factory voices: one 32-voice DX7 bank and 256 DX7S / DX7 II voices from eight
// banks, decoded once on first use from the embedded SysEx banks.
#pragma once

#include "sixop/Patch.h"

#include <vector>

namespace dx7 {

// The 32 DX7 voices, in bank order; plain voices with empty labels.
const std::vector<Patch>& factoryPatches();

// The 256 DX7S / DX7 II voices, bank 0 first, each labelled with its bank's name.
const std::vector<Patch>& extendedFactoryPatches();

} // namespace dx7
