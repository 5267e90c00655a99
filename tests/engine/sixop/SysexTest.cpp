/*
 * Checks the SysEx writer and reader against each other and against hand-built byte streams. Small
 * builders turn random voices and extension blocks into framed messages, which the tests join,
 * damage and pass to importSysex. The reader is expected to hold extension data until the next
 * voice message, which uses it up, so the order of messages in a stream matters. A result carries
 * either voices or one error sentence, and an error drops the voices read before it. Several error
 * inputs break two rules at once to pin which check comes first.
 */
#include "sixop/Pack.h"
#include "sixop/Sysex.h"

#include "engine/sixop/PatchFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using fixture::Bytes;
using fixture::bulk;
using fixture::concat;

// A parameter change that the reader accepts and skips. It yields no voice, and extension data may
// follow it.
const Bytes kParameterMessage = {0xF0, 0x43, 0x10, 0x19, 0x4D, 0x00, 0xF7};

// Voice j is built from seed + j, so banks with nearby seeds share voice settings. The names run
// up to "VOICE 31", within the ten name bytes.
std::vector<dx7::Patch> bankVoices(unsigned seed) {
    std::vector<dx7::Patch> voices;
    for (unsigned j = 0; j < 32; ++j) voices.push_back(fixture::randomVoice(seed + j, "VOICE " + std::to_string(j)));
    return voices;
}

// Packs each voice to 128 bytes, so 32 voices make the 4096 data bytes of format 9. The number of
// voices is not checked here.
Bytes vmem(const std::vector<dx7::Patch>& voices) {
    Bytes data;
    for (const dx7::Patch& v : voices) {
        const auto entry = dx7::pack(v);
        data.insert(data.end(), entry.begin(), entry.end());
    }
    return bulk(9, data);
}

// Each block packs to 35 bytes, so entry j starts at 6 + 35 * j in the message; the AMEM damage
// case relies on that.
Bytes amem(const std::vector<std::array<std::uint8_t, 49>>& blocks) {
    Bytes data;
    for (const auto& x : blocks) {
        const auto entry = dx7::packExtra(x);
        data.insert(data.end(), entry.begin(), entry.end());
    }
    return bulk(6, data);
}

// Block j comes from seed + j, which keeps the entries of one list apart and makes a wrong pairing
// with voices show up.
std::vector<std::array<std::uint8_t, 49>> extras(unsigned seed, std::size_t n) {
    std::vector<std::array<std::uint8_t, 49>> blocks;
    for (std::size_t j = 0; j < n; ++j) blocks.push_back(fixture::randomExtra(seed + static_cast<unsigned>(j)));
    return blocks;
}

std::vector<std::array<std::uint8_t, 246>> fractionals(unsigned seed, std::size_t n) {
    std::vector<std::array<std::uint8_t, 246>> blocks;
    for (std::size_t j = 0; j < n; ++j) blocks.push_back(fixture::randomFractional(seed + static_cast<unsigned>(j)));
    return blocks;
}

// One universal message with a fractional-scaling block per entry.
Bytes fractionalMessage(const std::vector<std::array<std::uint8_t, 246>>& blocks) {
    // Each entry gets its own count and checksum, and a single outer frame holds them together.
    std::vector<Bytes> parts;
    for (const auto& f : blocks) parts.push_back(fixture::universalBlock(fixture::fractionalData(f)));
    return fixture::universal(parts);
}

// A well-formed block whose ten-character name is not the fractional one, so the reader skips it.
// With two count bytes, 13 data bytes and a checksum it takes 16 bytes.
Bytes otherBlock() {
    Bytes data = {'L', 'M', ' ', ' ', '8', '9', '5', '2', 'P', 'M', 1, 2, 3};
    return fixture::universalBlock(data);
}

// Frames the voice bytes as they are. Unlike exportSysex it does not refuse invalid voices, which
// the error cases need.
Bytes vced(const dx7::Patch& v) { return bulk(0, v.data); }
Bytes aced(const std::array<std::uint8_t, 49>& x) { return bulk(5, x); }

