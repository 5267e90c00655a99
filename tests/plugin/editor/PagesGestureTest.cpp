// A field dragged with the pointer while something asks for its page to be rebuilt: the field stays
// until the mouse is released, so the change gesture it began on its parameter is ended and the host
// hears as many gesture ends as begins; the page is rebuilt at the next tick after the release.
#include "FrameSupport.h"
#include "PagesSupport.h"
#include "SyncSupport.h"

#include <algorithm>
#include <functional>

namespace
{
struct Case
{
    const char* what;
    pagestest::View view;
    const char* field;                              // the field dragged
    std::function<void(VrProcessor&)> meanwhile;    // what the host changes during the drag
    std::function<void(pagestest::PagesWindow&)> shown; // what the rebuilt page shows
};

// Presses the case's field near the right end of its track, lets the host change what it changes,
// ticks, drags on, ticks, releases and ticks once more, counting the gestures the host hears.
void dragWhileTheHostChanges(const Case& c)
{
    pagestest::PagesWindow w;
    auto in = w.inspect();
    edtest::automate(w.p(), "dxExtended", 0.0f);
    w.show(c.view);
    in.tick();
    frametest::Pointer pointer(*w.editor);
    synctest::WriteCounter host(w.p());

    auto* field = w.field(c.field);
    ASSERT_NE(field, nullptr);
    juce::Component::SafePointer<juce::Slider> slider(&field->slider);
    const int track = slider->getWidth() - 48, y = slider->getHeight() / 2; // the value box is at the right
    pointer.moveTo(*slider, {track * 9 / 10, y});
    pointer.press();
    c.meanwhile(w.p());
    in.tick();
    ASSERT_NE(slider, nullptr) << "the field went away under the mouse; gestures begun "
                               << host.gesturesOf(c.field).first << ", ended " << host.gesturesOf(c.field).second;
    pointer.moveTo(*slider, {track * 3 / 4, y}); // dragging on
    in.tick();
    ASSERT_NE(slider, nullptr) << "the field went away under the mouse";
    EXPECT_EQ(host.gesturesOf(c.field), (std::pair{1, 0}));

    pointer.release();
    EXPECT_EQ(host.gesturesOf(c.field), (std::pair{1, 1}));
    in.tick();
    EXPECT_EQ(slider, nullptr) << "the page is rebuilt at the tick after the release";
    EXPECT_EQ(host.openGestures(), 0);
    c.shown(w);
}
} // namespace

TEST(PagesGestures, ARebuildWaitsForTheDraggedFieldAndEveryGestureEnds)
{
    const Case cases[] = {
        {"the drag changes the scaling mode of the operator shown", {1, 2, 0, 3}, "dxe0", [](VrProcessor&) {},
         [](pagestest::PagesWindow& w) {
             EXPECT_EQ(w.labels().front(), "OP 6 fractional mode");
             EXPECT_EQ(edtest::value(w.p(), "dxe0"), 1.0f); // pressed and dragged on near the right end
         }},
        {"the host switches to the DX7 profile", {0, 0, -1}, "allAttack", [](VrProcessor& p) { p.selectEngine(1); },
         [](pagestest::PagesWindow& w) {
             EXPECT_EQ(w.inspect().listedProfile(), 1);
             EXPECT_EQ(w.inspect().operatorButton(0).getButtonText(), "OP 6");
         }},
        {"the host switches the extended voice data on", {1, 0, 0}, "dx0",
         [](VrProcessor& p) { edtest::automate(p, "dxExtended", 1.0f); },
         [](pagestest::PagesWindow& w) { EXPECT_EQ(w.labels().at(14), "AM sensitivity (0-7)"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dragWhileTheHostChanges(c);
    }
}

// The window closed while the mouse still holds a slider: the host hears the gesture end, as it
// would have at the release. Every slider of the window: the fields of each kind of page (the first
// and the last that take the mouse) and the fixed sliders, master volume and the three of the effect
// unit.
TEST(PagesGestures, ClosingTheWindowDuringADragEndsItsGesture)
{
    using Window = pagestest::PagesWindow;
    using Slider = std::pair<juce::Slider*, juce::String>; // with the ID of its parameter
    const auto enabled = [](auto begin, auto end) {
        const auto f = std::find_if(begin, end, [](const auto& field) { return field->slider.isEnabled(); });
        return f == end ? Slider{} : Slider{&(*f)->slider, (*f)->slider.getComponentID()};
    };
    const auto first = [enabled](Window& w) { return enabled(w.fields().begin(), w.fields().end()); };
    const auto last = [enabled](Window& w) { return enabled(w.fields().rbegin(), w.fields().rend()); };
    const struct
    {
        const char* what;
        pagestest::View view;
        std::function<Slider(Window&)> slider;
    } cases[] = {
        {"first field of all four operators", {0, 0, -1}, first},
        {"last field of all four operators", {0, 0, -1}, last},
        {"first field of a four-operator operator", {0, 0, 0}, first},
        {"last field of a four-operator operator", {0, 0, 0}, last},
        {"first field of the four-operator modulation", {0, 1}, first},
        {"last field of the four-operator modulation", {0, 1}, last},
        {"first field of a DX7 operator", {1, 0, 0}, first},
        {"last field of a DX7 operator", {1, 0, 0}, last},
        {"first field of the DX7 voice parameters", {1, 2, -1, 1}, first},
        {"last field of the DX7 scaling zones", {1, 2, 2, 3}, last},
        {"first field of a TX816 module's operator", {2, 0, 1, 1, 3}, first},
        {"last field of a TX816 module's modulation", {2, 1, -1, 1, 5}, last},
        {"master volume", {0, 0, -1}, [](Window& w) { return Slider{&w.inspect().masterVolume(), "gain"}; }},
        {"effect time", {0, 0, -1}, [](Window& w) { return Slider{&w.inspect().effectTime(), "fxTime"}; }},
        {"effect balance", {0, 0, -1}, [](Window& w) { return Slider{&w.inspect().effectBalance(), "fxBalance"}; }},
        {"effect volume", {0, 0, -1}, [](Window& w) { return Slider{&w.inspect().effectVolume(), "fxVolume"}; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Window w;
        w.show(c.view);
        w.inspect().tick();
        const auto [slider, id] = c.slider(w);
        ASSERT_NE(slider, nullptr) << "no field takes the mouse";
        synctest::WriteCounter host(w.p());
        {
            frametest::Pointer pointer(*w.editor);
            pointer.moveTo(*slider, {slider->getWidth() / 3, slider->getHeight() / 2});
            pointer.press();
            ASSERT_EQ(host.gesturesOf(id), (std::pair{1, 0})) << id << ": the press began no gesture";
            // The button stays down as far as the window knows; the pointer lets go of nothing.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        }
        w.ownAttachments.clear();
        w.editor.reset();
        EXPECT_EQ(host.gesturesOf(id), (std::pair{1, 1})) << id;
        EXPECT_EQ(host.openGestures(), 0);
    }
}
