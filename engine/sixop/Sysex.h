// DX7 / DX7S / DX7 II system-exclusive voice transfer: the reader turns a stream of SysEx
// messages (single voices, 32-voice banks, their additional and fractional-scaling extensions)
// into six-operator voices; the writer turns one voice into the messages the reader takes back.
#pragma once

#include "sixop/Patch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dx7 {

struct ImportResult {
    std::vector<Patch> patches; // in file order; empty after an error
    std::string error;          // empty on success
};

// Reads every voice of the stream, or none at all with one error sentence. Never throws.
ImportResult importSysex(std::span<const std::uint8_t> bytes);

// The voice as SysEx (fractional block, additional block, voice, each only when present), or an
// empty vector when the voice is not valid.
std::vector<std::uint8_t> exportSysex(const Patch& patch);

} // namespace dx7
