// What the window paints, sampled on snapshots away from anti-aliased edges: the LCD glass and its
// info line, the content panel, the divider, the level meter for a known peak and the wheels.
#include "FrameSupport.h"

namespace
{
const juce::Colour glass{0xffa6b962};
const juce::Colour lcdInk{0xff30411b};
const juce::Colour divider{0xff313c43};

void expectColour(const juce::Image& image, int x, int y, juce::Colour expected, const char* what)
{
    const auto actual = image.getPixelAt(x, y);
    EXPECT_TRUE(frametest::near(actual, expected))
        << what << " at " << x << ", " << y << ": " << frametest::describe(actual) << " instead of "
        << frametest::describe(expected);
}
} // namespace

TEST(Paint, LcdGlassPanelDividerAndBackgroundAtEverySize)
{
    edtest::Window w;
    auto in = w.inspect();
    for (auto [W, H] : {std::pair{1280, 900}, std::pair{1120, 800}, std::pair{1800, 1200}})
    {
        SCOPED_TRACE(testing::Message() << W << " x " << H);
        w.editor->setSize(W, H);
        const auto image = edtest::snapshot(*w.editor);
        const auto f = in.facadeRect().toFloat();

        // The LCD window: left of the name label, and in the middle of the name label (it has the
        // same glass as its background).
        const float lcdX = f.getX() + 0.426f * f.getWidth(), lcdY = f.getY() + 0.207f * f.getHeight();
        const float lcdH = 0.074f * f.getHeight();
        expectColour(image, juce::roundToInt(lcdX + 3.0f), juce::roundToInt(lcdY + 0.5f * lcdH), glass, "LCD glass");
        expectColour(image, in.presetLcd().getRight() - 3, in.presetLcd().getBottom() - 2, glass, "LCD name label");

        // The info line below the name: some ink on the glass.
        const juce::Rectangle<int> infoStrip(juce::roundToInt(lcdX + 6.0f), in.presetLcd().getBottom(),
                                             juce::roundToInt(0.201f * f.getWidth() * 0.5f),
                                             juce::roundToInt(lcdY + lcdH) - in.presetLcd().getBottom());
        EXPECT_GT(frametest::countNear(image, infoStrip, lcdInk, 40), 5) << "info text";

        // The content panel shows in its 6-pixel margin around contentRect.
        const auto c = in.contentRect();
        expectColour(image, c.getX() - 3, c.getCentreY(), vrpalette::panel, "panel left margin");
        expectColour(image, c.getCentreX(), c.getBottom() + 3, vrpalette::panel, "panel bottom margin");

        // The divider row at H - 126, between panel colour above and below.
        expectColour(image, W / 2, H - 126, divider, "divider");
        expectColour(image, W / 2, H - 128, vrpalette::panel, "above the divider");
        expectColour(image, 40, H - 126, divider, "divider near its left end");

        // The background between the top row and the picture, and beside the status line.
        expectColour(image, W / 2, 48, vrpalette::bg, "background");
    }
}

TEST(Paint, LevelMeterLengthFollowsThePeak)
{
    edtest::Window w;
    auto in = w.inspect();
    const int x0 = 1280 - 190, y = in.facadeRect().getBottom() - 8 + 1;

    w.p().outputLevel = 0.0f;
    const auto silent = edtest::snapshot(*w.editor);
    EXPECT_FALSE(frametest::near(silent.getPixelAt(x0 + 1, y), vrpalette::teal, 8)) << "silence draws no meter";

    struct Case
    {
        float peak;
        int length;
    };
    for (const auto& c : {Case{0.2f, 102}, Case{0.5f, 170}, Case{0.1f, 51}, Case{-0.3f, 0}})
    {
        SCOPED_TRACE(testing::Message() << "peak " << c.peak);
        w.p().outputLevel = c.peak;
        const auto image = edtest::snapshot(*w.editor);
        if (c.length > 0)
        {
            expectColour(image, x0, y, vrpalette::teal, "meter start");
            expectColour(image, x0 + c.length - 1, y, vrpalette::teal, "meter end");
            expectColour(image, x0 + c.length / 2, y - 1, vrpalette::teal, "meter top row");
            expectColour(image, x0 + c.length / 2, y + 1, vrpalette::teal, "meter bottom row");
        }
        // Past the end (and above and below the 3-pixel bar) the picture shows as without a meter.
        EXPECT_EQ(image.getPixelAt(x0 + c.length, y), silent.getPixelAt(x0 + c.length, y));
        EXPECT_EQ(image.getPixelAt(x0 + 5, y - 2), silent.getPixelAt(x0 + 5, y - 2));
        EXPECT_EQ(image.getPixelAt(x0 + 5, y + 2), silent.getPixelAt(x0 + 5, y + 2));
    }
}

