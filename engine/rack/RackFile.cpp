/*
 * Converts racks to and from fixed-size binary records and packs 32 plain voices into a DX7 bank
 * dump. A record is written front to back with its check value last, and read by testing magic,
 * checksum, module switches and finally the rack's own validity. Both directions are all or
 * nothing: one bad rack or voice leaves the whole result empty.
 */
#include "rack/RackFile.h"

#include "common/YamahaBulk.h"

#include "sixop/Pack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

namespace tx816 {

namespace {

// The layout adds up as 8 magic bytes, 20 name bytes, 8 modules of 168 bytes and a 4-byte check
// value: 28 + 1344 + 4 = 1376.
constexpr std::size_t kRecordSize = 1376;
constexpr std::size_t kMaxRecords = 1024;
constexpr std::array<std::uint8_t, 8> kMagic = {'V', 'r', 'T', 'X', '8', '1', '6', 0x01};
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kModulesOffset = 28;
// 155 voice bytes, three 4-byte floats and one switch byte.
constexpr std::size_t kModuleSize = 168;
constexpr std::size_t kVoiceSize = 155;
constexpr std::size_t kCheckOffset = 1372;

// 32-bit FNV-1a.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

// Shifts fix the byte order as little-endian on any host: 0x01020304 is stored as 04 03 02 01.
void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise promote to a signed int, and
    // a value from 128 up shifted by 24 would reach its sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

void writeRecord(const Rack& rack, std::uint8_t* record) {
    std::ranges::copy(kMagic, record);
    std::ranges::copy(rack.nameChars, record + kNameOffset);
    for (std::size_t k = 0; k < rack.layers.size(); ++k) {
        const Layer& layer = rack.layers[k];
        std::uint8_t* module = record + kModulesOffset + kModuleSize * k;
        std::ranges::copy(layer.voice.data, module);
        // The floats are stored as their exact bit patterns, so nothing is rounded on the way:
        // level 0.125 is 0x3E000000.
        putU32(module + kVoiceSize, std::bit_cast<std::uint32_t>(layer.level));
        putU32(module + kVoiceSize + 4, std::bit_cast<std::uint32_t>(layer.pan));
        putU32(module + kVoiceSize + 8, std::bit_cast<std::uint32_t>(layer.detune));
        module[kVoiceSize + 12] = layer.on ? 1 : 0;
    }
    // Must come last, since the hash covers every byte before it, the magic included.
    putU32(record + kCheckOffset, fnv1a({record, kCheckOffset}));
}

// Reads one record into rack; returns the error sentence, or an empty string.
std::string readRecord(std::span<const std::uint8_t, kRecordSize> record, Rack& rack) {
    // Tested before the checksum so that a foreign file is reported as a wrong format and not as a
    // damaged rack.
    if (!std::ranges::equal(record.first<kMagic.size()>(), kMagic))
        return "Unsupported TX816 rack format.";
    if (fnv1a(record.first<kCheckOffset>()) != getU32(record.data() + kCheckOffset))
        return "TX816 rack checksum mismatch.";
    std::ranges::copy(record.subspan(kNameOffset, rack.nameChars.size()), rack.nameChars.begin());
    for (std::size_t k = 0; k < rack.layers.size(); ++k) {
        Layer& layer = rack.layers[k];
        const std::uint8_t* module = record.data() + kModulesOffset + kModuleSize * k;
        std::copy_n(module, kVoiceSize, layer.voice.data.begin());
        layer.level = std::bit_cast<float>(getU32(module + kVoiceSize));
        layer.pan = std::bit_cast<float>(getU32(module + kVoiceSize + 4));
        layer.detune = std::bit_cast<float>(getU32(module + kVoiceSize + 8));
        const std::uint8_t on = module[kVoiceSize + 12];
        // Values other than 0 and 1 are refused rather than read as on, so an accepted record
        // would be exported again byte for byte.
        if (on > 1) return "Invalid TX816 module switch.";
        layer.on = on == 1;
    }
    // A matching checksum only shows that the bytes are unchanged; the ranges of the name, voices
    // and floats still have to be tested.
    if (!rack.valid()) return "Invalid TX816 module settings.";
    return {};
}

} // namespace

std::vector<std::uint8_t> exportRacks(std::span<const Rack> racks) {
    // An empty list of racks also gives an empty vector, so a caller cannot tell that case from a
    // failure by the result alone.
    if (!std::ranges::all_of(racks, &Rack::valid)) return {};
    std::vector<std::uint8_t> out(kRecordSize * racks.size());
    for (std::size_t r = 0; r < racks.size(); ++r) writeRecord(racks[r], out.data() + kRecordSize * r);
    return out;
}

ImportResult importRacks(std::span<const std::uint8_t> bytes) {
    ImportResult result;
    // The empty file needs its own test because 0 is a multiple of the record size. The
    // whole-record test is also what lets the loop below take a full record at every offset.
    if (bytes.empty() || bytes.size() % kRecordSize != 0 || bytes.size() / kRecordSize > kMaxRecords) {
        result.error = "Invalid TX816 rack file length.";
        return result;
    }
    std::vector<Rack> racks;
    racks.reserve(bytes.size() / kRecordSize);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kRecordSize) {
        Rack rack;
        std::string error = readRecord(bytes.subspan(offset).first<kRecordSize>(), rack);
        if (!error.empty()) {
            result.error = std::move(error);
            return result;
        }
        racks.push_back(std::move(rack));
    }
    // Handed over only after the last record has been read, so an error halfway leaves no partial
    // list.
    result.racks = std::move(racks);
    return result;
}

std::vector<std::uint8_t> exportBank(std::span<const dx7::Patch> voices) {
    constexpr std::size_t kVoices = 32;
    if (voices.size() != kVoices) return {};
    std::vector<std::uint8_t> data;
    data.reserve(kVoices * 128);
    for (const dx7::Patch& voice : voices) {
        if (!voice.valid() || voice.extended || voice.hasFractional) return {};
        const auto entry = dx7::pack(voice);
        data.insert(data.end(), entry.begin(), entry.end());
    }
    std::vector<std::uint8_t> out;
    // 32 packed voices of 128 bytes make a payload of 4096; the bulk framing brings it to 4104.
    vr::appendYamahaBulk(out, 0, 9, data);
    return out;
}

} // namespace tx816
