// Korg voice records and SysEx fixtures shared by the Korg tests: random records within the
// reader's limits, the bank-voice encoding, and single-voice and bank messages built with pack7.
#pragma once

#include "korg/KorgVoice.h"
#include "korg/Pack7.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace korgtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t ds8Byte = 0x13;
inline constexpr std::uint8_t korg707Byte = 0x1A;

// A random record that passes every range check of the reader for the given model. Bytes the
// model's bank cannot carry (the Korg 707 has no DS-8 fields 72..76) are 0 when forBank is set.
inline korgfm::Voice randomVoice(std::mt19937& rng, bool isDS8, bool forBank) {
    const auto upTo = [&rng](int max) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, max)(rng)); };
    korgfm::Voice k{};
    for (std::size_t i = 0; i < korgfm::parameterMax.size(); ++i)
        k[i] = upTo(korgfm::parameterMax[i]);
    k[71] = isDS8 ? upTo(7) : upTo(2);
    const std::array<int, 5> ds8Bits{127, 31, 31, 31, 15};
    for (int i = 0; i < 5; ++i)
        k[72 + i] = (isDS8 || !forBank) ? upTo(ds8Bits[i]) : 0;
    k[77] = upTo(15);
    k[78] = upTo(3);
    k[79] = upTo(3);
    for (int i = 80; i < 84; ++i)
        k[i] = upTo(3);
    return k;
}

// The 66 bank bytes of a record, placed bit by bit as the bank layout describes.
inline Bytes encodeBankVoice(const korgfm::Voice& k, bool isDS8) {
    Bytes s(66, 0);
    const auto put = [&](int source, int shift, int kIndex) { s[source] = static_cast<std::uint8_t>(s[source] | (k[kIndex] << shift)); };
    put(0, 0, 0); put(1, 0, 1); put(2, 0, 2); put(3, 0, 3); put(4, 0, 4); put(5, 0, 5); put(6, 0, 6);
    put(7, 0, 7); put(8, 0, 8); put(9, 0, 9); put(9, 2, 10); put(10, 0, 11); put(10, 2, 12);
    put(11, 0, 13); put(12, 0, 14); put(12, 2, 15); put(13, 0, 16); put(13, 2, 17); put(14, 0, 18);
    put(15, 0, 19); put(16, 0, 20);
    put(17, 0, 21); put(18, 0, 22); put(19, 0, 23); put(19, 4, 24); put(17, 6, 25);
    put(20, 0, 26); put(21, 0, 27);
    put(22, 0, 28); put(23, 0, 29); put(24, 0, 30); put(24, 4, 31); put(22, 6, 32);
    put(25, 0, 33);
    put(26, 0, 34); put(27, 0, 35); put(28, 0, 36); put(28, 4, 37); put(26, 6, 38);
    put(29, 0, 39);
    put(30, 0, 40); put(31, 0, 41); put(32, 0, 42); put(32, 4, 43); put(30, 6, 44);
    put(38, 0, 45); put(38, 2, 46); put(39, 7, 47); put(39, 0, 48);
    put(43, 0, 49); put(44, 0, 50); put(45, 0, 51); put(46, 0, 52);
    put(48, 7, 53); put(48, 3, 54); put(48, 0, 55);
    for (int i = 0; i < 10; ++i)
        put(49 + i, 0, 56 + i);
    put(33, 0, 66); put(34, 0, 67); put(35, 0, 68); put(36, 0, 69); put(37, 0, 70);
    put(59, 0, 71);
    if (isDS8) {
        put(60, 0, 72); put(61, 0, 73); put(62, 0, 74); put(63, 0, 75); put(64, 0, 76);
        put(42, 0, 79);
    } else {
        put(41, 2, 79);
    }
    put(40, 0, 77); put(41, 0, 78);
    put(47, 0, 80); put(47, 2, 81); put(47, 4, 82); put(47, 6, 83);
    return s;
}

inline Bytes message(std::uint8_t modelByte, std::uint8_t function, const Bytes& unpacked) {
    Bytes m{0xF0, 0x42, 0x30, modelByte, function};
    const Bytes packed = korgfm::pack7(unpacked);
    m.insert(m.end(), packed.begin(), packed.end());
    m.push_back(0xF7);
    return m;
}

// A single-voice dump of 84 unpacked bytes (102 bytes in all).
inline Bytes singleDump(std::uint8_t modelByte, const korgfm::Voice& u) {
    return message(modelByte, 0x40, Bytes(u.begin(), u.end()));
}

// Where the Korg 707 sends each record byte in its single-voice dump, written out position by
// position from the dump layout (not derived from the reader): entry j is the record byte at dump
// position j, -1 where the position carries none. The envelope groups and the octave / bend group
// send their last byte first; positions 72..74 carry bytes 77..79 and 77..80 bytes 80..83.
inline constexpr std::array<int, 84> korg707SinglePositions{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, // 0..20
    25, 21, 22, 23, 24,                                                                 // 21..25
    26, 27,                                                                             // 26..27
    32, 28, 29, 30, 31,                                                                 // 28..32
    33,                                                                                 // 33
    38, 34, 35, 36, 37,                                                                 // 34..38
    39,                                                                                 // 39
    44, 40, 41, 42, 43,                                                                 // 40..44
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, // 45..65
    71, 66, 67, 68, 69, 70,                                                             // 66..71
    77, 78, 79, 75, 76,                                                                 // 72..76
    80, 81, 82, 83,                                                                     // 77..80
    -1, -1, -1};                                                                        // 81..83

// The 84 bytes of a Korg 707 single-voice dump of a record, placed by the table above.
inline korgfm::Voice to707SingleOrder(const korgfm::Voice& k) {
    korgfm::Voice u{};
    for (std::size_t j = 0; j < u.size(); ++j)
        if (const int i = korg707SinglePositions[j]; i >= 0)
            u[j] = k[static_cast<std::size_t>(i)];
    return u;
}

// Unpacked size that makes a bank message of the given total length.
inline std::size_t bankUnpackedSize(std::size_t length) {
    const std::size_t packed = length - 6;
    return packed - (packed + 7) / 8;
}

// A bank dump of 100 bank voices of 66 bytes, padded with `fill` to the given message length.
inline Bytes bankDump(std::uint8_t modelByte, const std::vector<Bytes>& voices, std::size_t length, std::uint8_t fill = 0) {
    Bytes data;
    for (const Bytes& v : voices)
        data.insert(data.end(), v.begin(), v.end());
    data.resize(bankUnpackedSize(length), fill);
    return message(modelByte, 0x4C, data);
}

} // namespace korgtest
