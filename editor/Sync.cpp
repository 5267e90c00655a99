// Following the processor: the 30 Hz tick that refreshes what changed behind the window's back, the
// preset lists of each engine profile, the rack-module list and the effect-time control.
#include "VrEditor.h"

#include "effects/Effects.h"
#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int dxProfile = 1;
constexpr int rackProfile = 2;

// Profiles 1 and 2 are the six-operator ones; a number outside 0 to 10 is also false, so
// refreshBank can pass it whatever listedProfile holds and save a voice list only for a
// four-operator profile.
bool isFourOpProfile(int profile) { return profile == 0 || (profile >= 3 && profile <= 10); }

// Two six-operator voices sound the same: voice, additional and fractional bytes and both flags
// agree (the bank label is only a caption).
bool sameVoice(const dx7::Patch& a, const dx7::Patch& b)
{
    // The name is part of data, so a renamed voice no longer equals its list entry and the
    // selectors show it as unlisted.
    return a.data == b.data && a.extra == b.extra && a.fractional == b.fractional && a.extended == b.extended
        && a.hasFractional == b.hasFractional;
}

// A name or label of the engine's records as a window text.
juce::String fromStd(const std::string& s) { return juce::String::fromUTF8(s.data(), static_cast<int>(s.size())); }

// A list entry as the selectors show it: the number padded to two digits (longer ones kept whole),
// then the name.
juce::String entryText(int number, const std::string& name)
{
    // Number 7 gives "07 - name", and 100 stays "100 - name".
    return juce::String(number).paddedLeft('0', 2) + " - " + fromStd(name);
}

// The delay and echo programs, whose times are shown in milliseconds.
bool showsMilliseconds(int program) { return program == 4 || program == 5 || program == 6 || program == 8; }

// A number in its shortest plain form with up to six significant digits and no trailing zeros.
juce::String plainNumber(double value)
{
    // Zero has to leave here because its logarithm is minus infinity, which cannot be turned into
    // a whole magnitude.
    if (value == 0.0 || !std::isfinite(value)) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    // Six significant digits leave 5 - magnitude decimals: 123.456 has magnitude 2 and gets 3
    // decimals, 0.1 has magnitude -1 and gets 6. From a million upwards the count would go
    // negative, so it stops at 0.
    const int decimals = std::clamp(5 - magnitude, 0, 17);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    juce::String s(buffer);
    // Zeros are trimmed only behind a decimal point: "300.000" becomes "300." and then "300",
    // while a whole number printed without a point, such as "1000000", keeps its zeros.
    if (s.containsChar('.')) s = s.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return s;
}

// Turns a slider position into its caption. The legacy model and program 0 show the bare number;
// otherwise the position is rounded to a step and looked up as seconds, shown in ms for the delay
// and echo programs and in seconds for the rest. Step 0 in ms is fixed to one decimal instead of
// the shortest form.
juce::String effectTimeText(int model, int program, double value)
{
    if (model == 0 || program == 0) return juce::String(static_cast<int>(value));
    const double seconds = vr::Effects::timeSeconds(program, static_cast<int>(std::lround(value)));
    if (showsMilliseconds(program))
        return (value < 0.5 ? juce::String(seconds * 1000.0, 1) : plainNumber(seconds * 1000.0)) + " ms";
    return juce::String(seconds, 1) + " s";
}

// The reverse of effectTimeText: it tries each step of the program and returns the one whose time
// lies nearest to the typed number. Text that starts with no number reads as 0 and so picks the
// step nearest to zero seconds.
double effectTimeValue(int model, int program, const juce::String& typed)
{
    double v = typed.getDoubleValue();
    if (!std::isfinite(v)) v = 0.0;
    if (model == 0 || program == 0) return v;
    // The typed number is taken in the unit the caption shows, so "150 ms" becomes 0.15 before it
    // is compared with the steps' seconds.
    if (showsMilliseconds(program)) v /= 1000.0;
    int best = 0;
    double bestDistance = std::abs(vr::Effects::timeSeconds(program, 0) - v);
    for (int i = 1; i <= vr::Effects::maximumTime(program); ++i)
        if (const double d = std::abs(vr::Effects::timeSeconds(program, i) - v); d < bestDistance)
        {
            // The comparison is strict, so of two steps equally near the lower one stays.
            best = i;
            bestDistance = d;
        }
    return best;
}
} // namespace

// The four-operator name is read through voiceSlot, which refreshBank moves to the slot of the
// current profile. The rack profile gives the name of the rack, not of the selected module's
// voice.
juce::String VrEditor::currentName() const
{
    const int profile = processorRef.engineIndex();
    if (profile == rackProfile) return fromStd(processorRef.txRack().name());
    if (profile == dxProfile) return fromStd(currentDXPatch().name());
    return fromStd(processorRef.patch(voiceSlot).name());
}

