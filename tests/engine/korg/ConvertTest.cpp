/*
 * Pins the conversion of a Korg voice record into a four-operator patch, for both the DS-8 and the
 * 707 reading of the record. A table drives the arithmetic checks: bytes are set on a zeroed
 * record, converted, and compared with the patch bytes they should produce. Separate tests cover
 * the name, a sweep of random voices, the two errors the converter throws, and records with
 * oversized bytes. The tests share only the constant table, and each builds its own records, so
 * they can run in any order.
 */
#include "korg/Convert.h"
#include "korg/KorgVoice.h"

#include "KorgTestVoices.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the table. Only the patch bytes a row lists are compared, so a side effect on another
// byte goes unnoticed unless it makes the patch invalid. Keep a row to the bytes that matter for
// its rule, since everything it leaves out of the record is zero.
struct ConversionCase {
    const char* what;
    // Chooses how the record is read, which changes the result for equal bytes: with record byte 2
    // set to 3, patch bytes 12, 25, 38 and 51 become 0, 6, 0, 6 for the DS-8 but 6, 0, 6, 0 for
    // the 707.
    bool isDS8;
    std::vector<std::pair<int, int>> korg;     // record bytes set on an all-zero record
    std::vector<std::pair<int, int>> expected; // four-operator bytes and their values
};

