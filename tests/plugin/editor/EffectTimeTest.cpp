// The effect-time control: its range, caption, heading, value texts and typed values for every
// program on both effect models, following automation within one tick, and showing the
// parameter's own value again after its range narrowed and widened.
#include "SyncSupport.h"

namespace
{
// The escaped bytes form a character outside ASCII. A juce::String built straight from a char
// literal expects ASCII, so this text and the next go through fromUTF8.
const juce::String modelledTitle = juce::String::fromUTF8("Vireo EFFECTS \xc2\xb7 MODELLED");
const juce::String legacyTitle = juce::String::fromUTF8("Vireo EFFECTS \xc2\xb7 LEGACY");
const juce::String gateTip =
    "Room Size: 0.5-3.2 s. Recovered firmware display scale; the reflection spread is modelled.";
const juce::String timeTip = "Recovered Yamaha time scale. Reverb 0.3-10 s; Delay/Echo 0.1-300 ms.";
const juce::String legacyTip = "Legacy raw Time value. Pre-0.6 audio behavior is preserved.";

// Changes both parameters before a single tick, so the control meets model and program together
// and not a half-changed pair. The inspector is passed by value, yet the caller's own copy sees
// the result, since both look at the same editor.
void setEffect(VrEditorInspector in, int model, int program)
{
    edtest::automate(in.processor(), "fxModel", static_cast<float>(model));
    edtest::automate(in.processor(), "fxProgram", static_cast<float>(program));
    in.tick();
}
} // namespace

TEST(EffectTime, RangeCaptionAndValueTextsForEveryProgramOnTheModelledUnit)
{
    struct Case
    {
        int program;
        // The slider runs over whole indices, not seconds or milliseconds; this is the last index
        // of the program's scale.
        int maximum;
        const char* caption;
        // texts at index 0, at a middle index and at the maximum
        double middle;
        const char* atZero;
        const char* atMiddle;
        const char* atMaximum;
    };
    // Fractional middle values pin the rounding. Program 0 drops the fraction, so 37.9 reads "37";
    // the time scales take the nearest index, so 62.4 becomes 62 and reads 62 * 4 = 248 ms, and
    // 0.5 rounds up to index 1, 4 ms. Index 0 of the millisecond scale reads 0.1 ms, not 0. The
    // size scale is 0.5 s plus 0.1 s an index: 26.6 becomes 27, 3.2 s.
    const Case cases[] = {
        {0, 99, "Time", 37.9, "0", "37", "99"},
        {1, 36, "Time", 20.0, "0.3 s", "2.6 s", "10.0 s"},
        {2, 36, "Time", 16.0, "0.3 s", "1.9 s", "10.0 s"},
        {3, 36, "Time", 30.0, "0.3 s", "5.5 s", "10.0 s"},
        {4, 75, "Time", 1.0, "0.1 ms", "4 ms", "300 ms"},
        {5, 75, "Time", 25.0, "0.1 ms", "100 ms", "300 ms"},
        {6, 75, "Time", 62.4, "0.1 ms", "248 ms", "300 ms"},
        {7, 36, "Time", 33.0, "0.3 s", "7.0 s", "10.0 s"},
        {8, 75, "Time", 0.5, "0.1 ms", "4 ms", "300 ms"},
        {9, 27, "Size", 5.0, "0.5 s", "1.0 s", "3.2 s"},
        {10, 27, "Size", 26.6, "0.5 s", "3.2 s", "3.2 s"},
    };
    edtest::Window w;
    auto in = w.inspect();
    auto& slider = in.effectTime();
    // One window serves all the rows, so each row after the first also checks the change from the
    // range before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE("program " + std::to_string(c.program));
        setEffect(in, 1, c.program);
        EXPECT_EQ(slider.getMinimum(), 0.0);
        EXPECT_EQ(slider.getMaximum(), c.maximum);
        EXPECT_EQ(slider.getInterval(), 1.0);
        EXPECT_EQ(in.timeLabel().getText(), c.caption);
        EXPECT_EQ(in.effectTitle().getText(), modelledTitle);
        EXPECT_EQ(slider.getTooltip(), c.program >= 9 ? gateTip : timeTip);
        EXPECT_EQ(slider.getTextFromValue(0.0), c.atZero);
        EXPECT_EQ(slider.getTextFromValue(c.middle), c.atMiddle);
        EXPECT_EQ(slider.getTextFromValue(c.maximum), c.atMaximum);
    }
    // Just below one half is still index 0, shown to a tenth of a millisecond.
    setEffect(in, 1, 4);
    EXPECT_EQ(slider.getTextFromValue(0.4), "0.1 ms");
}

