/*
 * Emits each group's high-bits byte ahead of its data bytes, which takes two passes over every
 * group of up to seven.
 */
#include "korg/Pack7.h"

#include <algorithm>

namespace korgfm {

std::vector<std::uint8_t> pack7(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    // One extra byte per started group: 8 input bytes reserve 8 + 2 = 10.
    out.reserve(bytes.size() + (bytes.size() + 6) / 7);
    for (std::size_t pos = 0; pos < bytes.size(); pos += 7) {
        const std::size_t n = std::min<std::size_t>(7, bytes.size() - pos);
        std::uint8_t high = 0;
        for (std::size_t j = 0; j < n; ++j)
            high = static_cast<std::uint8_t>(high | ((bytes[pos + j] >> 7) << j));
        out.push_back(high);
        for (std::size_t j = 0; j < n; ++j)
            out.push_back(static_cast<std::uint8_t>(bytes[pos + j] & 0x7F));
    }
    return out;
}

} // namespace korgfm
