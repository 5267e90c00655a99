// Small builders of six-operator voices and SysEx messages shared by the record, SysEx and
// rack tests.
#pragma once

#include "sixop/Patch.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// A valid plain voice with every byte drawn at random within its limit.
inline dx7::Patch randomVoice(unsigned seed, std::string_view name = "RANDOM") {
    std::mt19937 rng(seed);
    dx7::Patch p;
    for (int i = 0; i < 145; ++i)
        p.data[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, dx7::maximum(i))(rng));
    p.setName(std::string(name));
    return p;
}

// A valid voice whose every byte stands at its limit, so each bit field is full.
inline dx7::Patch fullVoice() {
    dx7::Patch p;
    for (int i = 0; i < 155; ++i) p.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(dx7::maximum(i));
    return p;
}

// A valid additional block drawn at random within its limits.
inline std::array<std::uint8_t, 49> randomExtra(unsigned seed) {
    std::mt19937 rng(seed);
    std::array<std::uint8_t, 49> x{};
    for (int i = 0; i < 49; ++i)
        x[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, dx7::extraMaximum(i))(rng));
    return x;
}

inline std::array<std::uint8_t, 246> randomFractional(unsigned seed) {
    std::mt19937 rng(seed);
    std::array<std::uint8_t, 246> f{};
    for (auto& b : f) b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
    return f;
}

inline std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(-std::accumulate(bytes.begin(), bytes.end(), 0) & 0x7F);
}

// One bulk dump: F0 43 0n format count-high count-low data checksum F7.
inline Bytes bulk(int format, std::span<const std::uint8_t> data, int channel = 0) {
    Bytes m = {0xF0, 0x43, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(format),
               static_cast<std::uint8_t>(data.size() >> 7), static_cast<std::uint8_t>(data.size() & 0x7F)};
    m.insert(m.end(), data.begin(), data.end());
    m.push_back(checksum(data));
    m.push_back(0xF7);
    return m;
}

// One block of a universal bulk message: count, data (header included), checksum.
inline Bytes universalBlock(std::span<const std::uint8_t> data) {
    Bytes b = {static_cast<std::uint8_t>(data.size() >> 7), static_cast<std::uint8_t>(data.size() & 0x7F)};
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(checksum(data));
    return b;
}

// The data of a fractional-scaling block: header and nibble pairs.
inline Bytes fractionalData(const std::array<std::uint8_t, 246>& f) {
    const std::string_view header = "LM  FKSYC ";
    Bytes d(header.begin(), header.end());
    for (std::uint8_t b : f) {
        d.push_back(static_cast<std::uint8_t>(0x30 | (b >> 4)));
        d.push_back(static_cast<std::uint8_t>(0x30 | (b & 0x0F)));
    }
    return d;
}

// A universal bulk message holding the given blocks (each from universalBlock).
inline Bytes universal(const std::vector<Bytes>& blocks, int channel = 0) {
    Bytes m = {0xF0, 0x43, static_cast<std::uint8_t>(channel), 0x7E};
    for (const Bytes& b : blocks) m.insert(m.end(), b.begin(), b.end());
    m.push_back(0xF7);
    return m;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace fixture
