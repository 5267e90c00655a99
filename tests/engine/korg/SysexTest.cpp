/*
 * Runs importSysex on messages built by the shared fixtures and compares the patches with
 * convertVoice applied to the source records. Records are encoded, packed and framed, then joined
 * into a file; the tests read back the patches, the model number (5 for the DS-8, 4 for the Korg
 * 707), the count of skipped messages and the error text. Bank voices are also unpacked directly,
 * to pin fields to their bits. Damaged and random input closes the set, because a failure must
 * come back as text in the result and not as an exception.
 */
#include "korg/Convert.h"
#include "korg/Sysex.h"

#include "KorgTestVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using korgtest::Bytes;
using korgtest::ds8Byte;
using korgtest::korg707Byte;

// Builds a new vector from copies of the parts, so a file that is still growing can be both an
// argument and the target of the assignment.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// With forBank set, Korg 707 records hold 0 in bytes 72..76. The bank encoding drops all five and
// the single-voice order drops 72..74, so other values there would not come back from the reader.
std::vector<korgfm::Voice> randomVoices(std::mt19937& rng, bool isDS8, int count) {
    std::vector<korgfm::Voice> voices;
    for (int i = 0; i < count; ++i)
        voices.push_back(korgtest::randomVoice(rng, isDS8, true));
    return voices;
}

// The length counts the whole message, including 6 framing bytes. At 7549 the 7543 packed bytes
// hold 6600 unpacked ones, exactly 100 voices of 66; 7550 leaves room for one fill byte and 7990
// for 386. A length below 7549 cuts the end of the last voice.
Bytes bankOf(const std::vector<korgfm::Voice>& voices, bool isDS8, std::size_t length, std::uint8_t fill = 0) {
    std::vector<Bytes> encoded;
    for (const korgfm::Voice& k : voices)
        encoded.push_back(korgtest::encodeBankVoice(k, isDS8));
    return korgtest::bankDump(isDS8 ? ds8Byte : korg707Byte, encoded, length, fill);
}

// A base record that the reader accepts for both models. The error fixtures change one byte of it,
// so the reported error can only come from that byte.
korgfm::Voice quietVoice() {
    korgfm::Voice k{};
    k[33] = 40;
    k[39] = 40;
    return k;
}

TEST(KorgSysex, BanksReadBackAsTheirConvertedVoices) {
    struct BankCase {
        bool isDS8;
        std::size_t length;
    };
    std::mt19937 rng(707);
    for (const BankCase c : {BankCase{true, 7549}, BankCase{true, 7550}, BankCase{false, 7549},
                             BankCase{false, 7550}, BankCase{false, 7990}}) {
        const std::vector<korgfm::Voice> voices = randomVoices(rng, c.isDS8, 100);
        // The fill is not zero, so the longer banks also show that bytes after the hundredth voice
        // have no effect on the patches.
        const Bytes bank = bankOf(voices, c.isDS8, c.length, 0x7F);
        ASSERT_EQ(bank.size(), c.length);
        const korgfm::ImportResult r = korgfm::importSysex(bank);
        ASSERT_EQ(r.error, "") << c.length;
        EXPECT_EQ(r.model, c.isDS8 ? 5 : 4);
        EXPECT_EQ(r.skipped, 0);
        ASSERT_EQ(r.patches.size(), 100u);
        for (int v = 0; v < 100; ++v) {
            EXPECT_EQ(r.patches[v], korgfm::convertVoice(voices[v], c.isDS8)) << "length " << c.length << " voice " << v;
            EXPECT_TRUE(r.patches[v].valid());
        }
    }
}

TEST(KorgSysex, BankFieldsAreMaskedIntoTheirRanges) {
    // Every bit set: only the name bytes and the 707 octave can then leave their limits.
    for (bool isDS8 : {true, false}) {
        Bytes s(66, 0xFF);
        // Name bytes are taken whole, so 0xFF would be refused; 0x41 is below the limit of 96.
        std::fill(s.begin() + 49, s.begin() + 59, 0x41);
        if (!isDS8)
            s[59] = 0xFE;
        const korgfm::ImportResult r =
            korgfm::importSysex(korgtest::bankDump(isDS8 ? ds8Byte : korg707Byte, std::vector<Bytes>(100, s), 7550));
        EXPECT_EQ(r.error, "") << isDS8;
        EXPECT_EQ(r.patches.size(), 100u);
    }
}

