/*
 * Tests reading and writing four-operator SysEx data, and the packed 128-byte record that banks
 * are made of. Small helpers frame data with a matching length and checksum; the tests then join,
 * reorder or damage such messages and check the patches, error text and skip count that
 * importSysex returns. Round trips use random valid voices, with fixed seeds so that a run can be
 * repeated. An import is expected to give either patches or an error, not both.
 */
#include "fourop/Sysex.h"
#include "fourop/Vmem.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

vr::Patch initVoice() {
    vr::Patch p;
    p.init();
    return p;
}

// A voice with every checked byte drawn from its own range.
vr::Patch randomVoice(std::mt19937& rng) {
    // The draw is made as int and narrowed afterwards, because the standard does not allow uint8_t
    // as the distribution's type. The generator is held by reference, so each call moves the
    // caller's sequence on.
    auto pick = [&rng](int lo, int hi) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    vr::Patch p = initVoice();
    // Index 3 of an operator block starts at 1: 0 is invalid there and is read back as 1, so a
    // round trip would differ.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 13; ++i) p.data[13 * k + i] = pick(i == 3 ? 1 : 0, vr::opMax[i]);
    for (int i = 0; i < 25; ++i) p.data[52 + i] = pick(0, vr::voiceMax[i]);
    for (int i = 77; i <= 86; ++i) p.data[i] = pick(32, 126);
    for (int i = 87; i <= 92; ++i) p.data[i] = pick(0, 99);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 5; ++i) p.data[93 + 5 * k + i] = pick(0, vr::extraMax[i]);
    p.data[113] = pick(0, 7);
    for (int i = 114; i <= 117; ++i) p.data[i] = pick(0, 99);
    p.data[118] = pick(0, 100);
    p.data[119] = pick(0, 99);
    // valid() accepts any value here, but a SysEx data byte must stay below 128.
    for (int i = 120; i <= 125; ++i) p.data[i] = pick(0, 127);
    p.data[126] = pick(0, 10);
    p.data[127] = pick(0, 99);
    p.data[128] = pick(0, 99);
    return p;
}

Bytes message(std::uint8_t format, const Bytes& data, std::uint8_t channelByte = 0) {
    // The length is split into two 7-bit halves: 93 data bytes give 0x00 0x5D, 4096 give 0x20
    // 0x00. Header, checksum and end byte are not counted.
    Bytes m{0xF0, 0x43, channelByte, format, static_cast<std::uint8_t>(data.size() >> 7),
            static_cast<std::uint8_t>(data.size() & 0x7F)};
    unsigned sum = 0;
    for (auto b : data) {
        m.push_back(b);
        sum += b;
    }
    // The low seven bits of the negated sum make data plus checksum a multiple of 128: bytes 1 and
    // 2 sum to 3 and give 125.
    m.push_back(static_cast<std::uint8_t>((0u - sum) & 0x7F));
    m.push_back(0xF7);
    return m;
}

// Ten header characters are read without a length check, so the string must hold at least that
// many. They count as data: 23 payload bytes make a length of 33.
Bytes universal(const char* header, const Bytes& payload) {
    Bytes data(header, header + 10);
    data.insert(data.end(), payload.begin(), payload.end());
    return message(0x7E, data);
}

// A full bank is 32 voices of 128 bytes, 4096 in all. The count is not checked here, so callers
// must pass 32.
Bytes vmemBank(const std::vector<vr::Patch>& voices) {
    Bytes data;
    for (const auto& v : voices) {
        const auto r = vr::packVMEM(v);
        data.insert(data.end(), r.begin(), r.end());
    }
    return message(4, data);
}

// exportSysex puts the VCED message last, so its 6 header bytes, 93 data bytes, checksum and end
// byte are the final 101.
Bytes vcedOf(const vr::Patch& p) {
    const Bytes all = vr::exportSysex(p, 0);
    return Bytes(all.end() - 101, all.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FourOpSysex, ExportedVoicesReadBackExactly) {
    std::mt19937 rng(7);
    std::vector<vr::Patch> voices;
    Bytes file;
    for (int i = 0; i < 20; ++i) {
        voices.push_back(randomVoice(rng));
        const Bytes one = vr::exportSysex(voices.back(), i);
        ASSERT_EQ(one.size(), 191u);
        // Only the low four bits of the channel are written: voice 17 goes out with 1.
        EXPECT_EQ(one[2], i & 0x0F);
        file.insert(file.end(), one.begin(), one.end());
    }
    // All the exports are read as one file, so each voice must pick up its own extension blocks
    // and not its neighbour's.
    const auto r = vr::importSysex(file);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.patches, voices);
}

