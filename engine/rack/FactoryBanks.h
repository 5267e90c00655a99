// The TX816 factory data: the eight module banks, the 32 factory racks built from them, and the
// list of every embedded factory bank as a file for the bank archive.
#pragma once

#include "rack/Rack.h"
#include "sixop/Patch.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tx816 {

// One file of the factory-bank archive.
struct BankFile {
    std::string path;               // folder and file name inside the archive, separated by "/"
    std::vector<std::uint8_t> bytes; // the file's contents
};

// The voices of the eight module banks, module 1 first (32 voices each).
const std::array<std::vector<dx7::Patch>, 8>& factoryBanks();

// The 32 factory racks: rack k plays voice k of every module bank.
const std::vector<Rack>& factoryRacks();

// The 53 factory bank files in archive order, the last one the factory racks as a rack file.
const std::vector<BankFile>& allFactoryBankFiles();

} // namespace tx816