// On model 0 the program must make no difference: the range stays 0 to 99, and texts are the value
// with its fraction dropped. Typed text gives its leading number unrounded, or 0 when it has none.
TEST(EffectTime, LegacyUnitShowsTheRawValueForEveryProgram)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& slider = in.effectTime();
    for (int program = 0; program <= 10; ++program)
    {
        SCOPED_TRACE("program " + std::to_string(program));
        setEffect(in, 0, program);
        EXPECT_EQ(slider.getMaximum(), 99.0);
        EXPECT_EQ(in.timeLabel().getText(), "Time");
        EXPECT_EQ(in.effectTitle().getText(), legacyTitle);
        EXPECT_EQ(slider.getTooltip(), legacyTip);
        EXPECT_EQ(slider.getTextFromValue(0.0), "0");
        EXPECT_EQ(slider.getTextFromValue(57.8), "57");
        EXPECT_EQ(slider.getTextFromValue(99.0), "99");
        EXPECT_DOUBLE_EQ(slider.getValueFromText(" 42.7xyz"), 42.7);
        EXPECT_DOUBLE_EQ(slider.getValueFromText("none"), 0.0);
    }
}

TEST(EffectTime, TypedTimesAreReadBackAsTheNearestIndex)
{
    struct Case
    {
        int program;
        const char* typed;
        double index;
    };
    // 251 ms lies between index 62 (248) and 63 (252) and goes to the nearer, 63. 2.1 is 2.0 away
    // from 0.1 but 1.9 from 4, so it gives index 1. Times beyond either end stop at the end index,
    // and text without a number gives 0. Program 0 has no time scale, so 12.5 comes back as typed.
    const Case cases[] = {
        {4, "251 ms", 63},   {4, "  100ms", 25}, {4, "0", 0},     {4, "0.1 ms", 0},  {4, "2.1", 1},
        {5, "999", 75},      {8, "-5 ms", 0},    {4, "ms", 0},    {1, "2.6 s", 20},  {1, "4", 27},
        {2, "  7.0 s", 33},  {3, "99", 36},      {7, "0.35", 0},  {9, "1.0 s", 5},   {10, "3.0", 25},
        {0, "64", 64},       {0, "12.5 s", 12.5},
    };
    edtest::Window w;
    auto in = w.inspect();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("program ") + std::to_string(c.program) + " typed '" + c.typed + "'");
        setEffect(in, 1, c.program);
        EXPECT_DOUBLE_EQ(in.effectTime().getValueFromText(c.typed), c.index);
    }
}

TEST(EffectTime, AutomatedProgramChangeIsShownWithinOneTickAndOnlyThen)
{
    edtest::Window w;
    auto in = w.inspect();
    setEffect(in, 1, 4);
    EXPECT_EQ(in.effectTime().getMaximum(), 75.0);
    EXPECT_TRUE(in.effectTime().getTextFromValue(10).endsWith(" ms"));

    edtest::automate(w.p(), "fxProgram", 1.0f);
    in.tick();
    EXPECT_EQ(in.effectTime().getMaximum(), 36.0);
    // The space matters: a text in ms also ends in "s".
    EXPECT_TRUE(in.effectTime().getTextFromValue(10).endsWith(" s"));

    // Nothing changed: the control is not touched.
    in.timeLabel().setText("untouched", juce::dontSendNotification);
    // A fresh set-up would overwrite the marker text with the caption.
    in.tick();
    EXPECT_EQ(in.timeLabel().getText(), "untouched");

    // The model alone changes it too.
    edtest::automate(w.p(), "fxModel", 0.0f);
    in.tick();
    EXPECT_EQ(in.timeLabel().getText(), "Time");
    EXPECT_EQ(in.effectTime().getMaximum(), 99.0);
    EXPECT_EQ(in.effectTime().getTextFromValue(10), "10");
}

TEST(EffectTime, WideningTheRangeAgainShowsTheParameterValueWithoutWritingIt)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& slider = in.effectTime();
    // Bound as the window binds it.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(w.p().parameters, "fxTime", slider);
    // No program has the number -1, so the next tick sets up range and texts again, replacing
    // those the attachment installed.
    in.shownFxProgram() = -1; // the window sets the control up after binding it
    setEffect(in, 1, 4);
    edtest::automate(w.p(), "fxTime", 60.0f);
    ASSERT_EQ(slider.getValue(), 60.0);

    // Created after fxTime was set to 60 on purpose, so that write is not counted.
    synctest::WriteCounter writes(w.p());
    const int fxTimeIndex = edtest::parameter(w.p(), "fxTime").getParameterIndex();
    edtest::automate(w.p(), "fxProgram", 1.0f); // Reverb Hall: 0..36
    in.tick();
    // The slider is held to the new maximum while the parameter keeps 60.
    EXPECT_EQ(slider.getValue(), 36.0);
    EXPECT_EQ(edtest::value(w.p(), "fxTime"), 60.0f);

    edtest::automate(w.p(), "fxProgram", 4.0f); // Delay again: 0..75
    in.tick();
    // The slider last held 36, so 60 can only have come from the parameter.
    EXPECT_EQ(slider.getValue(), 60.0);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "240 ms");
    EXPECT_EQ(edtest::value(w.p(), "fxTime"), 60.0f);
    // Program changes are counted too, hence the check by index. It also catches a write to fxTime
    // that was undone before its value was read.
    for (const int index : writes.changed) EXPECT_NE(index, fxTimeIndex);
}
