/*
 * Checks the rack file format through exportRacks and importRacks, and the 32-voice bank written
 * by exportBank. Sample racks are exported, compared byte by byte at fixed offsets, read back, or
 * damaged and read again. The tests compute the check value and the little-endian fields with
 * helpers of their own, so an error shared by writer and reader would still show. After damaging a
 * record, a test must reseal it if it wants to reach the checks behind the checksum.
 */
#include "rack/RackFile.h"
#include "sixop/Sysex.h"

#include "engine/sixop/PatchFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

namespace {

using fixture::Bytes;

// 8 bytes of magic and version, 20 of rack name, 8 modules of 168 and a 4-byte check value: 8 + 20
// + 1344 + 4 = 1376. Within a module, 155 voice bytes are followed by level at 155, pan at 159,
// detune at 163 and the switch at 167.
constexpr std::size_t kRecord = 1376;

// Independent 32-bit FNV-1a, checked against published values below.
std::uint32_t fnv1a(const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t h = 0x811C9DC5u;
    // The byte is mixed in before the multiplication, which is what sets FNV-1a apart from FNV-1.
    // The unsigned product wraps modulo 2^32 as the hash requires.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x01000193u;
    return h;
}

std::uint32_t le32(const std::uint8_t* at) {
    // Each byte is widened to 32 unsigned bits before the shift; otherwise it would be promoted to
    // int, and a value of 0x80 or more shifted by 24 would not fit. Assembling by shifts also
    // makes the result independent of the host's byte order.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
         | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void putLe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the bit pattern without any range check, so the tests can store NaN, infinity and values
// beyond the limits.
void putFloat(Bytes& file, std::size_t at, float v) { putLe32(&file[at], std::bit_cast<std::uint32_t>(v)); }

// Offset of module 5 in the second record of a file.
constexpr std::size_t kModule5 = kRecord + 28 + 168 * 4;

// Rewrites the check value of the record at the given offset after an edit.
void reseal(Bytes& file, std::size_t record = 0) {
    // The check value covers bytes 0 to 1371, everything before itself, so this must come after
    // the last edit to the record.
    std::uint8_t* r = file.data() + record;
    putLe32(r + 1372, fnv1a(r, 1372));
}

// The same seed always gives the same rack, and each module gets its own voice seed. All settings
// stay within the limits: level runs from 0 to 1, pan from -1 to about 0.9999, and detune from -50
// to 23.6. With seed 3, modules 0, 3 and 6 are off.
tx816::Rack sampleRack(unsigned seed) {
    tx816::Rack rack;
    rack.setName("RACK " + std::to_string(seed));
    for (std::size_t m = 0; m < 8; ++m) {
        tx816::Layer& layer = rack.layers[m];
        const char name[] = {'M', static_cast<char>('1' + m), '\0'};
        layer.voice = fixture::randomVoice(seed * 8 + static_cast<unsigned>(m), name);
        layer.level = static_cast<float>(m) / 7.0f;
        layer.pan = -1.0f + static_cast<float>(m) * 0.2857f;
        layer.detune = static_cast<float>(seed % 3) * 33.3f - 50.0f + static_cast<float>(m);
        layer.on = (m + seed) % 3 != 0;
    }
    return rack;
}

TEST(Tx816RackFile, ChecksumFunctionOfTheTestMatchesPublishedValues) {
    EXPECT_EQ(fnv1a(nullptr, 0), 0x811C9DC5u);
    EXPECT_EQ(fnv1a(reinterpret_cast<const std::uint8_t*>("a"), 1), 0xE40C292Cu);
    EXPECT_EQ(fnv1a(reinterpret_cast<const std::uint8_t*>("foobar"), 6), 0xBF9CF968u);
}

TEST(Tx816RackFile, RecordLayout) {
    tx816::Rack rack = sampleRack(3);
    // These values are exact in binary, so their stored bit patterns can be written out as
    // constants below. Module 0 must be switched on by hand because seed 3 leaves it off.
    rack.layers[0].level = 0.5f;
    rack.layers[0].pan = -0.25f;
    rack.layers[0].detune = 12.5f;
    rack.layers[0].on = true;
    rack.layers[7].level = 1.0f;
    rack.layers[7].on = false;
    const tx816::Rack racks[] = {rack};
    const Bytes file = tx816::exportRacks(racks);
    ASSERT_EQ(file.size(), kRecord);
    EXPECT_EQ(std::memcmp(file.data(), "VrTX816\x01", 8), 0);
    // A name shorter than the 20-byte field is filled up with spaces.
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 28), "RACK 3              ");
    EXPECT_TRUE(std::equal(rack.layers[0].voice.data.begin(), rack.layers[0].voice.data.end(), file.begin() + 28));
    EXPECT_EQ(le32(&file[28 + 155]), 0x3F000000u); // 0.5f
    EXPECT_EQ(le32(&file[28 + 159]), 0xBE800000u); // -0.25f
    EXPECT_EQ(le32(&file[28 + 163]), 0x41480000u); // 12.5f
    EXPECT_EQ(file[28 + 167], 1);
    // The eighth module starts at 28 + 7 * 168 = 1204 and ends at 1372, where the check value
    // begins.
    EXPECT_TRUE(std::equal(rack.layers[7].voice.data.begin(), rack.layers[7].voice.data.end(), file.begin() + 1204));
    EXPECT_EQ(le32(&file[1204 + 155]), 0x3F800000u); // 1.0f
    EXPECT_EQ(file[1204 + 167], 0);
    EXPECT_EQ(le32(&file[1372]), fnv1a(file.data(), 1372));
}