// The parameter must exist under this ID, since JUCE returns a null pointer for an unknown one.
// The stored float is cut to a whole number, not rounded.
int VrEditor::rawInt(const char* parameterId) const
{
    return static_cast<int>(processorRef.parameters.getRawParameterValue(parameterId)->load());
}

// Compares the processor's state with the copies kept in shownRack, shownDXPatch and shownPatch,
// and refreshes the lists only where they differ. The order matters: a change of profile is
// handled first, because refreshBank also renews these copies and voiceSlot, which the comparisons
// below use.
void VrEditor::timerCallback()
{
    refreshEffectTime();

    // Without a notification the wheel's onValueChange does not run, so a position that came from
    // MIDI is not sent back to the processor as a new pending value.
    pitchWheel.setValue(processorRef.pitchWheelPosition.load(), juce::dontSendNotification);
    modWheel.setValue(processorRef.modWheelPosition.load(), juce::dontSendNotification);

    refreshPerformance();

    // listedProfile is set only by refreshBank, so a difference means that the engine was switched
    // without the window's selector. The operator view goes back to ALL, as in engineChanged.
    if (listedProfile != processorRef.engineIndex())
    {
        selectedOp = -1;
        refreshBank(true);
        rebuildFields();
    }

    // Setting a label's text closes its editor, so a tick during a rename would throw away what
    // the user is typing.
    if (!presetLcd.isBeingEdited()) presetLcd.setText(currentName(), juce::dontSendNotification);

    const int profile = processorRef.engineIndex();
    const bool sixOp = profile == rackProfile || profile == dxProfile;
    bool changed = false;
    if (profile == rackProfile)
        changed = !(processorRef.txRack() == shownRack);
    else if (profile == dxProfile)
        changed = !sameVoice(currentDXPatch(), shownDXPatch);
    else
        changed = processorRef.patch(voiceSlot).data != shownPatch.data;

    // Whether the page's layout depends on what changed is decided before the list refresh
    // replaces the voice shown: the extension switches, or the shown operator's scaling mode.
    bool rebuild = false;
    // In the rack profile shownDXPatch is the selected module's voice, stored by refreshModule, so
    // the same test serves both six-operator profiles.
    if (changed && sixOp)
    {
        const dx7::Patch voice = currentDXPatch();
        if (voice.extended != shownDXPatch.extended || voice.hasFractional != shownDXPatch.hasFractional)
            rebuild = true;
        else if (selectedOp >= 0 && selectedOp < static_cast<int>(voice.extra.size()))
        {
            // selectedOp is -1 in the ALL view, where the check above keeps it from being used as
            // an index; only the shown operator's own byte counts here.
            const auto op = static_cast<size_t>(selectedOp);
            rebuild = voice.extra[op] != shownDXPatch.extra[op];
        }
    }

    if (changed)
    {
        // Without force the items stay in place; only the matching entry, the captions and the
        // shown copies are brought up to date.
        refreshBank(false);
        if (rebuild) rebuildFields();
    }
    if (rebuildPending) rebuildFields(); // put off while the user dragged a field

    // The picture (with the LCD), the diagram, and the level meter, which runs past the picture's
    // right edge towards the window's.
    repaint(facadeRect);
    repaint(diagramRect);
    repaint(meterArea());
}

