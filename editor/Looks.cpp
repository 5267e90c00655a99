// The window's looks: the LCD combo box, the invisible volume knob, thin sliders, the wheels and the
// invisible buttons over the front-panel picture.
#include "VrEditor.h"

#include <algorithm>

// Opaque ARGB colours: the glass fills the box, and the ink draws both the arrow and the text on
// it.
const juce::Colour VrEditor::lcdGlass{0xffa6b962};
const juce::Colour VrEditor::lcdInk{0xff30411b};

namespace
{
// One bold monospaced face for the LCD look, at 16 px in the popup list and 17 px in the closed
// box.
juce::Font lcdFont(float height) { return {juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold}; }
} // namespace

juce::Font VrEditor::LCDLook::getPopupMenuFont() { return lcdFont(16.0f); }

// Paints only flat glass and an ink arrow, with no outline or pressed state. The arrow spans w -
// 21 to w - 9, and positionComboBoxText ends the label at w - 28, so the two must be changed
// together. At a width of 200 the text ends at 172 and the arrow starts at 179.
void VrEditor::LCDLook::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox&)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    g.setColour(lcdGlass);
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, w, h));
    juce::Path arrow;
    arrow.addTriangle(w - 21.0f, 0.43f * h, w - 9.0f, 0.43f * h, w - 15.0f, 0.63f * h);
    g.setColour(lcdInk);
    g.fillPath(arrow);
}

juce::Font VrEditor::LCDLook::getComboBoxFont(juce::ComboBox&) { return lcdFont(17.0f); }

void VrEditor::LCDLook::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(7, 0, box.getWidth() - 35, box.getHeight());
    label.setFont(lcdFont(17.0f));
    label.setColour(juce::Label::textColourId, lcdInk);
}

// Left empty so that the slider keeps its mouse handling while its rotary part draws nothing over
// the picture.
void VrEditor::VolumeLook::drawRotarySlider(juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}

void VrEditor::ThinLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Only the plain horizontal style gets the thin drawing; each other style falls back to the
    // stock look.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }
    const float left = static_cast<float>(x);
    const float cy = static_cast<float>(y) + 0.5f * static_cast<float>(height);
    // The line grows with the height up to a cap: 22 px high gives 5.5 * 0.8 = 4.4 px, and from 24
    // px up it stays at 4.8 px.
    const float thickness = std::min(0.25f * static_cast<float>(height), 6.0f) * 0.8f;
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.startNewSubPath(left, cy);
    background.lineTo(left + static_cast<float>(width), cy);
    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.strokePath(background, stroke);

    juce::Path value;
    value.startNewSubPath(left, cy);
    // sliderPos is already a pixel position, not a parameter value, so it needs no scaling here.
    value.lineTo(sliderPos, cy);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.strokePath(value, stroke);

    // The look's thumb radius serves as the full diameter, so the thumb reaches half of it to each
    // side of sliderPos.
    const auto d = static_cast<float>(getSliderThumbRadius(slider));
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillEllipse(sliderPos - 0.5f * d, cy - 0.5f * d, d, d);
}

void VrEditor::Wheel::mouseUp(const juce::MouseEvent& event)
{
    // The base class ends the drag first. The wheel then returns to 8192 with a synchronous
    // notification, so listeners hear of it before this call returns.
    juce::Slider::mouseUp(event);
    if (springBack) setValue(8192.0, juce::sendNotificationSync);
}

void VrEditor::Wheel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY();
    // Clamping at zero keeps a very small wheel from producing negative sizes.
    const int ow = std::max(bounds.getWidth() - 2, 0), oh = std::max(bounds.getHeight() - 2, 0);
    const juce::Rectangle<float> body(static_cast<float>(x + 1), static_cast<float>(y + 1), static_cast<float>(ow),
                                      static_cast<float>(oh));
    g.setColour(juce::Colour(0xff080c0c));
    g.fillRoundedRectangle(body, 3.0f);

    const int ix = x + 4, iy = y + 4, iw = std::max(ow - 6, 0), ih = std::max(oh - 6, 0);
    const juce::Rectangle<int> face(ix, iy, iw, ih);
    juce::ColourGradient gradient(juce::Colour(0xff151b1b), static_cast<float>(ix), static_cast<float>(iy),
                                  juce::Colour(0xff4a5555), static_cast<float>(ix + iw),
                                  static_cast<float>(iy) + 0.5f * static_cast<float>(ih), false);
    gradient.addColour(0.5, juce::Colour(0xff303a3a));
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(face.toFloat(), 3.0f);

    // Position within the range, from 0 to 1; the maximum must lie above the minimum.
    const auto p = static_cast<float>((getValue() - getMinimum()) / (getMaximum() - getMinimum()));
    {
        juce::Graphics::ScopedSaveState saved(g);
        // The ridges start above the face and run past its bottom. The clip trims them, and the
        // saved state lifts it again before the border is drawn.
        g.reduceClipRegion(face);
        // Ridges 3 px apart that shift by up to 12 px with the value, so the face seems to roll.
        const float bottom = static_cast<float>(iy + ih);
        const float spanLeft = static_cast<float>(ix), spanRight = static_cast<float>(ix + iw);
        for (float r = static_cast<float>(iy) - 12.0f + 12.0f * p; r < bottom + 12.0f; r += 3.0f)
        {
            const int row = static_cast<int>(r);
            g.setColour(juce::Colour(0xff101616));
            g.drawHorizontalLine(row, spanLeft, spanRight);
            g.setColour(juce::Colour(0xff6c7979).withAlpha(0.45f));
            g.drawHorizontalLine(row + 1, spanLeft, spanRight);
        }
        g.setColour(vrpalette::teal);
        // The marker climbs from 15% of the face height at p = 0 to 85% at p = 1, so it stays
        // inside the face at both ends.
        g.fillRect(juce::Rectangle<float>(spanLeft, bottom - (0.15f + 0.7f * p) * static_cast<float>(ih),
                                          static_cast<float>(iw), 2.0f));
    }

    g.setColour(juce::Colour(0xff596666));
    g.drawRoundedRectangle(body, 3.0f, 1.0f);
}

void VrEditor::FacadeButton::paintButton(juce::Graphics&, bool, bool) {}