// Sets chosen bits in one 66-byte bank voice and unpacks it as both models. unpackBankVoice only
// masks and shifts: the name byte 0xE1 and the 707 octave 3 come out here unchanged, while
// importSysex refuses such values.
TEST(KorgSysex, BankVoiceFieldsSitWhereTheLayoutPutsThem) {
    std::array<std::uint8_t, 66> s{};
    s[17] = 0b11010101; // attack 21 (bits 0-4), rate scaling 3 (bits 6-7); bit 5 unused
    s[19] = 0xA5;       // sustain 5, release 10
    s[39] = 0x80 | 45;  // foot portamento, portamento time 45
    s[41] = 0b1110;     // DS-8: byte 78 = 2; 707: byte 78 = 2 and wheel pitch 3
    s[42] = 0b01;       // DS-8 wheel pitch 1
    s[48] = 0x8B;       // portamento on, byte 54 = 1, byte 55 = 3
    s[59] = 0x07;       // octave: 7 on the DS-8, 3 (two bits) on the 707
    s[60] = 0xFF;       // DS-8 field of seven bits
    s[49] = 0xE1;       // a name byte is taken whole
    s[65] = 0xFF;       // not used
    const korgfm::Voice ds8 = korgfm::unpackBankVoice(s, true);
    const korgfm::Voice k707 = korgfm::unpackBankVoice(s, false);
    for (const korgfm::Voice& k : {ds8, k707}) {
        EXPECT_EQ(k[21], 21);
        EXPECT_EQ(k[25], 3);
        EXPECT_EQ(k[23], 5);
        EXPECT_EQ(k[24], 10);
        EXPECT_EQ(k[47], 1);
        EXPECT_EQ(k[48], 45);
        EXPECT_EQ(k[53], 1);
        // 0x8B is 1000 1011 in binary: bit 7 gives byte 53 = 1, the bits from 3 upward give byte
        // 54 = 1, and the low three bits give byte 55 = 3.
        EXPECT_EQ(k[54], 1);
        EXPECT_EQ(k[55], 3);
        EXPECT_EQ(k[56], 0xE1);
        EXPECT_EQ(k[78], 2);
    }
    EXPECT_EQ(ds8[79], 1);
    EXPECT_EQ(k707[79], 3);
    EXPECT_EQ(ds8[71], 7);
    EXPECT_EQ(k707[71], 3);
    EXPECT_EQ(ds8[72], 0x7F);
    EXPECT_EQ(k707[72], 0);

    // The layout used by the fixtures agrees with the reader for every field.
    std::mt19937 rng(8);
    for (bool isDS8 : {true, false})
        for (int n = 0; n < 50; ++n) {
            const korgfm::Voice k = korgtest::randomVoice(rng, isDS8, true);
            const Bytes encoded = korgtest::encodeBankVoice(k, isDS8);
            EXPECT_EQ(korgfm::unpackBankVoice(std::span<const std::uint8_t, 66>(encoded.data(), 66), isDS8), k);
        }
}

