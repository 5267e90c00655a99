// Korg 7-bit packing: groups of one high-bits byte (bit j = bit 7 of data byte j) followed by up
// to seven data bytes with bit 7 cleared. The reader unpacks; pack7 builds such data for banks
// made by the system's own tools and tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace korgfm {

// Packs any bytes into 7-bit groups; an empty input gives an empty result.
std::vector<std::uint8_t> pack7(std::span<const std::uint8_t> bytes);

namespace {

// Inverse of pack7. A last, shorter group may not carry high bits for data bytes it lacks;
// such data throws std::runtime_error("Invalid Korg packed high bits.").
inline std::vector<std::uint8_t> unpack7(std::span<const std::uint8_t> packed) {
    std::vector<std::uint8_t> out;
    out.reserve(packed.size() - (packed.size() + 7) / 8);
    std::size_t pos = 0;
    while (pos < packed.size()) {
        const unsigned high = packed[pos++];
        const std::size_t n = std::min<std::size_t>(7, packed.size() - pos);
        if ((high >> n) != 0)
            throw std::runtime_error("Invalid Korg packed high bits.");
        for (std::size_t j = 0; j < n; ++j)
            out.push_back(static_cast<std::uint8_t>((packed[pos + j] & 0x7F) | (((high >> j) & 1u) << 7)));
        pos += n;
    }
    return out;
}

} // namespace

} // namespace korgfm
