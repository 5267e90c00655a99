// Reader of Korg 707 and Korg DS-8 SysEx: single-voice and 100-voice bank dumps, unpacked,
// range-checked and converted into four-operator voices. The system never writes Korg data.
#pragma once

#include "fourop/Patch.h"
#include "korg/KorgVoice.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korgfm {

struct ImportResult {
    int model = 0;                  // 4 Korg 707, 5 Korg DS-8, 0 before the first voice message
    std::vector<vr::Patch> patches; // converted voices in file order; empty after an error
    std::string error;              // empty on success
    int skipped = 0;                // messages passed over, counted up to a failure too
};

// Reads a whole file of SysEx bytes. Never throws: every failure is reported in `error`.
ImportResult importSysex(std::span<const std::uint8_t> bytes);

// Unpacks the 66 bytes of one bank voice into the voice record.
Voice unpackBankVoice(std::span<const std::uint8_t, 66> bankVoice, bool isDS8);

} // namespace korgfm