TEST(KorgSysex, SingleVoiceDumpsOfBothModels) {
    std::mt19937 rng(1);
    const std::vector<korgfm::Voice> ds8 = randomVoices(rng, true, 3);
    const std::vector<korgfm::Voice> k707 = randomVoices(rng, false, 3);

    // 0xFE here and 0xF8 after each dump are MIDI real-time bytes. The reader must pass over them
    // between messages without an error, unlike 0x00 or 0x90 in the error fixtures.
    Bytes ds8File{0xFE};
    for (const korgfm::Voice& k : ds8)
        ds8File = join({ds8File, korgtest::singleDump(ds8Byte, k), Bytes{0xF8}});
    const korgfm::ImportResult a = korgfm::importSysex(ds8File);
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.model, 5);
    ASSERT_EQ(a.patches.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.patches[i], korgfm::convertVoice(ds8[i], true));

    Bytes k707File;
    for (const korgfm::Voice& k : k707)
        k707File = join({k707File, korgtest::singleDump(korg707Byte, korgtest::to707SingleOrder(k))});
    const korgfm::ImportResult b = korgfm::importSysex(k707File);
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.model, 4);
    ASSERT_EQ(b.patches.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.patches[i], korgfm::convertVoice(k707[i], false));

    // The 707's own order matters: its envelope bytes sit one place later than the DS-8's.
    korgfm::Voice k = quietVoice();
    // In the 707 dump, position 21 carries record byte 25 and position 22 carries byte 21. The 31
    // therefore travels one place later than in the record, and a reader using DS-8 order would
    // assign it to the wrong field.
    k[20] = 15;
    k[21] = 31; // slot 0 attack in record order
    k[25] = 0;
    const korgfm::ImportResult c = korgfm::importSysex(korgtest::singleDump(korg707Byte, korgtest::to707SingleOrder(k)));
    ASSERT_EQ(c.patches.size(), 1u);
    EXPECT_EQ(c.patches[0].data[0], 0);
    EXPECT_EQ(c.patches[0].data[6], 0);
}

// One input with the exact result expected from it. The model and skipped values describe what was
// read before the failure: the model stays 0 until a voice message has been accepted, and the
// failing message itself does not set it.
struct ErrorCase {
    const char* what;
    Bytes file;
    std::string error;
    int model;
    int skipped;
};

