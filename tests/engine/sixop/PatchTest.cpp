/*
 * Checks the voice record and its packed forms: the limit of each byte, the defaults, what counts
 * as valid, how names are stored, and where each field lands when packed. The voice bytes go
 * through pack and unpack, the 49 additional bytes through packExtra and unpackExtra. Unpacking
 * does not enforce limits: a field can come back too large, and valid() is what must reject it
 * afterwards. Several tests therefore build a good record from the fixtures, spoil single bytes
 * and ask valid() for the verdict.
 */
#include "sixop/Pack.h"
#include "sixop/Patch.h"

#include "engine/sixop/PatchFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Dx7Limits, VoiceByteLimits) {
    // Operators take 21 bytes each, so a limit recurs at that distance: bytes 20, 41 and 125 are
    // the same field of blocks 0, 1 and 5, each up to 14. Global bytes start at 126 and the ten
    // name bytes at 145.
    const std::pair<int, int> cases[] = {
        {0, 99},   {7, 99},   {8, 99},   {10, 99},  {11, 3},   {12, 3},   {13, 7},   {14, 3},
        {15, 7},   {16, 99},  {17, 1},   {18, 31},  {19, 99},  {20, 14},  {21, 99},  {32, 3},
        {41, 14},  {122, 1},  {125, 14}, {126, 99}, {133, 99}, {134, 31}, {135, 7},  {136, 1},
        {137, 99}, {140, 99}, {141, 1},  {142, 5},  {143, 7},  {144, 48}, {145, 127}, {154, 127},
    };
    for (auto [i, limit] : cases) EXPECT_EQ(dx7::maximum(i), limit) << "byte " << i;
}

TEST(Dx7Limits, AdditionalByteLimitsAndDefaults) {
    // The block has bytes 0 to 48; the last case asks one past its end and expects 99.
    const std::pair<int, int> cases[] = {
        {0, 1},   {5, 1},   {6, 7},   {11, 7},  {12, 3},  {13, 1},  {14, 1},  {15, 3},
        {16, 12}, {17, 12}, {18, 3},  {19, 7},  {20, 1},  {21, 12}, {22, 99}, {29, 99},
        {32, 99}, {33, 100}, {36, 99}, {37, 100}, {38, 7}, {42, 99}, {43, 99}, {44, 127},
        {46, 99}, {47, 7},  {48, 1},  {49, 99},
    };
    for (auto [i, limit] : cases) EXPECT_EQ(dx7::extraMaximum(i), limit) << "byte " << i;

    const auto extra = dx7::defaultExtra();
    for (std::size_t i = 0; i < extra.size(); ++i) {
        // Byte 16 is the bend range. Bytes 33 and 37 are the bias values, which run from 0 to 100
        // and so start in the middle.
        const int expected = i == 16 ? 2 : (i == 33 || i == 37) ? 50 : 0;
        EXPECT_EQ(extra[i], expected) << "byte " << i;
    }
}

TEST(Dx7Patch, DefaultRecord) {
    const dx7::Patch p;
    EXPECT_FALSE(p.valid()); // its name bytes are 0
    EXPECT_EQ(p.extra, dx7::defaultExtra());
    // The 246 bytes form six groups of 41, and the first byte of each group starts at 0 instead of
    // 255.
    for (std::size_t i = 0; i < p.fractional.size(); ++i)
        EXPECT_EQ(p.fractional[i], i % 41 == 0 ? 0 : 255) << "fractional byte " << i;
    EXPECT_FALSE(p.extended);
    EXPECT_FALSE(p.hasFractional);
    EXPECT_TRUE(p.label.empty());
    // Limits are inclusive, so a record with each voice byte at its maximum is still valid.
    EXPECT_TRUE(fixture::fullVoice().valid());
}

