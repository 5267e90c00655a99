// Every embedded factory bank as the bytes of its file: the SysEx dumps of the four-operator,
// Korg, DX7, DX7S / DX7 II and TX816 banks, under their paths below resources/banks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

struct GeneratedFile {
    std::string path; // relative to resources/banks
    std::vector<std::uint8_t> bytes;
};

std::vector<GeneratedFile> generateBankFiles();

} // namespace voicegen
