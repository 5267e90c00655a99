// Fixed-width, space-padded name fields as the voice and rack records store them: reading
// drops trailing spaces, writing clamps every byte to printable ASCII and pads with spaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dx7 {

inline std::string readNameField(std::span<const std::uint8_t> field) {
    std::string text(field.begin(), field.end());
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline void writeNameField(std::span<std::uint8_t> field, std::string_view text) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const int c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        field[i] = static_cast<std::uint8_t>(std::clamp(c, 32, 126));
    }
}

} // namespace dx7
