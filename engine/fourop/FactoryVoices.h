// The four-operator voice sets, one per model number: the 100 Vireo voices and the factory voices
// of the DX11, TX81Z, V50, Korg 707, Korg DS-8, DX21, DX27 and DX100, decoded once on first use
// from the embedded banks, plus the models' display names and four demonstration voices.
#pragma once

#include "fourop/Patch.h"

#include <vector>

namespace vr {

// The 100 Vireo voices. Throws std::runtime_error when the embedded bank does not decode.
const std::vector<Patch>& factoryPatches();

// The voice list of a four-operator model number (0 Vireo, 1 DX11, 2 TX81Z, 3 V50, 4 Korg 707,
// 5 Korg DS-8, 8 DX21, 9 DX27, 10 DX100); every other number gives the Vireo list. Throws
// std::runtime_error when an embedded bank of the model does not decode; the list then stays
// unbuilt and the next call tries again.
const std::vector<Patch>& modelFactoryPatches(int model);

// Display name of a model number, clamped to 0..10.
const char* modelName(int model);

// Four small voices built in code.
std::vector<Patch> demonstrationPatches();

} // namespace vr
