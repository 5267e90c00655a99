// Helpers of the frame, layout, painting and looks tests: mouse events delivered straight to a
// component, the pointer driven through the window's peer, colour comparison with a tolerance and a
// look at what a snapshot shows.
#pragma once

#include "Support.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace frametest
{
// The longest a test waits for something the window or the X server does: reached only when it
// never happens (a hang), however busy the machine is.
constexpr int patience = 60000;

// Runs the message loop until done() holds (modal loops are off in this build, so the framework's
// own dispatch loop is not available); returns whether it holds, false only after the patience.
inline bool runMessagesUntil(const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(patience);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end) return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
    }
    return true;
}

// A left-button mouse event at a position local to the component (clicks = 2 for a double-click).
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, now, position, now, clicks, false);
}

// The mouse pointer driven as the X server's events drive it: the window is put on the desktop, and
// each move, press and release reaches the peer of the window under the pointer, which finds the
// component there, sends it the mouse events and counts clicks as for a real pointer. The server's
// own pointer is parked outside the window, so that it sends nothing in between.
class Pointer
{
public:
    explicit Pointer(juce::Component& window)
    {
        // The server's pointer goes to the screen's far corner before the window shows at the top
        // left, so the window never has it over itself.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        juce::Desktop::setMousePosition(screen.getBottomRight() - juce::Point<int>(1, 1));
        if (!window.isOnDesktop()) window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setTopLeftPosition(0, 0);
        window.setVisible(true);
        window.toFront(true);
        // The window manager maps the window and gives it the keyboard focus; until it has, the
        // server's events about it (the focus coming in) could reach the window in the middle of a test.
        EXPECT_TRUE(runMessagesUntil([&window] {
            auto* peer = window.getPeer();
            return window.isShowing() && peer != nullptr && peer->isFocused();
        })) << "the window manager did not give the window the keyboard focus";
    }
    ~Pointer()
    {
        release();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    }

    // Moves the pointer to a point of a component (of the window or of another window on the desktop).
    void moveTo(juce::Component& c, juce::Point<int> local)
    {
        auto* top = c.getTopLevelComponent();
        peer = top->getPeer();
        position = top->getLocalPoint(&c, local).toFloat();
        send();
    }
    void moveTo(juce::Component& c) { moveTo(c, c.getLocalBounds().getCentre()); }

    void press()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
        send();
    }
    void release()
    {
        if (!juce::ModifierKeys::currentModifiers.isLeftButtonDown()) return;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        send();
    }

    // A click at the component's centre or at a point of it; the next click comes a second later,
    // so it is not taken for the second half of a double-click.
    void click(juce::Component& c) { click(c, c.getLocalBounds().getCentre()); }
    void click(juce::Component& c, juce::Point<int> local)
    {
        moveTo(c, local);
        press();
        release();
        time += 1000;
    }
    void doubleClick(juce::Component& c)
    {
        moveTo(c);
        press();
        release();
        time += 100;
        press();
        release();
        time += 1000;
    }

private:
    void send()
    {
        if (!juce::ComponentPeer::isValidPeer(peer)) return;
        time += 10;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                               juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> position;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// The pop-up menu open on the desktop (a combo box's list), or null.
inline juce::Component* openMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent(i); c->isShowing() && c->isCurrentlyModal(false)
                                               && dynamic_cast<juce::AudioProcessorEditor*>(c) == nullptr)
            return c;
    return nullptr;
}

// Opens a combo box's list with a click and chooses the item at index (headings count too) with a
// second click, as a person does; the list is gone afterwards. A list closes by itself when the
// program loses the keyboard focus (another window of the X server taking it while the machine is
// busy); the list is then opened again, at most three times.
inline void choose(Pointer& pointer, juce::ComboBox& box, int index)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        runMessagesUntil([] { return juce::Process::isForegroundProcess(); });
        pointer.click(box);
        ASSERT_TRUE(runMessagesUntil([] { return openMenu() != nullptr; })) << "no list opened";
        juce::Component::SafePointer<juce::Component> menu(openMenu());
        const auto opened = juce::Time::getMillisecondCounter();
        std::vector<juce::Component*> rows;
        for (auto* child : menu->getChildren())
            if (child->isVisible()) rows.push_back(child);
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_LT(index, static_cast<int>(rows.size()));
        juce::Component::SafePointer<juce::Component> row(rows[static_cast<size_t>(index)]);
        pointer.moveTo(*row, row->getLocalBounds().getCentre() - juce::Point<int>(8, 0));
        pointer.moveTo(*row);
        // A list takes no release in its first quarter of a second.
        runMessagesUntil([&] { return row == nullptr || juce::Time::getMillisecondCounter() > opened + 300; });
        if (row == nullptr || menu == nullptr) continue; // closed by a focus change; open it again
        pointer.click(*row);
        EXPECT_TRUE(runMessagesUntil([] { return openMenu() == nullptr; })) << "the list stayed open";
        edtest::runWaitingMessages(); // the choice reaches the combo box
        return;
    }
    ADD_FAILURE() << "the list kept closing before an item could be chosen";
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
