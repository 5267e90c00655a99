// The front-panel picture of the plug-in window ("Facade.png"): drawn in code so that the committed
// file can be rebuilt exactly, and read back as plain pixels to compare it with a fresh drawing.
#pragma once

#include "Layout.h"

#include <cstdint>
#include <vector>

namespace facade {

// An opaque picture as 0xAARRGGBB values, row after row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// Draws the whole panel, kWidth x kHeight. The result depends on nothing outside this code.
Pixels draw();

// The picture with the areas of Layout.h outlined in magenta, for checking the alignment by eye.
Pixels withLayoutOutlines(Pixels pixels);

// The picture as a PNG file (RGB, no alpha).
std::vector<std::uint8_t> encodePng(const Pixels& pixels);

// Decodes PNG bytes; an empty picture (width 0) when they are not a readable image.
Pixels decodePng(const std::vector<std::uint8_t>& bytes);

} // namespace facade