std::vector<ErrorCase> errorCases() {
    std::mt19937 rng(3);
    const korgfm::Voice voice = quietVoice();
    const Bytes ds8Single = korgtest::singleDump(ds8Byte, voice);
    // The record goes out without to707SingleOrder, which makes no difference here: its two
    // nonzero bytes, 33 and 39, keep their positions in the 707 order and the rest are 0.
    const Bytes k707Single = korgtest::singleDump(korg707Byte, voice);
    const Bytes k707Bank = bankOf(randomVoices(rng, false, 100), false, 7549);
    // Carries the 707 model byte but no function byte, so it is skipped. A skipped message does
    // not fix the model, which is why DS-8 data may follow it in the 101-byte case below.
    const Bytes skippedKorg{0xF0, 0x42, 0x30, 0x1A, 0xF7};
    const Bytes otherModel{0xF0, 0x42, 0x30, 0x55, 0x40, 0x00, 0xF7};
    const Bytes yamaha{0xF0, 0x43, 0x00, 0x03, 0x00, 0x5D, 0x00, 0xF7};
    const Bytes otherFunction = korgtest::message(korg707Byte, 0x41, {1, 2, 3});

    std::vector<ErrorCase> cases;
    cases.push_back({"empty file", {}, "No Korg 707 or DS-8 voices found.", 0, 0});
    cases.push_back({"only skipped messages", join({skippedKorg, otherModel, yamaha, otherFunction}),
                     "No Korg 707 or DS-8 voices found.", 0, 4});
    cases.push_back({"data between messages", join({ds8Single, Bytes{0x00}}), "Unexpected data outside Korg SysEx.", 5, 0});
    cases.push_back({"running status byte", Bytes{0x90, 0x40, 0x7F}, "Unexpected data outside Korg SysEx.", 0, 0});
    cases.push_back({"no end byte", join({yamaha, Bytes{0xF0, 0x42, 0x30, 0x13, 0x40}}), "Truncated Korg SysEx.", 0, 1});
    Bytes highData = ds8Single;
    highData[50] = 0x80;
    cases.push_back({"byte with bit 7 inside", highData, "Invalid 7-bit Korg SysEx data.", 0, 0});
    Bytes highFunction = otherFunction;
    // With function 0x41 this message would just be skipped. Bit 7 in the function byte makes it
    // an error, so the 7-bit check covers messages that carry no voices too.
    highFunction[4] = 0xC0;
    cases.push_back({"function byte with bit 7", highFunction, "Invalid 7-bit Korg SysEx data.", 0, 0});
    cases.push_back({"second model after a bank", join({k707Bank, ds8Single}), "Import one Korg model at a time.", 4, 0});
    // Once a 707 voice has been accepted, a DS-8 message is an error even with a function that is
    // otherwise skipped, so the model check must come before the function check.
    cases.push_back({"second model even when it would be skipped",
                     join({k707Single, korgtest::message(ds8Byte, 0x41, {0})}), "Import one Korg model at a time.", 4, 0});
    Bytes shortSingle = ds8Single;
    // Removes one packed byte, leaving 95 of the 96 that 84 unpacked bytes need (84 + 12 high-bits
    // bytes).
    shortSingle.erase(shortSingle.begin() + 20);
    cases.push_back({"101-byte single dump", join({skippedKorg, shortSingle}),
                     "Korg voice dump must contain 96 packed bytes.", 0, 1});
    cases.push_back({"DS-8 bank of the 707-only length", bankOf(randomVoices(rng, true, 100), true, 7990),
                     "Incorrect Korg factory bank length.", 0, 0});
    cases.push_back({"bank one byte short", bankOf(randomVoices(rng, false, 100), false, 7548),
                     "Incorrect Korg factory bank length.", 0, 0});
    Bytes badHigh = k707Bank;
    // 6600 bytes make 942 full groups and one of six, so the last high-bits byte stands 8 from the
    // end, before six data bytes and 0xF7. Bit 6 would belong to a seventh byte that is not there.
    badHigh[badHigh.size() - 8] = 0x40; // the last group holds six data bytes
    cases.push_back({"high bits beyond a short group", badHigh, "Invalid Korg packed high bits.", 0, 0});
    korgfm::Voice badName = voice;
    badName[60] = 96;
    cases.push_back({"name byte of 96", korgtest::singleDump(ds8Byte, badName), "Korg voice parameter is out of range.", 0, 0});
    korgfm::Voice ds8Octave = voice;
    ds8Octave[71] = 7;
    // An accepted file has no place in this table, so a second dump with a bad name supplies the
    // error. Model 5 in the result shows that the first dump, with octave byte 7, was accepted.
    cases.push_back({"DS-8 octave byte is not checked",
                     join({korgtest::singleDump(ds8Byte, ds8Octave), korgtest::singleDump(ds8Byte, badName)}),
                     "Korg voice parameter is out of range.", 5, 0});
    korgfm::Voice k707Octave = voice;
    k707Octave[71] = 3;
    cases.push_back({"707 octave of 3", korgtest::singleDump(korg707Byte, korgtest::to707SingleOrder(k707Octave)),
                     "Korg octave/bend is out of range.", 0, 0});
    korgfm::Voice bend = voice;
    bend[77] = 16;
    cases.push_back({"bend range of 16", korgtest::singleDump(ds8Byte, bend), "Korg octave/bend is out of range.", 0, 0});
    korgfm::Voice controller = voice;
    controller[83] = 4;
    cases.push_back({"controller assignment of 4", korgtest::singleDump(ds8Byte, controller),
                     "Korg controller assignment is out of range.", 0, 0});
    // A bank voice whose name byte is 96 or more, and a 707 bank voice whose octave bits hold 3.
    std::vector<korgfm::Voice> bankVoices = randomVoices(rng, false, 100);
    std::vector<Bytes> encoded;
    for (const korgfm::Voice& k : bankVoices)
        encoded.push_back(korgtest::encodeBankVoice(k, false));
    std::vector<Bytes> nameBank = encoded;
    // Byte 58 is the last name byte and 99 the last voice, so the error appears after 99 good
    // voices, and the result must still hold no patches.
    nameBank[99][58] = 0x60;
    cases.push_back({"bank name byte of 96", korgtest::bankDump(korg707Byte, nameBank, 7990),
                     "Korg voice parameter is out of range.", 0, 0});
    std::vector<Bytes> octaveBank = encoded;
    octaveBank[42][59] = 0x03;
    cases.push_back({"707 bank octave bits of 3", korgtest::bankDump(korg707Byte, octaveBank, 7550),
                     "Korg octave/bend is out of range.", 0, 0});
    return cases;
}

