// The ".tx816" rack file: a run of 1376-byte records, one rack each, every record with its own
// magic and FNV-1a check value. Also the 32-voice DX7 bank writer for plain module voices.
#pragma once

#include "rack/Rack.h"
#include "sixop/Patch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tx816 {

struct ImportResult {
    std::vector<Rack> racks; // in file order; empty after an error
    std::string error;       // empty on success
};

// The file bytes for the racks, or an empty vector when any rack is not valid.
std::vector<std::uint8_t> exportRacks(std::span<const Rack> racks);
// Reads every rack of a file, or none at all with one error sentence. Never throws.
ImportResult importRacks(std::span<const std::uint8_t> bytes);
// Exactly 32 plain valid voices as one 4104-byte DX7 bank dump, else an empty vector.
std::vector<std::uint8_t> exportBank(std::span<const dx7::Patch> voices);

} // namespace tx816
