// The stroke glyphs: each a path in a box one cap height tall (y grows downwards), written as
// M (move), L (line) and C (cubic curve) commands with their points.
#include "StrokeFont.h"

#include <array>
#include <charconv>
#include <cctype>

namespace facade {

namespace {

// One character of the font. Coordinates are in cap heights: x runs right from the glyph's own
// left edge, y from 0 at the cap top to 1 at the baseline. A stroke may pass that box a little, as
// the tail of Q does down to 1.04.
struct Glyph {
    char c;
    float advance;
    // A path has to begin with M; otherwise its first line would run on from the end of the
    // previous glyph.
    const char* path;
};

// Advance in cap heights of a character that has no glyph. The space gets its gap this way, and so
// does an unsupported sign.
constexpr float kSpace = 0.42f;

// The array's length is deduced, so a new glyph needs only a new row. Letters are entered as
// capitals because glyphFor converts to upper case before it compares; a lower-case row would not
// be found.
constexpr std::array kGlyphs{
    Glyph{'A', 0.64f, "M0 1 L0.32 0 L0.64 1 M0.12 0.66 L0.52 0.66"},
    Glyph{'B', 0.56f, "M0 0.5 L0.34 0.5 C0.58 0.5 0.58 1 0.34 1 L0 1 L0 0 L0.3 0 C0.52 0 0.52 0.5 0.3 0.5"},
    Glyph{'C', 0.6f, "M0.6 0.16 C0.52 0.04 0.42 0 0.33 0 C0.1 0 0 0.25 0 0.5 C0 0.75 0.1 1 0.33 1 "
                     "C0.42 1 0.52 0.96 0.6 0.84"},
    Glyph{'D', 0.6f, "M0 0 L0 1 L0.26 1 C0.5 1 0.6 0.76 0.6 0.5 C0.6 0.24 0.5 0 0.26 0 L0 0"},
    Glyph{'E', 0.52f, "M0.52 0 L0 0 L0 1 L0.52 1 M0 0.5 L0.42 0.5"},
    Glyph{'F', 0.5f, "M0.5 0 L0 0 L0 1 M0 0.5 L0.4 0.5"},
    Glyph{'G', 0.62f, "M0.6 0.16 C0.52 0.04 0.42 0 0.33 0 C0.1 0 0 0.25 0 0.5 C0 0.75 0.1 1 0.33 1 "
                      "C0.5 1 0.62 0.9 0.62 0.7 L0.62 0.56 L0.36 0.56"},
    Glyph{'H', 0.6f, "M0 0 L0 1 M0.6 0 L0.6 1 M0 0.5 L0.6 0.5"},
    Glyph{'I', 0.0f, "M0 0 L0 1"},
    Glyph{'J', 0.46f, "M0.46 0 L0.46 0.72 C0.46 0.92 0.36 1 0.23 1 C0.1 1 0 0.92 0 0.78"},
    Glyph{'K', 0.56f, "M0 0 L0 1 M0.56 0 L0 0.62 M0.18 0.42 L0.58 1"},
    Glyph{'L', 0.48f, "M0 0 L0 1 L0.48 1"},
    Glyph{'M', 0.74f, "M0 1 L0 0 L0.37 0.72 L0.74 0 L0.74 1"},
    Glyph{'N', 0.6f, "M0 1 L0 0 L0.6 1 L0.6 0"},
    Glyph{'O', 0.66f, "M0.33 0 C0.08 0 0 0.25 0 0.5 C0 0.75 0.08 1 0.33 1 C0.58 1 0.66 0.75 0.66 0.5 "
                      "C0.66 0.25 0.58 0 0.33 0"},
    Glyph{'P', 0.54f, "M0 1 L0 0 L0.3 0 C0.56 0 0.56 0.54 0.3 0.54 L0 0.54"},
    Glyph{'Q', 0.66f, "M0.33 0 C0.08 0 0 0.25 0 0.5 C0 0.75 0.08 1 0.33 1 C0.58 1 0.66 0.75 0.66 0.5 "
                      "C0.66 0.25 0.58 0 0.33 0 M0.4 0.74 L0.68 1.04"},
    Glyph{'R', 0.56f, "M0 1 L0 0 L0.3 0 C0.56 0 0.56 0.54 0.3 0.54 L0 0.54 M0.28 0.54 L0.56 1"},
    Glyph{'S', 0.56f, "M0.53 0.14 C0.46 0.04 0.38 0 0.28 0 C0.12 0 0.03 0.1 0.03 0.24 C0.03 0.4 0.15 0.45 0.3 0.5 "
                      "C0.45 0.55 0.57 0.61 0.57 0.76 C0.57 0.91 0.46 1 0.29 1 C0.17 1 0.07 0.96 0 0.86"},
    Glyph{'T', 0.58f, "M0 0 L0.58 0 M0.29 0 L0.29 1"},
    Glyph{'U', 0.6f, "M0 0 L0 0.68 C0 0.9 0.12 1 0.3 1 C0.48 1 0.6 0.9 0.6 0.68 L0.6 0"},
    Glyph{'V', 0.64f, "M0 0 L0.32 1 L0.64 0"},
    Glyph{'W', 0.9f, "M0 0 L0.22 1 L0.45 0.28 L0.68 1 L0.9 0"},
    Glyph{'X', 0.6f, "M0 0 L0.6 1 M0.6 0 L0 1"},
    Glyph{'Y', 0.6f, "M0 0 L0.3 0.5 L0.6 0 M0.3 0.5 L0.3 1"},
    Glyph{'Z', 0.56f, "M0 0 L0.56 0 L0 1 L0.56 1"},
    Glyph{'0', 0.56f, "M0.28 0 C0.06 0 0 0.25 0 0.5 C0 0.75 0.06 1 0.28 1 C0.5 1 0.56 0.75 0.56 0.5 "
                      "C0.56 0.25 0.5 0 0.28 0"},
    Glyph{'1', 0.3f, "M0 0.2 L0.28 0 L0.28 1"},
    Glyph{'2', 0.56f, "M0.02 0.22 C0.06 0.07 0.16 0 0.28 0 C0.44 0 0.54 0.1 0.54 0.26 C0.54 0.44 0.4 0.56 0 1 "
                      "L0.56 1"},
    Glyph{'3', 0.56f, "M0.02 0.1 C0.1 0.03 0.18 0 0.28 0 C0.44 0 0.54 0.1 0.54 0.24 C0.54 0.38 0.44 0.47 0.24 0.47 "
                      "C0.46 0.47 0.56 0.58 0.56 0.72 C0.56 0.9 0.44 1 0.28 1 C0.16 1 0.06 0.96 0 0.88"},
    Glyph{'4', 0.58f, "M0.44 1 L0.44 0 L0 0.7 L0.58 0.7"},
    Glyph{'5', 0.56f, "M0.52 0 L0.08 0 L0.04 0.44 C0.12 0.4 0.2 0.38 0.28 0.38 C0.46 0.38 0.56 0.52 0.56 0.68 "
                      "C0.56 0.88 0.44 1 0.26 1 C0.14 1 0.06 0.96 0 0.88"},
    Glyph{'6', 0.56f, "M0.5 0.06 C0.44 0.02 0.36 0 0.3 0 C0.1 0 0 0.26 0 0.56 C0 0.84 0.1 1 0.28 1 "
                      "C0.46 1 0.56 0.86 0.56 0.7 C0.56 0.52 0.46 0.4 0.28 0.4 C0.14 0.4 0.04 0.48 0 0.58"},
    Glyph{'7', 0.54f, "M0 0 L0.54 0 L0.18 1"},
    Glyph{'8', 0.56f, "M0.28 0.46 C0.12 0.46 0.04 0.36 0.04 0.23 C0.04 0.1 0.14 0 0.28 0 C0.42 0 0.52 0.1 0.52 0.23 "
                      "C0.52 0.36 0.44 0.46 0.28 0.46 C0.1 0.46 0 0.58 0 0.73 C0 0.9 0.12 1 0.28 1 "
                      "C0.44 1 0.56 0.9 0.56 0.73 C0.56 0.58 0.46 0.46 0.28 0.46"},
    Glyph{'9', 0.56f, "M0.06 0.94 C0.12 0.98 0.2 1 0.26 1 C0.46 1 0.56 0.74 0.56 0.44 C0.56 0.16 0.46 0 0.28 0 "
                      "C0.1 0 0 0.14 0 0.3 C0 0.48 0.1 0.6 0.28 0.6 C0.42 0.6 0.52 0.52 0.56 0.42"},
    Glyph{'-', 0.42f, "M0.02 0.55 L0.4 0.55"},
    Glyph{'+', 0.56f, "M0 0.55 L0.56 0.55 M0.28 0.27 L0.28 0.83"},
    Glyph{'/', 0.4f, "M0.4 -0.04 L0 1.04"},
    Glyph{'.', 0.0f, "M0 0.97 L0 1"},
    Glyph{'>', 0.5f, "M0 0.25 L0.5 0.55 L0 0.85"},
};

// Searches the table from the start; lower-case letters share the glyphs of the capitals. The
// pointer leads into the constant table, so callers neither own it nor need to copy the glyph.
const Glyph* glyphFor(char c) {
    // toupper is undefined for a negative value other than EOF, and a plain char can be negative,
    // hence the step through unsigned char.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& g : kGlyphs)
        if (g.c == upper) return &g;
    // Null is an ordinary result here: both callers answer it with an advance of kSpace.
    return nullptr;
}

// Appends a glyph's commands to `out`, shifted right by `x`.
void appendGlyph(juce::Path& out, const Glyph& glyph, float x) {
    const std::string_view text(glyph.path);
    std::size_t pos = 0;
    // Reads the next number and moves pos past it. Blanks are skipped by hand because from_chars
    // does not accept them in front of a number.
    auto number = [&]() {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        // Stays 0 when from_chars finds no number to parse.
        float value = 0.0f;
        const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
        pos = static_cast<std::size_t>(result.ptr - text.data());
        return value;
    };
    // The blank between two commands comes through this loop as a command of its own and matches
    // no branch.
    while (pos < text.size()) {
        const char command = text[pos++];
        if (command == 'M') {
            // Declaring px before py fixes the reading order. With both number() calls placed
            // directly in the argument list, the compiler could evaluate them in either order and
            // swap x and y.
            const float px = number(), py = number();
            out.startNewSubPath(x + px, py);
        } else if (command == 'L') {
            const float px = number(), py = number();
            out.lineTo(x + px, py);
        } else if (command == 'C') {
            const float x1 = number(), y1 = number(), x2 = number(), y2 = number(), x3 = number(), y3 = number();
            // Only x is shifted, since all glyphs share one cap top and baseline.
            out.cubicTo(x + x1, y1, x + x2, y2, x + x3, y3);
        }
    }
}

} // namespace

// Example with tracking 0.1: "A B" gives 0.64 + 0.1 + 0.42 + 0.1 + 0.56 = 1.82. An empty text
// gives 0. The thickness of the pen is not included.
float textWidth(std::string_view text, float tracking) {
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) width += tracking;
        const auto* glyph = glyphFor(text[i]);
        width += glyph != nullptr ? glyph->advance : kSpace;
    }
    return width;
}

// Walks the text with the same advances as textWidth, so the two must change together. In "A B"
// with tracking 0.1 the B starts at 0.64 + 0.1 + 0.42 + 0.1 = 1.26 and its advance ends at 1.82,
// the measured width.
juce::Path textOutline(std::string_view text, float tracking) {
    juce::Path path;
    float x = 0.0f;
    for (const char c : text) {
        if (const auto* glyph = glyphFor(c)) {
            appendGlyph(path, *glyph, x);
            x += glyph->advance;
        } else {
            x += kSpace;
        }
        // Also added after the last character, where it has no effect because x is not used again.
        x += tracking;
    }
    return path;
}

} // namespace facade
