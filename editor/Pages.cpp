// The pages of parameter fields: which fields each engine profile, page, operator, sub-page and rack
// module shows, how each field is built and bound, and the two couplings between the six-operator
// voice's key-mode and portamento bytes and the performance settings, which follow the user's own
// edits in the window only.
#include "VrEditor.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
constexpr const char* notImplementedTip =
    "Preserved during import/export; audio behavior is not implemented in this version.";
constexpr const char* fractionalTip =
    "This operator uses its fractional curve. Edit levels on the DX7S / II scaling pages.";
constexpr const char* timeFactorTip = "x1: original envelopes. Higher values are slower; lower values are faster. "
                                      "Operator differences are preserved within OPZ register limits.";

// The number after the last occurrence of marker in id, or -1 when marker does not occur.
int numberAfterLast(const juce::String& id, const char* marker)
{
    // Without this check a missing marker would go unnoticed, because fromLastOccurrenceOf then
    // returns the whole string. With the marker "_v", an id ending in "_v20" gives 20.
    if (!id.contains(marker)) return -1;
    return id.fromLastOccurrenceOf(marker, false, false).getIntValue();
}

// Four-operator parameters that are stored and exchanged but have no audio behaviour yet.
bool withoutAudioBehaviour(const juce::String& id)
{
    // Bytes 7, 20, 33 and 46 are the same byte in each of the four 13-byte operator blocks; the
    // other numbers lie after those blocks.
    if (id.startsWith("p"))
        if (const int n = numberAfterLast(id, "_v"); n >= 0)
            if ((n <= 51 && n % 13 == 7) || n == 55 || (n >= 64 && n <= 70) || (n >= 72 && n <= 76)) return true;
    // Of the four aftertouch values, 0 and 3 stay editable, while 1 and 2 are greyed out by
    // addField.
    if (const int n = numberAfterLast(id, "_a"); n >= 0 && n != 0 && n != 3) return true;
    if (const int n = numberAfterLast(id, "_e"); n == 21 || n == 22) return true;
    return false;
}

// Runs action with the slider's value on each change that the user makes with the slider itself: a
// drag or click on the track, the mouse wheel, a typed value, a double-click reset. The slider
// brackets exactly those with its drag notifications. Values that the parameter's attachment sets
// when the parameter changes elsewhere (a loader, host automation, a restored state) come without
// them and pass by.
void onUserEdit(juce::Slider& slider, std::function<void(double)> action)
{
    // The three callbacks share this counter, so it lives on the heap for as long as any of them
    // does. They are stored in the slider itself, which is why holding a reference to it is sound.
    auto open = std::make_shared<int>(0); // drag notifications open on the slider
    slider.onDragStart = [open] { ++*open; };
    // The floor at zero keeps an unmatched end from making the count negative, which would hide
    // the next real edit.
    slider.onDragEnd = [open] { *open = std::max(*open - 1, 0); };
    slider.onValueChange = [open, &slider, action = std::move(action)] {
        if (*open > 0) action(slider.getValue());
    };
}

// Operator block byte k of a six-operator voice.
constexpr std::array<const char*, 21> dxOperatorLabels{
    "EG Rate 1 (attack)", "EG Rate 2", "EG Rate 3", "EG Rate 4 (release)",
    "EG Level 1", "EG Level 2", "EG Level 3 (sustain)", "EG Level 4",
    "Key breakpoint", "Left depth", "Right depth", "Left curve (0-3)",
    "Right curve (0-3)", "Rate scaling", "AM sensitivity", "Velocity sensitivity",
    "Output level", "Fixed frequency mode", "Frequency coarse", "Frequency fine",
    "Detune (7=0)"};

// A field label with the number of its parameter; the code that walks the table decides which id
// prefix the number is joined to.
struct Labelled
{
    const char* label;
    int index;
};

