// Reading and writing Yamaha four-operator voice data as MIDI System Exclusive: the single-voice
// message (VCED), the 32-voice bank (VMEM) and the three universal blocks that carry the additional
// operator data, the aftertouch block and the effect settings.
#pragma once

#include "fourop/Patch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

struct ImportResult {
    std::vector<Patch> patches; // voices in file order; empty after an error
    std::string error;          // empty on success
    int skipped = 0;            // well-formed messages passed over (counted up to a failure)
};

// Reads a whole .syx file (any sequence of SysEx messages). Never throws for bad data.
ImportResult importSysex(std::span<const std::uint8_t> bytes);

// The four messages of one voice (effect, aftertouch and ACED blocks, then the VCED), 191 bytes.
// The low four bits of channel go into byte 2 of every message. The voice is not validated.
std::vector<std::uint8_t> exportSysex(const Patch& patch, int channel);

} // namespace vr
