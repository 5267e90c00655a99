// The committed front-panel picture is exactly what facadegen draws, and the drawing prints each
// item where the window lays its controls over it (sampled away from anti-aliased edges).
#include "Facade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using facade::Area;
using facade::Pixels;

struct Rgb {
    int r, g, b;
};

Rgb rgb(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff)};
}

int brightness(Rgb c) {
    return (c.r + c.g + c.b) / 3;
}

int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class FacadePicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { drawn = new Pixels(facade::draw()); }
    static void TearDownTestSuite() {
        delete drawn;
        drawn = nullptr;
    }

    // The colour at picture fractions (u, v).
    static Rgb at(double u, double v) {
        return rgb(drawn->at(static_cast<int>(u * facade::kWidth), static_cast<int>(v * facade::kHeight)));
    }
    static Rgb atPixel(double x, double y) { return rgb(drawn->at(static_cast<int>(x), static_cast<int>(y))); }

    // Plain panel finish, from the calm area at the right.
    static Rgb panel() { return at(0.9, 0.25); }

    static inline Pixels* drawn = nullptr;
};

TEST_F(FacadePicture, CommittedFileMatchesTheGenerator) {
    const auto path = std::filesystem::path(VIREO_SOURCE_DIR) / "resources" / "Facade.png";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; run facadegen";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto committed = facade::decodePng(bytes);
    ASSERT_EQ(committed.width, 2172);
    ASSERT_EQ(committed.height, 724);
    ASSERT_EQ(drawn->width, 2172);
    ASSERT_EQ(drawn->height, 724);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < committed.argb.size(); ++i)
        if (committed.argb[i] != drawn->argb[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at x " << first % 2172 << ", y " << first / 2172
                             << "; the committed picture differs from the generator: run facadegen";
}

// The areas are the window's own fractions; the drawing and the samples below both follow them.
TEST(FacadeLayout, AreasAreWhereTheWindowLaysItsControls) {
    struct Case {
        const char* name;
        Area area, expected;
    };
    const Case cases[] = {
        {"pitch wheel", facade::kPitchWheel, {0.033, 0.62, 0.059, 0.83}},
        {"mod wheel", facade::kModWheel, {0.071, 0.62, 0.097, 0.83}},
        {"keyboard", facade::kKeyboard, {0.113, 0.543, 0.952, 0.925}},
        {"display", facade::kLcd, {0.426, 0.207, 0.627, 0.281}},
        {"step row", facade::kStepRow, {0.426, 0.31, 0.627, 0.42}},
        {"stop/cont", facade::kStopCont, {0.52, 0.0, 0.57, 0.2}},
        {"start", facade::kStart, {0.57, 0.0, 0.62, 0.2}},
        {"edit column", facade::kEditColumn, {0.65, 0.0, 0.70, 1.0}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.area.u0, c.expected.u0) << c.name;
        EXPECT_DOUBLE_EQ(c.area.v0, c.expected.v0) << c.name;
        EXPECT_DOUBLE_EQ(c.area.u1, c.expected.u1) << c.name;
        EXPECT_DOUBLE_EQ(c.area.v1, c.expected.v1) << c.name;
    }
    EXPECT_DOUBLE_EQ(facade::kEditSplitV, 0.22);
    // The knob: a square of side 0.098 of the width centred on (0.3445, 0.293).
    const Area& knob = facade::kVolumeKnob;
    EXPECT_NEAR(knob.centreX(), 0.3445 * 2172, 1e-9);
    EXPECT_NEAR(knob.centreY(), 0.293 * 724, 1e-9);
    EXPECT_NEAR(knob.width(), 0.098 * 2172, 1e-9);
    EXPECT_NEAR(knob.height(), 0.098 * 2172, 1e-9);
    // Black keys where the on-screen keyboard puts them (left edges in white-key widths).
    const double offsets[] = {0.58, 1.72, 3.51, 4.65, 5.79};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(facade::kBlackKeyOffsets[k], offsets[k], 1e-9) << k;
    EXPECT_EQ(facade::kWhiteKeys, 36);
}

TEST_F(FacadePicture, PanelIsDarkAndCalmAtTheRight) {
    const auto plain = panel();
    EXPECT_LT(brightness(plain), 80);
    const Area& calm = facade::kCalm;
    for (double u = calm.u0 + 0.01; u < calm.u1 - 0.01; u += 0.02)
        for (double v = 0.08; v < calm.v1 - 0.02; v += 0.04)
            EXPECT_LE(distance(at(u, v), plain), 12) << "u " << u << ", v " << v;
}

TEST_F(FacadePicture, DisplayWindowIsFramedGlass) {
    const Area& lcd = facade::kLcd;
    const auto glass = atPixel(lcd.centreX(), lcd.centreY() + 8);
    EXPECT_GT(glass.g, glass.b + 40) << "green glass";
    EXPECT_GT(distance(glass, panel()), 60);
    // A dark rim right outside the glass on every side.
    for (const auto& [x, y] : {std::pair{lcd.x0() - 3, lcd.centreY()}, std::pair{lcd.x1() + 3, lcd.centreY()},
                               std::pair{lcd.centreX(), lcd.y0() - 3}, std::pair{lcd.centreX(), lcd.y1() + 3}})
        EXPECT_LT(brightness(atPixel(x, y)), 25) << x << ", " << y;
}

TEST_F(FacadePicture, VolumeKnobFillsItsSquare) {
    const Area& knob = facade::kVolumeKnob;
    const auto plain = panel();
    const double cx = knob.centreX(), cy = knob.centreY(), r = 0.5 * knob.width();
    // The cap is round and centred: equally far out to the left and right, above and below, it is
    // the same kind of surface (bright machined face), and the corners of the square are bare panel.
    for (const auto& [dx, dy] : {std::pair{-0.5, 0.0}, std::pair{0.5, 0.0}, std::pair{0.0, -0.5}, std::pair{0.0, 0.5}})
        EXPECT_GT(brightness(atPixel(cx + dx * r, cy + dy * r)), brightness(plain) + 5) << dx << ", " << dy;
    for (const auto& [dx, dy] : {std::pair{-0.95, -0.95}, std::pair{0.95, -0.95}, std::pair{-0.95, 0.95}, std::pair{0.95, 0.95}})
        EXPECT_LE(distance(atPixel(cx + dx * r, cy + dy * r), plain), 30) << dx << ", " << dy;
}

TEST_F(FacadePicture, KeyboardHasThirtySixWhiteKeysAndTheBlackOnesBetween) {
    const Area& keys = facade::kKeyboard;
    const double keyW = keys.width() / facade::kWhiteKeys;
    const double belowBlack = keys.y0() + 0.85 * keys.height();
    const double blackRow = keys.y0() + 0.5 * keys.height();
    for (int i = 0; i < facade::kWhiteKeys; ++i) {
        const double x = keys.x0() + (i + 0.5) * keyW;
        const auto ivory = atPixel(x, belowBlack);
        EXPECT_GT(brightness(ivory), 190) << "white key " << i;
        EXPECT_GT(ivory.r, ivory.b) << "white key " << i;
        // The gap between this key and the next is darker than either key.
        if (i + 1 < facade::kWhiteKeys) {
            EXPECT_LT(brightness(atPixel(keys.x0() + (i + 1) * keyW, belowBlack)), brightness(ivory) - 30) << i;
        }
    }
    // Outside the span there is no key.
    EXPECT_LT(brightness(atPixel(keys.x0() - 6, belowBlack)), 60);
    EXPECT_LT(brightness(atPixel(keys.x1() + 6, belowBlack)), 60);

    for (int octave = 0; octave < 5; ++octave) {
        for (int k = 0; k < 5; ++k) {
            const double left = keys.x0() + (octave * 7 + facade::kBlackKeyOffsets[k]) * keyW;
            const double centre = left + 0.5 * facade::kBlackKeyWidth * keyW;
            EXPECT_LT(brightness(atPixel(centre, blackRow)), 70) << "octave " << octave << ", black key " << k;
            EXPECT_LT(brightness(atPixel(centre, keys.y0() + 0.65 * keys.height())), 90) << octave << ", " << k;
        }
    }
    // C..E of each octave: the white part between C# and D# at the black keys' height is ivory.
    for (int octave = 0; octave < 5; ++octave) {
        const double x = keys.x0() + (octave * 7 + 1.5) * keyW;
        EXPECT_GT(brightness(atPixel(x, blackRow)), 180) << octave;
    }
    // No black key above the top C.
    EXPECT_GT(brightness(atPixel(keys.x1() - 0.5 * keyW, blackRow)), 180);
}

TEST_F(FacadePicture, WheelSlotsAreDarkRecessesWithTheWindowWheelsInside) {
    for (const Area* wheel : {&facade::kPitchWheel, &facade::kModWheel}) {
        EXPECT_LT(brightness(atPixel(wheel->x0() - 2, wheel->centreY())), 20) << "slot edge";
        EXPECT_LT(brightness(atPixel(wheel->x1() + 2, wheel->centreY())), 20) << "slot edge";
        EXPECT_LT(brightness(atPixel(wheel->centreX(), wheel->y1() + 2)), 20) << "slot edge";
    }
}

TEST_F(FacadePicture, ButtonsSitInTheirClickRegions) {
    const auto plain = panel();
    // The eight -/+ buttons: a raised cap off the centre of every slot (the centre holds the sign).
    const Area& row = facade::kStepRow;
    const double slot = row.width() / facade::kStepSlots;
    for (int s = 0; s < facade::kStepSlots; ++s) {
        const double x = row.x0() + (s + 0.2) * slot;
        const double y = row.y0() + 0.67 * row.height();
        EXPECT_GT(distance(atPixel(x, y), plain), 20) << "slot " << s;
        // The printed sign: a light stroke somewhere down the middle of the cap.
        int sign = 0;
        for (double dy = -8; dy <= 8; dy += 1)
            sign = std::max(sign, brightness(atPixel(row.x0() + (s + 0.5) * slot, y + dy)));
        EXPECT_GT(sign, 150) << "sign of slot " << s;
    }
    // STOP/CONT, START and the two page buttons of the edit column, off their captions.
    const double editSplit = facade::kEditSplitV * facade::kHeight;
    for (const auto& [x, y, name] : {std::tuple{facade::kStopCont.centreX() - 20, 100.0, "stop/cont"},
                                     std::tuple{facade::kStart.centreX() - 20, 100.0, "start"},
                                     std::tuple{facade::kEditColumn.centreX() - 20, 100.0, "operators"},
                                     std::tuple{facade::kEditColumn.centreX() - 20, editSplit + 45.0, "modulation"}})
        EXPECT_GT(distance(atPixel(x, y), plain), 20) << name;
    EXPECT_LT(100.0, 0.2 * facade::kHeight);
    EXPECT_LT(100.0, editSplit);
    // The audition button is coloured.
    const auto start = atPixel(facade::kStart.centreX() - 20, 100.0);
    EXPECT_GT(start.g, start.r + 20);
}

} // namespace