// Starts at 126, right after the six operator blocks of 21 bytes. 134 and 135, algorithm and
// feedback, are left out because the operator page shows them.
constexpr std::array<Labelled, 17> dxModulation{{{"Pitch EG Rate 1", 126},
                                                 {"Pitch EG Rate 2", 127},
                                                 {"Pitch EG Rate 3", 128},
                                                 {"Pitch EG Rate 4", 129},
                                                 {"Pitch EG Level 1", 130},
                                                 {"Pitch EG Level 2", 131},
                                                 {"Pitch EG Level 3", 132},
                                                 {"Pitch EG Level 4", 133},
                                                 {"Oscillator key sync", 136},
                                                 {"LFO speed", 137},
                                                 {"LFO delay", 138},
                                                 {"Pitch depth", 139},
                                                 {"Amplitude depth", 140},
                                                 {"LFO key sync", 141},
                                                 {"LFO wave (0-5)", 142},
                                                 {"Pitch sensitivity", 143},
                                                 {"Transpose (24=0)", 144}}};

// Starts at 54: the four 13-byte operator blocks fill 0 to 51, and 52 and 53 are the algorithm and
// feedback on the operator page. Some of these fields appear greyed out, as withoutAudioBehaviour
// decides.
constexpr std::array<Labelled, 20> fourOpModulation{{{"LFO speed", 54},
                                                    {"LFO delay", 55},
                                                    {"Pitch depth", 56},
                                                    {"Amplitude depth", 57},
                                                    {"LFO sync", 58},
                                                    {"LFO wave", 59},
                                                    {"Pitch sensitivity", 60},
                                                    {"AM sensitivity", 61},
                                                    {"Transpose (24=0)", 62},
                                                    {"Pitch bend range", 63},
                                                    {"Foot sustain", 67},
                                                    {"Foot portamento", 68},
                                                    {"Chorus flag", 69},
                                                    {"Foot volume", 70},
                                                    {"Wheel pitch", 71},
                                                    {"Wheel amplitude", 72},
                                                    {"Breath pitch", 73},
                                                    {"Breath amplitude", 74},
                                                    {"Breath pitch bias", 75},
                                                    {"Breath EG bias", 76}}};

// Numbers for dxe(). Entries 15 and 22 are the two that addField couples to the performance
// settings, so renumbering them here would break that link.
constexpr std::array<Labelled, 11> dxVoiceExtras{{{"Pitch EG range (8/2/1/.5 oct)", 12},
                                                 {"LFO multi mode", 13},
                                                 {"Pitch EG velocity", 14},
                                                 {"Key mode (0 poly / 1 mono / 2+ uni)", 15},
                                                 {"Pitch bend range", 16},
                                                 {"Pitch bend step", 17},
                                                 {"Pitch bend mode", 18},
                                                 {"Random pitch depth", 19},
                                                 {"Portamento full-time", 20},
                                                 {"Portamento step", 21},
                                                 {"Original portamento time", 22}}};

// A run of consecutive dxe numbers for one controller: base is pitch modulation, base + 1
// amplitude, base + 2 EG bias and base + 3 the optional fourth field. Foot 1 therefore uses 26 to
// 29, and Breath follows at 30.
struct ControllerSource
{
    const char* name;
    int base;
    const char* fourth; // nullptr: no fourth field
};

constexpr std::array<ControllerSource, 6> controllerSources{{{"Wheel", 23, nullptr},
                                                            {"Foot 1", 26, " volume"},
                                                            {"Breath", 30, " pitch bias (50=0)"},
                                                            {"Aftertouch", 34, " pitch bias (50=0)"},
                                                            {"Foot 2", 39, " volume"},
                                                            {"MIDI CC16", 43, " volume"}}};

// Unlike Labelled, this carries the complete parameter id, for settings that belong to no numbered
// block.
struct Named
{
    const char* label;
    const char* id;
};

constexpr std::array<Named, 9> allViewFields{{{"Attack - time x", "allAttack"},
                                             {"Decay - time x", "allDecay"},
                                             {"Sustain - level offset", "allSustain"},
                                             {"Release - time x", "allRelease"},
                                             {"Master volume", "gain"},
                                             {"Global velocity (%)", "allVelocity"},
                                             {"Filter cutoff (Hz)", "filterCutoff"},
                                             {"Resonance (%)", "filterResonance"},
                                             {"Portamento (ms)", "portamentoTime"}}};