TEST(Tx816RackFile, RacksRoundTrip) {
    std::vector<tx816::Rack> racks;
    for (unsigned k = 0; k < 32; ++k) racks.push_back(sampleRack(k));
    // Negative zero compares equal to zero, so the rack comparison cannot tell whether the sign
    // survived; the signbit check at the end does.
    racks[5].layers[2].pan = -0.0f;
    racks[6].layers[1].voice.label = "Some bank"; // not stored, not compared
    const Bytes file = tx816::exportRacks(racks);
    ASSERT_EQ(file.size(), 44032u);
    const tx816::ImportResult r = tx816::importRacks(file);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.racks.size(), racks.size());
    for (std::size_t k = 0; k < racks.size(); ++k) {
        EXPECT_TRUE(r.racks[k] == racks[k]) << "rack " << k;
        EXPECT_EQ(r.racks[k].name(), racks[k].name());
    }
    EXPECT_TRUE(r.racks[6].layers[1].voice.label.empty());
    EXPECT_TRUE(std::signbit(r.racks[5].layers[2].pan));
}

// One invalid rack among good ones makes the whole export empty; nothing is written in part. The
// racks are made invalid in one way at a time, and the last export, with the level repaired, shows
// that nothing else was wrong.
TEST(Tx816RackFile, WriterRefusesInvalidRacks) {
    EXPECT_TRUE(tx816::exportRacks({}).empty());
    std::vector<tx816::Rack> racks = {sampleRack(1), tx816::Rack{}, sampleRack(2)};
    EXPECT_TRUE(tx816::exportRacks(racks).empty());
    racks[1] = sampleRack(3);
    racks[1].layers[4].voice.extended = true;
    EXPECT_TRUE(tx816::exportRacks(racks).empty());
    racks[1].layers[4].voice.extended = false;
    racks[1].layers[4].level = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(tx816::exportRacks(racks).empty());
    racks[1].layers[4].level = 0.3f;
    EXPECT_EQ(tx816::exportRacks(racks).size(), 3 * kRecord);
}

