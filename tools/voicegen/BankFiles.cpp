/*
 * Builds the factory voice banks as System Exclusive files in memory, pairing each relative path
 * with its bytes; nothing is written to disk here. The voice lists come from the included bank
 * sources, and the helpers pack them into the layout each instrument family uses. A bank that
 * fails a helper's check throws std::logic_error, which abandons the whole list instead of
 * returning part of it.
 */
#include "BankFiles.h"

#include "FourOpBanks.h"
#include "KorgVoices.h"
#include "SixOpCatalog.h"

#include "fourop/Sysex.h"
#include "fourop/Vmem.h"
#include "common/YamahaBulk.h"
#include "rack/RackFile.h"
#include "sixop/Pack.h"

#include <algorithm>
#include <stdexcept>

namespace voicegen {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the packed records in voice order and wraps them as one bulk message, so a voice's
// position in the list is its position in the bank.
Bytes fourOpBank(const std::vector<vr::Patch>& voices) {
    if (voices.size() != 32) throw std::logic_error("a VMEM bank holds 32 voices");
    Bytes data;
    for (const auto& v : voices) {
        const auto record = vr::packVMEM(v);
        data.insert(data.end(), record.begin(), record.end());
    }
    Bytes out;
    vr::appendYamahaBulk(out, 0, 4, data);
    return out;
}

Bytes sixOpPlainBank(const std::vector<dx7::Patch>& voices) {
    Bytes bank = tx816::exportBank(voices);
    // 4104 bytes are 32 packed voices of 128 bytes plus 8 bytes of message framing; another size
    // means the export did not yield a full bank.
    if (bank.size() != 4104) throw std::logic_error("DX7 bank did not export");
    return bank;
}

// A DX7S / DX7 II bank: parameter message, fractional scaling (when its voices carry it), AMEM,
// VMEM. The fractional message holds one block per voice, so it is there for all or for none.
Bytes sixOpExtendedBank(const std::vector<dx7::Patch>& voices, int half) {
    // The first voice decides for the whole bank, so the list must not be empty.
    const bool fractional = voices.front().hasFractional;
    if (std::any_of(voices.begin(), voices.end(), [&](const dx7::Patch& v) { return v.hasFractional != fractional; }))
        throw std::logic_error("fractional scaling on some voices of a bank only");
    // The byte before the closing 0xF7 carries the half of the bank, 0 or 1 as generateBankFiles
    // passes it.
    Bytes out{0xF0, 0x43, 0x10, 0x19, 0x4D, std::uint8_t(half), 0xF7};
    if (fractional) {
        // One message holds the blocks of all voices: it is opened here and closed with 0xF7 after
        // the loop.
        Bytes universal{0xF0, 0x43, 0x00, 0x7E};
        for (const auto& v : voices) {
            Bytes block{'L', 'M', ' ', ' ', 'F', 'K', 'S', 'Y', 'C', ' '};
            for (std::uint8_t b : v.fractional) {
                // Data bytes in a SysEx message must stay below 0x80, so each byte is sent as two
                // nibbles, high one first: 0xA7 becomes 0x3A, 0x37. These are not the hexadecimal
                // letters of ASCII.
                block.push_back(std::uint8_t(0x30 | (b >> 4)));
                block.push_back(std::uint8_t(0x30 | (b & 0x0F)));
            }
            // The block's length as two 7-bit halves, label included and checksum not: 300 bytes
            // would give 2 and 44.
            universal.push_back(std::uint8_t(block.size() >> 7));
            universal.push_back(std::uint8_t(block.size() & 0x7F));
            universal.insert(universal.end(), block.begin(), block.end());
            universal.push_back(vr::yamahaChecksum(block));
        }
        universal.push_back(0xF7);
        out.insert(out.end(), universal.begin(), universal.end());
    }
    // Collected apart because each kind travels in its own message; the shared voice order keeps
    // the two records of a voice at the same index.
    Bytes amem, vmem;
    for (const auto& v : voices) {
        const auto a = dx7::packExtra(v.extra);
        amem.insert(amem.end(), a.begin(), a.end());
        const auto p = dx7::pack(v);
        vmem.insert(vmem.end(), p.begin(), p.end());
    }
    vr::appendYamahaBulk(out, 0, 6, amem);
    vr::appendYamahaBulk(out, 0, 9, vmem);
    return out;
}

template <std::size_t N>
void addBanks(std::vector<GeneratedFile>& files, const std::string& folder, const std::array<std::vector<vr::Patch>, N>& banks) {
    // N follows from the array's type, and the letter from the index: bank 0 becomes Factory-A,
    // bank 1 Factory-B.
    for (std::size_t b = 0; b < N; ++b)
        files.push_back({folder + "/Factory-" + char('A' + b) + ".syx", fourOpBank(banks[b])});
}

} // namespace

std::vector<GeneratedFile> generateBankFiles() {
    std::vector<GeneratedFile> files;

    // Here each voice is exported as its own message and the messages are joined, unlike the
    // packed banks below.
    Bytes vireo;
    for (const auto& v : vireoVoices()) {
        const Bytes one = vr::exportSysex(v, 0);
        vireo.insert(vireo.end(), one.begin(), one.end());
    }
    files.push_back({"Vireo/Factory-100.syx", vireo});

    files.push_back({"DX7/ROM1A.syx", sixOpPlainBank(dx7Voices())});
    // The order must match that of dx7ExtendedBanks, with first and second halves alternating,
    // since b % 2 supplies the half: index 3 is Cartridge-33-64 with half 1.
    static const std::array<const char*, 8> extendedPaths{"DX7S/Internal-1-32.syx",  "DX7S/Internal-33-64.syx", "DX7S/Cartridge-1-32.syx",
                                                          "DX7S/Cartridge-33-64.syx", "DX7II/Bank-1-1-32.syx",  "DX7II/Bank-1-33-64.syx",
                                                          "DX7II/Bank-2-1-32.syx",   "DX7II/Bank-2-33-64.syx"};
    const auto extended = dx7ExtendedBanks();
    for (std::size_t b = 0; b < 8; ++b)
        files.push_back({extendedPaths[b], sixOpExtendedBank(extended[b], int(b % 2))});

    const auto modules = tx816Banks();
    for (std::size_t m = 0; m < 8; ++m)
        files.push_back({"TX816/Module-" + std::to_string(m + 1) + ".syx", sixOpPlainBank(modules[m])});

    addBanks(files, "DX11", dx11Banks());
    addBanks(files, "TX81Z", tx81zBanks());
    addBanks(files, "V50", v50Banks());
    files.push_back({"Korg707/Factory-100.syx", korg707Bank()});
    files.push_back({"KorgDS8/Factory-100.syx", korgDS8Bank()});
    addBanks(files, "DX21", dx21Banks());
    addBanks(files, "DX100", dx100Banks());
    return files;
}

} // namespace voicegen