// Each row pins one rule of the conversion's arithmetic at its edges.
const std::vector<ConversionCase> conversionCases = {
    {"LFO speed from the slowest Korg rate", true, {{67, 0}}, {{54, 3}}},
    {"LFO speed from the fastest Korg rate", true, {{67, 63}}, {{54, 97}}},
    {"LFO wave 3 runs sixteen times faster", true, {{66, 3}, {67, 28}}, {{59, 3}, {54, 96}}},
    {"LFO wave 3 saturates from index 29", true, {{66, 3}, {67, 29}}, {{54, 97}}},
    {"LFO wave map", true, {{66, 0}}, {{59, 2}}},
    {"LFO wave map 1", true, {{66, 1}}, {{59, 0}}},
    {"LFO wave map 2", true, {{66, 2}}, {{59, 1}}},
    {"LFO delay 0 stays 0", true, {{68, 0}}, {{55, 0}}},
    {"short LFO delay clamps to 0", true, {{68, 4}}, {{55, 0}}},
    {"middle LFO delay", true, {{68, 16}}, {{55, 45}}},
    {"longest LFO delay", true, {{68, 31}}, {{55, 95}}},
    {"pitch depth full", true, {{69, 63}}, {{56, 65}}},
    {"pitch depth one", true, {{69, 1}}, {{56, 1}}},
    {"pitch depth divides by ten exactly", true, {{69, 4}}, {{56, 5}}},
    {"amplitude depth 0", true, {{70, 0}}, {{57, 0}}},
    {"amplitude depth full", true, {{70, 63}}, {{57, 93}}},
    {"pitch envelope fastest rates", true, {{4, 0}, {6, 0}, {7, 0}}, {{87, 98}, {88, 98}, {89, 98}}},
    {"pitch envelope slowest rates", true, {{4, 63}, {6, 63}, {7, 63}}, {{87, 0}, {88, 0}, {89, 0}}},
    {"pitch envelope lowest first level, tie to the first index", true, {{5, 0}}, {{90, 18}, {91, 50}}},
    {"pitch envelope highest first level", true, {{5, 127}}, {{90, 82}}},
    {"third level from two terms of one sign", true, {{3, 100}, {8, 90}}, {{92, 66}}},
    {"third level of opposite signs", true, {{3, 100}, {8, 20}}, {{92, 50}}},
    {"third level of terms too far apart", true, {{3, 100}, {8, 68}}, {{92, 50}}},
    {"third level at the largest allowed spread", true, {{3, 100}, {8, 69}}, {{92, 61}}},
    {"third level negative half rounds to even", true, {{3, 30}, {8, 31}}, {{92, 34}}},
    {"envelope scale 0 ignores the envelope", true,
     {{20, 0}, {21, 31}, {22, 31}, {23, 0}, {24, 15}},
     {{0, 31}, {1, 31}, {2, 0}, {3, 15}, {4, 15}}},
    {"full envelope scale", true,
     {{20, 15}, {21, 31}, {22, 10}, {23, 0}, {24, 15}},
     {{0, 0}, {1, 21}, {3, 1}, {4, 0}}},
    {"partial envelope scale rounds", true, {{27, 7}, {28, 3}, {30, 15}}, {{13, 30}, {17, 15}}},
    {"carriers use the full scale", true, {{34, 5}, {37, 14}, {36, 15}}, {{26, 26}, {29, 1}, {30, 15}}},
    {"modulator output follows level and velocity", true, {{19, 80}, {49, 7}}, {{10, 78}, {9, 7}}},
    {"modulator level limit", true, {{19, 80}, {12, 1}, {26, 127}, {17, 1}}, {{10, 77}, {23, 77}}},
    {"modulator output clamps at 99", true, {{26, 127}}, {{23, 99}}},
    {"carrier output from its level", true, {{39, 20}, {52, 2}}, {{49, 85}}},
    {"slot 2 bonus with paired stacks", true, {{33, 20}, {51, 2}, {14, 2}}, {{36, 87}, {52, 3}}},
    {"carrier output clamps at 99", true, {{33, 63}, {14, 2}}, {{36, 99}}},
    {"carrier level 0 is silent whatever else", true, {{33, 0}, {39, 0}, {14, 2}, {51, 7}, {52, 7}}, {{36, 0}, {49, 0}}},
    {"algorithm 4 and feedback", true, {{14, 1}, {9, 2}}, {{52, 4}, {53, 7}}},
    {"no feedback below mode 2", true, {{9, 1}}, {{53, 0}}},
    {"coarse frequencies of the four slots", true,
     {{0, 5}, {1, 15}, {9, 0}, {10, 3}, {11, 2}, {14, 0}, {15, 2}, {16, 3}},
     {{37, 16}, {50, 45}, {11, 33}, {24, 27}}},
    {"coarse of slot 1 with paired stacks", true, {{14, 2}, {15, 7}, {16, 1}, {1, 1}}, {{24, 30}}},
    {"key level scaling modes", true, {{13, 2}, {18, 3}}, {{5, 16}, {18, 32}, {124, 3}}},
    {"key level scaling modes 0 and 1", true, {{13, 0}, {18, 1}}, {{5, 18}, {18, 0}, {124, 0}, {31, 0}, {44, 0}}},
    {"AM enable bits", true, {{45, 2}, {46, 1}}, {{8, 0}, {21, 1}, {34, 1}, {47, 0}}},
    {"EG bias sources", true, {{81, 1}, {82, 2}, {83, 3}}, {{7, 2}, {20, 4}, {33, 4}, {46, 6}}},
    {"rate scaling", true, {{25, 3}, {44, 2}}, {{6, 3}, {45, 2}}},
    {"DS-8 detune", true, {{2, 3}}, {{12, 0}, {25, 6}, {38, 0}, {51, 6}}},
    {"707 detune", false, {{2, 3}}, {{12, 6}, {25, 0}, {38, 6}, {51, 0}}},
    {"707 detune with paired stacks", false, {{2, 3}, {14, 2}}, {{12, 6}, {25, 2}, {38, 6}, {51, 2}}},
    {"DS-8 transpose and wheel ignore the 707 bytes", true, {{71, 2}, {79, 3}}, {{62, 24}, {71, 0}}},
    {"DS-8 bend range", true, {{77, 13}}, {{63, 12}}},
    {"DS-8 small bend range", true, {{77, 5}}, {{63, 5}}},
    {"707 octave down", false, {{71, 0}}, {{62, 12}}},
    {"707 octave up", false, {{71, 2}}, {{62, 36}}},
    {"707 bend 1", false, {{77, 1}}, {{63, 1}}},
    {"707 bend 2", false, {{77, 2}}, {{63, 1}}},
    {"707 bend 5", false, {{77, 5}}, {{63, 4}}},
    {"707 bend 13", false, {{77, 13}}, {{63, 12}}},
    {"707 wheel pitch", false, {{79, 1}}, {{71, 33}}},
    {"707 wheel pitch limit", false, {{79, 3}}, {{71, 99}}},
    {"portamento", true, {{53, 1}, {48, 63}, {47, 1}}, {{65, 1}, {66, 40}, {68, 1}}},
    {"portamento time needs portamento on", true, {{53, 0}, {48, 63}}, {{65, 0}, {66, 0}}},
    {"aftertouch pitch", true, {{80, 1}}, {{116, 33}, {118, 50}, {119, 0}}},
    {"aftertouch pitch limit", true, {{80, 3}}, {{116, 99}}},
    {"fixed voice bytes", true, {}, {{58, 0}, {60, 7}, {61, 3}, {126, 0}, {127, 20}, {128, 0}, {64, 0}, {67, 0}}},
};

TEST(KorgConvert, EdgeCasesPinTheArithmetic) {
    for (const ConversionCase& c : conversionCases) {
        // A new zeroed record for each row, so that no byte set by one row reaches the next.
        korgfm::Voice k{};
        for (auto [index, value] : c.korg)
            k[index] = static_cast<std::uint8_t>(value);
        const vr::Patch p = korgfm::convertVoice(k, c.isDS8);
        for (auto [index, value] : c.expected)
            EXPECT_EQ(p.data[index], value) << c.what << ": byte " << index;
        // Checked for every row, because the listed bytes could match while another one is out of
        // range.
        EXPECT_TRUE(p.valid()) << c.what;
    }
}

