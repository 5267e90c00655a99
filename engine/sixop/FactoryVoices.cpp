/*
 * Decodes the embedded banks into two voice lists. Each list is a function-local static, so its
 * first call does the decoding and allocating, and later calls return a reference to the same
 * list.
 */
#include "sixop/FactoryVoices.h"

#include "sixop/FactoryData.h"
#include "sixop/Sysex.h"

#include <array>
#include <span>
#include <utility>

namespace dx7 {

const std::vector<Patch>& factoryPatches() {
    static const std::vector<Patch> patches = std::move(importSysex(factoryData).patches);
    return patches;
}

const std::vector<Patch>& extendedFactoryPatches() {
    static const std::vector<Patch> patches = [] {
        struct Bank {
            std::span<const std::uint8_t> bytes;
            const char* label;
        };
        // Array order fixes list order: with 32 voices a bank, voice 5 of bank 2, both counted
        // from 0, lands at index 69.
        const std::array<Bank, 8> banks{{{extendedBank0, "DX7S Internal 1-32"},
                                         {extendedBank1, "DX7S Internal 33-64"},
                                         {extendedBank2, "DX7S Cartridge 1-32"},
                                         {extendedBank3, "DX7S Cartridge 33-64"},
                                         {extendedBank4, "DX7 II bank 1 1-32"},
                                         {extendedBank5, "DX7 II bank 1 33-64"},
                                         {extendedBank6, "DX7 II bank 2 1-32"},
                                         {extendedBank7, "DX7 II bank 2 33-64"}}};
        std::vector<Patch> list;
        for (const Bank& bank : banks)
            for (Patch& p : importSysex(bank.bytes).patches) {
                // The label must be set before the move, which leaves p's contents unspecified.
                p.label = bank.label;
                list.push_back(std::move(p));
            }
        return list;
    }();
    return patches;
}

} // namespace dx7
