// The frame shared by every Yamaha bulk-dump message the system reads and writes:
// F0 43 0n format count-high count-low data... checksum F7, where the 7-bit checksum makes the sum
// of the data bytes and the checksum 0 modulo 128.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

namespace vr {

// The checksum byte of `data`; a received message is intact when the checksum of its data bytes
// and its checksum byte together is 0.
inline std::uint8_t yamahaChecksum(std::span<const std::uint8_t> data) {
    const unsigned sum = std::accumulate(data.begin(), data.end(), 0u);
    return static_cast<std::uint8_t>((0u - sum) & 0x7F);
}

// Appends one bulk-dump message with the low four bits of `channel` in byte 2.
inline void appendYamahaBulk(std::vector<std::uint8_t>& out, int channel, int format,
                             std::span<const std::uint8_t> data) {
    out.insert(out.end(), {0xF0, 0x43, static_cast<std::uint8_t>(channel & 0x0F),
                           static_cast<std::uint8_t>(format),
                           static_cast<std::uint8_t>((data.size() >> 7) & 0x7F),
                           static_cast<std::uint8_t>(data.size() & 0x7F)});
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(yamahaChecksum(data));
    out.push_back(0xF7);
}

} // namespace vr
