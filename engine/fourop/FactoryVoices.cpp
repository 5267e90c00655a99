/*
 * Decodes the embedded banks through the two SysEx importers and hands the voices out as constant
 * lists held in function-local statics, so a group of banks is decoded on first request and shared
 * afterwards. A model number selects the group and then the list inside it, with unlisted numbers
 * falling through to the Vireo list. An import error or an unexpected voice count throws instead
 * of yielding a partial list. The demonstration voices bypass the importers: they are edited byte
 * by byte from the initial voice and returned by value.
 */
#include "fourop/FactoryVoices.h"

#include "fourop/FactoryData.h"
#include "fourop/Sysex.h"
#include "korg/Sysex.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace vr {

namespace {

using Bank = std::span<const std::uint8_t>;

// The values are narrowed to bytes unchecked; Patch::valid() accepts programs 0..10 and times and
// balances 0..99.
void setEffect(Patch& p, int program, int time, int balance) {
    p.data[Patch::effectProgram] = static_cast<std::uint8_t>(program);
    p.data[Patch::effectTime] = static_cast<std::uint8_t>(time);
    p.data[Patch::effectBalance] = static_cast<std::uint8_t>(balance);
}

// Values follow slot order OP4, OP2, OP3, OP1. Offset 10, for example, writes bytes 10, 23, 36 and
// 49.
void setSlots(Patch& p, int offset, std::array<int, 4> values) {
    for (std::size_t k = 0; k < 4; ++k) p.data[13 * k + std::size_t(offset)] = static_cast<std::uint8_t>(values[k]);
}

// The voices of one 32-voice bank, the first `keep` of them appended to the list; throws with
// the family's message when the bank does not give exactly 32 voices.
void appendBank(std::vector<Patch>& list, Bank bank, std::size_t keep, const std::string& message) {
    ImportResult result = importSysex(bank);
    if (!result.error.empty() || result.patches.size() != 32) throw std::runtime_error(message + result.error);
    // The count check above guarantees 32 voices, so keep may be at most 32 or the end iterator
    // would run past the vector.
    list.insert(list.end(), result.patches.begin(), result.patches.begin() + std::ptrdiff_t(keep));
}

// Bank order fixes the voice numbers: voice i of bank b lands at b * keep + i, so with keep 25 the
// third bank starts at index 50.
std::vector<Patch> bankList(std::initializer_list<Bank> banks, std::size_t keep, const std::string& message) {
    std::vector<Patch> list;
    for (Bank bank : banks) appendBank(list, bank, keep, message);
    return list;
}

} // namespace

const std::vector<Patch>& factoryPatches() {
    static const std::vector<Patch> patches = [] {
        ImportResult result = importSysex(factoryData);
        if (!result.error.empty() || result.patches.size() != 100)
            throw std::runtime_error("Invalid embedded Vireo factory bank: " + result.error);
        // The explicit move is needed because a member of a local object would otherwise be copied
        // on return.
        return std::move(result.patches);
    }();
    return patches;
}

const std::vector<Patch>& modelFactoryPatches(int model) {
    switch (model) {
    case 1:
    case 2:
    case 3: {
        // The three lists are built together, so asking for model 1 also decodes the banks of 2
        // and 3, and one bad bank makes all three models throw. V50 keeps 25 voices of each bank,
        // giving 100.
        static const std::array<std::vector<Patch>, 3> banks{
            bankList({dx11Bank0, dx11Bank1, dx11Bank2, dx11Bank3}, 32, "Invalid DX11 factory bank: "),
            bankList({tx81zBank0, tx81zBank1, tx81zBank2, tx81zBank3}, 32, "Invalid TX81Z factory bank: "),
            bankList({v50Bank0, v50Bank1, v50Bank2, v50Bank3}, 25, "Invalid V50 factory bank: ")};
        return banks[std::size_t(model - 1)];
    }
    case 4:
    case 5: {
        static const std::array<std::vector<Patch>, 2> k = [] {
            korgfm::ImportResult k707 = korgfm::importSysex(korg707Data);
            korgfm::ImportResult ds8 = korgfm::importSysex(korgDS8Data);
            if (!k707.error.empty() || !ds8.error.empty() || k707.patches.size() != 100 || ds8.patches.size() != 100)
                throw std::runtime_error("Invalid Korg factory banks: " + k707.error + " " + ds8.error);
            return std::array<std::vector<Patch>, 2>{std::move(k707.patches), std::move(ds8.patches)};
        }();
        return k[std::size_t(model - 4)];
    }
    case 8:
    case 9:
    case 10: {
        static const std::array<std::vector<Patch>, 2> classic = [] {
            const std::string message = "Invalid classic DX factory bank: ";
            std::array<std::vector<Patch>, 2> lists{
                bankList({dx21Bank0, dx21Bank1, dx21Bank2, dx21Bank3}, 32, message),
                bankList({dx100Bank0, dx100Bank1, dx100Bank2, dx100Bank3, dx100Bank4, dx100Bank5, dx100Bank6, dx100Bank7}, 24,
                         message)};
            // Overwrites the effect bytes the import left in each voice. It has to happen here,
            // before the lists become constant.
            for (auto& list : lists)
                for (auto& p : list) setEffect(p, 0, 20, 0);
            return lists;
        }();
        // Models 9 and 10 share the second list of 8 x 24 = 192 voices.
        return classic[model == 8 ? 0 : 1];
    }
    default:
        return factoryPatches();
    }
}

const char* modelName(int model) {
    static constexpr std::array<const char*, 11> names{"Vireo",    "DX11",      "TX81Z", "V50",
                                                       "Korg 707", "Korg DS-8", "Vireo", "Vireo",
                                                       "DX21",     "DX27",      "DX100"};
    // Clamping keeps the index inside the table: -3 gives the first name and 42 the last.
    return names[static_cast<std::size_t>(std::clamp(model, 0, 10))];
}

// The first three voices are snapshots of one working record: push_back copies it, and later edits
// build on what the previous voice left.
std::vector<Patch> demonstrationPatches() {
    std::vector<Patch> list;
    Patch p;
    p.init();
    p.setName("SINE LAB");
    list.push_back(p);

    p.setName("GLASS EP");
    p.data[52] = 4;
    p.data[53] = 2;
    setSlots(p, 1, {14, 14, 14, 7});
    setSlots(p, 2, {4, 4, 4, 4});
    setSlots(p, 4, {12, 12, 12, 4});
    setSlots(p, 9, {3, 3, 3, 3});
    setSlots(p, 10, {64, 58, 72, 90});
    setEffect(p, 1, 24, 25);
    list.push_back(p);

    p.setName("WIRE BASS");
    p.data[52] = 0;
    p.data[53] = 5;
    setSlots(p, 10, {75, 58, 45, 95});
    // Byte 42 is the release of slot 3 (OP1); the other slots keep the 8 set by init().
    p.data[13 * 3 + 3] = 5;
    setEffect(p, 0, 20, 20);
    list.push_back(p);

    Patch four;
    four.init();
    four.setName("SOFT FOUR");
    four.data[52] = 7;
    setSlots(four, 0, {14, 14, 14, 14});
    setSlots(four, 3, {5, 5, 5, 5});
    setSlots(four, 10, {75, 75, 75, 75});
    // With 3 as centre, chipDetune1 turns these into chip values 6, 5, 0 and 1, spreading the four
    // operators slightly apart.
    setSlots(four, 12, {1, 2, 3, 4});
    setEffect(four, 1, 32, 35);
    list.push_back(four);
    return list;
}

} // namespace vr
