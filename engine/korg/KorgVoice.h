// The Korg 707 / DS-8 voice record: the 84 unpacked bytes of one Korg voice as the SysEx reader
// hands them to the converter, with the upper limits the reader checks for bytes 0..70.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korgfm {

inline constexpr std::size_t voiceSize = 84;

using Voice = std::array<std::uint8_t, voiceSize>;

// Maxima of voice bytes 0..70. Bytes 71, 77 and 80..83 have checks of their own in the reader.
inline constexpr std::array<int, 71> parameterMax = {
    15, 15, 3, 127, 63, 127, 63, 63, 127, 3,          // 0..9
    7, 3, 1, 3, 3, 7, 3, 1, 3, 127,                   // 10..19
    15, 31, 31, 15, 15, 3, 127, 15, 31, 31,           // 20..29
    15, 15, 3, 63, 31, 31, 15, 15, 3, 63,             // 30..39
    31, 31, 15, 15, 3, 3, 3, 1, 63, 7,                // 40..49
    7, 7, 7, 1, 1, 3, 95, 95, 95, 95,                 // 50..59
    95, 95, 95, 95, 95, 95, 3, 63, 31, 63,            // 60..69
    63};                                              // 70

} // namespace korgfm
