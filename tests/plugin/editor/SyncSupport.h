// Helpers of the synchronisation, preset-list, effect-time and hot-spot tests: reading a combo
// box's headings and items in order, counting parameter writes and gestures, rendering a block with
// MIDI, sizing the window, and clicking on the window.
#pragma once

#include "Support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace synctest
{
// The per-profile tooltips of the export button and the LCD.
inline const juce::String yamahaTip = "Export Yamaha SysEx; Save keeps all project settings.";
inline const juce::String korgTip = "Export this converted voice as Yamaha four-operator SysEx. Original Korg factory "
                                    "banks are available in Export banks; Save keeps all project settings.";
inline const juce::String voiceLcdTip = "Double-click to rename the preset (10 characters).";
inline const juce::String rackLcdTip = "Double-click to rename this TX816 rack (20 characters).";

// One row of a combo box's menu: a section heading (ID 0) or an item.
struct Row
{
    bool heading = false;
    juce::String text;
    int id = 0;
};

inline std::vector<Row> rows(juce::ComboBox& box)
{
    std::vector<Row> out;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back({item.isSectionHeader, item.text, item.itemID});
    }
    return out;
}

inline std::vector<juce::String> headings(juce::ComboBox& box)
{
    std::vector<juce::String> out;
    for (const auto& r : rows(box))
        if (r.heading) out.push_back(r.text);
    return out;
}

// Gives the engine and module selectors their items and the wheels their ranges where the window's
// constructor has not, so that these tests hold with or without its wiring.
inline void wire(VrEditorInspector in)
{
    if (in.engineSelector().getNumItems() == 0)
        for (int profile = 0; profile < 11; ++profile)
            in.engineSelector().addItem("Profile " + juce::String(profile), profile + 1);
    if (in.moduleSelector().getNumItems() == 0)
        for (int m = 1; m <= 8; ++m) in.moduleSelector().addItem("Module " + juce::String(m), m);
    in.pitchWheel().setRange(0.0, 16383.0, 1.0);
    in.modWheel().setRange(0.0, 127.0, 1.0);
}

// Marks the page with a field of the tests' own; rebuilding the page's fields removes it.
inline void markPage(VrEditorInspector in)
{
    auto field = std::make_unique<VrEditor::Field>();
    field->label.setText("page marker", juce::dontSendNotification);
    in.fields().push_back(std::move(field));
}

inline bool pageMarked(VrEditorInspector in)
{
    return std::any_of(in.fields().begin(), in.fields().end(),
                       [](const auto& f) { return f->label.getText() == "page marker"; });
}

// Counts every parameter change the processor reports, from any source, and the change gestures
// begun and ended as the host hears of them.
struct WriteCounter : juce::AudioProcessorParameter::Listener
{
    explicit WriteCounter(VrProcessor& p) : processor(p)
    {
        for (auto* q : processor.getParameters()) q->addListener(this);
    }
    ~WriteCounter() override
    {
        for (auto* q : processor.getParameters()) q->removeListener(this);
    }
    void parameterValueChanged(int index, float) override { changed.push_back(index); }
    void parameterGestureChanged(int index, bool starting) override
    {
        auto& counts = gestures[index];
        ++(starting ? counts.first : counts.second);
    }

    // Gestures of one parameter: begun, ended.
    std::pair<int, int> gesturesOf(const juce::String& id) const
    {
        for (auto* q : processor.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(q); r != nullptr && r->getParameterID() == id)
                if (auto it = gestures.find(r->getParameterIndex()); it != gestures.end()) return it->second;
        return {0, 0};
    }
    // Parameters with more gestures begun than ended.
    int openGestures() const
    {
        return static_cast<int>(std::count_if(gestures.begin(), gestures.end(),
                                              [](const auto& g) { return g.second.first != g.second.second; }));
    }

    VrProcessor& processor;
    std::vector<int> changed;
    std::map<int, std::pair<int, int>> gestures; // by parameter index: begun, ended
};

// Records the areas a component asks to repaint (installed as the component's cached image, which
// hears of every repaint of the component and of its visible children).
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
    bool everything = false;
};

// Renders one block with the given MIDI, as a host would.
inline void render(VrProcessor& p, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    p.processBlock(buffer, midi);
}

// Sizes the window and returns where its layout put the picture.
inline juce::Rectangle<int> place(VrEditorInspector in, int w, int h)
{
    in.e.setSize(w, h);
    return in.facadeRect();
}

// A mouse event on the editor at an integer position.
inline juce::MouseEvent mouseAt(juce::Component& c, int x, int y)
{
    const juce::Point<float> at(static_cast<float>(x), static_cast<float>(y));
    const auto now = juce::Time::getCurrentTime();
    using Source = juce::MouseInputSource;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, Source::defaultPressure, Source::defaultOrientation,
                            Source::defaultRotation, Source::defaultTiltX, Source::defaultTiltY, &c, &c, now, at, now,
                            1, false);
}

// The pixel nearest to unit coordinates (u, v) of the picture.
inline juce::Point<int> pixel(juce::Rectangle<int> f, double u, double v)
{
    return {f.getX() + static_cast<int>(std::lround(u * f.getWidth())),
            f.getY() + static_cast<int>(std::lround(v * f.getHeight()))};
}

inline void click(VrEditor& e, juce::Point<int> at)
{
    e.mouseDown(mouseAt(e, at.x, at.y));
    e.mouseUp(mouseAt(e, at.x, at.y));
}

inline void press(VrEditor& e, juce::Point<int> at) { e.mouseDown(mouseAt(e, at.x, at.y)); }
} // namespace synctest