// Sets the checksum byte at the given offset so the covered bytes [from, at) sum to 0 mod 128.
void reseal(Bytes& m, std::size_t from, std::size_t at) {
    // The byte at the checksum position is left out of the sum, and the caller passes a start
    // beyond the header and count bytes.
    m[at] = fixture::checksum(std::span(m).subspan(from, at - from));
}

TEST(Dx7SysexExport, RoundTripsInAllThreeForms) {
    dx7::Patch plain = fixture::randomVoice(1, "PLAIN");
    plain.label = "not written";
    dx7::Patch extended = fixture::randomVoice(2, "EXTENDED");
    extended.extended = true;
    extended.extra = fixture::randomExtra(3);
    dx7::Patch full = extended;
    full.hasFractional = true;
    full.fractional = fixture::randomFractional(4);
    dx7::Patch fractionalOnly = plain;
    fractionalOnly.hasFractional = true;
    fractionalOnly.fractional = fixture::randomFractional(5);

    // The expected size follows from the frames: 155 voice bytes plus 8 give 163, 49 additional
    // bytes plus 8 give 57, and the fractional message takes 510. The full voice is therefore 510
    // + 57 + 163 = 730.
    struct Case {
        const dx7::Patch* voice;
        std::size_t size;
        Bytes head;
    };
    const Case cases[] = {
        {&plain, 163, {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B}},
        {&extended, 220, {0xF0, 0x43, 0x00, 0x05, 0x00, 0x31}},
        {&full, 730, {0xF0, 0x43, 0x00, 0x7E, 0x03, 0x76, 'L', 'M', ' ', ' ', 'F', 'K', 'S', 'Y', 'C', ' '}},
        {&fractionalOnly, 673, {0xF0, 0x43, 0x00, 0x7E, 0x03, 0x76}},
    };
    for (const Case& c : cases) {
        const Bytes out = dx7::exportSysex(*c.voice);
        // Fatal on purpose: the prefix comparison and back() below read from out.
        ASSERT_EQ(out.size(), c.size) << c.voice->name();
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), out.begin())) << c.voice->name();
        EXPECT_EQ(out.back(), 0xF7);
        const dx7::ImportResult r = dx7::importSysex(out);
        ASSERT_EQ(r.error, "") << c.voice->name();
        ASSERT_EQ(r.patches.size(), 1u);
        const dx7::Patch& back = r.patches[0];
        EXPECT_EQ(back.data, c.voice->data);
        EXPECT_EQ(back.extended, c.voice->extended);
        EXPECT_EQ(back.hasFractional, c.voice->hasFractional);
        // A block that was not exported must come back as the default, whatever the source voice
        // held in it.
        EXPECT_EQ(back.extra, c.voice->extended ? c.voice->extra : dx7::defaultExtra());
        EXPECT_EQ(back.fractional, c.voice->hasFractional ? c.voice->fractional : dx7::Patch{}.fractional);
        EXPECT_TRUE(back.label.empty());
    }
    // The voice message is the last one: its own frame with channel 0.
    const Bytes out = dx7::exportSysex(full);
    // The fractional message fills bytes 0 to 509 and the additional one the next 57, so the voice
    // message starts at 567.
    EXPECT_EQ(Bytes(out.begin() + 510, out.begin() + 516), Bytes({0xF0, 0x43, 0x00, 0x05, 0x00, 0x31}));
    EXPECT_EQ(Bytes(out.begin() + 567, out.begin() + 573), Bytes({0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B}));
}

TEST(Dx7SysexExport, InvalidVoiceGivesNothing) {
    dx7::Patch v = fixture::randomVoice(1);
    // Byte 150 lies in the voice name, and 31 is not an accepted character there.
    v.data[150] = 31;
    EXPECT_TRUE(dx7::exportSysex(v).empty());
    // Starts again from a valid voice, so the additional block is the only thing wrong. Bend range
    // 13 is one above the limit of 12.
    v = fixture::randomVoice(1);
    v.extended = true;
    v.extra[16] = 13;
    EXPECT_TRUE(dx7::exportSysex(v).empty());
    EXPECT_TRUE(dx7::exportSysex(dx7::Patch{}).empty());
}