TEST(Paint, WheelMarkersShowTheWheelPositions)
{
    edtest::Window w;
    auto in = w.inspect();
    in.pitchWheel().setValue(16383, juce::dontSendNotification);
    in.modWheel().setValue(0, juce::dontSendNotification);
    const auto image = edtest::snapshot(*w.editor);

    // At the maximum the marker's top edge lies 85 % of the face height above the face's bottom, at
    // the minimum 15 %; the marker is 2 pixels high, so its top row is fully covered.
    for (auto [wheel, p] : {std::pair{&in.pitchWheel(), 1.0f}, std::pair{&in.modWheel(), 0.0f}})
    {
        const auto b = wheel->getBounds();
        const int faceTop = b.getY() + 4, faceHeight = b.getHeight() - 2 - 6;
        const float markerTop = static_cast<float>(faceTop + faceHeight) - (0.15f + 0.7f * p) * faceHeight;
        const int row = static_cast<int>(std::ceil(markerTop));
        expectColour(image, b.getCentreX(), row, vrpalette::teal, "marker");
        EXPECT_FALSE(frametest::near(image.getPixelAt(b.getCentreX(), row + 3), vrpalette::teal, 16)) << "below marker";
    }
}

TEST(Paint, PicturePaintsUnderTheControls)
{
    edtest::Window w;
    auto in = w.inspect();
    const auto image = edtest::snapshot(*w.editor);
    // Where nothing covers the picture, the window shows the decoded picture scaled into facadeRect.
    const auto f = in.facadeRect();
    const auto& picture = in.facade();
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 2172);
    EXPECT_EQ(picture.getHeight(), 724);
    const float scale = static_cast<float>(picture.getWidth()) / static_cast<float>(f.getWidth());
    int matching = 0, sampled = 0;
    for (float u : {0.2f, 0.25f, 0.75f, 0.8f})
        for (float v : {0.1f, 0.4f})
        {
            const int x = f.getX() + juce::roundToInt(u * f.getWidth()), y = f.getY() + juce::roundToInt(v * f.getHeight());
            const auto source = picture.getPixelAt(juce::roundToInt((x - f.getX() + 0.5f) * scale),
                                                   juce::roundToInt((y - f.getY() + 0.5f) * scale));
            ++sampled;
            if (frametest::near(image.getPixelAt(x, y), source, 24)) ++matching;
        }
    // Resampling blends neighbours, so a sample on a printed edge may differ; most must match.
    EXPECT_GE(matching, sampled - 2);
}

namespace
{
// Whether something is drawn over the picture at a point: a control, or the LCD glass.
bool coveredOnThePicture(juce::Component& window, juce::Rectangle<int> f, juce::Point<int> at)
{
    const auto lcd = juce::Rectangle<float>(f.getX() + 0.426f * f.getWidth(), f.getY() + 0.207f * f.getHeight(),
                                            0.201f * f.getWidth(), 0.074f * f.getHeight());
    return lcd.getSmallestIntegerContainer().contains(at)
           || std::any_of(window.getChildren().begin(), window.getChildren().end(),
                          [&](auto* c) { return c->isVisible() && c->getBounds().contains(at); });
}
} // namespace

// The picture is scaled once per size and then copied; what shows is still the whole picture
// stretched into its rectangle, sampled where no control covers it, at each size the window takes
// (back and forth, so a copy made for one size never shows at another).
TEST(Paint, PictureShowsAsTheWholePictureStretchedIntoItsRectangle)
{
    edtest::Window w;
    auto in = w.inspect();
    for (auto [W, H] : {std::pair{1280, 900}, std::pair{1800, 1200}, std::pair{1120, 800}, std::pair{1280, 900}})
    {
        SCOPED_TRACE(testing::Message() << W << " x " << H);
        w.editor->setSize(W, H);
        const auto shown = edtest::snapshot(*w.editor);
        const auto f = in.facadeRect();
        juce::Image stretched(juce::Image::ARGB, W, H, true);
        {
            juce::Graphics g(stretched);
            g.drawImage(in.facade(), f.toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        int sampled = 0, worst = 0;
        for (int i = 1; i < 50; ++i)
            for (int j = 1; j < 20; ++j)
            {
                const juce::Point<int> at(f.getX() + f.getWidth() * i / 50, f.getY() + f.getHeight() * j / 20);
                if (coveredOnThePicture(*w.editor, f, at)) continue;
                const auto a = shown.getPixelAt(at.x, at.y), b = stretched.getPixelAt(at.x, at.y);
                worst = std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                  std::abs(a.getBlue() - b.getBlue())});
                ++sampled;
            }
        EXPECT_GT(sampled, 500);
        EXPECT_LE(worst, 2) << "beyond what resampling changes";
    }

    // On a display of twice the pixel density the copy is made at that density: as sharp as the
    // picture drawn there directly.
    const auto f = in.facadeRect();
    const auto doubled = w.editor->createComponentSnapshot(w.editor->getLocalBounds(), true, 2.0f);
    juce::Image direct(juce::Image::ARGB, doubled.getWidth(), doubled.getHeight(), true);
    {
        juce::Graphics g(direct);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        g.drawImage(in.facade(), f.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    int worst = 0;
    for (int i = 1; i < 40; ++i)
        for (int j = 1; j < 10; ++j)
        {
            const juce::Point<int> at(f.getX() + f.getWidth() * i / 40, f.getY() + f.getHeight() * j / 10);
            if (coveredOnThePicture(*w.editor, f, at)) continue;
            const auto a = doubled.getPixelAt(2 * at.x, 2 * at.y), b = direct.getPixelAt(2 * at.x, 2 * at.y);
            worst = std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                              std::abs(a.getBlue() - b.getBlue())});
        }
    EXPECT_LE(worst, 2) << "at twice the pixel density";
}

