// The window's own looks drawn on their own: the LCD combo box, thin sliders, the wheels, and the
// invisible knob and buttons over the picture.
#include "FrameSupport.h"

namespace
{
const juce::Colour glass{0xffa6b962};
const juce::Colour lcdInk{0xff30411b};

juce::Image draw(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), false, 1.0f); }

bool allTransparent(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0) return false;
    return true;
}
} // namespace

TEST(Looks, LcdComboBoxIsGreenGlassWithAnInkArrowAndMonospacedText)
{
    VrEditor::LCDLook look;
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    box.addItem("Reverb Hall", 1);
    box.setSelectedId(1, juce::dontSendNotification);
    box.setSize(195, 30);
    const auto image = draw(box);

    // The arrow's corners: (174, 12.9), (186, 12.9), (180, 18.9).
    EXPECT_TRUE(frametest::near(image.getPixelAt(180, 14), lcdInk));
    EXPECT_TRUE(frametest::near(image.getPixelAt(180, 17), lcdInk));
    EXPECT_TRUE(frametest::near(image.getPixelAt(170, 14), glass));
    EXPECT_TRUE(frametest::near(image.getPixelAt(190, 14), glass));
    EXPECT_TRUE(frametest::near(image.getPixelAt(180, 22), glass));
    // Glass to the very corners: no outline, no rounding.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{194, 0}, std::pair{0, 29}, std::pair{194, 29}})
        EXPECT_TRUE(frametest::near(image.getPixelAt(x, y), glass)) << x << ", " << y;

    juce::Label* text = nullptr;
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child)) text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getBounds(), juce::Rectangle<int>(7, 0, 160, 30));
    EXPECT_EQ(text->getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ(text->getFont().getHeight(), 17.0f);
    EXPECT_TRUE(text->getFont().isBold());
    EXPECT_EQ(text->findColour(juce::Label::textColourId), lcdInk);
    EXPECT_FLOAT_EQ(look.getComboBoxFont(box).getHeight(), 17.0f);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_TRUE(look.getPopupMenuFont().isBold());
    box.setLookAndFeel(nullptr);
}

TEST(Looks, ThinHorizontalSliderDrawsTrackValueLineAndSmallThumb)
{
    VrEditor::ThinLook look;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&look);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colours::red);
    slider.setColour(juce::Slider::trackColourId, juce::Colours::lime);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::blue);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    slider.setSize(200, 24);
    const auto image = draw(slider);

    const int cy = 12;
    const int thumbX = juce::roundToInt(slider.getPositionOfValue(0.5));
    EXPECT_TRUE(frametest::near(image.getPixelAt(thumbX - 40, cy), juce::Colours::lime, 8));
    EXPECT_TRUE(frametest::near(image.getPixelAt(thumbX + 40, cy), juce::Colours::red, 8));
    EXPECT_TRUE(frametest::near(image.getPixelAt(thumbX, cy), juce::Colours::blue, 8));
    // The line is min(0.25 x 24, 6) x 0.8 = 4.8 thick: 2 rows from the centre still line, 4 rows
    // away nothing.
    EXPECT_TRUE(frametest::near(image.getPixelAt(thumbX + 40, cy + 1), juce::Colours::red, 8));
    EXPECT_EQ(image.getPixelAt(thumbX + 40, cy + 4).getAlpha(), 0);
    // The thumb's diameter is the thumb radius, not twice it.
    const int d = look.getSliderThumbRadius(slider);
    EXPECT_TRUE(frametest::near(image.getPixelAt(thumbX, cy - d / 2 + 2), juce::Colours::blue, 16));
    EXPECT_FALSE(frametest::near(image.getPixelAt(thumbX, cy - d / 2 - 2), juce::Colours::blue, 64));
    slider.setLookAndFeel(nullptr);
}

