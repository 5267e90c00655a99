// Conversion of one Korg 707 / DS-8 voice record into a four-operator voice: the Korg voice
// becomes two two-operator stacks (slots 0 and 2, slots 1 and 3) under algorithm 3 or 4.
#pragma once

#include "fourop/Patch.h"

#include <cstdint>
#include <span>

namespace korgfm {

// Converts one voice record; isDS8 is true for a Korg DS-8 voice, false for a Korg 707 voice.
// Throws std::runtime_error when a byte that indexes a table is out of range. The result is
// not validated here; the reader does that.
vr::Patch convertVoice(std::span<const std::uint8_t, 84> korg, bool isDS8);

} // namespace korgfm