// Brings the preset selector in line with the processor: swaps the four-operator list when the
// profile changed, refills the items when forced or when the profile changed, then looks for the
// entry that equals the current sound. Selections are set without notification, so showing a match
// does not load that preset again.
void VrEditor::refreshBank(bool force)
{
    const int profile = processorRef.engineIndex();
    // Worked out before listedProfile is overwritten below; afterwards the two would be equal and
    // a new profile would keep the old items.
    const bool rebuild = force || listedProfile != profile;

    if (!presetLcd.isBeingEdited()) presetLcd.setText(currentName(), juce::dontSendNotification);

    if (listedProfile != profile)
    {
        // voiceList is the working copy of one slot's list. It goes back into modelLists before
        // voiceSlot and voiceList are replaced, or changes made to it would be lost on a switch.
        // The six-operator profiles have no such list to save.
        if (isFourOpProfile(listedProfile))
            modelLists[static_cast<size_t>(VrProcessor::slotOfProfile(listedProfile))] = voiceList;
        voiceSlot = VrProcessor::slotOfProfile(profile);
        voiceList = modelLists[static_cast<size_t>(voiceSlot)];
    }

    listedProfile = profile;
    engineSelector.setSelectedId(profile + 1, juce::dontSendNotification);

    if (rebuild)
    {
        presetSelector.clear(juce::dontSendNotification);
        if (profile == rackProfile)
            presetSelector.addSectionHeading("TX816 - 32 factory rack layouts");
        else if (profile == dxProfile)
            presetSelector.addSectionHeading("DX7 - ROM1A factory presets");
        else
            presetSelector.addSectionHeading(juce::String(vr::modelName(voiceSlot)) + " - "
                                             + juce::String(static_cast<int>(voiceList.size())) + " presets");
    }

    exportButton.setButtonText(profile == rackProfile ? "Export rack" : "Export .syx");
    if (isFourOpProfile(profile) && voiceSlot >= 4)
        exportButton.setTooltip("Export this converted voice as Yamaha four-operator SysEx. Original Korg factory "
                                "banks are available in Export banks; Save keeps all project settings.");
    else
        exportButton.setTooltip("Export Yamaha SysEx; Save keeps all project settings.");

    presetLcd.setTooltip(profile == rackProfile ? "Double-click to rename this TX816 rack (20 characters)."
                                                : "Double-click to rename the preset (10 characters).");

    int matched = 0; // item ID of the last matching entry
    if (profile == rackProfile)
    {
        const tx816::Rack rack = processorRef.txRack();
        shownRack = rack;
        for (size_t j = 0; j < rackList.size(); ++j)
        {
            const int id = static_cast<int>(j) + 1;
            if (rebuild) presetSelector.addItem(entryText(id, rackList[j].name()), id);
            // The search goes on after a match, because a refill still has to add the remaining
            // items; of equal entries the last one is selected.
            if (rackList[j] == rack) matched = id;
        }
        // The items' texts start with a number, so a bare name matches none of them. JUCE then
        // shows the text with no item selected, and getSelectedId gives 0.
        if (matched == 0) presetSelector.setText(fromStd(rack.name()), juce::dontSendNotification);
        refreshModule();
    }
    else if (profile == dxProfile)
    {
        const dx7::Patch voice = currentDXPatch();
        shownDXPatch = voice;
        for (size_t m = 0; m < dxList.size(); ++m)
        {
            const auto& entry = dxList[m];
            if (rebuild)
            {
                // The first 32 voices sit under the heading added above. A new heading comes at
                // index 32 and later wherever the bank label changes.
                if (m == 32 || (m > 32 && entry.label != dxList[m - 1].label))
                    presetSelector.addSectionHeading(entry.label.empty() ? juce::String("Imported bank")
                                                                         : fromStd(entry.label));
                // The number shown restarts every 32 voices while the ID runs on: index 37 appears
                // as "06 - name" with ID 38.
                presetSelector.addItem(entryText(static_cast<int>(m % 32) + 1, entry.name()), static_cast<int>(m) + 1);
            }
            if (sameVoice(entry, voice)) matched = static_cast<int>(m) + 1;
        }
        if (matched == 0) presetSelector.setText(fromStd(voice.name()), juce::dontSendNotification);
    }
    else
    {
        const vr::Patch voice = processorRef.patch(voiceSlot);
        shownPatch = voice;
        for (size_t l = 0; l < voiceList.size(); ++l)
        {
            // Four-operator entries are numbered from 0, but their IDs start at 1 because a combo
            // box uses 0 for no selection: the first entry is "00 - name" with ID 1.
            if (rebuild)
                presetSelector.addItem(entryText(static_cast<int>(l), voiceList[l].name()), static_cast<int>(l) + 1);
            if (voiceList[l].data == voice.data) matched = static_cast<int>(l) + 1;
        }
        if (matched == 0) presetSelector.setText(fromStd(voice.name()), juce::dontSendNotification);
    }

    if (matched > 0)
    {
        // stepPreset starts from this index when the selector has no valid selection.
        presetIndex = matched - 1;
        presetSelector.setSelectedId(matched, juce::dontSendNotification);
    }
    else
        presetIndex = 0;
}