TEST(Looks, ThinLookLeavesVerticalSlidersToTheStandardLook)
{
    VrEditor::ThinLook thin;
    juce::LookAndFeel_V4 standard;
    juce::Slider a(juce::Slider::LinearVertical, juce::Slider::NoTextBox), b(juce::Slider::LinearVertical,
                                                                              juce::Slider::NoTextBox);
    a.setLookAndFeel(&thin);
    b.setLookAndFeel(&standard);
    for (auto* s : {&a, &b})
    {
        s->setValue(0.3, juce::dontSendNotification);
        s->setSize(30, 150);
    }
    const auto ia = draw(a), ib = draw(b);
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 30; ++x)
            if (ia.getPixelAt(x, y) != ib.getPixelAt(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    a.setLookAndFeel(nullptr);
    b.setLookAndFeel(nullptr);
}

TEST(Looks, InvisibleKnobAndFacadeButtonsDrawNothing)
{
    VrEditor::VolumeLook look;
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel(&look);
    knob.setSize(100, 100);
    EXPECT_TRUE(allTransparent(draw(knob)));
    knob.setLookAndFeel(nullptr);

    VrEditor::FacadeButton button("Next preset");
    button.setSize(30, 40);
    EXPECT_TRUE(allTransparent(draw(button)));
    button.setState(juce::Button::buttonDown);
    EXPECT_TRUE(allTransparent(draw(button)));
    EXPECT_EQ(button.getName(), "Next preset");
}

TEST(Looks, WheelMarkerAndRidgesFollowTheValue)
{
    VrEditor::Wheel wheel;
    wheel.setSliderStyle(juce::Slider::LinearVertical);
    wheel.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    wheel.setRange(0.0, 16383.0, 1.0);
    wheel.setSize(30, 102); // face: x 4..26, y 4..98 (ih = 94)
    const int ih = 94, bottom = 98;

    // Marker top at bottom - (0.15 + 0.7 p) x ih; two rows high.
    for (auto [value, p] : {std::pair{0.0, 0.0f}, std::pair{16383.0, 1.0f}, std::pair{8192.0, 8192.0f / 16383.0f}})
    {
        wheel.setValue(value, juce::dontSendNotification);
        const auto image = draw(wheel);
        const float top = bottom - (0.15f + 0.7f * p) * ih;
        const int row = static_cast<int>(std::ceil(top));
        EXPECT_TRUE(frametest::near(image.getPixelAt(15, row), vrpalette::teal)) << value;
        EXPECT_FALSE(frametest::near(image.getPixelAt(15, row + 3), vrpalette::teal, 16)) << value;
        EXPECT_FALSE(frametest::near(image.getPixelAt(15, row - 2), vrpalette::teal, 16)) << value;
    }

    // Ridges: at the minimum the dark rows are iy - 12 + 3k, i.e. 4 + 3k inside the face; at the
    // maximum they shift by 12 pixels, which lands on the same rows; a twelfth of the range (just
    // over, as the wheel moves in whole steps) shifts them by one row.
    const juce::Colour ridge{0xff101616};
    wheel.setValue(0.0, juce::dontSendNotification);
    auto image = draw(wheel);
    const int ridgeRow = 4 + 3 * 5;
    EXPECT_TRUE(frametest::near(image.getPixelAt(8, ridgeRow), ridge, 6));
    wheel.setValue(1366.0, juce::dontSendNotification);
    image = draw(wheel);
    EXPECT_TRUE(frametest::near(image.getPixelAt(8, ridgeRow + 1), ridge, 6));
    EXPECT_FALSE(frametest::near(image.getPixelAt(8, ridgeRow), ridge, 6));
}

TEST(Looks, TinyWheelDrawsOnlyItsBodyAndOutline)
{
    VrEditor::Wheel wheel;
    wheel.setSliderStyle(juce::Slider::LinearVertical);
    wheel.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    wheel.setRange(0.0, 127.0, 1.0);
    wheel.setValue(127.0, juce::dontSendNotification);
    wheel.setSize(7, 40);
    const auto image = draw(wheel);
    EXPECT_EQ(frametest::countNear(image, image.getBounds(), vrpalette::teal, 16), 0);
    // The outline along the left edge, half covering the outermost column.
    const auto edge = image.getPixelAt(0, 20);
    EXPECT_GT(edge.getAlpha(), 64);
    EXPECT_TRUE(frametest::near(edge.withAlpha(1.0f), juce::Colour(0xff596666), 8)) << frametest::describe(edge);
    // Inside, the dark body.
    EXPECT_TRUE(frametest::near(image.getPixelAt(3, 20), juce::Colour(0xff080c0c), 8));
}
