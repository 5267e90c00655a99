// Drawing the front panel: charcoal body with end cheeks, printed captions, the volume knob, the
// display bezel, the -/+ buttons, the edit column, the wheel well and the five-octave keybed, each
// placed on the fractions of Layout.h. Everything is drawn with the software renderer from fixed
// numbers (the brushed grain from a fixed seed), so the same code always gives the same pixels.
#include "Facade.h"

#include "StrokeFont.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <string_view>

namespace facade {

namespace {

using juce::Colour;
using juce::Point;
using Rect = juce::Rectangle<float>;

// The layout header's picture size as floats, for the JUCE float geometry below. The tests pin it
// at 2172 by 724 pixels, and the fixed pixel positions in this file are tuned to that size, so
// they don't follow if it changes.
constexpr float kW = static_cast<float>(kWidth);
constexpr float kH = static_cast<float>(kHeight);

// Heights of the body's bands, in pixels.
constexpr float kPanelBottom = 384.0f; // the control surface ends where the keybed begins
// Both the brushed surface and the keybed end here, and the rail fills the remaining 44 of the 724
// rows.
constexpr float kRailTop = 680.0f;     // the front rail below the keys
// Has to stay wider than the body's 14 pixel corner radius, because the control surface is filled
// without clipping and would otherwise spill into the rounded corners.
constexpr float kCheek = 22.0f;        // width of each end cheek

// All palette entries are opaque ARGB; drawing code thins them with withAlpha() where a faint
// version is wanted.
const Colour kBackdrop(0xff15191c);
// The panel gradient has to stay dark: this top colour averages about 53 of 255, and the picture
// test wants plain panel below 80.
const Colour kPanelHigh(0xff30363b);
const Colour kPanelLow(0xff24292d);
const Colour kCheekColour(0xff191c1f);
const Colour kRecess(0xff0c0e10);
const Colour kInk(0xffdde2dc);
const Colour kInkDim(0xff8f999a);
const Colour kGold(0xffe9b943);
const Colour kTeal(0xff55c5bf);
const Colour kIvory(0xffe8e0cf);
const Colour kEbony(0xff15191a);

// Narrows a layout area, held in double pixels, to the float rectangle JUCE draws with. Fractions
// of a pixel are kept, so edges can fall between pixels and come out blended.
Rect areaRect(const Area& a) {
    return {static_cast<float>(a.x0()), static_cast<float>(a.y0()), static_cast<float>(a.width()),
            static_cast<float>(a.height())};
}

// Printed text in the stroke font. `weight` is the stroke width in cap heights.
struct Caption {
    // In pixels, while the other two fields are relative to it: a 12 pixel caption of weight 0.15
    // is stroked 1.8 pixels wide.
    float capHeight;
    float weight = 0.13f;
    // Goes to both textOutline() and textWidth(), so that the measured width matches what is
    // printed.
    float tracking = 0.3f;
};

// `left` and `top` are the pixel position of the outline's origin. The outline is built in units
// of one cap height and scaled on the way to the page.
void printText(juce::Graphics& g, std::string_view text, float left, float top, const Caption& style, Colour colour) {
    const auto outline = textOutline(text, style.tracking);
    g.setColour(colour);
    // JUCE applies the transform to the path's points before it strokes them, so the stroke width
    // isn't scaled with the path and must be given in pixels here.
    g.strokePath(outline,
                 juce::PathStrokeType(style.weight * style.capHeight, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded),
                 juce::AffineTransform::scale(style.capHeight).translated(left, top));
}

void printCentred(juce::Graphics& g, std::string_view text, float centreX, float top, const Caption& style,
                  Colour colour) {
    // textWidth() answers in cap heights, hence the scaling; half of the result is then taken off
    // the centre to find the left edge.
    const float width = textWidth(text, style.tracking) * style.capHeight;
    printText(g, text, centreX - 0.5f * width, top, style, colour);
}

// Lets callers set something beside or under a caption, as the logo's rule and the second text on
// the rail do.
float printedWidth(std::string_view text, const Caption& style) {
    return textWidth(text, style.tracking) * style.capHeight;
}

// A soft shadow: a stack of growing, faint copies of a rounded rectangle.
void softShadow(juce::Graphics& g, Rect r, float corner, float spread, float alpha, Point<float> offset) {
    // Each copy carries an eighth of `alpha`. They blend over one another, so the middle ends a
    // little lighter than `alpha` (0.55 gives about 0.43), and the shade fades outwards as fewer
    // copies overlap.
    const int steps = 8;
    for (int i = steps; i >= 1; --i) {
        // Runs from the full spread down to an eighth of it; the corner radius grows by the same
        // amount to keep the outline's shape.
        const float grow = spread * static_cast<float>(i) / steps;
        g.setColour(juce::Colours::black.withAlpha(alpha / steps));
        g.fillRoundedRectangle(r.translated(offset.x, offset.y).expanded(grow), corner + grow);
    }
}

// The round counterpart of softShadow(), with ten steps instead of eight. It only lays down the
// shade, so the object itself has to be drawn afterwards.
void softShadowEllipse(juce::Graphics& g, Point<float> centre, float radius, float spread, float alpha,
                       Point<float> offset) {
    const int steps = 10;
    for (int i = steps; i >= 1; --i) {
        const float r = radius + spread * static_cast<float>(i) / steps;
        g.setColour(juce::Colours::black.withAlpha(alpha / steps));
        g.fillEllipse(centre.x + offset.x - r, centre.y + offset.y - r, 2 * r, 2 * r);
    }
}

// A recess cut into the panel: dark floor, shadowed upper edge, lit lower lip.
void recess(juce::Graphics& g, Rect r, float corner, Colour floor) {
    // The order makes the lips. The white copy sits 1.5 pixels low and the black one 1 pixel high,
    // so the black covers all of the white but a sliver about 2.5 pixels high at the bottom, and
    // the floor then covers the middle of both.
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRoundedRectangle(r.expanded(2.0f).translated(0.0f, 1.5f), corner + 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(r.expanded(2.0f).translated(0.0f, -1.0f), corner + 2.0f);
    g.setColour(floor);
    g.fillRoundedRectangle(r, corner);
    // Confines the strips below to the rounded floor, and gives the caller its own clip region
    // back on return.
    juce::Graphics::ScopedSaveState save(g);
    juce::Path clip;
    clip.addRoundedRectangle(r, corner);
    g.reduceClipRegion(clip);
    // Six strips from the top edge, 9, 7.5, 6, 4.5, 3 and 1.5 pixels high. The topmost 1.5 pixels
    // lie under all six and lose about 54 percent of their light, the lowest band only 12 percent.
    for (int i = 0; i < 6; ++i) {
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.fillRect(r.withHeight(static_cast<float>(6 - i) * 1.5f));
    }
}

// A raised push button with a printed legend on its cap.
void pushButton(juce::Graphics& g, Rect r, Colour cap, std::string_view legend = {}, Colour legendColour = kInk) {
    // Shadow, dark surround, cap and legend go down in this order, each covering the middle of the
    // one before. The surround leaves a 3 pixel dark ring, so neighbouring buttons need more than
    // 6 pixels between them to stay apart.
    softShadow(g, r, 4.0f, 5.0f, 0.55f, {0.0f, 3.0f});
    g.setColour(kRecess);
    g.fillRoundedRectangle(r.expanded(3.0f), 6.0f);
    juce::ColourGradient face(cap.brighter(0.25f), r.getX(), r.getY(), cap.darker(0.35f), r.getX(), r.getBottom(),
                              false);
    // Puts the plain cap colour just above the middle, between the lighter top and the darker
    // bottom.
    face.addColour(0.45, cap);
    g.setGradientFill(face);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.22f));
    g.drawLine(r.getX() + 4.0f, r.getY() + 1.0f, r.getRight() - 4.0f, r.getY() + 1.0f, 1.2f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
    // Buttons captioned outside the cap, such as those of the transport and the edit column, pass
    // no legend and stay blank.
    if (!legend.empty()) {
        // The signs sit on their own centre line (0.55 of the cap height), so they are centred on that.
        const bool sign = legend == "-" || legend == "+";
        // Signs are printed larger than words would be: on a 30 pixel cap a sign gets a cap height
        // of 15 pixels and starts 8.25 above the centre.
        const Caption style{(sign ? 0.5f : 0.36f) * r.getHeight(), 0.15f, 0.2f};
        const float top = r.getCentreY() - (sign ? 0.55f : 0.5f) * style.capHeight;
        printCentred(g, legend, r.getCentreX(), top, style, legendColour);
    }
}

// A cross-head screw.
void screw(juce::Graphics& g, Point<float> c) {
    const float r = 7.0f;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(c.x - r - 1.5f, c.y - r - 0.5f, 2 * r + 3.0f, 2 * r + 3.0f);
    juce::ColourGradient head(Colour(0xff8a9196), c.x - r, c.y - r, Colour(0xff2e3337), c.x + r, c.y + r, false);
    g.setGradientFill(head);
    g.fillEllipse(c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour(Colour(0xff1a1d20));
    const float s = 0.6f * r;
    g.drawLine(c.x - s, c.y - s, c.x + s, c.y + s, 2.0f);
    g.drawLine(c.x - s, c.y + s, c.x + s, c.y - s, 2.0f);
}

// Bracket line under a section caption: a thin rule with short downward ends.
void bracket(juce::Graphics& g, float x0, float x1, float y, Colour colour) {
    // The 1.6 pixel thickness lies inside x0 to x1 and below y, so the bracket never reaches past
    // the span it is given; the end ticks hang 6 pixels down from y.
    g.setColour(colour);
    g.fillRect(x0, y, x1 - x0, 1.6f);
    g.fillRect(x0, y, 1.6f, 6.0f);
    g.fillRect(x1 - 1.6f, y, 1.6f, 6.0f);
}

// Deterministic grain: a tiny linear congruential generator with a fixed seed.
struct Grain {
    // Every new Grain starts from this value and so repeats the same sequence. Changing it, or the
    // number of draws per row, changes the picture and makes the committed file fail its test.
    std::uint32_t state = 0x5eed1234u;
    float next() {
        // Relies on unsigned 32-bit wraparound as the modulus.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in such a generator. The 24 bits left fit a
        // float exactly, so the result lies in 0 up to but not including 1.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Paints the whole picture area first, since everything else is laid over it. The backdrop colour
// is left showing only outside the body's rounded corners.
void drawBody(juce::Graphics& g) {
    g.fillAll(kBackdrop);

    juce::Path body;
    body.addRoundedRectangle(0.0f, 0.0f, kW, kH, 14.0f);
    g.setColour(kCheekColour);
    g.fillPath(body);

    // Control surface.
    const Rect surface(kCheek, 0.0f, kW - 2 * kCheek, kRailTop);
    // The gradient ends at the bottom of the panel while the fill runs on to the rail; below that
    // point the colour simply stays kPanelLow.
    g.setGradientFill(juce::ColourGradient(kPanelHigh, 0.0f, 0.0f, kPanelLow, 0.0f, kPanelBottom, false));
    g.fillRect(surface);

    // Brushed grain across the surface, one faint row at a time.
    Grain grain;
    // One random number per row decides both tone and strength: 0.75 gives white at alpha 0.009,
    // 0.25 gives black at the same alpha, and 0.5 gives nothing. The peak of 0.018 keeps the panel
    // even enough for the test that compares its calm area with a single sample.
    for (int y = 0; y < static_cast<int>(kRailTop); ++y) {
        const float n = grain.next();
        const bool light = n > 0.5f;
        g.setColour((light ? juce::Colours::white : juce::Colours::black).withAlpha(0.018f * std::abs(n - 0.5f) * 2.0f));
        g.fillRect(surface.getX(), static_cast<float>(y), surface.getWidth(), 1.0f);
    }

    // A broad, faint sheen from the upper left.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.045f), 420.0f, -160.0f,
                                           juce::Colours::transparentWhite, 1500.0f, 500.0f, true));
    // The radial gradient reaches about 1266 pixels from its centre at x 420, so to the right of
    // roughly x 1686 it adds nothing and the panel there stays plain.
    g.fillRect(surface);

    // Top edge highlight and the seam to the cheeks.
    g.setColour(juce::Colours::white.withAlpha(0.16f));
    g.fillRect(surface.getX(), 0.0f, surface.getWidth(), 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // Each seam straddles the edge of a cheek. The cheeks painted next cover its outer half, which
    // leaves one dark pixel on the panel side.
    g.fillRect(kCheek - 1.0f, 0.0f, 2.0f, kH);
    g.fillRect(kW - kCheek - 1.0f, 0.0f, 2.0f, kH);

    // End cheeks: rounded blocks with a lit inner edge.
    for (const float x : {0.0f, kW - kCheek}) {
        const Rect cheek(x, 0.0f, kCheek, kH);
        juce::ColourGradient shade(Colour(0xff24282c), cheek.getX(), 0.0f, Colour(0xff121416), cheek.getRight(), 0.0f,
                                   false);
        // The right cheek mirrors the left one, so both are lighter at the picture's edge and
        // darker towards the panel. A positive x is what marks the right cheek.
        if (x > 0.0f) shade = juce::ColourGradient(Colour(0xff121416), cheek.getX(), 0.0f, Colour(0xff24282c),
                                                   cheek.getRight(), 0.0f, false);
        g.setGradientFill(shade);
        // The clip keeps the square cheek rectangle out of the rounded corners. Being scoped to
        // the loop body, it ends before the next cheek and the rail.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(body);
        g.fillRect(cheek);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRect(x > 0.0f ? cheek.getX() + 2.0f : cheek.getRight() - 4.0f, 0.0f, 1.5f, kH);
    }

    // Front rail below the keys.
    const Rect rail(kCheek, kRailTop, kW - 2 * kCheek, kH - kRailTop);
    g.setGradientFill(juce::ColourGradient(Colour(0xff2a2f33), 0.0f, rail.getY(), Colour(0xff15181a), 0.0f, kH, false));
    {
        // Saving the state keeps the gradient chosen just above as the current fill, so it still
        // applies inside the block.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(body);
        g.fillRect(rail);
    }
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.fillRect(rail.getX(), rail.getY() + 1.0f, rail.getWidth(), 1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(rail.getX(), rail.getY() - 1.0f, rail.getWidth(), 1.5f);

    // Accent rule along the lower edge of the control surface.
    g.setColour(kTeal.withAlpha(0.85f));
    // The two rules sit in the strip between the control plate, which ends at 356, and the keybed,
    // which starts at 384.
    g.fillRect(60.0f, 366.0f, kW - 120.0f, 2.5f);
    g.setColour(kGold.withAlpha(0.8f));
    g.fillRect(60.0f, 371.0f, kW - 120.0f, 1.5f);

    for (const auto p : {Point<float>(44.0f, 24.0f), Point<float>(kW - 44.0f, 24.0f),
                         Point<float>(44.0f, 332.0f), Point<float>(kW - 44.0f, 332.0f)})
        screw(g, p);
}

// The control plate: a slightly sunken field holding the knob, the display and the buttons.
void drawControlPlate(juce::Graphics& g) {
    // Spans x 618 to 1556 and y 16 to 356, from left of the knob to right of the edit column. It
    // is mostly translucent black over the grain, so it must be drawn before the things that stand
    // on it or it would darken them.
    const Rect plate(618.0f, 16.0f, 1556.0f - 618.0f, 340.0f);
    g.setColour(juce::Colours::white.withAlpha(0.09f));
    g.drawRoundedRectangle(plate.translated(0.0f, 1.0f), 10.0f, 1.2f);
    g.setColour(juce::Colours::black.withAlpha(0.18f));
    g.fillRoundedRectangle(plate, 10.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawRoundedRectangle(plate, 10.0f, 1.2f);
}

// A speaker grille beside the controls: horizontal slots in a shallow recess.
void drawGrille(juce::Graphics& g) {
    const Rect field(1590.0f, 40.0f, 150.0f, 296.0f);
    recess(g, field, 8.0f, Colour(0xff1c2023));
    // The first slot starts at y 54 and the last at 318, which makes 23 slots and leaves a margin
    // at the bottom of the field.
    for (float y = field.getY() + 14.0f; y < field.getBottom() - 10.0f; y += 12.0f) {
        const Rect slot(field.getX() + 14.0f, y, field.getWidth() - 28.0f, 5.0f);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        // The pale copy shows only as a thin lip below the slot, because the dark slot drawn next
        // covers the rest.
        g.fillRoundedRectangle(slot.translated(0.0f, 1.5f), 2.5f);
        g.setColour(Colour(0xff030404));
        g.fillRoundedRectangle(slot, 2.5f);
    }
}

void drawLogo(juce::Graphics& g) {
    const float left = 74.0f;
    const Caption name{70.0f, 0.135f, 0.34f};
    // A faint embossed shadow under the name.
    printText(g, "VIREO", left + 1.5f, 58.0f + 2.5f, name, juce::Colours::black.withAlpha(0.55f));
    printText(g, "VIREO", left, 58.0f, name, kInk);
    // Measured with the same style that printed the name, so the teal rule is as long as the name
    // and the maker's text begins 30 pixels after it.
    const float nameWidth = printedWidth("VIREO", name);

    const Caption sub{16.0f, 0.15f, 0.5f};
    printText(g, "FM SYNTHESIZER", left + 2.0f, 150.0f, sub, kGold);
    g.setColour(kTeal);
    g.fillRect(left, 140.0f, nameWidth, 2.5f);

    const Caption maker{12.0f, 0.15f, 0.55f};
    printText(g, "BRINDLE AUDIO", left + nameWidth + 30.0f, 112.0f, maker, kInkDim);
}

// The eight four-operator routings, printed as a small chart: operators 1..4 at grid positions
// (column offset, row), the modulation links, and the carriers on the bottom row.
struct Routing {
    // x counts columns of 18 pixels from the middle of the cell, y counts rows from 0 at the top
    // to 3. The row carries meaning too: drawRoutingChart() treats anything below 2.5 as a
    // carrier, so modulators must stay on rows 0 to 2.
    std::array<Point<float>, 4> at; // operator 1..4
    // A modulator of 0 skips the entry. Otherwise both numbers must be 1 to 4, as they are turned
    // into array indices by subtracting one.
    std::array<std::array<int, 2>, 3> links; // modulator -> modulated (1-based), 0 = none
};

// The position in the table plus one is the number printed under the chart. In the second entry,
// for example, operators 3 and 4 stand side by side on row 1, both feed operator 2 on row 2, and
// that feeds operator 1, the only carrier.
constexpr std::array<Routing, 8> kRoutings{{
    {{{{0, 3}, {0, 2}, {0, 1}, {0, 0}}}, {{{4, 3}, {3, 2}, {2, 1}}}},
    {{{{0, 3}, {0, 2}, {-0.5f, 1}, {0.5f, 1}}}, {{{3, 2}, {4, 2}, {2, 1}}}},
    {{{{0, 3}, {-0.5f, 2}, {-0.5f, 1}, {0.5f, 2}}}, {{{3, 2}, {2, 1}, {4, 1}}}},
    {{{{0, 3}, {-0.5f, 2}, {0.5f, 2}, {0.5f, 1}}}, {{{4, 3}, {3, 1}, {2, 1}}}},
    {{{{-0.5f, 3}, {-0.5f, 2}, {0.5f, 3}, {0.5f, 2}}}, {{{2, 1}, {4, 3}, {0, 0}}}},
    {{{{-1, 3}, {0, 3}, {1, 3}, {0, 2}}}, {{{4, 1}, {4, 2}, {4, 3}}}},
    {{{{-1, 3}, {0, 3}, {1, 3}, {1, 2}}}, {{{4, 3}, {0, 0}, {0, 0}}}},
    {{{{-1.5f, 3}, {-0.5f, 3}, {0.5f, 3}, {1.5f, 3}}}, {{{0, 0}, {0, 0}, {0, 0}}}},
}};

// Draws each routing in a 68 pixel cell, wires first and boxes last. Wires run from centre to
// centre, and the boxes hide the parts that lie inside them.
void drawRoutingChart(juce::Graphics& g) {
    const float left = 74.0f, top = 204.0f, cellW = 68.0f;
    const float box = 15.0f, stepX = 18.0f, stepY = 22.0f;
    const Caption title{11.0f, 0.16f, 0.5f};
    printText(g, "ALGORITHM", left, top, title, kInkDim);
    bracket(g, left, left + 8 * cellW - 14.0f, top + 18.0f, kInkDim.withAlpha(0.6f));

    const Colour line = kInk.withAlpha(0.7f);
    for (std::size_t k = 0; k < kRoutings.size(); ++k) {
        const auto& routing = kRoutings[k];
        // The 7 pixel shift is half of the 14 cut from the bracket's length, which centres the row
        // of cells under the bracket: centres run from 101 to 577, around its middle at 339.
        const float cx = left + (static_cast<float>(k) + 0.5f) * cellW - 7.0f;
        const float cy0 = top + 36.0f;
        // Pixel centre of an operator's box, for op 1 to 4. Row 0 is centred at y 247.5 and row 3
        // at 313.5.
        auto centre = [&](int op) {
            const auto p = routing.at[static_cast<std::size_t>(op - 1)];
            return Point<float>(cx + p.x * stepX, cy0 + p.y * stepY + 0.5f * box);
        };
        g.setColour(line);
        for (const auto& link : routing.links) {
            if (link[0] == 0) continue;
            const auto a = centre(link[0]);
            const auto b = centre(link[1]);
            // Operators in the same column are joined by a straight line. The tolerance absorbs
            // rounding in the float positions; other pairs get a stepped wire that goes down,
            // across at half height, and down again.
            if (std::abs(a.x - b.x) < 0.1f) {
                g.drawLine(a.x, a.y, b.x, b.y, 1.4f);
            } else {
                const float midY = a.y + 0.5f * (b.y - a.y);
                g.drawLine(a.x, a.y, a.x, midY, 1.4f);
                g.drawLine(a.x, midY, b.x, midY, 1.4f);
                g.drawLine(b.x, midY, b.x, b.y, 1.4f);
            }
        }
        // Output bus under the carriers.
        float busLeft = 1e9f, busRight = -1e9f;
        // Five pixels below the bottom row of boxes, whose lower edge is three row steps plus one
        // box under cy0.
        const float busY = cy0 + 3 * stepY + box + 5.0f;
        for (int op = 1; op <= 4; ++op) {
            const auto c = centre(op);
            // Modulators get no stem to the bus. Every routing in the table has at least one
            // carrier, so the placeholder limits are always replaced; with a single carrier both
            // limits meet at its stem.
            if (routing.at[static_cast<std::size_t>(op - 1)].y < 2.5f) continue;
            busLeft = std::min(busLeft, c.x);
            busRight = std::max(busRight, c.x);
            g.drawLine(c.x, c.y, c.x, busY, 1.4f);
        }
        g.drawLine(busLeft, busY, busRight, busY, 1.4f);
        // Feedback loop on operator 4.
        const auto f = centre(4);
        // Leaves the box at its top, passes 4 pixels above and 3 to the right, and comes back into
        // the right side. The 7 pixel gap between rows leaves room for it.
        juce::Path loop;
        loop.startNewSubPath(f.x, f.y - 0.5f * box);
        loop.lineTo(f.x, f.y - 0.5f * box - 4.0f);
        loop.lineTo(f.x + 0.5f * box + 3.0f, f.y - 0.5f * box - 4.0f);
        loop.lineTo(f.x + 0.5f * box + 3.0f, f.y);
        loop.lineTo(f.x + 0.5f * box, f.y);
        g.strokePath(loop, juce::PathStrokeType(1.2f));

        for (int op = 1; op <= 4; ++op) {
            const auto c = centre(op);
            const Rect r(c.x - 0.5f * box, c.y - 0.5f * box, box, box);
            const bool carrier = routing.at[static_cast<std::size_t>(op - 1)].y > 2.5f;
            g.setColour(carrier ? kTeal : Colour(0xff3a4247));
            g.fillRect(r);
            g.setColour(kInk.withAlpha(0.8f));
            g.drawRect(r, 1.0f);
            // Zero-terminated so that it converts to the string_view printCentred() takes.
            const char digit[2] = {static_cast<char>('0' + op), 0};
            printCentred(g, digit, c.x, c.y - 4.0f, {8.0f, 0.17f, 0.0f}, carrier ? Colour(0xff102020) : kInk);
        }
        const char number[2] = {static_cast<char>('1' + k), 0};
        printCentred(g, number, cx, busY + 8.0f, {10.0f, 0.16f, 0.0f}, kInkDim);
    }
}

// Builds the knob from the outside in: scale, skirt, cap, pointer. All radii derive from half the
// side of the layout square, about 106 pixels, so skirt and cap stay concentric with the control
// placed there.
void drawVolumeKnob(juce::Graphics& g) {
    const Rect area = areaRect(kVolumeKnob);
    const Point<float> c = area.getCentre();
    const float half = 0.5f * area.getWidth();
    constexpr float pi = juce::MathConstants<float>::pi;
    const float start = -0.75f * pi, end = 0.75f * pi;
    // Angle 0 points straight up and grows clockwise, which is why x takes the sine and y the
    // negated cosine. The scale runs from -135 degrees at the lower left to +135 at the lower
    // right.
    auto polar = [&](float angle, float radius) {
        return Point<float>(c.x + radius * std::sin(angle), c.y - radius * std::cos(angle));
    };

    // Scale: eleven printed steps with a fine division between them.
    for (int i = 0; i <= 20; ++i) {
        const float a = start + (end - start) * static_cast<float>(i) / 20.0f;
        // Even steps are the long, bright ones: 11 of the 21 marks. Both kinds end at the same
        // outer radius.
        const bool major = i % 2 == 0;
        const auto p0 = polar(a, major ? half - 18.0f : half - 14.0f);
        const auto p1 = polar(a, half - 5.0f);
        g.setColour(major ? kInk : kInkDim);
        g.drawLine({p0, p1}, major ? 2.6f : 1.5f);
    }
    const Caption digits{12.0f, 0.16f, 0.15f};
    for (const auto& [text, a] : {std::pair<std::string_view, float>{"0", start}, {"10", end}}) {
        const auto p = polar(a, half + 8.0f);
        printCentred(g, text, p.x, p.y - 2.0f, digits, kInkDim);
    }

    // Skirt with a knurled rim.
    const float skirt = half - 24.0f;
    // The skirt is about 82 pixels in radius and leaves 6 free before the long marks begin. Its
    // shadow drops 7 pixels and so shades the inner ends of the lower marks, which are already
    // printed.
    softShadowEllipse(g, c, skirt, 12.0f, 0.7f, {0.0f, 7.0f});
    juce::ColourGradient skirtFill(Colour(0xff3b4146), c.x, c.y - skirt, Colour(0xff0f1113), c.x, c.y + skirt, false);
    g.setGradientFill(skirtFill);
    g.fillEllipse(c.x - skirt, c.y - skirt, 2 * skirt, 2 * skirt);
    for (int i = 0; i < 72; ++i) {
        const float a = 2.0f * pi * static_cast<float>(i) / 72.0f;
        // Brightness follows the direction of each ridge and peaks at an angle of -0.6, about 34
        // degrees left of the top, so the rim seems lit from the upper left like the cap.
        const float light = 0.5f + 0.5f * std::cos(a + 0.6f);
        g.setColour(Colour(0xff000000).interpolatedWith(Colour(0xff5a6268), 0.25f + 0.5f * light).withAlpha(0.9f));
        g.drawLine({polar(a, skirt - 9.0f), polar(a, skirt - 1.0f)}, 1.6f);
    }
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawEllipse(c.x - skirt, c.y - skirt, 2 * skirt, 2 * skirt, 1.5f);

    // Cap: machined face with concentric rings and a soft highlight.
    const float cap = skirt - 14.0f;
    softShadowEllipse(g, c, cap, 4.0f, 0.6f, {0.0f, 3.0f});
    juce::ColourGradient capFill(Colour(0xff8a9299), c.x - 0.6f * cap, c.y - cap, Colour(0xff353b40), c.x + 0.5f * cap,
                                 c.y + cap, false);
    capFill.addColour(0.5, Colour(0xff596167));
    g.setGradientFill(capFill);
    g.fillEllipse(c.x - cap, c.y - cap, 2 * cap, 2 * cap);
    // Nearly invisible rings every 3 pixels, stopping short of the cap's radius so that none
    // crosses its edge.
    for (float r = 6.0f; r < cap; r += 3.0f) {
        g.setColour(juce::Colours::white.withAlpha(0.035f));
        g.drawEllipse(c.x - r, c.y - r, 2 * r, 2 * r, 1.0f);
    }
    juce::ColourGradient gloss(juce::Colours::white.withAlpha(0.18f), c.x - 0.3f * cap, c.y - 0.7f * cap,
                               juce::Colours::transparentWhite, c.x, c.y + 0.1f * cap, true);
    g.setGradientFill(gloss);
    g.fillEllipse(c.x - cap, c.y - cap, 2 * cap, 2 * cap);
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.drawEllipse(c.x - cap, c.y - cap, 2 * cap, 2 * cap, 1.2f);

    // Pointer line.
    const float pointer = start + (end - start) * 0.72f;
    // At 0.72 of the 270 degree sweep the pointer stands 59.4 degrees right of the top, just past
    // the seventh step of the scale. The dark copy 1.5 pixels lower goes first, to lie under the
    // gold line.
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawLine({polar(pointer, 0.35f * cap).translated(0.0f, 1.5f), polar(pointer, cap - 6.0f).translated(0.0f, 1.5f)},
               5.0f);
    g.setColour(kGold);
    g.drawLine({polar(pointer, 0.35f * cap), polar(pointer, cap - 6.0f)}, 4.0f);

    printCentred(g, "VOLUME", c.x, area.getBottom() + 10.0f, {15.0f, 0.15f, 0.4f}, kInk);
    printCentred(g, "MASTER", c.x, 36.0f, {11.0f, 0.16f, 0.5f}, kInkDim);
    bracket(g, c.x - 70.0f, c.x + 70.0f, 56.0f, kInkDim.withAlpha(0.6f));
}

// Layers bezel, dark rim and glass. The rim must come before the glass: recess() fills its whole
// rectangle, and only the 5 pixels outside the glass are meant to stay dark, which is where the
// test samples the frame.
void drawDisplay(juce::Graphics& g) {
    const Rect lcd = areaRect(kLcd);
    const Rect bezel = lcd.expanded(16.0f, 14.0f);
    softShadow(g, bezel, 8.0f, 6.0f, 0.5f, {0.0f, 3.0f});
    juce::ColourGradient frame(Colour(0xff3a4045), 0.0f, bezel.getY(), Colour(0xff1b1f22), 0.0f, bezel.getBottom(), false);
    g.setGradientFill(frame);
    g.fillRoundedRectangle(bezel, 8.0f);
    g.setColour(juce::Colours::white.withAlpha(0.15f));
    g.drawRoundedRectangle(bezel.reduced(0.5f), 8.0f, 1.0f);
    recess(g, lcd.expanded(5.0f), 3.0f, Colour(0xff050606));

    // Unlit glass; the window paints the lit glass and its text over exactly this rectangle.
    juce::ColourGradient glass(Colour(0xff8a9c4e), 0.0f, lcd.getY(), Colour(0xffa6b962), 0.0f, lcd.getBottom(), false);
    g.setGradientFill(glass);
    g.fillRect(lcd);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    // A 3 pixel shade along the top makes the glass look set back under the frame.
    g.fillRect(lcd.withHeight(3.0f));

    printText(g, "VOICE", bezel.getX(), bezel.getY() - 24.0f, {11.0f, 0.16f, 0.5f}, kInkDim);
}

// The row holds eight equal slots, read as four -/+ pairs. Captions, brackets and buttons all hang
// at fixed distances below the row's top, so the last button edge, 70 pixels down, must stay
// inside the row's height of about 80.
void drawStepButtons(juce::Graphics& g) {
    const Rect row = areaRect(kStepRow);
    const float slot = row.getWidth() / kStepSlots;
    constexpr std::array<std::string_view, 4> names{"PRESET", "FEEDBACK", "EFFECT", "BALANCE"};
    const Caption style{13.0f, 0.15f, 0.3f};
    for (int pair = 0; pair < 4; ++pair) {
        // Left edge of the pair; one slot further on is the line between its two buttons, where
        // the caption is centred.
        const float x0 = row.getX() + 2.0f * static_cast<float>(pair) * slot;
        const float centre = x0 + slot;
        printCentred(g, names[static_cast<std::size_t>(pair)], centre, row.getY() + 5.0f, style,
                     pair == 0 ? kGold : kInk);
        bracket(g, x0 + 8.0f, x0 + 2.0f * slot - 8.0f, row.getY() + 25.0f, kInkDim.withAlpha(0.7f));
        for (int k = 0; k < 2; ++k) {
            const float sx = x0 + static_cast<float>(k) * slot;
            // Eight pixels are left free on each side, so a slot of about 54.6 pixels holds a cap
            // of about 38.6.
            const Rect button(sx + 8.0f, row.getY() + 40.0f, slot - 16.0f, 30.0f);
            pushButton(g, button, Colour(0xff4a5157), k == 0 ? "-" : "+");
        }
    }
}

// The areas supply only the horizontal centre; heights are fixed in pixels. Caps span y 78 to 110,
// inside the click regions that end near 145.
void drawTransport(juce::Graphics& g) {
    const Caption style{13.0f, 0.15f, 0.3f};
    for (const auto& [area, name, cap] : {std::tuple{kStopCont, std::string_view("STOP/CONT"), Colour(0xff4a5157)},
                                          std::tuple{kStart, std::string_view("START"), Colour(0xff2f7f79)}}) {
        const Rect r = areaRect(area);
        const Rect button(r.getCentreX() - 34.0f, 78.0f, 68.0f, 32.0f);
        printCentred(g, name, r.getCentreX(), 50.0f, style, kInk);
        pushButton(g, button, cap);
    }
}

void drawEditColumn(juce::Graphics& g) {
    const Rect column = areaRect(kEditColumn);
    const float cx = column.getCentreX();
    // Divides the column at about y 159. The first button and its caption end above it, at 135,
    // and the second button starts 22 pixels below, so each lies in its own half.
    const float split = static_cast<float>(kEditSplitV * kHeight);
    const Caption title{14.0f, 0.15f, 0.35f};
    printCentred(g, "EASY EDIT", cx, 32.0f, title, kGold);
    bracket(g, column.getX() + 4.0f, column.getRight() - 4.0f, 54.0f, kInkDim.withAlpha(0.7f));

    const Caption label{12.0f, 0.15f, 0.28f};
    const Rect first(cx - 36.0f, 78.0f, 72.0f, 32.0f);
    pushButton(g, first, Colour(0xff4a5157));
    printCentred(g, "OPERATORS", cx, first.getBottom() + 13.0f, label, kInk);

    const Rect second(cx - 36.0f, split + 22.0f, 72.0f, 32.0f);
    pushButton(g, second, Colour(0xff4a5157));
    printCentred(g, "MODULATION", cx, second.getBottom() + 13.0f, label, kInk);
}

// The well is sized around both wheels, with 26 pixels to spare at the sides, 52 above for the
// heading and 60 below for the names.
void drawWheelWell(juce::Graphics& g) {
    const Rect pitch = areaRect(kPitchWheel);
    const Rect mod = areaRect(kModWheel);
    const Rect well(pitch.getX() - 26.0f, pitch.getY() - 52.0f, mod.getRight() - pitch.getX() + 52.0f,
                    pitch.getHeight() + 112.0f);
    recess(g, well, 10.0f, Colour(0xff181b1e));
    for (const auto& [slotArea, name] : {std::pair{pitch, std::string_view("PITCH")}, std::pair{mod, std::string_view("MOD")}}) {
        const Rect slot = slotArea.expanded(5.0f, 6.0f);
        // The slot reaches 5 pixels past the wheel at the sides and 6 at top and bottom, and this
        // dark border stays visible around the wheel's area.
        recess(g, slot, 4.0f, Colour(0xff050607));
        // The wheel itself, dimly, for the window draws its own on top.
        const Rect face = slotArea.reduced(3.0f, 3.0f);
        juce::ColourGradient shade(Colour(0xff151b1b), face.getX(), face.getY(), Colour(0xff3e4848), face.getRight(),
                                   face.getCentreY(), false);
        g.setGradientFill(shade);
        g.fillRoundedRectangle(face, 3.0f);
        for (float y = face.getY() + 2.0f; y < face.getBottom(); y += 3.0f) {
            g.setColour(Colour(0xff0e1212));
            g.fillRect(face.getX(), y, face.getWidth(), 1.0f);
        }
        printCentred(g, name, slotArea.getCentreX(), slotArea.getBottom() + 19.0f, {13.0f, 0.15f, 0.3f}, kInk);
    }
    printCentred(g, "WHEELS", well.getCentreX(), well.getY() + 16.0f, {11.0f, 0.16f, 0.45f}, kInkDim);
}

// Works from back to front: bed, white keys, rail shadow, black keys. The black keys come last
// because each lies across two white ones, and drawing them after the rail shadow keeps it off
// them.
void drawKeyboard(juce::Graphics& g) {
    const Rect keys = areaRect(kKeyboard);
    const float keyW = keys.getWidth() / kWhiteKeys;

    // Keybed: a deep well with felt along the back.
    const Rect bed(keys.getX() - 14.0f, kPanelBottom, keys.getWidth() + 28.0f, kRailTop - kPanelBottom);
    g.setColour(kRecess);
    g.fillRect(bed);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(bed.getX() - 2.0f, bed.getY(), 2.0f, bed.getHeight());
    g.fillRect(bed.getRight(), bed.getY(), 2.0f, bed.getHeight());
    g.setColour(Colour(0xff5a2226));
    g.fillRect(keys.getX() - 4.0f, keys.getY() - 6.0f, keys.getWidth() + 8.0f, 6.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(keys.getX() - 4.0f, keys.getY() - 6.0f, keys.getWidth() + 8.0f, 1.5f);

    // White keys.
    for (int i = 0; i < kWhiteKeys; ++i) {
        const Rect key(keys.getX() + static_cast<float>(i) * keyW, keys.getY(), keyW, keys.getHeight());
        const Rect face = key.withTrimmedLeft(1.0f).withTrimmedRight(1.0f);
        juce::ColourGradient fill(kIvory.darker(0.12f), 0.0f, face.getY(), kIvory, 0.0f, face.getY() + 40.0f, false);
        fill.addColour(0.9, kIvory.brighter(0.05f));
        g.setGradientFill(fill);
        // The flat part stops 12 pixels above the front edge while the rounded piece below begins
        // 14 above it, so the two overlap and no gap opens between them.
        g.fillRect(face.withTrimmedBottom(12.0f));
        // Rounded front edge.
        g.setGradientFill(juce::ColourGradient(kIvory.darker(0.08f), 0.0f, face.getBottom() - 12.0f,
                                               kIvory.darker(0.45f), 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle(face.withTop(face.getBottom() - 14.0f), 2.5f);
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.fillRect(face.getX(), face.getY(), 1.0f, face.getHeight() - 12.0f);
        g.setColour(Colour(0xff6d665a));
        // The dividing line is centred on the key's left edge, in the space left by trimming a
        // pixel from each face. The next key's face starts beyond it and doesn't paint over it.
        g.fillRect(key.getX() - 0.5f, key.getY(), 1.0f, key.getHeight());
    }
    // Shadow of the back rail on the keys.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.35f), 0.0f, keys.getY(),
                                           juce::Colours::transparentBlack, 0.0f, keys.getY() + 18.0f, false));
    g.fillRect(keys.withHeight(18.0f));

    // Black keys.
    const float blackW = static_cast<float>(kBlackKeyWidth) * keyW;
    const float blackH = static_cast<float>(kBlackKeyLength) * keys.getHeight();
    // The integer division gives 5 octaves for 36 white keys, and the one left over, the top C,
    // gets no black key.
    for (int octave = 0; octave < kWhiteKeys / 7; ++octave) {
        for (const double offset : kBlackKeyOffsets) {
            // Offsets count white-key widths from the octave's C to the black key's left edge. The
            // first one in the second octave is at 7 + 0.58 = 7.58 widths, which puts it near x
            // 629.
            const float x = keys.getX() + (static_cast<float>(octave * 7) + static_cast<float>(offset)) * keyW;
            const Rect key(x, keys.getY(), blackW, blackH);
            softShadow(g, key, 2.0f, 6.0f, 0.5f, {3.0f, 4.0f});
            g.setColour(Colour(0xff050607));
            g.fillRoundedRectangle(key, 2.0f);
            // Top with a slanted front and lit sides.
            const Rect top = key.reduced(4.0f, 0.0f).withTrimmedBottom(16.0f);
            g.setGradientFill(juce::ColourGradient(kEbony, 0.0f, top.getY(), kEbony.brighter(0.35f), 0.0f,
                                                   top.getBottom(), false));
            g.fillRect(top);
            g.setColour(juce::Colours::white.withAlpha(0.16f));
            g.fillRect(top.getX(), top.getY(), 1.5f, top.getHeight());
            g.setGradientFill(juce::ColourGradient(Colour(0xff3a4144), 0.0f, top.getBottom(), Colour(0xff101314), 0.0f,
                                                   key.getBottom(), false));
            // The front face starts exactly where the top ends and stops 2 pixels short of the
            // key, leaving a dark edge from the fill beneath.
            g.fillRect(key.reduced(2.0f, 0.0f).withTop(top.getBottom()).withTrimmedBottom(2.0f));
        }
    }
}

// Maker and model along the left of the front rail; its right end stays plain for the level meter.
void drawRail(juce::Graphics& g) {
    const Caption style{10.0f, 0.16f, 0.6f};
    printText(g, "BRINDLE AUDIO", 60.0f, 697.0f, style, kInkDim);
    // Starts 30 pixels after the end of the first text, which itself begins at x 60.
    printText(g, "VIREO  FM SYNTHESIZER", 90.0f + printedWidth("BRINDLE AUDIO", style), 697.0f, style,
              kInkDim.withAlpha(0.6f));
}

// Copies the image row by row, left to right, into packed ARGB. Both draw() and decodePng() end
// here, so their results can be compared word for word.
Pixels toPixels(const juce::Image& image) {
    Pixels out{image.getWidth(), image.getHeight(), {}};
    out.argb.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.argb.push_back(data.getPixelColour(x, y).getARGB());
    return out;
}

} // namespace

// Paints back to front on an opaque image. The software image type is asked for explicitly,
// because a platform's native renderer could smooth edges differently and break the exact match
// with the committed file. The keybed also overlaps the right edge of the wheel well by about 5
// pixels, so their order shows in the picture.
Pixels draw() {
    juce::Image image(juce::Image::RGB, kWidth, kHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        drawBody(g);
        drawControlPlate(g);
        drawGrille(g);
        drawLogo(g);
        drawRoutingChart(g);
        drawVolumeKnob(g);
        drawDisplay(g);
        drawStepButtons(g);
        drawTransport(g);
        drawEditColumn(g);
        drawWheelWell(g);
        drawKeyboard(g);
        drawRail(g);
    }
    // The Graphics object is gone by now, so all drawing is finished before the pixels are read.
    return toPixels(image);
}

// Returns an empty vector if the PNG can't be written. The image has no alpha channel, so only
// opaque pixels survive the trip unchanged.
std::vector<std::uint8_t> encodePng(const Pixels& pixels) {
    // Left uncleared, as the loop below writes every pixel.
    juce::Image image(juce::Image::RGB, pixels.width, pixels.height, false, juce::SoftwareImageType());
    {
        // The inner block ends this write access before the image is handed to the PNG writer.
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) data.setPixelColour(x, y, Colour(pixels.at(x, y)));
    }
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, stream)) return {};
    const auto* begin = static_cast<const std::uint8_t*>(stream.getData());
    // Copies the bytes out, since the stream's buffer goes away with the stream.
    return {begin, begin + stream.getDataSize()};
}

// Gives back an empty Pixels when the bytes can't be read as an image. JUCE picks the decoder from
// the data itself, so other formats it knows are accepted as well.
Pixels decodePng(const std::vector<std::uint8_t>& bytes) {
    const auto image = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
    if (!image.isValid()) return {};
    return toPixels(image);
}

} // namespace facade