TEST(Paint, EffectSelectorIsDrawnAsAnLcd)
{
    edtest::Window w;
    const auto image = edtest::snapshot(*w.editor);
    const auto b = w.inspect().effectSelector().getBounds();
    ASSERT_EQ(b.getHeight(), 30);
    // Green glass to the very corners: no outline, no rounding.
    for (auto corner : {b.getTopLeft(), b.getTopRight() - juce::Point<int>(1, 0), b.getBottomLeft() - juce::Point<int>(0, 1),
                        b.getBottomRight() - juce::Point<int>(1, 1)})
        expectColour(image, corner.x, corner.y, glass, "LCD glass in the corner");
    // The arrow, a filled ink triangle from (w - 21, 12.9) and (w - 9, 12.9) down to (w - 15, 18.9):
    // solid across its upper rows.
    for (int x = b.getRight() - 18; x <= b.getRight() - 12; ++x) expectColour(image, x, b.getY() + 14, lcdInk, "arrow");
    expectColour(image, b.getRight() - 15, b.getY() + 22, glass, "below the arrow");
}

// The LCD's info line for each kind of profile, compared with the expected text drawn the same way
// on the same glass: the effect program shows as stored, the algorithm and module count from 1.
TEST(Paint, LcdInfoLineNamesModelAlgorithmEffectAndModule)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& p = w.p();
    edtest::automate(p, "fxProgram", 3);
    edtest::automate(p, VrProcessor::id(0, 'v', 52), 0);
    edtest::automate(p, "dx134", 4);

    struct Case
    {
        int profile, selectedOp, module;
        bool extended;
        const char* text;
    };
    const Case cases[]{
        {0, -1, 0, false, "Vireo  ALL  4 OP  FX 3"},
        {0, 1, 0, false, "Vireo  ALG 1  FX 3   4 OP"},
        {1, -1, 0, false, "DX7  6 OP  ALG 5"},
        {1, -1, 0, true, "DX7S/II  6 OP  ALG 5"},
        {2, -1, 0, false, "TX816  8 x 6 OP  M1"},
        {2, -1, 2, false, "TX816  8 x 6 OP  M3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        p.selectEngine(c.profile);
        edtest::automate(p, "dxExtended", c.extended ? 1.0f : 0.0f);
        in.selectedOp() = c.selectedOp;
        in.selectedModule() = c.module;
        const auto image = edtest::snapshot(*w.editor);

        const auto f = in.facadeRect().toFloat();
        const juce::Rectangle<float> lcd(f.getX() + 0.426f * f.getWidth(), f.getY() + 0.207f * f.getHeight(),
                                         0.201f * f.getWidth(), 0.074f * f.getHeight());
        juce::Image expected(juce::Image::ARGB, w.editor->getWidth(), w.editor->getHeight(), true);
        {
            juce::Graphics g(expected);
            g.setColour(glass);
            g.fillRect(lcd);
            g.setColour(lcdInk);
            g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), std::max(0.28f * lcd.getHeight(), 8.0f),
                                 juce::Font::plain));
            const float h = 0.32f * lcd.getHeight();
            g.drawText(c.text, juce::Rectangle<float>(lcd.getX() + 6.0f, lcd.getBottom() - h, lcd.getWidth() - 12.0f, h),
                       juce::Justification::centredLeft, true);
        }
        // The strip under the name label, inside the glass.
        int differing = 0;
        for (int y = in.presetLcd().getBottom() + 1; y < static_cast<int>(lcd.getBottom()) - 1; ++y)
            for (int x = static_cast<int>(lcd.getX()) + 2; x < static_cast<int>(lcd.getRight()) - 2; ++x)
                if (image.getPixelAt(x, y) != expected.getPixelAt(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}