TEST(FourOpSysex, WrittenMessagesHaveTheDocumentedShape) {
    const Bytes out = vr::exportSysex(initVoice(), 0x13);
    const Bytes expectedHeads[] = {
        {0xF0, 0x43, 0x03, 0x7E, 0x00, 0x0D, 'L', 'M', ' ', ' ', '8', '0', '3', '6', 'E', 'F'},
        {0xF0, 0x43, 0x03, 0x7E, 0x00, 0x14, 'L', 'M', ' ', ' ', '8', '0', '2', '3', 'A', 'E'},
        {0xF0, 0x43, 0x03, 0x7E, 0x00, 0x21, 'L', 'M', ' ', ' ', '8', '9', '7', '6', 'A', 'E'},
        {0xF0, 0x43, 0x03, 0x03, 0x00, 0x5D},
    };
    // A message is 8 bytes longer than its stated length, so the starts are 0, then 0 + 8 + 13 =
    // 21, 21 + 8 + 20 = 49 and 49 + 8 + 33 = 90.
    const std::size_t offsets[] = {0, 21, 49, 90};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::equal(expectedHeads[i].begin(), expectedHeads[i].end(), out.begin() + offsets[i])) << i;
    EXPECT_EQ(out.back(), 0xF7);
}

TEST(FourOpSysex, SingleVoiceUsesTheInstrumentsParameterOrder) {
    // A single-voice message as the instruments send it: bytes 63..70 are mono, bend range,
    // portamento mode, portamento time, foot volume, foot sustain, foot portamento, chorus.
    const vr::Patch base = initVoice();
    Bytes data(base.data.begin(), base.data.begin() + 93);
    const Bytes order = {1, 4, 1, 33, 40, 1, 0, 1};
    std::copy(order.begin(), order.end(), data.begin() + 63);
    const auto r = vr::importSysex(message(3, data));
    ASSERT_EQ(r.error, "");
    const auto& p = r.patches.at(0);
    EXPECT_EQ(p.data[63], 4);  // bend range
    EXPECT_EQ(p.data[64], 1);  // mono
    EXPECT_EQ(p.data[65], 1);  // portamento mode
    EXPECT_EQ(p.data[66], 33); // portamento time
    EXPECT_EQ(p.data[67], 1);  // foot sustain
    EXPECT_EQ(p.data[68], 0);  // foot portamento
    EXPECT_EQ(p.data[69], 1);  // chorus
    EXPECT_EQ(p.data[70], 40); // foot volume
    // And the writer puts them back in the message order.
    const Bytes vced = vcedOf(p);
    // Six header bytes come before the data, hence the extra 6.
    EXPECT_TRUE(std::equal(order.begin(), order.end(), vced.begin() + 6 + 63));
}

TEST(FourOpSysex, SingleVoiceAloneGetsInitialExtensionBytes) {
    vr::Patch source = initVoice();
    source.data[3] = 0; // release 0 in the message reads as 1
    // vcedOf leaves out the extension messages, so the bytes from 93 on can come only from the
    // reader's defaults.
    const auto r = vr::importSysex(vcedOf(source));
    ASSERT_EQ(r.error, "");
    const auto& p = r.patches.at(0);
    for (int i = 93; i <= 117; ++i) EXPECT_EQ(p.data[i], 0) << i;
    EXPECT_EQ(p.data[118], 50);
    for (int i = 119; i <= 126; ++i) EXPECT_EQ(p.data[i], 0) << i;
    EXPECT_EQ(p.data[127], 20);
    EXPECT_EQ(p.data[128], 25);
    EXPECT_EQ(p.data[3], 1);
}

TEST(FourOpSysex, PendingBlocksJoinTheNextVoiceOnly) {
    vr::Patch v = initVoice();
    // Byte 93 is 0 in an initial voice, so a payload of ones shows whether the block was used.
    const Bytes aced = universal("LM  8976AE", Bytes(23, 1));
    // A bank in between drops the block; the voice after it keeps the initial ACED bytes.
    auto r = vr::importSysex(concat({aced, vmemBank(std::vector<vr::Patch>(32, v)), vcedOf(v)}));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.patches.size(), 33u);
    EXPECT_EQ(r.patches.back().data[93], 0);

    // A later block of the same kind replaces an earlier one.
    r = vr::importSysex(concat({aced, universal("LM  8976AE", Bytes(23, 0)), vcedOf(v)}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.patches.at(0).data[93], 0);

    // A block left at the end has no voice.
    r = vr::importSysex(concat({vcedOf(v), universal("LM  8036EF", {1, 2, 3})}));
    EXPECT_EQ(r.error, "Extension block has no matching VCED voice.");
    // The voice ahead of the stray block was complete, yet the error discards it too.
    EXPECT_TRUE(r.patches.empty());

    // Blocks are checked only with their voice: an out-of-range block makes the voice invalid.
    r = vr::importSysex(concat({universal("LM  8036EF", {11, 0, 0}), vcedOf(v)}));
    // The first value, 11, exceeds the limit of 10 on byte 126. The error names the VCED voice
    // although the block caused it.
    EXPECT_EQ(r.error, "VCED parameter is out of range.");
}