// Runs parallel to rackWords: the same index gives the key that goes into the parameter id and the
// word shown in the label, so both arrays must keep the same order.
constexpr std::array<const char*, 4> rackKeys{"level", "pan", "tune", "on"};
constexpr std::array<const char*, 4> rackWords{"level", "pan", "detune (cents)", "enabled"};

// The number matches the index into the patch's extra array: 0 to 5 hold the fractional mode of
// each operator slot, 6 to 11 its AM sensitivity.
juce::String dxe(int index) { return "dxe" + juce::String(index); }
// Each operator slot owns 41 consecutive numbers: the offset byte first, then zones 1 to 40.
juce::String dxf(int index) { return "dxf" + juce::String(index); }
} // namespace

// Adding a listener that is already registered would leave it at its old place in the button's
// list, so it is removed first and then goes to the end. A pending click is dropped, and a null
// parameter is accepted.
void VrEditor::UserClickWatch::watch(juce::Button& button, const juce::RangedAudioParameter* parameter)
{
    watched = parameter;
    userClick = false;
    button.removeListener(this);
    button.addListener(this);
}

// Reading the flag also clears it, so one click is acted on once at most.
bool VrEditor::UserClickWatch::takeUserClick() { return std::exchange(userClick, false); }

void VrEditor::UserClickWatch::buttonClicked(juce::Button* button)
{
    // A click by the user flips the button before its parameter follows, so the two differ at this
    // moment. When the parameter changed first and the attachment updated the button, they already
    // agree. This only works while the attachment has not yet written the click to the parameter.
    userClick = watched != nullptr && button->getToggleState() != (watched->getValue() >= 0.5f);
}

void VrEditor::watchUserClicks()
{
    extendedClicks.watch(dxExtendedToggle, processorRef.parameters.getParameter("dxExtended"));
    monoLegatoClicks.watch(monoLegatoToggle, processorRef.parameters.getParameter("monoLegato"));
}

bool VrEditor::fieldBeingDragged() const
{
    // The thumb index is -1 while no thumb is held.
    return std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f->slider.getThumbBeingDragged() >= 0; });
}