TEST(Dx7Patch, ValidChecksEveryVoiceByteAndTheExtensionOnlyWhenInForce) {
    struct Case {
        const char* what;
        bool extended;
        bool isExtra;
        int index;
        int value;
        bool valid;
    };
    // Each case changes a single byte of a valid voice, at the limit or just past it, so that byte
    // alone decides the result. Name bytes also have a lower bound: 31 is refused.
    const Case cases[] = {
        {"name byte 127", false, false, 145, 127, true},
        {"name byte 31", false, false, 154, 31, false},
        {"name byte 128", false, false, 150, 128, false},
        {"algorithm 32", false, false, 134, 32, false},
        {"transpose 49", false, false, 144, 49, false},
        {"detune 15 on OP6", false, false, 20, 15, false},
        {"detune 15 on OP1", false, false, 125, 15, false},
        {"coarse 32", false, false, 18, 32, false},
        {"LFO wave 6", false, false, 142, 6, false},
        {"pitch EG level 100", false, false, 133, 100, false},
        {"bend range 13, plain", false, true, 16, 13, true},
        {"bend range 13, extended", true, true, 16, 13, false},
        {"bend range 12, extended", true, true, 16, 12, true},
        {"fractional mode 2, extended", true, true, 3, 2, false},
        {"MIDI 16 amplitude 127", true, true, 44, 127, true},
        {"MIDI 16 amplitude 128", true, true, 44, 128, false},
        {"breath bias 100", true, true, 33, 100, true},
        {"breath bias 101", true, true, 33, 101, false},
        {"pressure bias 101", true, true, 37, 101, false},
        {"foot CC13 switch 2", true, true, 48, 2, false},
    };
    for (const Case& c : cases) {
        dx7::Patch p = fixture::randomVoice(7, "CASE");
        p.extended = c.extended;
        // The index counts within the additional block or the voice bytes, depending on the case.
        std::uint8_t* bytes = c.isExtra ? p.extra.data() : p.data.data();
        bytes[c.index] = static_cast<std::uint8_t>(c.value);
        EXPECT_EQ(p.valid(), c.valid) << c.what;
    }
}

TEST(Dx7Patch, FractionalBytesNeverMakeARecordInvalid) {
    dx7::Patch p = fixture::randomVoice(3);
    p.extended = true;
    p.hasFractional = true;
    p.fractional = fixture::randomFractional(11);
    // Forces one byte above 7 bits, whatever the random draw gave.
    p.fractional[0] = 0x80;
    EXPECT_TRUE(p.valid());
}

TEST(Dx7Patch, NameAccessors) {
    struct Case {
        std::string set;
        std::string stored; // the ten name bytes
        std::string read;
    };
    // Names are cut or padded with spaces to ten bytes, and reading drops trailing spaces but
    // keeps leading ones. Control codes become a space; 127 and bytes above it become a tilde, one
    // per byte, so the two-byte UTF-8 letter yields two.
    const Case cases[] = {
        {"BRASS   1", "BRASS   1 ", "BRASS   1"},
        {"", "          ", ""},
        {"          ", "          ", ""},
        {" LEAD", " LEAD     ", " LEAD"},
        {"TEN CHARS!", "TEN CHARS!", "TEN CHARS!"},
        {"ELEVEN CHARS", "ELEVEN CHA", "ELEVEN CHA"},
        {"A\tB", "A B       ", "A B"},
        {"\x01\x7F~", " ~~       ", " ~~"},
        {"caf\xC3\xA9", "caf~~     ", "caf~~"},
    };
    for (const Case& c : cases) {
        dx7::Patch p;
        p.setName(c.set);
        EXPECT_EQ(std::string(p.data.begin() + 145, p.data.end()), c.stored) << c.set;
        EXPECT_EQ(p.name(), c.read) << c.set;
    }
    dx7::Patch p;
    p.data[145] = 127; // stored bytes are not translated when read
    EXPECT_EQ(p.name().front(), '\x7F');
}