TEST(KorgSysex, EachErrorIsReachedByItsFixture) {
    for (const ErrorCase& c : errorCases()) {
        const korgfm::ImportResult r = korgfm::importSysex(c.file);
        EXPECT_EQ(r.error, c.error) << c.what;
        // Failure is all or nothing: voices converted before the error are dropped, as when a good
        // DS-8 dump is followed by a stray 0x00.
        EXPECT_TRUE(r.patches.empty()) << c.what;
        EXPECT_EQ(r.model, c.model) << c.what;
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
    }
}

TEST(KorgSysex, FilesOverEightMiBAreRefusedUnread) {
    // One byte over the limit. Were the content looked at, the run of 0xF0 bytes would give some
    // other error, so the text shows that the size is tested first.
    const Bytes big(8u * 1024u * 1024u + 1u, 0xF0);
    const korgfm::ImportResult r = korgfm::importSysex(big);
    EXPECT_EQ(r.error, "Korg file exceeds 8 MiB.");
    EXPECT_EQ(r.model, 0);
    EXPECT_EQ(r.skipped, 0);

    // Exactly 8 MiB is read: here it is one long message that is not Korg voice data.
    Bytes limit(8u * 1024u * 1024u, 0x00);
    limit.front() = 0xF0;
    limit.back() = 0xF7;
    const korgfm::ImportResult s = korgfm::importSysex(limit);
    EXPECT_EQ(s.error, "No Korg 707 or DS-8 voices found.");
    EXPECT_EQ(s.skipped, 1);
}

TEST(KorgSysex, ForeignMessagesAroundKorgDataAreSkipped) {
    const Bytes yamaha{0xF0, 0x43, 0x00, 0x03, 0x00, 0x5D, 0x00, 0xF7};
    const Bytes single = korgtest::singleDump(ds8Byte, quietVoice());
    const korgfm::ImportResult r = korgfm::importSysex(join({yamaha, single, yamaha, Bytes{0xF0, 0xF7}, single}));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.patches.size(), 2u);
    // The two 0x43 messages and the empty 0xF0 0xF7 pair each count as one skipped message.
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(r.model, 5);
}

// No input makes the reader throw, crash or read outside its span: damaged copies of good
// files and random bytes (the sanitizer build checks the memory side).
TEST(KorgSysex, DamagedInputNeverThrows) {
    std::mt19937 rng(99);
    const Bytes single = korgtest::singleDump(korg707Byte, korgtest::to707SingleOrder(quietVoice()));
    const Bytes bank = bankOf(randomVoices(rng, true, 100), true, 7550);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 300; ++n) {
        Bytes file = (n % 3 == 0) ? bank : single;
        const int edits = 1 + n % 4;
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(rng);
            // The first edit writes any byte, which often trips the 7-bit check. The second keeps
            // bit 7 clear so that damage can reach the unpacking and range checks. The third cuts
            // the file at a random point, and a fourth writes any byte again.
            switch (e % 3) {
            case 0: file[at] = static_cast<std::uint8_t>(byte(rng)); break;
            case 1: file[at] = static_cast<std::uint8_t>(byte(rng) & 0x7F); break;
            case 2: file.resize(at); break;
            }
            // A cut at 0 leaves nothing to edit, and file.size() - 1 would wrap around to a huge
            // upper bound for the next position.
            if (file.empty())
                break;
        }
        korgfm::ImportResult r;
        ASSERT_NO_THROW(r = korgfm::importSysex(file));
        // A result holds either an error or patches, never both and never neither. Damage that
        // still passes the checks must give valid patches.
        EXPECT_EQ(r.error.empty(), !r.patches.empty());
        for (const vr::Patch& p : r.patches)
            EXPECT_TRUE(p.valid());
    }
    for (int n = 0; n < 300; ++n) {
        Bytes file(static_cast<std::size_t>(byte(rng)));
        for (auto& b : file)
            b = static_cast<std::uint8_t>(byte(rng));
        // Half of the files start as a SysEx message, so the random bytes get past the check for
        // data outside messages.
        if (!file.empty() && n % 2 == 0)
            file[0] = 0xF0;
        EXPECT_NO_THROW(korgfm::importSysex(file));
    }
}

} // namespace
