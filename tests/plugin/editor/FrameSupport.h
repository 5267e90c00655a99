// Helpers of the frame, layout, painting and looks tests: mouse events delivered straight to a
// component, colour comparison with a tolerance and a look at what a snapshot shows.
#pragma once

#include "Support.h"

#include <cstdlib>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages); // the framework's Linux message pump
}

namespace frametest
{
// Runs the message loop for a while (modal loops are off in this build, so the framework's own
// timed dispatch loop is not available).
inline void runMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

// A left-button mouse event at a position local to the component (clicks = 2 for a double-click).
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, now, position, now, clicks, false);
}

// True when each channel of a pixel lies within the tolerance of the expected colour.
inline bool near(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    auto close = [tolerance](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) <= tolerance; };
    return close(actual.getRed(), expected.getRed()) && close(actual.getGreen(), expected.getGreen())
           && close(actual.getBlue(), expected.getBlue()) && close(actual.getAlpha(), expected.getAlpha());
}

inline std::string describe(juce::Colour c) { return ("0x" + c.toDisplayString(true)).toStdString(); }

// The number of pixels of an area that are near a colour.
inline int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance)) ++n;
    return n;
}
} // namespace frametest