TEST(Dx7SysexImport, ExtendedBankAsTheInstrumentsStoreIt) {
    const auto voices = bankVoices(100);
    const auto x = extras(200, 32);
    const auto f = fractionals(300, 32);
    // The extension messages must come before the voices they belong to. Entry j of each list goes
    // to voice j of the bank.
    const Bytes withFractional = concat({kParameterMessage, fractionalMessage(f), amem(x), vmem(voices)});
    const Bytes withoutFractional = concat({kParameterMessage, amem(x), vmem(voices)});
    for (const Bytes* bank : {&withFractional, &withoutFractional}) {
        const dx7::ImportResult r = dx7::importSysex(*bank);
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.patches.size(), 32u);
        // The loop runs over pointers so that comparing addresses tells which of the two streams
        // is being read.
        const bool hasFractional = bank == &withFractional;
        for (std::size_t j = 0; j < 32; ++j) {
            const dx7::Patch& p = r.patches[j];
            EXPECT_EQ(p.data, voices[j].data);
            EXPECT_TRUE(p.extended);
            EXPECT_EQ(p.extra, x[j]);
            EXPECT_EQ(p.hasFractional, hasFractional);
            EXPECT_EQ(p.fractional, hasFractional ? f[j] : dx7::Patch{}.fractional);
        }
    }
}

TEST(Dx7SysexImport, PlainBankChannelsAndRealTimeBytes) {
    const auto voices = bankVoices(7);
    Bytes bank = vmem(voices);
    // The checksum covers the data bytes only, so changing the channel needs no new one.
    bank[2] = 0x0F; // any channel is read
    // Real-time bytes stand before, between and after the messages here, not inside one.
    const Bytes input = concat({{0xF8, 0xFE}, kParameterMessage, {0xFF}, bank, {0xF8}});
    const dx7::ImportResult r = dx7::importSysex(input);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.patches.size(), 32u);
    for (std::size_t j = 0; j < 32; ++j) {
        EXPECT_EQ(r.patches[j].data, voices[j].data);
        EXPECT_FALSE(r.patches[j].extended);
        EXPECT_FALSE(r.patches[j].hasFractional);
    }
}

// Extension data waits for the next voice message. A later list replaces a waiting one of the same
// kind, the two kinds wait side by side, and one voice message uses up both.
TEST(Dx7SysexImport, PendingExtensionRules) {
    const dx7::Patch a = fixture::randomVoice(1, "A");
    const dx7::Patch b = fixture::randomVoice(2, "B");
    // 32 blocks fill an AMEM, and x[32] is one more that differs from them, so a replaced list can
    // be recognised.
    const auto x = extras(10, 33);
    const auto f = fractionals(20, 3);
    const std::array<std::uint8_t, 49> none{};
    const std::array<std::uint8_t, 246> neutral = dx7::Patch{}.fractional;

    struct Expect {
        bool extended;
        std::array<std::uint8_t, 49> extra;
        bool hasFractional;
        std::array<std::uint8_t, 246> fractional;
    };
    struct Case {
        const char* what;
        Bytes input;
        std::vector<Expect> voices; // checked in order (first voices only)
    };
    std::vector<std::array<std::uint8_t, 49>> firstAmem(x.begin(), x.begin() + 32);
    const Case cases[] = {
        {"ACED then VCED", concat({aced(x[0]), vced(a)}), {{true, x[0], false, neutral}}},
        {"AMEM replaced by a later ACED", concat({amem(firstAmem), aced(x[32]), vced(a)}), {{true, x[32], false, neutral}}},
        {"ACED replaced by a later AMEM", concat({aced(x[32]), amem(firstAmem), vmem(bankVoices(1))}),
         {{true, x[0], false, neutral}, {true, x[1], false, neutral}}},
        {"lists are used by one voice message only", concat({aced(x[0]), fractionalMessage({f[0]}), vced(a), vced(b)}),
         {{true, x[0], true, f[0]}, {false, dx7::defaultExtra(), false, neutral}}},
        {"a second fractional message replaces the first", concat({fractionalMessage({f[0]}), fractionalMessage({f[1]}), vced(a)}),
         {{false, dx7::defaultExtra(), true, f[1]}}},
        {"a universal message without fractional block keeps the list",
         concat({fractionalMessage({f[2]}), fixture::universal({otherBlock()}), vced(a)}), {{false, dx7::defaultExtra(), true, f[2]}}},
        {"other blocks beside a fractional one are skipped",
         concat({fixture::universal({otherBlock(), fixture::universalBlock(fixture::fractionalData(f[1])), otherBlock()}), vced(a)}),
         {{false, dx7::defaultExtra(), true, f[1]}}},
        {"ACED bytes are taken as they stand", concat({aced(none), vced(a)}), {{true, none, false, neutral}}},
    };
    for (const Case& c : cases) {
        const dx7::ImportResult r = dx7::importSysex(c.input);
        ASSERT_EQ(r.error, "") << c.what;
        // A bank returns 32 voices while its case lists only the first two, hence a lower bound
        // instead of equality.
        ASSERT_GE(r.patches.size(), c.voices.size()) << c.what;
        for (std::size_t j = 0; j < c.voices.size(); ++j) {
            const Expect& e = c.voices[j];
            EXPECT_EQ(r.patches[j].extended, e.extended) << c.what << " voice " << j;
            EXPECT_EQ(r.patches[j].extra, e.extra) << c.what << " voice " << j;
            EXPECT_EQ(r.patches[j].hasFractional, e.hasFractional) << c.what << " voice " << j;
            EXPECT_EQ(r.patches[j].fractional, e.fractional) << c.what << " voice " << j;
        }
    }
}

