// Set-up of the page tests: a window whose page controls are wired as the window's constructor wires
// them, a way to show any view, the user's own gestures on sliders and toggles, and snapshots of
// every parameter of the processor.
#pragma once

#include "Support.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pagestest
{
// Callbacks 10 and 13 of the window (private members; PagesSupport.cpp reaches them).
void extendedToggleClicked(VrEditor& editor);
void monoLegatoToggleClicked(VrEditor& editor);

// One view of the window.
struct View
{
    int profile = 0;
    int page = 0;
    int op = -1;     // selectedOp
    int sub = 1;     // DX7S / II sub-page
    int module = 0;  // TX816 module
};

inline std::string describe(const View& v)
{
    return "profile " + std::to_string(v.profile) + " page " + std::to_string(v.page) + " op " + std::to_string(v.op)
           + " sub " + std::to_string(v.sub) + " module " + std::to_string(v.module);
}

// The window with its page controls wired as the constructor wires them: the sub-page items, the
// attachments of the two DX toggles and of Mono / Legato and portamento, and callbacks 10, 13 and 14.
// Where the constructor already did so, nothing is added.
struct PagesWindow : edtest::Window
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::vector<std::unique_ptr<ButtonAttachment>> ownAttachments;

    PagesWindow()
    {
        auto in = inspect();
        auto& pages = in.dxExtendedPage();
        if (pages.getNumItems() == 0)
        {
            pages.addItem("Voice parameters", 1);
            pages.addItem("Controller assignments", 2);
            pages.addItem("Scaling: zones 1-20", 3);
            pages.addItem("Scaling: zones 21-40", 4);
            pages.setSelectedId(1, juce::dontSendNotification);
        }
        auto& editor = *this->editor;
        const auto wire = [&](juce::ToggleButton& toggle, const char* id, std::function<void()> click) {
            if (toggle.onClick) return;
            ownAttachments.push_back(std::make_unique<ButtonAttachment>(p().parameters, id, toggle));
            toggle.onClick = std::move(click);
        };
        wire(in.dxExtendedToggle(), "dxExtended", [&editor] { extendedToggleClicked(editor); });
        wire(in.dxFractionalToggle(), "dxHasFractional", [] {});
        wire(in.monoLegatoToggle(), "monoLegato", [&editor] { monoLegatoToggleClicked(editor); });
        wire(in.portamentoToggle(), "portamentoEnabled", [&editor] { editor.refreshPerformance(); });
        editor.rebuildFields();
    }
    ~PagesWindow() { ownAttachments.clear(); }

    // Shows view v as the tabs, selectors and operator buttons would.
    void show(const View& v)
    {
        auto in = inspect();
        if (p().engineIndex() != v.profile) p().selectEngine(v.profile);
        in.voiceSlot() = VrProcessor::slotOfProfile(v.profile);
        in.listedProfile() = v.profile;
        in.selectedOp() = v.op;
        in.selectedModule() = v.module;
        in.engineSelector().setSelectedId(v.profile + 1, juce::dontSendNotification);
        in.moduleSelector().setSelectedId(v.module + 1, juce::dontSendNotification);
        in.dxExtendedPage().setSelectedId(v.sub, juce::dontSendNotification);
        editor->selectTab(v.page);
    }

    std::vector<std::unique_ptr<VrEditor::Field>>& fields() { return inspect().fields(); }

    std::vector<juce::String> ids()
    {
        std::vector<juce::String> out;
        for (auto& f : fields()) out.push_back(f->slider.getComponentID());
        return out;
    }

    std::vector<juce::String> labels()
    {
        std::vector<juce::String> out;
        for (auto& f : fields()) out.push_back(f->label.getText());
        return out;
    }

    VrEditor::Field* field(const juce::String& id)
    {
        for (auto& f : fields())
            if (f->slider.getComponentID() == id) return f.get();
        return nullptr;
    }
};

// The user's own gestures on a field's slider: a drag along the track, and a typed value.
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt,
                            now, 1, dragged);
}

// Presses the mouse in the middle of the slider's track, drags to x = fraction of its width (beyond
// the track's ends for its limits) and releases there.
inline void dragSlider(juce::Slider& s, float fraction)
{
    if (s.getWidth() == 0) s.setBounds(0, 0, 300, 24);
    const float y = static_cast<float>(s.getHeight()) / 2.0f;
    const juce::Point<float> down(static_cast<float>(s.getWidth()) * 0.4f, y);
    const juce::Point<float> up(static_cast<float>(s.getWidth()) * fraction, y);
    s.mouseDown(mouseAt(s, down, down, false));
    s.mouseDrag(mouseAt(s, up, down, true));
    s.mouseUp(mouseAt(s, up, down, true));
}

// Types text into the slider's value box and leaves it, which commits the value.
inline void typeIntoSlider(juce::Slider& s, const juce::String& text)
{
    for (auto* child : s.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
        {
            box->showEditor();
            if (auto* editor = box->getCurrentTextEditor()) editor->setText(text, false);
            box->hideEditor(false);
            return;
        }
    ADD_FAILURE() << "slider without a value box";
}

// Clicks a toggle as the user does with the keyboard or the accessibility "press" action (the
// framework posts the click, then the button runs the same click handling as for the mouse).
inline void clickToggle(juce::Button& b)
{
    b.triggerClick();
    edtest::runWaitingMessages();
}

// Every parameter's normalised value, by ID.
inline std::map<juce::String, float> allParameters(VrProcessor& p)
{
    std::map<juce::String, float> out;
    for (auto* q : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(q)) out[r->getParameterID()] = r->getValue();
    return out;
}

// The IDs whose values differ between two snapshots.
inline std::vector<juce::String> differences(const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
{
    std::vector<juce::String> out;
    for (const auto& [id, value] : a)
        if (auto it = b.find(id); it == b.end() || it->second != value) out.push_back(id);
    return out;
}

inline std::string joined(const std::vector<juce::String>& ids)
{
    juce::StringArray a;
    for (auto& s : ids) a.add(s);
    return a.joinIntoString(" ").toStdString();
}
} // namespace pagestest