TEST(FourOpSysex, VmemAftertouchBiasMapping) {
    struct Case {
        std::uint8_t stored;
        int bias;
    };
    // Stored values up to 50 mean bias + 50 and those from 51 on mean minus 51, so 50 gives 100
    // and 51 gives 0. 120 follows the same rule.
    for (const Case c : {Case{0, 50}, Case{50, 100}, Case{51, 0}, Case{100, 49}, Case{120, 69}}) {
        std::array<std::uint8_t, 128> record = vr::packVMEM(initVoice());
        record[86] = c.stored;
        EXPECT_EQ(vr::unpackVMEM(record).data[118], c.bias) << int(c.stored);
    }
}

TEST(FourOpSysex, VmemPackUnpackRoundTrip) {
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        vr::Patch p = randomVoice(rng);
        const auto record = vr::packVMEM(p);
        for (int b = 88; b <= 90; ++b) EXPECT_EQ(record[b], 0);
        for (int b = 94; b < 128; ++b) EXPECT_EQ(record[b], 0);
        vr::Patch back = vr::unpackVMEM(record);
        EXPECT_TRUE(back.valid());
        // The packed record does not carry bytes 120 to 125 and they come back as 0, so clear them
        // in the original before comparing.
        for (int b = 120; b <= 125; ++b) p.data[b] = 0;
        EXPECT_EQ(back, p);
    }
    std::array<std::uint8_t, 128> zeroRelease = vr::packVMEM(initVoice());
    // An operator takes 10 bytes in the packed record but 13 in a patch, so record byte 13 becomes
    // patch byte 16.
    zeroRelease[10 + 3] = 0;
    EXPECT_EQ(vr::unpackVMEM(zeroRelease).data[13 + 3], 1);
}

TEST(FourOpSysex, BanksReadInOrderAndReportTheFailingPreset) {
    std::mt19937 rng(3);
    std::vector<vr::Patch> voices;
    for (int i = 0; i < 64; ++i) {
        voices.push_back(randomVoice(rng));
        for (int b = 120; b <= 125; ++b) voices.back().data[b] = 0;
    }
    const Bytes first = vmemBank({voices.begin(), voices.begin() + 32});
    auto r = vr::importSysex(concat({first, vmemBank({voices.begin() + 32, voices.end()})}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.patches, voices);

    std::vector<vr::Patch> bad(voices.begin() + 32, voices.end());
    bad[0].data[54] = 100; // LFO speed is a whole byte: out of range survives packing
    r = vr::importSysex(concat({first, vmemBank(bad)}));
    // Presets are counted from 1 within their own bank: this voice is the 33rd in the file but the
    // first of the second bank.
    EXPECT_EQ(r.error, "VMEM parameter is out of range (preset 1).");
    EXPECT_TRUE(r.patches.empty());
    bad[0] = voices[32];
    bad[6].data[13 * 2 + 10] = 100;
    EXPECT_EQ(vr::importSysex(vmemBank(bad)).error, "VMEM parameter is out of range (preset 7).");
}

TEST(FourOpSysex, ErrorsAndSkips) {
    const vr::Patch v = initVoice();
    const Bytes voice = vcedOf(v);
    Bytes badChecksum = voice;
    // The checksum is the last byte but one. Flipping its lowest bit changes it and keeps it below
    // 128, so no other check fails first.
    badChecksum[badChecksum.size() - 2] ^= 1;
    Bytes highData = voice;
    highData[20] = 0x80;
    Bytes badLength = voice;
    badLength[5] = 92;
    // Only the data is altered here; message() later adds a matching checksum, so the range check
    // is what must reject it.
    Bytes outOfRange(v.data.begin(), v.data.begin() + 93);
    outOfRange[52] = 8;
    const Bytes dx7Bank = message(9, Bytes(4096, 0));
    // The checksum is tested before the DX7 format is refused, so this copy must report the
    // checksum.
    Bytes dx7BadChecksum = dx7Bank;
    dx7BadChecksum[dx7BadChecksum.size() - 2] ^= 1;
    const Bytes identity = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
        int skipped;
    };
    // Clock and sensing bytes (0xF8, 0xFE) between messages are passed over, so 0x90 is what fails
    // in "running status". A six-byte identity request is too short, while a six-byte parameter
    // change is complete and counts as skipped.
    const Case cases[] = {
        {"empty", {}, "No Yamaha four-operator presets were found.", 0},
        {"stray byte", concat({voice, {0x00}}), "Unexpected data outside a SysEx message.", 0},
        {"running status", {0xF8, 0xFE, 0x90}, "Unexpected data outside a SysEx message.", 0},
        {"no end", {0xF0, 0x43, 0x00}, "Truncated SysEx message.", 0},
        {"two bytes", {0xF0, 0xF7}, "SysEx message is too short.", 0},
        {"identity request", identity, "SysEx message is too short.", 0},
        {"identity with clock", concat({{0xF8}, identity, {0xFE}}), "SysEx message is too short.", 0},
        {"dump request", {0xF0, 0x43, 0x20, 0x03, 0xF7}, "SysEx message is too short.", 0},
        {"other maker", {0xF0, 0x41, 0, 0, 0, 0, 0, 0xF7}, "No Yamaha four-operator presets were found.", 1},
        {"parameter change", {0xF0, 0x43, 0x10, 0x12, 0x05, 0xF7}, "No Yamaha four-operator presets were found.", 1},
        {"short parameter change", {0xF0, 0x43, 0x10, 0x12, 0xF7}, "Truncated Yamaha parameter change.", 0},
        {"high byte in parameter change", {0xF0, 0x43, 0x10, 0x92, 0xF7}, "Invalid MIDI data byte.", 0},
        {"byte 2 above 0x1F", {0xF0, 0x43, 0x20, 0, 0, 0, 0, 0xF7}, "No Yamaha four-operator presets were found.", 1},
        {"high data byte", highData, "Invalid MIDI data byte.", 0},
        {"length", badLength, "Incorrect Yamaha message length.", 0},
        {"checksum", badChecksum, "Invalid Yamaha checksum: import cancelled.", 0},
        {"out of range", message(3, outOfRange), "VCED parameter is out of range.", 0},
        {"dx7 bank", dx7Bank, "Six-operator DX7 data must be read with the DX7 importer.", 0},
        {"dx7 voice", message(0, Bytes(155, 0)), "Six-operator DX7 data must be read with the DX7 importer.", 0},
        {"dx7 bad checksum", dx7BadChecksum, "Invalid Yamaha checksum: import cancelled.", 0},
        {"skips counted before failure", concat({message(5, {1, 2}), universal("LM  XXXXXX", {}), badChecksum}),
         "Invalid Yamaha checksum: import cancelled.", 2},
        {"unknown formats only", concat({message(3, Bytes(92, 0)), message(0x7E, Bytes(9, 0))}),
         "No Yamaha four-operator presets were found.", 2},
    };
    for (const auto& c : cases) {
        const auto r = vr::importSysex(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.patches.empty()) << c.name;
        // The skip count survives an error: two unknown messages before a bad checksum still
        // report 2.
        EXPECT_EQ(r.skipped, c.skipped) << c.name;
    }
}