TEST(Tx816RackFile, FileLengths) {
    const tx816::Rack one[] = {sampleRack(9)};
    const Bytes record = tx816::exportRacks(one);
    Bytes full;
    full.reserve(1025 * kRecord);
    for (int k = 0; k < 1024; ++k) full.insert(full.end(), record.begin(), record.end());

    const tx816::ImportResult most = tx816::importRacks(full);
    EXPECT_EQ(most.error, "");
    EXPECT_EQ(most.racks.size(), 1024u);

    // A file must be a whole number of records, from 1 to 1024. The last length is a multiple of
    // 1376 but one record too many, so it tests the upper limit by itself.
    const std::size_t refused[] = {0, 1, 1375, 1377, 2 * kRecord - 1, 1025 * kRecord};
    full.insert(full.end(), record.begin(), record.end());
    for (std::size_t length : refused) {
        const tx816::ImportResult r = tx816::importRacks(std::span(full).first(length));
        EXPECT_EQ(r.error, "Invalid TX816 rack file length.") << length;
        EXPECT_TRUE(r.racks.empty()) << length;
    }
}

// The magic and version are tested before the checksum, so damage in the first 8 bytes reports the
// format and damage anywhere else, including the stored check value, reports the checksum. XOR
// with 0x5A changes any byte.
TEST(Tx816RackFile, EverySingleByteChangeIsCaught) {
    const tx816::Rack one[] = {sampleRack(4)};
    const Bytes record = tx816::exportRacks(one);
    for (std::size_t at = 0; at < kRecord; ++at) {
        Bytes damaged = record;
        damaged[at] ^= 0x5A;
        const tx816::ImportResult r = tx816::importRacks(damaged);
        const char* expected = at < 8 ? "Unsupported TX816 rack format." : "TX816 rack checksum mismatch.";
        ASSERT_EQ(r.error, expected) << "byte " << at;
        ASSERT_TRUE(r.racks.empty());
    }
}

TEST(Tx816RackFile, RecordErrors) {
    const tx816::Rack two[] = {sampleRack(1), sampleRack(2)};
    const Bytes good = tx816::exportRacks(two);

    // The expected texts also fix the order of the checks: format, checksum, switches, then the
    // other settings. The switches of all modules come first, so a bad switch on module 8 wins
    // over a bad level on module 1. The damage functions are lambdas without captures, as a plain
    // function pointer requires.
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        const char* error;
    };
    // Each damage is done to the second record and sealed with a correct check value, except
    // where the first record is damaged too: then the first record's error decides.
    const Case cases[] = {
        {"check value of record 1 and magic of record 2",
         [](Bytes& f) { f[100] ^= 1; f[kRecord] = 'X'; }, "TX816 rack checksum mismatch."},
        {"version byte 2", [](Bytes& f) { f[kRecord + 7] = 2; }, "Unsupported TX816 rack format."},
        {"module 5 switch 2", [](Bytes& f) { f[kModule5 + 167] = 2; reseal(f, kRecord); }, "Invalid TX816 module switch."},
        {"switch 2 on module 8, level 1.5 on module 1",
         [](Bytes& f) { putFloat(f, kRecord + 28 + 155, 1.5f); f[kRecord + 1204 + 167] = 2; reseal(f, kRecord); },
         "Invalid TX816 module switch."},
        {"level 1.5", [](Bytes& f) { putFloat(f, kModule5 + 155, 1.5f); reseal(f, kRecord); }, "Invalid TX816 module settings."},
        {"level NaN", [](Bytes& f) { putFloat(f, kModule5 + 155, std::numeric_limits<float>::quiet_NaN()); reseal(f, kRecord); }, "Invalid TX816 module settings."},
        {"pan -1.5", [](Bytes& f) { putFloat(f, kModule5 + 159, -1.5f); reseal(f, kRecord); }, "Invalid TX816 module settings."},
        {"detune infinite",
         [](Bytes& f) { putFloat(f, kModule5 + 163, std::numeric_limits<float>::infinity()); reseal(f, kRecord); },
         "Invalid TX816 module settings."},
        {"algorithm 32", [](Bytes& f) { f[kModule5 + 134] = 32; reseal(f, kRecord); }, "Invalid TX816 module settings."},
        {"voice name byte 31", [](Bytes& f) { f[kModule5 + 150] = 31; reseal(f, kRecord); }, "Invalid TX816 module settings."},
        {"rack name byte 127", [](Bytes& f) { f[kRecord + 27] = 127; reseal(f, kRecord); }, "Invalid TX816 module settings."},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        c.damage(file);
        const tx816::ImportResult r = tx816::importRacks(file);
        EXPECT_EQ(r.error, c.error) << c.what;
        // The first record is intact in nearly all cases, but an error in the second still leaves
        // no racks at all.
        EXPECT_TRUE(r.racks.empty()) << c.what;
    }

    // Limits exactly at the edges are accepted.
    Bytes edges = good;
    putFloat(edges, kModule5 + 155, 1.0f);
    putFloat(edges, kModule5 + 159, -1.0f);
    putFloat(edges, kModule5 + 163, 100.0f);
    reseal(edges, kRecord);
    const tx816::ImportResult r = tx816::importRacks(edges);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.racks[1].layers[4].level, 1.0f);
    EXPECT_EQ(r.racks[1].layers[4].pan, -1.0f);
    EXPECT_EQ(r.racks[1].layers[4].detune, 100.0f);
}