TEST(Dx7Pack, VmemEntryLayout) {
    dx7::Patch p = fixture::randomVoice(5, "ABCDEFGHIJ");
    // Unpacked blocks are 21 bytes long and packed ones 17, so block 2 starts at 2 * 21 = 42 here
    // and at 2 * 17 = 34 in the entry.
    const std::size_t o = 42; // OP4: voice block 2
    p.data[o + 8] = 39;
    p.data[o + 11] = 2;
    p.data[o + 12] = 3;
    p.data[o + 13] = 5;
    p.data[o + 20] = 11;
    p.data[o + 14] = 1;
    p.data[o + 15] = 6;
    p.data[o + 16] = 77;
    p.data[o + 17] = 1;
    p.data[o + 18] = 17;
    p.data[o + 19] = 58;
    p.data[126] = 12;
    p.data[133] = 88;
    p.data[134] = 21;
    p.data[135] = 5;
    p.data[136] = 1;
    p.data[137] = 35;
    p.data[140] = 64;
    p.data[141] = 1;
    p.data[142] = 4;
    p.data[143] = 6;
    p.data[144] = 30;
    const auto e = dx7::pack(p);
    const std::size_t k = 34; // OP4: packed block 2
    EXPECT_EQ(e[k + 8], 39);
    // The two curves share a byte, the first in the low bits: 2 + (3 << 2) = 14.
    EXPECT_EQ(e[k + 11], 0x0E);
    // Detune moves up from byte 20 to share with byte 13: 5 + (11 << 3) = 93. From here on, packed
    // offsets fall behind the unpacked ones.
    EXPECT_EQ(e[k + 12], 0x5D);
    EXPECT_EQ(e[k + 13], 0x19);
    EXPECT_EQ(e[k + 14], 77);
    // The mode switch is bit 0 and the coarse value sits above it: 1 + (17 << 1) = 35.
    EXPECT_EQ(e[k + 15], 0x23);
    EXPECT_EQ(e[k + 16], 58);
    EXPECT_EQ(e[102], 12);
    EXPECT_EQ(e[109], 88);
    EXPECT_EQ(e[110], 21);
    EXPECT_EQ(e[111], 0x0D);
    EXPECT_EQ(e[112], 35);
    EXPECT_EQ(e[115], 64);
    // Three fields in one byte: sync in bit 0, wave from bit 1 and the last from bit 4, so 1 + (4
    // << 1) + (6 << 4) = 105.
    EXPECT_EQ(e[116], 0x69);
    EXPECT_EQ(e[117], 30);
    EXPECT_EQ(std::string(e.begin() + 118, e.end()), "ABCDEFGHIJ");
}

TEST(Dx7Pack, VmemRoundTripGivesTheVoiceBytesAndDefaultsElsewhere) {
    // The full voice has each field at its limit, so a field packed too narrowly or overlapping
    // its neighbour would not come back intact.
    std::vector<dx7::Patch> voices = {fixture::fullVoice()};
    for (unsigned seed = 0; seed < 20; ++seed) voices.push_back(fixture::randomVoice(seed));
    for (const dx7::Patch& v : voices) {
        const auto entry = dx7::pack(v);
        const dx7::Patch back = dx7::unpack(entry);
        EXPECT_EQ(back.data, v.data);
        EXPECT_EQ(back.extra, dx7::defaultExtra());
        EXPECT_EQ(back.fractional, dx7::Patch{}.fractional);
        EXPECT_FALSE(back.extended);
        EXPECT_FALSE(back.hasFractional);
        EXPECT_TRUE(back.label.empty());
        EXPECT_TRUE(back.valid());
    }
}

TEST(Dx7Pack, VmemUnpackMasksBitFieldsAndKeepsWholeBytes) {
    std::array<std::uint8_t, 128> entry = dx7::pack(fixture::randomVoice(9));
    entry[11] = 0xFF;
    // Seven bits of this byte are used, three for data byte 13 and four for detune; the top bit
    // must be dropped.
    entry[12] = 0xFF;
    entry[15] = 0xFF;
    entry[111] = 0xFF;
    entry[116] = 0xFF;
    dx7::Patch p = dx7::unpack(entry);
    EXPECT_EQ(p.data[11], 3);
    EXPECT_EQ(p.data[12], 3);
    EXPECT_EQ(p.data[13], 7);
    EXPECT_EQ(p.data[20], 15); // four detune bits: out of range, caught by valid()
    EXPECT_EQ(p.data[17], 1);
    EXPECT_EQ(p.data[18], 31);
    EXPECT_EQ(p.data[135], 7);
    EXPECT_EQ(p.data[136], 1);
    EXPECT_EQ(p.data[141], 1);
    // Three wave bits can hold 7 while the limit is 5, so this field too comes back out of range.
    EXPECT_EQ(p.data[142], 7);
    EXPECT_EQ(p.data[143], 7);
    EXPECT_FALSE(p.valid());

    entry = dx7::pack(fixture::randomVoice(9));
    entry[110] = 0x7F; // the algorithm byte is copied whole
    p = dx7::unpack(entry);
    EXPECT_EQ(p.data[134], 0x7F);
    EXPECT_FALSE(p.valid());
}