TEST(FourOpSysex, SizeLimit) {
    // Clock bytes outside a message are ignored, so they pad one voice to exactly 8 MiB without
    // changing what is read.
    Bytes big(8u * 1024u * 1024u, 0xF8);
    const Bytes voice = vcedOf(initVoice());
    std::copy(voice.begin(), voice.end(), big.begin());
    auto r = vr::importSysex(big);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.patches.size(), 1u);
    // One byte more shows that the limit itself is still allowed.
    big.push_back(0xF8);
    r = vr::importSysex(big);
    EXPECT_EQ(r.error, "File is too large (8 MiB maximum).");
}

TEST(FourOpSysex, ReaderIsTotalOnMutatedInput) {
    std::mt19937 rng(42);
    std::vector<vr::Patch> voices(32, initVoice());
    const Bytes seed = concat({vr::exportSysex(initVoice(), 0), vmemBank(voices)});
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = seed;
        const int edits = 1 + round % 8;
        for (int e = 0; e < edits; ++e) {
            // The distribution is rebuilt for each edit because erasing and cutting change the
            // size.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(rng);
            // Edits cycle through overwrite, erase and cut, so a cut comes only with the third
            // edit, in rounds that make at least three.
            switch (e % 3) {
            case 0: b[at] = static_cast<std::uint8_t>(byte(rng)); break;
            case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: b.resize(at); break;
            }
            // A cut at 0 empties the buffer, and size() - 1 would then wrap to a huge index on the
            // next edit.
            if (b.empty()) break;
        }
        const auto r = vr::importSysex(b);
        // The two flags must differ: either an error and no patches, or no error and at least one
        // patch.
        EXPECT_NE(r.error.empty(), r.patches.empty());
        for (const auto& p : r.patches) EXPECT_TRUE(p.valid());
    }
    // Pure noise of 0 to 499 bytes, so the first round is an empty input.
    for (int round = 0; round < 500; ++round) {
        Bytes b(static_cast<std::size_t>(round), 0);
        for (auto& x : b) x = static_cast<std::uint8_t>(byte(rng));
        const auto r = vr::importSysex(b);
        EXPECT_NE(r.error.empty(), r.patches.empty());
    }
}

} // namespace