// Throws away the current fields and builds those for the engine, page, operator and sub-page now
// selected. Page and operator are corrected first, because the visibility rules and ids below rely
// on them. Sliders and attachments are destroyed here, so no pointer to a field may be kept across
// this call.
void VrEditor::rebuildFields()
{
    // A field the user is dragging stays until the drag ends (its release ends the parameter's change
    // gesture); the next tick then rebuilds.
    rebuildPending = fieldBeingDragged();
    if (rebuildPending) return;

    fields.clear();
    // The constructor attaches the toggles before the first rebuild; listening again on every
    // rebuild keeps the watches behind the attachments.
    watchUserClicks();

    const int profile = processorRef.engineIndex();
    const bool dx = isDX();
    // Page 2 exists only on profile 1 and page 3 only on profile 2; on another profile the window
    // falls back to the operator page.
    if ((page == 2 && profile != 1) || (page == 3 && profile != 2)) page = 0;
    // A profile change from the host reaches the editor at the next tick; until then the operator
    // chosen on the old profile may not exist on the new one.
    if (selectedOp >= (dx ? 6 : 4)) selectedOp = -1;

    const int subPage = dxExtendedPage.getSelectedId();
    // Sub-pages 3 and 4 show level zones per operator, so they need the operator buttons too.
    const bool scaling = page == 2 && (subPage == 3 || subPage == 4);
    // No selected operator, stored as -1, means the view of settings that act on the whole sound.
    const bool allView = page == 0 && selectedOp < 0;

    dxExtendedTab.setVisible(profile == 1);
    txRackTab.setVisible(profile == 2);
    moduleSelector.setVisible(profile == 2);
    modulePreset.setVisible(profile == 2);
    dxExtendedPage.setVisible(page == 2);
    dxExtendedToggle.setVisible(page == 2);
    dxFractionalToggle.setVisible(scaling);
    allButton.setVisible(page == 0);
    allButton.setToggleState(allView, juce::dontSendNotification);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&resetAllButton, &filterToggle, &monoLegatoToggle, &portamentoToggle})
        c->setVisible(allView);

    // Numbers printed on the buttons, by slot. Slots follow the order of the stored blocks, so
    // slot 0 is OP 6 or OP 4, and in the four-operator case slot 1 is OP 2. selectedOp holds the
    // slot, not the printed number.
    static constexpr std::array<int, 6> dxNumbers{6, 5, 4, 3, 2, 1};
    static constexpr std::array<int, 4> fourNumbers{4, 2, 3, 1};
    for (int k = 0; k < 6; ++k)
    {
        auto& button = operatorButtons[static_cast<size_t>(k)];
        if (dx)
            button.setButtonText("OP " + juce::String(dxNumbers[static_cast<size_t>(k)]));
        else if (k < 4)
            button.setButtonText("OP " + juce::String(fourNumbers[static_cast<size_t>(k)]));
        // The last two buttons are hidden on four-operator profiles, so their stale text does not
        // show.
        button.setVisible((page == 0 || scaling) && (k < 4 || dx));
        button.setToggleState(selectedOp == k, juce::dontSendNotification);
    }

    if (page == 2)
    {
        if (subPage == 1)
        {
            for (const auto& f : dxVoiceExtras) addField(f.label, dxe(f.index));
            for (int k = 0; k < 6; ++k) addField("OP " + juce::String(6 - k) + " AM sensitivity", dxe(6 + k));
            addField("Pitch EG rate scaling", dxe(38));
            addField("Unison detune", dxe(47));
            addField("FC1 uses CS1 (CC13)", dxe(48));
        }
        else if (subPage == 2)
        {
            for (const auto& source : controllerSources)
            {
                const juce::String name(source.name);
                addField(name + " pitch modulation", dxe(source.base));
                addField(name + " amplitude", dxe(source.base + 1));
                addField(name + " EG bias", dxe(source.base + 2));
                if (source.fourth != nullptr) addField(name + source.fourth, dxe(source.base + 3));
            }
        }
        else
        {
            // With no operator selected, the zone pages show slot 0, which is OP 6.
            const int b = std::max(selectedOp, 0);
            const juce::String op = "OP " + juce::String(6 - b);
            addField(op + " fractional mode", dxe(b));
            if (subPage == 3) addField("Offset byte (128+=negative)", dxf(41 * b));
            // Forty zones are split over two sub-pages, 1 to 20 and 21 to 40. For slot 2 (OP 4)
            // the offset is dxf82, the first sub-page runs from dxf83 to dxf102, and the second
            // from dxf103 to dxf122.
            const int first = subPage == 3 ? 1 : 21;
            for (int z = first; z < first + 20; ++z) addField(op + " zone " + juce::String(z), dxf(41 * b + z));
        }
    }
    else if (page == 3)
    {
        // The setting is the outer loop, so the eight modules' levels come first, then their pans
        // and so on, 32 fields in all.
        for (size_t key = 0; key < rackKeys.size(); ++key)
            for (int m = 0; m < 8; ++m)
                addField("M" + juce::String(m + 1) + " " + rackWords[key], VrProcessor::txId(m, rackKeys[key]));
    }
    else if (allView)
    {
        for (const auto& f : allViewFields) addField(f.label, f.id);
        // Matches on the label text, in lower case: attack, decay and release carry "time", while
        // "Portamento (ms)" does not. Rewording a label can therefore move this tooltip.
        for (auto& f : fields)
            if (f->label.getText().contains("time")) f->slider.setTooltip(timeFactorTip);
    }
    else if (page == 0 && dx)
    {
        const int s = selectedOp;
        const auto voice = currentDXPatch();
        // All three conditions must hold: extensions on, fractional data present and this
        // operator's own mode byte set.
        const bool fractional = voice.extended && voice.hasFractional && voice.extra[static_cast<size_t>(s)] != 0;
        for (int k = 0; k < 21; ++k)
        {
            // In an extended voice the wider 0-7 sensitivity takes the place of byte 14 in the
            // same row, so only one of the two can be edited.
            if (k == 14 && voice.extended)
            {
                addField("AM sensitivity (0-7)", dxe(6 + s));
                continue;
            }
            addField(dxOperatorLabels[static_cast<size_t>(k)], dxId(21 * s + k));
            // Breakpoint, depths, curves and output level stay visible but locked while the
            // fractional curve is in use. addField has just appended the slider, so back() is the
            // right one.
            if (fractional && ((k >= 8 && k <= 12) || k == 16))
            {
                auto& slider = fields.back()->slider;
                slider.setEnabled(false);
                slider.setTooltip(fractionalTip);
            }
        }
        // These two belong to the whole voice, yet appear with whichever operator is selected.
        addField("Algorithm (0-31)", dxId(134));
        addField("Feedback", dxId(135));
    }
    else if (page == 0)
    {
        const int s = selectedOp;
        // Each operator has 13 bytes in the 'v' block and 5 in the 'e' block. Slot 2 thus shows v
        // 26 to 38 and e 10 to 14.
        for (int k = 0; k < 13; ++k) addField(vr::opLabels[static_cast<size_t>(k)], VrProcessor::id(voiceSlot, 'v', 13 * s + k));
        static constexpr std::array<const char*, 5> extraLabels{"Fixed mode", "Fixed range", "Fine", "Waveform", "EG shift"};
        for (int k = 0; k < 5; ++k) addField(extraLabels[static_cast<size_t>(k)], VrProcessor::id(voiceSlot, 'e', 5 * s + k));
        addField("Algorithm (0-7)", VrProcessor::id(voiceSlot, 'v', 52));
        addField("Feedback", VrProcessor::id(voiceSlot, 'v', 53));
    }
    else if (dx)
    {
        for (const auto& f : dxModulation) addField(f.label, dxId(f.index));
    }
    else
    {
        for (const auto& f : fourOpModulation) addField(f.label, VrProcessor::id(voiceSlot, 'v', f.index));
        // The operators' 'e' values end at 19 (4 * 5 values), so the voice-wide ones start at 20.
        addField("Envelope reverb", VrProcessor::id(voiceSlot, 'e', 20));
        addField("Foot pitch", VrProcessor::id(voiceSlot, 'e', 21));
        addField("Foot amplitude", VrProcessor::id(voiceSlot, 'e', 22));
        static constexpr std::array<const char*, 4> aftertouch{"Aftertouch pitch", "Aftertouch amplitude",
                                                               "AT pitch bias (50=0)", "Aftertouch EG bias"};
        for (int k = 0; k < 4; ++k) addField(aftertouch[static_cast<size_t>(k)], VrProcessor::id(voiceSlot, 'a', k));
    }

    operatorsTab.setToggleState(page == 0, juce::dontSendNotification);
    modulationTab.setToggleState(page == 1, juce::dontSendNotification);
    dxExtendedTab.setToggleState(page == 2, juce::dontSendNotification);
    txRackTab.setToggleState(page == 3, juce::dontSendNotification);

    // Layout has to come after the new fields exist, and refreshPerformance must run again because
    // a freshly built portamento field starts out enabled.
    resized();
    refreshPerformance();
    repaint();
}

