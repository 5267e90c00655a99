/*
 * Turns the embedded byte arrays into usable data in three stages: the module dumps are parsed
 * into voice lists, the racks take one voice from each list, and the archive list copies the raw
 * dumps and exports the racks as its last file. Each stage is a function-local static built on
 * first use, and a later stage calls the one before it, so callers need no set-up order. The
 * returned references stay good until the program ends.
 */
#include "rack/FactoryBanks.h"

#include "fourop/FactoryData.h"
#include "rack/FactoryData.h"
#include "rack/RackFile.h"
#include "sixop/FactoryData.h"
#include "sixop/Sysex.h"

#include <span>
#include <utility>

namespace tx816 {

namespace {

// A copy of an embedded array as an archive file.
template <std::size_t N>
BankFile file(std::string path, const std::uint8_t (&bytes)[N]) {
    return {std::move(path), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes))};
}

} // namespace

const std::array<std::vector<dx7::Patch>, 8>& factoryBanks() {
    static const std::array<std::vector<dx7::Patch>, 8> banks = [] {
        const std::array<std::span<const std::uint8_t>, 8> data{bank0, bank1, bank2, bank3, bank4, bank5, bank6, bank7};
        std::array<std::vector<dx7::Patch>, 8> lists;
        // Only the voices of the import result are kept. A dump that yields fewer than 32 gives a
        // shorter list, which is why factoryRacks tests k against each bank's size.
        for (std::size_t m = 0; m < 8; ++m) lists[m] = std::move(dx7::importSysex(data[m]).patches);
        return lists;
    }();
    return banks;
}

const std::vector<Rack>& factoryRacks() {
    static const std::vector<Rack> racks = [] {
        const auto& banks = factoryBanks();
        std::vector<Rack> list;
        for (std::size_t k = 0; k < 32; ++k) {
            Rack rack;
            // Only the voice is set here. Level, pan, detune and switch keep Layer's defaults, so
            // all eight modules are on at 0.125 each, which adds up to 1.
            for (std::size_t m = 0; m < 8; ++m)
                if (k < banks[m].size()) rack.layers[m].voice = banks[m][k];
            // Every rack takes its name from the voice of module 1; the other seven names do not
            // appear.
            if (k < banks[0].size()) rack.setName(banks[0][k].name());
            list.push_back(rack);
        }
        return list;
    }();
    return racks;
}

const std::vector<BankFile>& allFactoryBankFiles() {
    static const std::vector<BankFile> files = [] {
        std::vector<BankFile> list;
        list.push_back(file("Vireo/Factory-100.syx", vr::factoryData));
        list.push_back(file("DX7/ROM1A.syx", dx7::factoryData));
        list.push_back(file("DX7S/Internal-1-32.syx", dx7::extendedBank0));
        list.push_back(file("DX7S/Internal-33-64.syx", dx7::extendedBank1));
        list.push_back(file("DX7S/Cartridge-1-32.syx", dx7::extendedBank2));
        list.push_back(file("DX7S/Cartridge-33-64.syx", dx7::extendedBank3));
        list.push_back(file("DX7II/Bank-1-1-32.syx", dx7::extendedBank4));
        list.push_back(file("DX7II/Bank-1-33-64.syx", dx7::extendedBank5));
        list.push_back(file("DX7II/Bank-2-1-32.syx", dx7::extendedBank6));
        list.push_back(file("DX7II/Bank-2-33-64.syx", dx7::extendedBank7));
        // Pointers to whole arrays keep the length 4104 in the type, which file() needs to deduce
        // N; a plain byte pointer would lose it.
        const std::uint8_t(*modules[8])[4104] = {&bank0, &bank1, &bank2, &bank3, &bank4, &bank5, &bank6, &bank7};
        for (int m = 0; m < 8; ++m) list.push_back(file("TX816/Module-" + std::to_string(m + 1) + ".syx", *modules[m]));
        const auto four = [&list](const std::string& folder, std::initializer_list<const std::uint8_t(*)[4104]> banks) {
            char letter = 'A';
            // The letter starts again at 'A' for each folder and moves on after use, so four banks
            // become Factory-A to Factory-D and eight run on to Factory-H.
            for (const auto* bank : banks) list.push_back(file(folder + "/Factory-" + letter++ + ".syx", *bank));
        };
        four("DX11", {&vr::dx11Bank0, &vr::dx11Bank1, &vr::dx11Bank2, &vr::dx11Bank3});
        four("TX81Z", {&vr::tx81zBank0, &vr::tx81zBank1, &vr::tx81zBank2, &vr::tx81zBank3});
        four("V50", {&vr::v50Bank0, &vr::v50Bank1, &vr::v50Bank2, &vr::v50Bank3});
        list.push_back(file("Korg707/Factory-100.syx", vr::korg707Data));
        list.push_back(file("KorgDS8/Factory-100.syx", vr::korgDS8Data));
        four("DX21", {&vr::dx21Bank0, &vr::dx21Bank1, &vr::dx21Bank2, &vr::dx21Bank3});
        // Named because it is passed twice: the same eight arrays appear under both the DX27 and
        // the DX100 folder.
        const std::initializer_list<const std::uint8_t(*)[4104]> dx100{&vr::dx100Bank0, &vr::dx100Bank1, &vr::dx100Bank2,
                                                                        &vr::dx100Bank3, &vr::dx100Bank4, &vr::dx100Bank5,
                                                                        &vr::dx100Bank6, &vr::dx100Bank7};
        four("DX27", dx100);
        four("DX100", dx100);
        // 32 records of 1376 bytes make this file 44032 bytes long. exportRacks gives no bytes at
        // all if one rack is not valid.
        list.push_back({"TX816/Factory-32.tx816", exportRacks(factoryRacks())});
        return list;
    }();
    return files;
}

} // namespace tx816