TEST(Dx7Pack, AmemEntryLayout) {
    std::array<std::uint8_t, 49> x{};
    x[0] = 1;
    x[3] = 1;
    x[6] = 5;
    x[7] = 3;
    x[10] = 7;
    x[11] = 2;
    x[12] = 2;
    x[13] = 1;
    x[19] = 6;
    x[15] = 3;
    x[16] = 12;
    x[17] = 9;
    x[18] = 2;
    x[20] = 1;
    x[21] = 10;
    x[22] = 40;
    x[37] = 66;
    x[38] = 5;
    x[39] = 11;
    x[46] = 98;
    x[47] = 4;
    x[48] = 1;
    const auto e = dx7::packExtra(x);
    // Neighbouring fields have different values so that a swap shows. Byte 4 combines x[12], x[13]
    // and x[19] as 2 + (1 << 2) + (6 << 4) = 102, and byte 5 combines x[15] and x[16] as 3 + (12
    // << 2) = 51. From byte 8 on, whole bytes are copied, with byte 25 left at 0 and x[39]
    // following at 26.
    const std::pair<std::size_t, int> expected[] = {
        {0, 0x09}, {1, 0x1D}, {2, 0}, {3, 0x17}, {4, 0x66}, {5, 0x33}, {6, 0x29}, {7, 0x15},
        {8, 40},   {23, 66},  {24, 5}, {25, 0},  {26, 11},  {33, 98},  {34, 0x0C},
    };
    for (auto [at, value] : expected) EXPECT_EQ(e[at], value) << "packed byte " << at;
    EXPECT_EQ(dx7::unpackExtra(e), x);
}

TEST(Dx7Pack, AmemRoundTripAndIgnoredByte) {
    std::vector<std::array<std::uint8_t, 49>> blocks = {dx7::defaultExtra()};
    std::array<std::uint8_t, 49> full{};
    for (int i = 0; i < 49; ++i) full[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(dx7::extraMaximum(i));
    blocks.push_back(full);
    for (unsigned seed = 0; seed < 20; ++seed) blocks.push_back(fixture::randomExtra(seed));
    for (const auto& x : blocks) {
        auto e = dx7::packExtra(x);
        EXPECT_EQ(e[25], 0);
        // Whatever a sender puts in this byte must not reach the unpacked block.
        e[25] = 0x7F;
        EXPECT_EQ(dx7::unpackExtra(e), x);
    }
}

TEST(Dx7Pack, AmemWideFieldsKeepTheRestOfTheirByteSoValidCatchesThem) {
    auto e = dx7::packExtra(dx7::defaultExtra());
    e[5] = static_cast<std::uint8_t>(e[5] | 0x7C); // bend range bits 2..6 all set: 31
    e[4] = static_cast<std::uint8_t>(e[4] | 0x70); // random pitch bits 4..6 all set: 7
    const auto x = dx7::unpackExtra(e);
    // The field is not cut to the four bits that 12 would need, so the excess stays visible.
    // Random pitch 7 is within its limit, which leaves the bend range as the reason for the
    // rejection below.
    EXPECT_EQ(x[16], 31);
    EXPECT_EQ(x[19], 7);
    dx7::Patch p = fixture::randomVoice(1);
    p.extra = x;
    // Without this flag valid() would ignore the additional bytes and accept the record.
    p.extended = true;
    EXPECT_FALSE(p.valid());
}

} // namespace