// Extends the table's two rows for wave 3, where index 28 still gives 96 and index 29 gives 97,
// over the rest of the index range. It converts as a 707 while those rows convert as a DS-8, so
// the limit is held for both.
TEST(KorgConvert, FastestWaveSaturatesTheLfoSpeed) {
    for (int index = 29; index <= 63; ++index) {
        korgfm::Voice k{};
        k[66] = 3;
        k[67] = static_cast<std::uint8_t>(index);
        EXPECT_EQ(korgfm::convertVoice(k, false).data[54], 97) << index;
    }
}

// Characters are stored as their ASCII code minus 32, so 'B' (66) is stored as 34. The seven
// letters fill bytes 56 to 62, and the three bytes after them complete the ten-character name.
TEST(KorgConvert, NameCountsFromTheSpace) {
    korgfm::Voice k{};
    const std::string text = "Brass 7";
    for (std::size_t i = 0; i < text.size(); ++i)
        k[56 + i] = static_cast<std::uint8_t>(text[i] - 32);
    // 94 + 32 = 126, the tilde, which is the last printable ASCII character.
    k[63] = 94;
    // 95 + 32 = 127 would be the DEL control character; the expected name shows it held at the
    // tilde instead.
    k[64] = 95;
    // Zero is a space, and the expected name keeps it at the end rather than trimming it.
    k[65] = 0;
    EXPECT_EQ(korgfm::convertVoice(k, true).name(), "Brass 7~~ ");
}

TEST(KorgConvert, EveryVoiceWithinTheReaderLimitsConvertsToAValidVoice) {
    // The fixed seed starts the generator in the same state on each run, so a failing voice number
    // can be looked up again.
    std::mt19937 rng(5);
    for (int n = 0; n < 2000; ++n) {
        // Alternating by parity gives each format 1000 of the 2000 voices.
        const bool isDS8 = n % 2 == 0;
        const korgfm::Voice k = korgtest::randomVoice(rng, isDS8, false);
        const vr::Patch p = korgfm::convertVoice(k, isDS8);
        ASSERT_TRUE(p.valid()) << "voice " << n;
        // Bytes 2, 15, 28 and 41: the same position in each 13-byte operator block, zero whatever
        // the record holds.
        for (int slot = 0; slot < 4; ++slot)
            ASSERT_EQ(p.data[13 * slot + 2], 0);
        ASSERT_EQ(p.data[58], 0);
        ASSERT_EQ(p.data[60], 7);
        ASSERT_EQ(p.data[61], 3);
        ASSERT_EQ(p.data[128], 0);
        // 65 is what the largest pitch depth, 63, converts to in the table.
        ASSERT_LE(p.data[56], 65);
    }
}

TEST(KorgConvert, BadTableIndicesThrowBeforeAnythingElse) {
    // Each value lies just past the range; the table converts 63 for byte 67 and 31 for byte 68,
    // for example.
    const std::vector<std::pair<int, int>> badIndices = {
        {0, 16}, {1, 16}, {10, 8}, {15, 8}, {11, 4}, {16, 4}, {66, 4}, {67, 64}, {68, 32}};
    for (auto [index, value] : badIndices) {
        korgfm::Voice k{};
        k[index] = static_cast<std::uint8_t>(value);
        k[49] = 8; // a bad velocity as well: the index check comes first
        try {
            korgfm::convertVoice(k, false);
            // Reached only if the conversion returns, since without this line a missing exception
            // would pass silently.
            ADD_FAILURE() << "byte " << index << " accepted";
        } catch (const std::runtime_error& e) {
            // Both errors are std::runtime_error, so only the text tells which check fired, and
            // with it the order of the checks.
            EXPECT_STREQ(e.what(), "Invalid Korg conversion indices.") << "byte " << index;
        }
    }
    // The table indices are all zero here and pass their check, so the velocity check is reached.
    // Setting one byte at a time shows that each of the four is tested; 7 is still accepted in the
    // table.
    for (int index = 49; index <= 52; ++index) {
        korgfm::Voice k{};
        k[index] = 8;
        try {
            korgfm::convertVoice(k, true);
            ADD_FAILURE() << "velocity byte " << index << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid Korg velocity sensitivity.") << "byte " << index;
        }
    }
}

TEST(KorgConvert, BytesOutsideTheReaderLimitsStayInBounds) {
    // Unchecked bytes at their largest: no table is read out of bounds (the sanitizer run
    // watches this); the converter does not validate its result.
    korgfm::Voice k;
    k.fill(255);
    // These are the nine index bytes and four velocity bytes that the converter checks. Left at
    // 255, they would make it throw before it reached the arithmetic under test.
    for (int index : {0, 1, 10, 15, 11, 16, 66, 67, 68, 49, 50, 51, 52})
        k[index] = 0;
    // Both formats are needed because some bytes, such as 71 and 79, affect only the 707 result.
    for (bool isDS8 : {false, true})
        EXPECT_NO_THROW(korgfm::convertVoice(k, isDS8));
}

} // namespace
