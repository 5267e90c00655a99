// The window's looks: the LCD combo box, the invisible volume knob, thin sliders, the wheels and the
// invisible buttons over the front-panel picture.
#include "VrEditor.h"

juce::Font VrEditor::LCDLook::getPopupMenuFont() { return juce::LookAndFeel_V4::getPopupMenuFont(); }

void VrEditor::LCDLook::drawComboBox(juce::Graphics& g, int width, int height, bool buttonDown, int buttonX,
                                     int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    juce::LookAndFeel_V4::drawComboBox(g, width, height, buttonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font VrEditor::LCDLook::getComboBoxFont(juce::ComboBox& box) { return juce::LookAndFeel_V4::getComboBoxFont(box); }

void VrEditor::LCDLook::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    juce::LookAndFeel_V4::positionComboBoxText(box, label);
}

void VrEditor::VolumeLook::drawRotarySlider(juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}

void VrEditor::ThinLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void VrEditor::Wheel::mouseUp(const juce::MouseEvent& event) { juce::Slider::mouseUp(event); }

void VrEditor::Wheel::paint(juce::Graphics& g) { juce::Slider::paint(g); }

void VrEditor::FacadeButton::paintButton(juce::Graphics&, bool, bool) {}