// Shows the selected module and finds its voice among the factory voices. It does nothing outside
// the rack profile, so callers need not check first.
void VrEditor::refreshModule()
{
    if (processorRef.engineIndex() != rackProfile) return;

    moduleSelector.setSelectedId(selectedModule + 1, juce::dontSendNotification);

    // The factory module banks are listed in order; an item's ID counts the voices before it.
    const auto& banks = tx816::factoryBanks();
    int total = 0;
    for (const auto& bank : banks) total += static_cast<int>(bank.size());
    // Headings have no ID and are not counted, so the number of items equals the number of voices
    // once the list is filled, and later calls skip the refill.
    if (modulePreset.getNumItems() != total)
    {
        modulePreset.clear(juce::dontSendNotification);
        int id = 1;
        for (size_t b = 0; b < banks.size(); ++b)
        {
            const juce::String bankNumber(static_cast<int>(b) + 1);
            modulePreset.addSectionHeading("Factory module " + bankNumber);
            for (size_t v = 0; v < banks[b].size(); ++v)
                modulePreset.addItem(bankNumber + ":" + juce::String(static_cast<int>(v) + 1).paddedLeft('0', 2) + " - "
                                         + fromStd(banks[b][v].name()),
                                     id++);
        }
    }

    const auto module = static_cast<size_t>(std::clamp(selectedModule, 0, 7));
    const dx7::Patch voice = processorRef.txRack().layers[module].voice;
    // Keeps the module's voice as the copy that timerCallback compares with.
    shownDXPatch = voice;

    int matched = 0;
    int id = 1;
    for (const auto& bank : banks)
        for (const auto& entry : bank)
        {
            // This loop walks the banks in the same order as the fill above, so the running number
            // equals the item's ID.
            if (sameVoice(entry, voice)) matched = id;
            ++id;
        }
    if (matched > 0)
        modulePreset.setSelectedId(matched, juce::dontSendNotification);
    else
        modulePreset.setText(fromStd(voice.name()), juce::dontSendNotification);
}

// Fits the Time slider to the effect model and program. It leaves at once when neither has
// changed, so calling it on each tick is cheap and does not disturb the slider.
void VrEditor::refreshEffectTime()
{
    const int model = rawInt("fxModel");
    const int program = rawInt("fxProgram");
    if (model == shownFxModel && program == shownFxProgram) return;
    shownFxModel = model;
    shownFxProgram = program;

    // The legacy model uses raw values 0 to 99; otherwise the top step depends on the program.
    effectTime.setRange(0.0, model != 0 ? vr::Effects::maximumTime(program) : 99, 1.0);
    // A narrower range clamps what the slider shows; show the parameter's own value again, without
    // writing it back.
    effectTime.setValue(processorRef.parameters.getRawParameterValue("fxTime")->load(), juce::dontSendNotification);

    // Programs 9 and 10 are Gate Reverb and Reverse Gate, whose time value is labelled as a room
    // size.
    const bool gate = program == 9 || program == 10;
    timeLabel.setText(model != 0 && gate ? "Size" : "Time", juce::dontSendNotification);
    effectTitle.setText(juce::String::fromUTF8(model != 0 ? "Vireo EFFECTS \xc2\xb7 MODELLED"
                                                          : "Vireo EFFECTS \xc2\xb7 LEGACY"),
                        juce::dontSendNotification);

    // Both functions hold their own copies of model and program, so they must be replaced whenever
    // either changes.
    effectTime.textFromValueFunction = [model, program](double value) { return effectTimeText(model, program, value); };
    effectTime.valueFromTextFunction = [model, program](const juce::String& typed) {
        return effectTimeValue(model, program, typed);
    };
    // The number may be the same as before while its caption differs, so the text box has to be
    // told to redraw its text.
    effectTime.updateText();

    if (model == 0)
        effectTime.setTooltip("Legacy raw Time value. Pre-0.6 audio behavior is preserved.");
    else if (gate)
        effectTime.setTooltip("Room Size: 0.5-3.2 s. Recovered firmware display scale; the reflection spread is "
                              "modelled.");
    else
        effectTime.setTooltip("Recovered Yamaha time scale. Reverb 0.3-10 s; Delay/Echo 0.1-300 ms.");
}

void VrEditor::stepPreset(int delta)
{
    const int profile = processorRef.engineIndex();
    const size_t size = profile == rackProfile ? rackList.size()
                        : profile == dxProfile ? dxList.size()
                                               : voiceList.size();
    const int n = static_cast<int>(size);
    // An empty list would give std::clamp an upper bound of -1 below its lower bound of 0, which
    // is undefined.
    if (n == 0) return;

    const int id = presetSelector.getSelectedId();
    // Steps from the selected item, or from presetIndex when an edited sound leaves the selector
    // without one.
    int i = id >= 1 && id <= n ? id - 1 : presetIndex;
    // Stops at the ends instead of wrapping round: with 32 entries and ID 32 selected, +1 gives
    // index 32, cut back to 31, which is ID 32 again and takes the branch below.
    i = std::clamp(i + delta, 0, n - 1);
    // The selector's own callback loads the entry at once, also at either end of the list, where the
    // item stays the same and the combo box itself would report nothing.
    if (i + 1 == id)
    {
        if (presetSelector.onChange) presetSelector.onChange();
    }
    else
        presetSelector.setSelectedId(i + 1, juce::sendNotificationSync);
}
