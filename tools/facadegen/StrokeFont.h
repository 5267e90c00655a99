// A small stroke font for the captions printed on the front panel: capitals, digits and a few
// signs drawn as centre lines, so the picture never depends on the fonts of the machine.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string_view>

namespace facade {

// Width of a text in cap heights: glyph advances plus `tracking` (in cap heights) between glyphs.
float textWidth(std::string_view text, float tracking);

// The centre lines of a text whose cap box starts at (0, 0) and has a cap height of 1; stroke the
// result after scaling it. Characters without a glyph are left out.
juce::Path textOutline(std::string_view text, float tracking);

} // namespace facade