// The error is compared as a whole sentence, so rewording a message in the reader means changing
// it here too.
struct ErrorCase {
    const char* what;
    Bytes input;
    const char* error;
};

// Cases are grouped by the sentence they expect. Most inputs are valid messages with one change,
// and checksums are recomputed where a stale one would hide the rule being tested.
std::vector<ErrorCase> errorCases() {
    const dx7::Patch a = fixture::randomVoice(1, "A");
    const auto voices = bankVoices(50);
    const auto x = extras(60, 32);
    std::vector<ErrorCase> cases;

    cases.push_back({"no F7", {0xF0, 0x43, 0x00, 0x00}, "Truncated Yamaha SysEx."});
    // The complete voice in front shows that a bad tail still fails the whole input.
    cases.push_back({"voice, then an unfinished message", concat({vced(a), {0xF0, 0x43}}), "Truncated Yamaha SysEx."});

    cases.push_back({"lone F7", {0xF7}, "Expected Yamaha DX7 / DX7S / DX7 II SysEx."});
    cases.push_back({"no F0", {0x00, 0x43, 0x00, 0x00, 0xF7}, "Expected Yamaha DX7 / DX7S / DX7 II SysEx."});
    // Four bytes are too few to count as a message at all, while the five-byte case further down
    // gets as far as the header check.
    cases.push_back({"four bytes", {0xF0, 0x43, 0x00, 0xF7}, "Expected Yamaha DX7 / DX7S / DX7 II SysEx."});
    Bytes roland = vced(a);
    roland[1] = 0x41;
    cases.push_back({"other manufacturer", roland, "Expected Yamaha DX7 / DX7S / DX7 II SysEx."});
    cases.push_back({"voice, then data outside a message", concat({vced(a), {0x10, 0xF7}}), "Expected Yamaha DX7 / DX7S / DX7 II SysEx."});

    cases.push_back({"other seven-byte message", {0xF0, 0x43, 0x10, 0x19, 0x4E, 0x00, 0xF7}, "Unsupported DX7 SysEx header."});
    // The same bytes as the accepted parameter message except for the third: 0x00 in place of 0x10
    // takes it out of that kind.
    cases.push_back({"parameter message on a bulk channel byte", {0xF0, 0x43, 0x00, 0x19, 0x4D, 0x00, 0xF7}, "Unsupported DX7 SysEx header."});
    cases.push_back({"five bytes", {0xF0, 0x43, 0x00, 0x00, 0xF7}, "Unsupported DX7 SysEx header."});
    cases.push_back({"six bytes", {0xF0, 0x43, 0x00, 0x00, 0x00, 0xF7}, "Unsupported DX7 SysEx header."});
    // The upper half of this byte must be zero for a bulk dump. 0x0F is read as a channel, 0x10 is
    // refused.
    Bytes parameterChannel = vced(a);
    parameterChannel[2] = 0x10;
    cases.push_back({"bulk dump with a parameter sub-status", parameterChannel, "Unsupported DX7 SysEx header."});

    Bytes twoLeft = fixture::universal({otherBlock()});
    // The two bytes go in before the F7 and read as a count of ten with nothing behind it.
    twoLeft.insert(twoLeft.end() - 1, {0x00, 0x0A});
    cases.push_back({"two bytes after a block", twoLeft, "Truncated universal bulk block."});

    Bytes shortBlock = otherBlock();
    // Keeps the two count bytes, nine data bytes and the checksum. The count and checksum are then
    // set to match, so only the size below the ten-character name is at fault.
    shortBlock.erase(shortBlock.begin() + 2 + 9, shortBlock.end() - 1); // nine data bytes
    shortBlock[1] = 9;
    reseal(shortBlock, 2, shortBlock.size() - 1);
    cases.push_back({"block count 9", fixture::universal({shortBlock}), "Invalid universal bulk length."});
    cases.push_back({"block count 0", {0xF0, 0x43, 0x00, 0x7E, 0x00, 0x00, 0x00, 0xF7}, "Invalid universal bulk length."});
    Bytes longBlock = otherBlock();
    // The count goes from 13 to 14, so the block would take its checksum as data and the closing
    // F7 as its checksum.
    longBlock[1] = static_cast<std::uint8_t>(longBlock[1] + 1); // the checksum would be the F7
    cases.push_back({"block reaching the F7", fixture::universal({longBlock}), "Invalid universal bulk length."});

    Bytes highData = otherBlock();
    // Replaces a space, 0x20, without a new checksum, so the sum is wrong as well. The expected
    // sentence pins the data byte test before the checksum test.
    highData[5] = 0x80;
    cases.push_back({"block data byte 0x80", fixture::universal({highData}), "Invalid universal data byte."});
    Bytes highSum = otherBlock();
    // The low seven bits still hold the right checksum; the high bit alone must cause the refusal.
    highSum.back() = static_cast<std::uint8_t>(highSum.back() | 0x80);
    cases.push_back({"block checksum byte 0x80", fixture::universal({highSum}), "Invalid universal data byte."});
    Bytes badSum = otherBlock();
    // The mask keeps the byte below 0x80, so it passes the data byte test and fails on the sum.
    badSum.back() = static_cast<std::uint8_t>((badSum.back() + 1) & 0x7F);
    cases.push_back({"block checksum", fixture::universal({badSum}), "Universal bulk checksum mismatch."});

    Bytes shortFractional = fixture::fractionalData(fixture::randomFractional(1));
    // A full block has ten name bytes and two bytes for each of the 246 values, 502 in all. The
    // count and checksum are made after the cut, so the block itself is well formed.
    shortFractional.resize(500);
    cases.push_back({"fractional count 500", fixture::universal({fixture::universalBlock(shortFractional)}),
                     "Invalid fractional scaling length."});
    Bytes badNibble = fixture::fractionalData(fixture::randomFractional(1));
    // Index 301 lies beyond the ten name bytes, among the encoded values. Both bad values are
    // below 0x80 and get a matching checksum, so only the decoding can refuse them.
    badNibble[301] = 0x40;
    cases.push_back({"nibble 0x40", fixture::universal({fixture::universalBlock(badNibble)}), "Invalid fractional scaling encoding."});
    badNibble[301] = 0x2F;
    cases.push_back({"nibble 0x2F", fixture::universal({fixture::universalBlock(badNibble)}), "Invalid fractional scaling encoding."});

    Bytes shortBank = vmem(voices);
    shortBank.erase(shortBank.begin() + 100);
    cases.push_back({"VMEM declaring 4096 bytes holding 4095", shortBank, "Invalid DX7 bulk length."});
    Bytes wrongCount = vced(a);
    // The low count byte 0x1C makes the count 128 + 28 = 156, one more than the 155 data bytes
    // present.
    wrongCount[5] = 0x1C;
    wrongCount[20] = 0x80; // the length is tested before the data bytes
    cases.push_back({"count above the length, with a bad data byte", wrongCount, "Invalid DX7 bulk length."});

    Bytes highVoice = vced(a);
    highVoice[6 + 30] = 0x80;
    cases.push_back({"voice data byte 0x80", highVoice, "Invalid DX7 data byte."});
    Bytes highVoiceSum = vced(a);
    // Data starts at offset 6, after the header and count, so the checksum of a 155-byte voice is
    // at 161.
    highVoiceSum[6 + 155] = static_cast<std::uint8_t>(highVoiceSum[6 + 155] | 0x80);
    cases.push_back({"voice checksum byte 0x80", highVoiceSum, "Invalid DX7 data byte."});
    Bytes badVoiceSum = vced(a);
    badVoiceSum[6 + 155] = static_cast<std::uint8_t>((badVoiceSum[6 + 155] + 1) & 0x7F);
    cases.push_back({"voice checksum", badVoiceSum, "DX7 checksum mismatch."});

    cases.push_back({"AMEM then VCED", concat({amem(x), vced(a)}), "Additional voice count does not match FM bank."});
    cases.push_back({"ACED then VMEM", concat({aced(x[0]), vmem(voices)}), "Additional voice count does not match FM bank."});
    // One additional block and two fractional ones face 32 voices. The additional count is the one
    // reported, so it is tested first.
    cases.push_back({"both counts wrong", concat({aced(x[0]), fractionalMessage(fractionals(1, 2)), vmem(voices)}),
                     "Additional voice count does not match FM bank."});
    cases.push_back({"one fractional block then VMEM", concat({fractionalMessage(fractionals(1, 1)), vmem(voices)}),
                     "Fractional scaling count does not match FM bank."});
    cases.push_back({"two fractional blocks then VCED", concat({fractionalMessage(fractionals(1, 2)), vced(a)}),
                     "Fractional scaling count does not match FM bank."});
    dx7::Patch badName = a;
    // The last name byte is invalid and the list has 32 entries for one voice. The count error
    // must win over the range error.
    badName.data[154] = 31;
    cases.push_back({"invalid voice after a mismatched list", concat({amem(x), vced(badName)}),
                     "Additional voice count does not match FM bank."});

    auto badBank = voices;
    // The algorithm byte counts from zero, so 31 is the highest value and 32 is one too many.
    badBank[17].data[134] = 32;
    cases.push_back({"VMEM voice 18 with algorithm 32", vmem(badBank), "DX7 parameter outside its valid range."});
    cases.push_back({"VCED name byte 31", vced(badName), "DX7 parameter outside its valid range."});
    auto badExtra = x[0];
    badExtra[16] = 13;
    cases.push_back({"ACED bend range 13", concat({aced(badExtra), vced(a)}), "DX7 parameter outside its valid range."});
    auto badAmem = x;
    // badAmem itself stays valid. The damage is made in the packed copy of its last entry, which
    // is then written over bytes 1091 to 1125 of the message.
    auto entry = dx7::packExtra(badAmem[31]);
    entry[5] = static_cast<std::uint8_t>(entry[5] | 0x40); // bend range bit 6: 16 or more
    Bytes amemBytes = amem(badAmem);
    std::copy(entry.begin(), entry.end(), amemBytes.begin() + 6 + 35 * 31);
    // The checksum sits just before the F7. Without a new one the reader would report a mismatch
    // instead of the range error.
    reseal(amemBytes, 6, amemBytes.size() - 2);
    cases.push_back({"AMEM entry 32 with bend range above 12", concat({amemBytes, vmem(voices)}),
                     "DX7 parameter outside its valid range."});

    Bytes unknownBadSum = bulk(3, std::vector<std::uint8_t>(93, 1));
    // Shows that the checksum is tested before the format: the same message with a correct sum is
    // reported as unsupported below.
    unknownBadSum[6 + 93] = static_cast<std::uint8_t>((unknownBadSum[6 + 93] + 1) & 0x7F);
    cases.push_back({"other format with a bad checksum", unknownBadSum, "DX7 checksum mismatch."});
    // Format and data size must fit together; 155 bytes belong to format 0, not 9.
    cases.push_back({"format 9 with 155 bytes", bulk(9, a.data), "Unsupported DX7 voice data format."});
    cases.push_back({"four-operator VCED", bulk(3, std::vector<std::uint8_t>(93, 1)), "Unsupported DX7 voice data format."});
    cases.push_back({"ACED with 48 bytes", bulk(5, std::vector<std::uint8_t>(48, 0)), "Unsupported DX7 voice data format."});

    // Extension data never applies backwards. A list still waiting when the input ends is an
    // error.
    cases.push_back({"VMEM then AMEM", concat({vmem(voices), amem(x)}), "Additional data has no matching FM voice."});
    cases.push_back({"ACED and no voice at all", aced(x[0]), "Additional data has no matching FM voice."});
    cases.push_back({"VCED then fractional", concat({vced(a), fractionalMessage(fractionals(1, 1))}),
                     "Additional data has no matching FM voice."});

    cases.push_back({"empty input", {}, "No DX7 voices found."});
    cases.push_back({"real-time bytes only", {0xF8, 0xFA, 0xFE, 0xFF}, "No DX7 voices found."});
    cases.push_back({"parameter message only", kParameterMessage, "No DX7 voices found."});
    // The reader accepts 0xE5 as the parameter value, so the seven-bit rule for bulk data does not
    // apply here.
    cases.push_back({"parameter message, any channel and value", {0xF0, 0x43, 0x1F, 0x19, 0x4D, 0xE5, 0xF7}, "No DX7 voices found."});
    // A skipped block leaves nothing waiting, so the sentence is about missing voices and not
    // about unmatched additional data.
    cases.push_back({"skipped universal block only", fixture::universal({otherBlock()}), "No DX7 voices found."});
    return cases;
}

