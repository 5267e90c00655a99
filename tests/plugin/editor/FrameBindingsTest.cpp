// The twelve fixed controls bound to parameters for the window's whole life: moving a control
// changes its parameter, and a parameter changed elsewhere (host automation) moves the control.
#include "FrameSupport.h"

#include <functional>

namespace
{
enum class Kind { slider, combo, toggle };

// One row of the table the tests loop over. The control is looked up through a function because
// each test opens its own window, while the table outlives them all. The two values must differ,
// or the automation test could pass with a control that never moved.
struct Binding
{
    const char* parameterId;
    Kind kind;
    std::function<juce::Component&(VrEditorInspector&)> control;
    float userValue;       // plain value the user sets on the control
    float automatedValue;  // plain value the host sets on the parameter
};

// Sets a control as a person would, with the control's own synchronous notification.
void setControl(juce::Component& c, Kind kind, float plain)
{
    // The casts are to references, so a row whose kind does not fit its control throws
    // std::bad_cast. The synchronous notification runs the listeners before the call returns,
    // which lets a test read the parameter straight afterwards.
    if (kind == Kind::slider)
        dynamic_cast<juce::Slider&>(c).setValue(plain, juce::sendNotificationSync);
    else if (kind == Kind::combo)
        dynamic_cast<juce::ComboBox&>(c).setSelectedId(static_cast<int>(plain) + 1, juce::sendNotificationSync);
    else
        dynamic_cast<juce::Button&>(c).setToggleState(plain > 0.5f, juce::sendNotificationSync);
}

// What the control shows, as the parameter's plain value.
float shown(juce::Component& c, Kind kind)
{
    if (kind == Kind::slider) return static_cast<float>(dynamic_cast<juce::Slider&>(c).getValue());
    // Combo ids start at 1 because JUCE keeps 0 for no selection: value 7 is set as id 8 and read
    // back as 8 - 1 = 7. An empty combo reads as -1, so it cannot pass for value 0.
    if (kind == Kind::combo) return static_cast<float>(dynamic_cast<juce::ComboBox&>(c).getSelectedId() - 1);
    return dynamic_cast<juce::Button&>(c).getToggleState() ? 1.0f : 0.0f;
}

const std::vector<Binding>& bindings()
{
    using I = VrEditorInspector;
    // The lambdas spell out their return type because a deduced one would drop the reference and
    // try to copy the control.
    static const std::vector<Binding> table{
        {"fxProgram", Kind::combo, [](I& i) -> juce::Component& { return i.effectSelector(); }, 7, 3},
        {"fxModel", Kind::combo, [](I& i) -> juce::Component& { return i.effectModel(); }, 0, 1},
        // Within every program's time range (the slider follows the program's range).
        {"fxTime", Kind::slider, [](I& i) -> juce::Component& { return i.effectTime(); }, 20, 12},
        {"fxBalance", Kind::slider, [](I& i) -> juce::Component& { return i.effectBalance(); }, 80, 5},
        {"fxVolume", Kind::slider, [](I& i) -> juce::Component& { return i.effectVolume(); }, 0.25f, 0.75f},
        {"gain", Kind::slider, [](I& i) -> juce::Component& { return i.masterVolume(); }, 0.3f, 0.9f},
        {"bypass", Kind::toggle, [](I& i) -> juce::Component& { return i.bypassToggle(); }, 1, 0},
        {"filterEnabled", Kind::toggle, [](I& i) -> juce::Component& { return i.filterToggle(); }, 1, 0},
        {"monoLegato", Kind::toggle, [](I& i) -> juce::Component& { return i.monoLegatoToggle(); }, 1, 0},
        {"portamentoEnabled", Kind::toggle, [](I& i) -> juce::Component& { return i.portamentoToggle(); }, 1, 0},
        {"dxExtended", Kind::toggle, [](I& i) -> juce::Component& { return i.dxExtendedToggle(); }, 1, 0},
        {"dxHasFractional", Kind::toggle, [](I& i) -> juce::Component& { return i.dxFractionalToggle(); }, 1, 0},
    };
    return table;
}
} // namespace

TEST(FrameBindings, ControlsShowTheParametersWhenTheWindowOpens)
{
    edtest::Window w;
    auto in = w.inspect();
    for (const auto& b : bindings())
        EXPECT_FLOAT_EQ(shown(b.control(in), b.kind), edtest::value(w.p(), b.parameterId)) << b.parameterId;
}

TEST(FrameBindings, MovingAControlChangesItsParameter)
{
    edtest::Window w;
    auto in = w.inspect();
    for (const auto& b : bindings())
    {
        // The rows share one window, so earlier changes are still in force here. A parameter
        // already at the test value would prove nothing about the control, and the assertion then
        // ends the whole test.
        ASSERT_NE(edtest::value(w.p(), b.parameterId), b.userValue) << b.parameterId << " already at the test value";
        setControl(b.control(in), b.kind, b.userValue);
        EXPECT_NEAR(edtest::value(w.p(), b.parameterId), b.userValue, 1e-3f) << b.parameterId;
    }
}

TEST(FrameBindings, AParameterChangeMovesItsControl)
{
    edtest::Window w;
    auto in = w.inspect();
    for (const auto& b : bindings())
    {
        // Moves the control away from the automated value first. A toggle goes to 1 before the
        // host sets 0; without this step, one that was already off would pass without following.
        setControl(b.control(in), b.kind, b.userValue);
        edtest::automate(w.p(), b.parameterId, b.automatedValue);
        EXPECT_NEAR(shown(b.control(in), b.kind), b.automatedValue, 1e-3f) << b.parameterId;
    }
}

TEST(FrameBindings, MasterKnobIsAnInvisibleRotaryOverThePicture)
{
    edtest::Window w;
    auto& knob = w.inspect().masterVolume();
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob.getRotaryParameters();
    // Angles run clockwise from the top in radians: pi / 6 is 30 degrees and pi is 180, a sweep of
    // 150 degrees.
    EXPECT_NEAR(rotary.startAngleRadians, 0.5235988f, 1e-6f);
    EXPECT_NEAR(rotary.endAngleRadians, juce::MathConstants<float>::pi, 1e-6f);
    EXPECT_TRUE(rotary.stopAtEnd);
    // Pixels of mouse travel that cover the knob's full range.
    EXPECT_EQ(knob.getMouseDragSensitivity(), 250);
}