// Builds one label and slider pair, binds it to the parameter and appends it to fields. The id
// must name an existing parameter, since the attachment takes the slider's range and value from
// it.
void VrEditor::addField(const juce::String& label, const juce::String& parameterId)
{
    auto field = std::make_unique<Field>();
    auto& slider = field->slider;
    field->label.setText(label, juce::dontSendNotification);
    field->label.setFont(juce::Font(12.0f, juce::Font::plain));

    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 48, 22);
    slider.setColour(juce::Slider::thumbColourId, vrpalette::gold);
    slider.setColour(juce::Slider::trackColourId, vrpalette::teal);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // refreshPerformance finds the portamento field by this id, so it has to stay equal to the
    // parameter id.
    slider.setComponentID(parameterId);
    addAndMakeVisible(field->label);
    addAndMakeVisible(slider);
    // The attachment refers to the slider by address. The field is on the heap, so moving its
    // owning pointer into fields later leaves that address unchanged.
    field->attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processorRef.parameters, parameterId, slider);

    // The voice's key mode and portamento time carry over to the performance settings, when the user
    // edits them here.
    if (parameterId == "dxe15")
        onUserEdit(slider, [this](double v) { processorRef.setValue("monoLegato", static_cast<float>(static_cast<int>(v) & 1)); });
    else if (parameterId == "dxe22")
        onUserEdit(slider, [this](double v) {
            // A squared curve gives fine steps at short times: 0 maps to 0 ms, 50 to about 1275 ms
            // and 99 to the full 5000 ms.
            const double t = v / 99.0;
            processorRef.setValue("portamentoTime", static_cast<float>(t * t * 5000.0));
        });

    if (withoutAudioBehaviour(parameterId))
    {
        // Only user input is blocked; the attachment stays, so the slider still shows the stored
        // value.
        slider.setEnabled(false);
        field->label.setColour(juce::Label::textColourId, juce::Colour(0xff76828a));
        slider.setTooltip(notImplementedTip);
    }
    fields.push_back(std::move(field));
}

