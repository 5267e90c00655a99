// The pitch and modulation wheels: what they hand to the audio thread through the processor's
// atomics, in which order, and how they return to rest.
#include "FrameSupport.h"

#include <chrono>
#include <thread>

TEST(FrameWheels, OpeningShowsTheProcessorsPositionsAndLeavesNothingPending)
{
    VrProcessor processor;
    processor.pitchWheelPosition = 1000;
    processor.modWheelPosition = 30;
    std::unique_ptr<VrEditor> editor(dynamic_cast<VrEditor*>(processor.createEditor()));
    VrEditorInspector in{*editor};
    EXPECT_EQ(in.pitchWheel().getValue(), 1000.0);
    EXPECT_EQ(in.modWheel().getValue(), 30.0);
    EXPECT_EQ(processor.pendingPitchBend.load(), -1);
    EXPECT_EQ(processor.pendingModWheel.load(), -1);
    EXPECT_EQ(processor.pitchWheelPosition.load(), 1000);
    EXPECT_EQ(processor.modWheelPosition.load(), 30);
}

TEST(FrameWheels, RangesAndStyle)
{
    edtest::Window w;
    auto in = w.inspect();
    for (auto* wheel : {&in.pitchWheel(), &in.modWheel()})
    {
        EXPECT_EQ(wheel->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ(wheel->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ(wheel->getMouseDragSensitivity(), 180);
        EXPECT_EQ(wheel->getInterval(), 1.0);
    }
    EXPECT_EQ(in.pitchWheel().getMaximum(), 16383.0);
    EXPECT_EQ(in.modWheel().getMaximum(), 127.0);
    EXPECT_TRUE(in.pitchWheel().springBack);
    EXPECT_FALSE(in.modWheel().springBack);
}

TEST(FrameWheels, AValueChangeSetsDisplayAndPendingValues)
{
    edtest::Window w;
    auto in = w.inspect();
    in.pitchWheel().setValue(12000, juce::sendNotificationSync);
    EXPECT_EQ(w.p().pitchWheelPosition.load(), 12000);
    EXPECT_EQ(w.p().pendingPitchBend.load(), 12000);
    in.modWheel().setValue(99, juce::sendNotificationSync);
    EXPECT_EQ(w.p().modWheelPosition.load(), 99);
    EXPECT_EQ(w.p().pendingModWheel.load(), 99);
}

// The audio thread takes the pending value and then reads the display value; it must never find a
// pending value newer than the display value. A reader thread watches both while the wheel climbs;
// the climb goes on only once the reader has seen the first value, however the threads are scheduled.
TEST(FrameWheels, DisplayValueIsWrittenBeforeThePendingValue)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& p = w.p();
    in.pitchWheel().setValue(0, juce::sendNotificationSync);
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> reversed{0}, observed{0};
    std::thread reader([&] {
        started = true;
        while (!done.load())
        {
            const int pending = p.pendingPitchBend.load();
            const int display = p.pitchWheelPosition.load();
            if (pending >= 0)
            {
                ++observed;
                if (display < pending) ++reversed;
            }
        }
    });
    while (!started.load()) std::this_thread::yield();
    in.pitchWheel().setValue(1, juce::sendNotificationSync);
    const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1); // against a hang only
    while (observed.load() == 0 && std::chrono::steady_clock::now() < patience) std::this_thread::yield();
    for (int v = 2; v <= 16383; ++v) in.pitchWheel().setValue(v, juce::sendNotificationSync);
    done = true;
    reader.join();
    EXPECT_EQ(reversed.load(), 0);
    EXPECT_GT(observed.load(), 0);
}

TEST(FrameWheels, DoubleClickReturnsToRest)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& pitch = in.pitchWheel();
    auto& mod = in.modWheel();
    pitch.setValue(3000, juce::sendNotificationSync);
    mod.setValue(100, juce::sendNotificationSync);
    w.p().pendingPitchBend = -1;
    w.p().pendingModWheel = -1;

    pitch.mouseDoubleClick(frametest::mouseAt(pitch, pitch.getLocalBounds().getCentre().toFloat(), 2));
    mod.mouseDoubleClick(frametest::mouseAt(mod, mod.getLocalBounds().getCentre().toFloat(), 2));
    EXPECT_EQ(pitch.getValue(), 8192.0);
    EXPECT_EQ(w.p().pitchWheelPosition.load(), 8192);
    EXPECT_EQ(w.p().pendingPitchBend.load(), 8192);
    EXPECT_EQ(mod.getValue(), 0.0);
    EXPECT_EQ(w.p().modWheelPosition.load(), 0);
    EXPECT_EQ(w.p().pendingModWheel.load(), 0);
}

TEST(FrameWheels, ReleasingThePitchWheelSpringsItBackButNotTheModulationWheel)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& pitch = in.pitchWheel();
    auto& mod = in.modWheel();

    // Press near the top of each wheel (the value follows the mouse), then release.
    const juce::Point<float> nearTop(pitch.getWidth() / 2.0f, 4.0f);
    pitch.mouseDown(frametest::mouseAt(pitch, nearTop));
    EXPECT_GT(pitch.getValue(), 12000.0);
    EXPECT_EQ(w.p().pendingPitchBend.load(), static_cast<int>(pitch.getValue()));
    w.p().pendingPitchBend = -1;
    pitch.mouseUp(frametest::mouseAt(pitch, nearTop));
    // The change callback ran before mouseUp returned.
    EXPECT_EQ(pitch.getValue(), 8192.0);
    EXPECT_EQ(w.p().pitchWheelPosition.load(), 8192);
    EXPECT_EQ(w.p().pendingPitchBend.load(), 8192);

    mod.mouseDown(frametest::mouseAt(mod, nearTop));
    const double held = mod.getValue();
    EXPECT_GT(held, 90.0);
    mod.mouseUp(frametest::mouseAt(mod, nearTop));
    EXPECT_EQ(mod.getValue(), held);
    EXPECT_EQ(w.p().modWheelPosition.load(), static_cast<int>(held));

    // Releasing at the centre already: nothing changes, so nothing is sent.
    w.p().pendingPitchBend = -1;
    pitch.mouseUp(frametest::mouseAt(pitch, nearTop));
    EXPECT_EQ(w.p().pendingPitchBend.load(), -1);
}