TEST(Dx7SysexImport, EveryErrorSentence) {
    for (const ErrorCase& c : errorCases()) {
        const dx7::ImportResult r = dx7::importSysex(c.input);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.patches.empty()) << c.what;
    }
}

TEST(Dx7SysexImport, AnErrorDropsVoicesReadBefore) {
    // A bank and a single voice are complete before the five-byte message fails, and none of them
    // may be returned.
    const Bytes input = concat({vmem(bankVoices(1)), vced(fixture::randomVoice(2)), {0xF0, 0x43, 0x00, 0x00, 0xF7}});
    const dx7::ImportResult r = dx7::importSysex(input);
    EXPECT_EQ(r.error, "Unsupported DX7 SysEx header.");
    EXPECT_TRUE(r.patches.empty());
}

// No input makes the reader fail in any other way than with a result: every cut of a stream
// and many random damages of it.
TEST(Dx7SysexImport, ReaderIsTotal) {
    dx7::Patch v = fixture::randomVoice(1, "CUT");
    v.extended = true;
    v.hasFractional = true;
    v.fractional = fixture::randomFractional(2);
    const Bytes stream = concat({kParameterMessage, dx7::exportSysex(v), {0xFE}, aced(fixture::randomExtra(3)), vced(v)});
    auto check = [](const Bytes& input) {
        const dx7::ImportResult r = dx7::importSysex(input);
        // Exactly one of the two must hold: an error sentence, or at least one voice.
        EXPECT_EQ(r.error.empty(), !r.patches.empty());
        // Calling back() on an empty string is undefined, hence the guard.
        if (!r.error.empty()) {
            EXPECT_EQ(r.error.back(), '.');
        }
        for (const dx7::Patch& p : r.patches) EXPECT_TRUE(p.valid());
    };
    // The upper bound is included, so the cuts run from empty input to the whole stream.
    for (std::size_t n = 0; n <= stream.size(); ++n) check(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n)));
    // The seed is fixed, but the distributions below may give other positions with another
    // standard library. The checks hold for any input, so that does not matter.
    std::mt19937 rng(42);
    // Frame bytes, header values and the edges of the seven-bit range, which plain random bytes
    // would hit less often.
    const std::uint8_t special[] = {0xF0, 0xF7, 0x7E, 0x43, 0x80, 0xFF, 0x00, 0x7F};
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = stream;
        const int hits = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int h = 0; h < hits; ++h) {
            // Damage overwrites bytes and keeps the length. Two hits may fall on the same
            // position.
            const auto at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(rng);
            damaged[at] = (rng() & 1) ? special[rng() % std::size(special)] : static_cast<std::uint8_t>(rng());
        }
        check(damaged);
    }
}

} // namespace