// Lets the same six-operator pages edit either the single voice or the selected rack module: index
// 134 becomes "dx134" outside the rack, and a module id built from "v134" inside it.
juce::String VrEditor::dxId(int index) const
{
    if (processorRef.engineIndex() == 2) return VrProcessor::txId(selectedModule, "v" + juce::String(index));
    return "dx" + juce::String(index);
}

bool VrEditor::isDX() const
{
    const int profile = processorRef.engineIndex();
    return profile == 1 || profile == 2;
}

// Returns a copy, so callers see the voice as it was at the call and must go through the processor
// to change it. On the rack, selectedModule has to be a valid layer index.
dx7::Patch VrEditor::currentDXPatch() const
{
    if (processorRef.engineIndex() == 2) return processorRef.txRack().layers[static_cast<size_t>(selectedModule)].voice;
    return processorRef.dxPatch();
}

// Greys out the portamento time while portamento is off. Outside the view that shows this field,
// the loop finds no match and changes nothing.
void VrEditor::refreshPerformance()
{
    const bool portamento = processorRef.parameters.getRawParameterValue("portamentoEnabled")->load() > 0.5f;
    portamentoToggle.setEnabled(true);
    for (auto& f : fields)
        if (f->slider.getComponentID() == "portamentoTime")
        {
            f->slider.setEnabled(portamento);
            f->label.setEnabled(portamento);
        }
}

// During a drag the page number changes at once, but the fields follow only when the postponed
// rebuild runs.
void VrEditor::selectTab(int newPage)
{
    page = newPage;
    rebuildFields();
}

// The click flag is read first in the condition, so it is cleared even when the toggle was
// switched off. The rebuild runs either way, because an extended voice shows different fields.
void VrEditor::extendedToggleClicked()
{
    // Switching the extensions on by hand brings the voice's mono bit into Mono / Legato.
    if (extendedClicks.takeUserClick() && dxExtendedToggle.getToggleState())
        processorRef.setValue("monoLegato", static_cast<float>(currentDXPatch().extra[15] & 1));
    rebuildFields();
}

// The link also runs the other way, from the key-mode slider in addField, without the two chasing
// each other: that slider reacts only during a user's edit, and this handler writes only after a
// user's click.
void VrEditor::monoLegatoToggleClicked()
{
    // Switching Mono / Legato by hand writes the mono bit of an extended voice's key mode, keeping
    // its unison bit.
    if (monoLegatoClicks.takeUserClick() && isDX())
        if (const auto voice = currentDXPatch(); voice.extended)
        {
            // Only bit 0 is replaced: key mode 3 becomes 2 when the toggle goes off, and 2 becomes
            // 3 when it goes on.
            const int mono = monoLegatoToggle.getToggleState() ? 1 : 0;
            processorRef.setValue("dxe15", static_cast<float>((voice.extra[15] & ~1) | mono));
        }
    refreshPerformance();
}