// The extra and fractional bytes are filled while the extended flag is not set here, so the writer
// accepts the rack and leaves them out. Reading must then supply the defaults and not the values
// of the source rack.
TEST(Tx816RackFile, ReadRacksCarryDefaultExtensions) {
    tx816::Rack rack = sampleRack(6);
    rack.layers[3].voice.extra = fixture::randomExtra(1);
    rack.layers[3].voice.fractional = fixture::randomFractional(2);
    const tx816::Rack racks[] = {rack};
    const tx816::ImportResult r = tx816::importRacks(tx816::exportRacks(racks));
    ASSERT_EQ(r.error, "");
    const dx7::Patch& voice = r.racks[0].layers[3].voice;
    EXPECT_EQ(voice.data, rack.layers[3].voice.data);
    EXPECT_EQ(voice.extra, dx7::defaultExtra());
    EXPECT_EQ(voice.fractional, dx7::Patch{}.fractional);
    EXPECT_FALSE(r.racks[0] == rack); // the extension bytes were not stored
}

TEST(Tx816Bank, WritesThirtyTwoPlainVoices) {
    std::vector<dx7::Patch> voices;
    for (unsigned j = 0; j < 32; ++j) voices.push_back(fixture::randomVoice(j, "BANK " + std::to_string(j)));
    const Bytes bank = tx816::exportBank(voices);
    // 6 header bytes, 32 voices of 128 bytes, the checksum and 0xF7: 6 + 4096 + 1 + 1 = 4104. The
    // header's 0x20 0x00 is the count 4096 in two 7-bit halves, 0x20 * 128.
    ASSERT_EQ(bank.size(), 4104u);
    EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 6), Bytes({0xF0, 0x43, 0x00, 0x09, 0x20, 0x00}));
    EXPECT_EQ(bank.back(), 0xF7);
    // The range takes in the 4096 voice bytes and the stored checksum, which is chosen to bring
    // the total to zero.
    EXPECT_EQ(fixture::checksum(std::span(bank).subspan(6, 4097)), 0);
    const dx7::ImportResult r = dx7::importSysex(bank);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.patches.size(), 32u);
    for (std::size_t j = 0; j < 32; ++j) EXPECT_EQ(r.patches[j].data, voices[j].data);

    EXPECT_TRUE(tx816::exportBank(std::span(voices).first(31)).empty());
    // Each variant is a fresh copy with one voice spoiled, at index 12, 31 and 0, so voices at the
    // start, in the middle and at the end are checked.
    auto withFractional = voices;
    withFractional[12].hasFractional = true;
    EXPECT_TRUE(tx816::exportBank(withFractional).empty());
    auto withExtension = voices;
    withExtension[31].extended = true;
    EXPECT_TRUE(tx816::exportBank(withExtension).empty());
    auto withInvalid = voices;
    withInvalid[0].data[144] = 49;
    EXPECT_TRUE(tx816::exportBank(withInvalid).empty());
    // Makes 33 voices. This comes last because the variants above need a list of exactly 32, so
    // that their refusal is not due to the count.
    voices.push_back(voices[0]);
    EXPECT_TRUE(tx816::exportBank(voices).empty());
}

} // namespace
