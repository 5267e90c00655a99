// The window's frame: construction of every control with its look, binding and callback, the
// callbacks themselves, and the orderly tear-down.
#include "VrEditor.h"

#include "BinaryData.h"
#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <algorithm>
#include <utility>

namespace
{
// The engine profiles with their item IDs (profile + 1), in profile order.
constexpr std::array<std::pair<const char*, int>, 11> engineItems{{
    {"Vireo", 1}, {"DX7", 2}, {"TX816", 3}, {"DX11", 4}, {"TX81Z", 5}, {"V50", 6},
    {"Korg 707", 7}, {"Korg DS-8", 8}, {"DX21", 9}, {"DX27", 10}, {"DX100", 11}}};

// The effect programs 0..10; item ID = program + 1.
constexpr std::array<const char*, 11> effectPrograms{
    "Through",     "Reverb Hall",    "Reverb Room",  "Reverb Plate", "Delay",       "Delay L/R",
    "Stereo Echo", "Dist. + Reverb", "Dist. + Echo", "Gate Reverb",  "Reverse Gate"};

constexpr std::array<const char*, 4> extendedPages{"Voice parameters", "Controller assignments",
                                                   "Scaling: zones 1-20", "Scaling: zones 21-40"};

// Must equal rackProfile in Sync.cpp and the TX816 item's ID, 3, minus one.
constexpr int txProfile = 2;

// Runs the engine selector's callback when the user chooses the item that is already selected: the
// combo box itself reports only a change of item, and choosing the current profile again still
// returns to the ALL view and refreshes. It hears the choice before the combo box takes it, and
// calls back once the menu has closed.
class ChosenAgain : public juce::PopupMenu::CustomCallback
{
public:
    ChosenAgain(juce::ComboBox& selector, int id) : box(&selector), itemId(id) {}

    // Returning true lets the menu pass the choice on to the combo box as usual, so choosing a
    // different item still works through the normal change of selection.
    bool menuItemTriggered() override
    {
        // The combo box still holds its old ID at this moment, so an equal ID means the item was
        // already selected.
        if (box != nullptr && box->getSelectedId() == itemId)
            juce::MessageManager::callAsync([box = box] {
                // The window can close between the menu click and this later call, so the pointer
                // is tested again; the lambda holds its own SafePointer, which turns null when the
                // box is deleted.
                if (box != nullptr && box->onChange) box->onChange();
            });
        return true;
    }

private:
    // A safe pointer, because the menu item that owns this callback can outlive the combo box
    // while the menu is open.
    juce::Component::SafePointer<juce::ComboBox> box;
    int itemId;
};

// Hands a wheel's new position to the audio thread: the display value first, then the pending value.
void publishWheel(const juce::Slider& wheel, int maximum, std::atomic<int>& display, std::atomic<int>& pending)
{
    const int v = std::clamp(static_cast<int>(wheel.getValue()), 0, maximum);
    // This is the value timerCallback copies back into the wheel. If it were not stored, the next
    // tick would pull the wheel back to its old position under the user's hand.
    display.exchange(v);
    pending.exchange(v);
}
} // namespace

// Builds the window in an order the steps rely on: lists are filled before refreshBank reads them,
// combo items exist before their attachments, the Time slider's attachment comes before
// refreshEffectTime, and the timer starts last. Values are mostly set before callbacks are
// installed or without notification, so opening the window does not edit the sound.
VrEditor::VrEditor(VrProcessor& processor)
    : juce::AudioProcessorEditor(processor),
      processorRef(processor),
      keyboard(processor.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    using Attachments = juce::AudioProcessorValueTreeState;
    auto& state = processorRef.parameters;

    thinLook.setColour(juce::ResizableWindow::backgroundColourId, vrpalette::bg);
    thinLook.setColour(juce::ComboBox::backgroundColourId, vrpalette::panel);
    thinLook.setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff3a444b));
    thinLook.setColour(juce::TextButton::buttonColourId, vrpalette::panel);
    thinLook.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff285b59));
    thinLook.setColour(juce::Label::textColourId, vrpalette::ink);
    thinLook.setColour(juce::Slider::textBoxTextColourId, vrpalette::ink);
    // Child components without a look of their own inherit this one. The destructor has to take it
    // off again, as thinLook belongs to this window.
    setLookAndFeel(&thinLook);

    facade = juce::ImageFileFormat::loadFrom(BinaryData::Facade_png, static_cast<size_t>(BinaryData::Facade_pngSize));

    masterVolume.setLookAndFeel(&volumeLook);
    masterVolume.setComponentID("master-volume");
    masterVolume.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    masterVolume.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures these angles clockwise from the top, so the knob turns from 30 to 180 degrees
    // and stops at both ends.
    masterVolume.setRotaryParameters(juce::MathConstants<float>::pi / 6.0f, juce::MathConstants<float>::pi, true);
    // A drag of 250 pixels covers the whole range; the wheels below need 180.
    masterVolume.setMouseDragSensitivity(250);
    masterVolume.setTooltip("Master volume. Drag up or right to increase. Original static knob appearance.");

    // Later children lie above earlier ones and get the mouse first where they overlap.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &effectModel,   &keyboard,       &pitchWheel,       &modWheel,          &dxExtendedPage,
             &dxExtendedToggle, &dxFractionalToggle, &dxExtendedTab, &txRackTab,      &moduleSelector,
             &modulePreset,  &exportBanksButton, &masterVolume,  &previousPreset,    &nextPreset,
             &allButton,     &resetAllButton, &filterToggle,     &monoLegatoToggle,  &portamentoToggle,
             &engineSelector, &presetSelector, &effectSelector,  &presetLcd,         &statusLabel,
             &effectTitle,   &timeLabel,      &balanceLabel,     &effectVolumeLabel, &importButton,
             &exportButton,  &saveButton,     &openButton,       &panicButton,       &operatorsTab,
             &modulationTab, &bypassToggle,   &effectTime,       &effectBalance,     &effectVolume})
        addAndMakeVisible(c);

    pitchWheel.springBack = true;
    for (Wheel* wheel : {&pitchWheel, &modWheel})
    {
        wheel->setSliderStyle(juce::Slider::LinearVertical);
        wheel->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        wheel->setMouseDragSensitivity(180);
    }
    // The 14-bit MIDI pitch-bend range, with its centre at 8192. The range must be set before the
    // value, because a slider clamps a value to the range it has at that moment.
    pitchWheel.setRange(0.0, 16383.0, 1.0);
    pitchWheel.setValue(processorRef.pitchWheelPosition.load(), juce::dontSendNotification);
    pitchWheel.setDoubleClickReturnValue(true, 8192.0);
    modWheel.setRange(0.0, 127.0, 1.0);
    modWheel.setValue(processorRef.modWheelPosition.load(), juce::dontSendNotification);
    modWheel.setDoubleClickReturnValue(true, 0.0);
    pitchWheel.setComponentID("pitch-wheel");
    modWheel.setComponentID("modulation-wheel");
    pitchWheel.setTooltip("Pitch bend. Drag vertically; release returns to center. Follows incoming MIDI pitch bend.");
    modWheel.setTooltip("Modulation wheel (CC1). Drag vertically; follows incoming MIDI CC1.");
    pitchWheel.onValueChange = [this] {
        publishWheel(pitchWheel, 16383, processorRef.pitchWheelPosition, processorRef.pendingPitchBend);
    };
    modWheel.onValueChange = [this] {
        publishWheel(modWheel, 127, processorRef.modWheelPosition, processorRef.pendingModWheel);
    };

    // Sorts a copy, and each name keeps its own item ID, so the menu order can change without
    // changing which profile an item selects. Anything that needs the profile uses the ID minus
    // one, not the position.
    auto engines = engineItems;
    std::stable_sort(engines.begin(), engines.end(), [](const auto& a, const auto& b) {
        // Natural comparison reads digits as numbers, so DX7 comes before DX11 and DX27 before
        // DX100; plain text order would put DX100 first.
        return juce::String(a.first).compareNatural(b.first, false) < 0;
    });
    for (const auto& [name, itemId] : engines) engineSelector.addItem(name, itemId);
    // Runs after the items are added, since it attaches a callback to each one already in the
    // menu. The items hold the callbacks by reference count, so nothing here deletes them.
    for (juce::PopupMenu::MenuItemIterator item(*engineSelector.getRootMenu()); item.next();)
        item.getItem().customCallback = new ChosenAgain(engineSelector, item.getItem().itemID);
    // Only a starting value; refreshBank below selects the processor's real profile.
    engineSelector.setSelectedId(1, juce::dontSendNotification);
    engineSelector.setComponentID("engine-selector");
    engineSelector.setTooltip("Audio engine profiles, naturally sorted by name");

    presetSelector.setComponentID("preset-selector");

    lcdLook.setColour(juce::PopupMenu::backgroundColourId, lcdGlass);
    lcdLook.setColour(juce::PopupMenu::textColourId, lcdInk);
    lcdLook.setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff637f3a));
    lcdLook.setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffe1eab8));
    effectSelector.setLookAndFeel(&lcdLook);
    effectSelector.setComponentID("effect-selector");
    effectSelector.setColour(juce::ComboBox::backgroundColourId, lcdGlass);
    effectSelector.setColour(juce::ComboBox::textColourId, lcdInk);

    previousPreset.setComponentID("preset-previous");
    previousPreset.setTooltip("Previous preset");
    nextPreset.setComponentID("preset-next");
    nextPreset.setTooltip("Next preset");
    previousPreset.onClick = [this] { stepPreset(-1); };
    nextPreset.onClick = [this] { stepPreset(+1); };

    rackList = tx816::factoryRacks();
    // IDs 1 to 8 stand for module indices 0 to 7, as moduleChanged and refreshModule convert them.
    for (int m = 1; m <= 8; ++m) moduleSelector.addItem("Module " + juce::String(m), m);
    moduleSelector.setSelectedId(1, juce::dontSendNotification);
    moduleSelector.setComponentID("tx-module-selector");
    modulePreset.setComponentID("tx-module-preset");
    moduleSelector.onChange = [this] { moduleChanged(); };
    modulePreset.onChange = [this] { modulePresetChanged(); };

    // All eleven lists have to be filled before the first refreshBank, which copies the list of
    // the current slot into voiceList.
    for (int m = 0; m < 11; ++m) modelLists[static_cast<size_t>(m)] = vr::modelFactoryPatches(m);
    // The clamp keeps the index within the eleven lists.
    voiceList = modelLists[static_cast<size_t>(std::clamp(processorRef.fourModelIndex(), 0, 10))];
    dxList = dx7::factoryPatches();
    const auto& extended = dx7::extendedFactoryPatches();
    // The extended voices go behind the factory voices, because refreshBank puts its next heading
    // at index 32 and counts item IDs through the joined list.
    dxList.insert(dxList.end(), extended.begin(), extended.end());

    // The generic texts of the LCD's and the export button's tooltips; the preset-list refresh below
    // replaces them with the current profile's own, before the window shows.
    presetLcd.setTooltip("Double-click the LCD name to rename the preset (10 characters).");
    exportButton.setTooltip("Yamaha SysEx stores operator and original effect settings. Use Save (.vireo) to "
                            "keep ALL, filter, performance and FX volume settings.");
    engineSelector.onChange = [this] { engineChanged(); };
    presetSelector.onChange = [this] { presetChanged(); };
    // Comes after the rack, four-operator and six-operator lists are ready. The callbacks above
    // are already installed, but refreshBank selects without notification, so no engine or preset
    // is loaded here.
    refreshBank(true);

    // Editing starts on a double click only; the last false means that losing the focus keeps the
    // typed name instead of discarding it.
    presetLcd.setEditable(false, true, false);
    presetLcd.setComponentID("preset-lcd");
    presetLcd.setBorderSize(juce::BorderSize<int>(0));
    presetLcd.setColour(juce::Label::backgroundColourId, lcdGlass);
    presetLcd.setColour(juce::Label::textColourId, lcdInk);
    presetLcd.setColour(juce::Label::backgroundWhenEditingColourId, lcdGlass);
    presetLcd.setColour(juce::Label::textWhenEditingColourId, lcdInk);
    // Runs when the user has edited the name. The refreshes set the text without notification, so
    // they do not rename anything.
    presetLcd.onTextChange = [this] { presetRenamed(); };

    importButton.onClick = [this] { chooseImport(); };
    exportBanksButton.setComponentID("export-factory-banks");
    exportBanksButton.setTooltip("Export all embedded factory banks as one ZIP for beta testing.");
    exportBanksButton.onClick = [this] { chooseExportBanks(); };
    exportButton.onClick = [this] { chooseExport(); };
    saveButton.onClick = [this] { chooseSession(true); };
    openButton.onClick = [this] { chooseSession(false); };
    // The button only raises a flag in the processor; it does not touch the engines from the
    // window.
    panicButton.onClick = [this] { processorRef.panicRequested.exchange(true); };
    operatorsTab.onClick = [this] { selectTab(0); };
    modulationTab.onClick = [this] { selectTab(1); };
    dxExtendedTab.onClick = [this] { selectTab(2); };
    txRackTab.onClick = [this] { selectTab(3); };

    txRackTab.setComponentID("tx-rack-tab");
    dxExtendedTab.setComponentID("dx-extended-tab");
    for (int i = 0; i < static_cast<int>(extendedPages.size()); ++i)
        dxExtendedPage.addItem(extendedPages[static_cast<size_t>(i)], i + 1);
    // Selected before onChange is installed and without notification, so the page's fields are not
    // rebuilt halfway through construction.
    dxExtendedPage.setSelectedId(1, juce::dontSendNotification);
    dxExtendedPage.onChange = [this] { rebuildFields(); };
    dxExtendedPage.setComponentID("dx-extended-page");
    dxExtendedToggle.setComponentID("dx-extended-enabled");
    dxFractionalToggle.setComponentID("dx-fractional-enabled");
    // Each toggle is attached before its click callback is installed, so the state the attachment
    // sets on creation runs no callback.
    dxExtendedAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "dxExtended", dxExtendedToggle);
    dxFractionalAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "dxHasFractional", dxFractionalToggle);
    dxExtendedToggle.onClick = [this] { extendedToggleClicked(); };

    allButton.setComponentID("all-tab");
    // -1 stands for the ALL view, in which no single operator is selected.
    allButton.onClick = [this] { showOperator(-1); };
    resetAllButton.onClick = [this] { processorRef.resetGlobalTone(); };
    resetAllButton.setTooltip("Restore original envelopes and velocity; disable the filter, Mono/Legato and "
                              "portamento. Master and FX volume stay unchanged.");
    filterToggle.setComponentID("filter-enabled");
    monoLegatoToggle.setComponentID("mono-legato");
    portamentoToggle.setComponentID("portamento-enabled");
    monoLegatoAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "monoLegato", monoLegatoToggle);
    portamentoAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "portamentoEnabled", portamentoToggle);
    monoLegatoToggle.onClick = [this] { monoLegatoToggleClicked(); };
    // Refreshes the performance controls at once instead of waiting for the next tick.
    portamentoToggle.onClick = [this] { refreshPerformance(); };
    portamentoToggle.setTooltip(
        "Optional pitch glide in Mono/Legato. Toggle independently; disable for immediate pitch changes.");
    filterAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "filterEnabled", filterToggle);

    // Four-operator storage order: slot 0 is OP4, then OP2, OP3 and OP1.
    constexpr std::array<int, 4> storedOperator{4, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
    {
        // Button i selects storage slot i, not the operator of that number: the button marked OP 4
        // calls showOperator(0), and OP 1 calls showOperator(3).
        auto& button = operatorButtons[static_cast<size_t>(i)];
        addAndMakeVisible(button);
        // Only the first four captions are set here, since the four-operator order has no entries
        // for slots 4 and 5.
        if (i < 4) button.setButtonText("OP " + juce::String(storedOperator[static_cast<size_t>(i)]));
        // i is captured by value, because the loop variable is gone by the time the button is
        // clicked.
        button.onClick = [this, i] { showOperator(i); };
    }

    // Added in program order and before the attachment below. JUCE's combo box attachment maps the
    // parameter's range onto the items' positions, so with eleven items the normalised value 0.4
    // selects position 4, Delay.
    for (int i = 0; i < static_cast<int>(effectPrograms.size()); ++i)
        effectSelector.addItem(effectPrograms[static_cast<size_t>(i)], i + 1);
    for (juce::Slider* slider : {&effectTime, &effectBalance, &effectVolume})
    {
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 48, 22);
        slider->setColour(juce::Slider::thumbColourId, vrpalette::gold);
        slider->setColour(juce::Slider::trackColourId, vrpalette::teal);
        slider->setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }
    effectTitle.setText(juce::String::fromUTF8("Vireo EFFECTS \xc2\xb7 MODELLED"), juce::dontSendNotification);
    effectTitle.setColour(juce::Label::textColourId, vrpalette::gold);
    timeLabel.setText("Time", juce::dontSendNotification);
    balanceLabel.setText("Balance", juce::dontSendNotification);
    effectVolumeLabel.setText("FX volume", juce::dontSendNotification);

    effectModel.setComponentID("effect-rendering-model");
    effectModel.addItem("Legacy 0.5", 1);
    effectModel.addItem("Vireo modelled", 2);
    // Both items must already be there, for the same reason. The first stands for value 0, which
    // refreshEffectTime treats as the legacy model, and the second for the modelled effects.
    fxModelAttachment = std::make_unique<Attachments::ComboBoxAttachment>(state, "fxModel", effectModel);
    effectModel.setTooltip("Vireo documented behavior and recovered time scale. Legacy preserves older project "
                           "sound. Modelled effects are not a verified YM3413 emulation.");
    fxProgramAttachment = std::make_unique<Attachments::ComboBoxAttachment>(state, "fxProgram", effectSelector);
    // The attachment gives the slider the parameter's range and its own text functions.
    // refreshEffectTime must therefore run afterwards to put in the range and captions of the
    // current program.
    fxTimeAttachment = std::make_unique<Attachments::SliderAttachment>(state, "fxTime", effectTime);
    fxBalanceAttachment = std::make_unique<Attachments::SliderAttachment>(state, "fxBalance", effectBalance);
    effectVolume.setComponentID("effect-volume");
    fxVolumeAttachment = std::make_unique<Attachments::SliderAttachment>(state, "fxVolume", effectVolume);
    effectVolume.setTooltip("Effect output level only. Does not change the dry signal or master volume.");
    bypassAttachment = std::make_unique<Attachments::ButtonAttachment>(state, "bypass", bypassToggle);
    gainAttachment = std::make_unique<Attachments::SliderAttachment>(state, "gain", masterVolume);

    // Notes 36 to 96 are five octaves and a top C: 61 keys, 36 of them white, which take 864
    // pixels at the key width of 24 set below.
    keyboard.setAvailableRange(36, 96);
    keyboard.setLowestVisibleKey(36);
    keyboard.setScrollButtonsVisible(false);
    keyboard.setKeyWidth(24.0f);
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour(0xffe8e0cf));
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour(0xff15191a));
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, vrpalette::teal.withAlpha(0.6f));
    // With the focus the computer keyboard can play notes too, which is why the destructor has to
    // release the keys held that way.
    keyboard.setWantsKeyboardFocus(true);

    statusLabel.setText(juce::String::fromUTF8("Vireo 0.7.0 \xc2\xb7 Prototype instrument"), juce::dontSendNotification);
    statusLabel.setFont(juce::Font(12.0f, juce::Font::plain));

    setResizable(true, true);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // setSize calls resized() at once, so the controls have been added and the limits set before
    // this point.
    setSize(1280, 900);

    presetLcd.setText(currentName(), juce::dontSendNotification);

    rebuildFields();
    // The last step that needs the attachments: it replaces the Time slider's generic captions
    // before the window shows.
    refreshEffectTime();
    // Started last, so the first tick finds the lists, the fields and the copies it compares with
    // already in place.
    startTimerHz(30);
}

// The order matters: the timer stops first so no tick meets a half-closed window, drags and notes
// end while the sliders and the keyboard still exist, and the looks come off last.
VrEditor::~VrEditor()
{
    stopTimer();
    endDragsCutShort();
    // Release every key this window holds: the facade's audition chord, and the keys held on the
    // on-screen keyboard by the mouse or the computer keyboard (the keyboard component forgets them
    // silently when it is destroyed; clearing its key mappings releases them first).
    if (auditionHeld) processorRef.keyboardState.allNotesOff(1);
    keyboard.clearKeyMappings();
    // The looks are members of this window, and JUCE requires that no component still uses a look
    // when it is destroyed.
    masterVolume.setLookAndFeel(nullptr);
    effectSelector.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

// Ends the change gesture of each bound slider that is still being dragged. It must run while the
// sliders exist. The pitch and modulation wheels are not included, because they send their values
// through the processor's atomics and not through a parameter attachment.
void VrEditor::endDragsCutShort()
{
    // A slider's attachment goes before the slider, so the end of a drag that the window's closing
    // cuts short reaches no one: the host hears it here, as the release would have told it.
    const auto end = [this](const juce::Slider& slider, const juce::String& parameterId) {
        // JUCE returns -1 when no thumb is being dragged. Such a slider has no open gesture, and
        // ending one that was never begun would upset the begin and end pairs the host expects.
        if (slider.getThumbBeingDragged() < 0) return;
        if (auto* parameter = processorRef.parameters.getParameter(parameterId)) parameter->endChangeGesture();
    };
    // Each field's slider carries its parameter ID as component ID, so that ID must stay the exact
    // parameter name.
    for (const auto& f : fields) end(f->slider, f->slider.getComponentID());
    end(masterVolume, "gain");
    end(effectTime, "fxTime");
    end(effectBalance, "fxBalance");
    end(effectVolume, "fxVolume");
}

// Also called by ChosenAgain when the current profile is chosen again; the engine is then left
// alone, but the view still goes back to ALL and is rebuilt. Because refreshBank stores the new
// profile in listedProfile, the next tick does not take it for an outside change.
void VrEditor::engineChanged()
{
    const int itemId = engineSelector.getSelectedId();
    if (itemId != processorRef.engineIndex() + 1) processorRef.selectEngine(itemId - 1);
    selectedOp = -1;
    refreshBank(true);
    rebuildFields();
}

// Loads the chosen entry of whichever list belongs to the current profile. stepPreset also calls
// it directly when stepping stays on the same item, so it must work without the selection having
// changed.
void VrEditor::presetChanged()
{
    const int itemId = presetSelector.getSelectedId();
    const int n = itemId - 1;
    // Item IDs start at 1 and follow the list order, so ID 1 is index 0. The test turns away 0,
    // which the selector gives for a sound that matches no entry, and IDs beyond the list's end.
    auto listed = [itemId](const auto& list) { return itemId >= 1 && itemId <= static_cast<int>(list.size()); };
    if (processorRef.engineIndex() == txProfile)
    {
        if (listed(rackList))
        {
            presetIndex = n;
            processorRef.loadTXRack(rackList[static_cast<size_t>(n)]);
            // A new rack changes the selected module's voice too, so the module preset display has
            // to follow.
            refreshModule();
        }
    }
    else if (isDX())
    {
        if (listed(dxList))
        {
            presetIndex = n;
            // The shown copy is not renewed here. The next tick finds the difference, refreshes
            // the selector and rebuilds the fields if the layout depends on it.
            processorRef.loadDXPatch(dxList[static_cast<size_t>(n)]);
        }
    }
    else if (listed(voiceList))
    {
        presetIndex = n;
        processorRef.loadPatch(voiceSlot, voiceList[static_cast<size_t>(n)]);
    }
    statusLabel.setText("Preset loaded", juce::dontSendNotification);
}

// Writes the typed name into the current rack or voice. The voice's new name no longer equals that
// of its list entry, so after the next refresh the selector shows the bare name unless another
// entry matches.
void VrEditor::presetRenamed()
{
    // Declared at the top so that it lives until the function returns and covers the whole loop of
    // single writes below.
    const VrProcessor::WriteBatch batch(processorRef); // the name's bytes reach the engines together
    const auto text = presetLcd.getText().toStdString();
    if (processorRef.engineIndex() == txProfile)
    {
        processorRef.renameTXRack(presetLcd.getText());
    }
    else if (isDX())
    {
        auto voice = currentDXPatch();
        voice.setName(text);
        // Bytes 145 to 154 are the ten characters of the name. setName works on a copy, and only
        // these bytes are sent, so the voice's other parameters are not written again.
        for (int i = 145; i <= 154; ++i) processorRef.setValue(dxId(i), voice.data[static_cast<size_t>(i)]);
    }
    else
    {
        auto voice = processorRef.patch(voiceSlot);
        voice.setName(text);
        // The same approach with the four-operator layout: only the name's range is written, to
        // the parameters of the current slot.
        for (int i = vr::Patch::nameStart; i < vr::Patch::nameStart + vr::Patch::nameLength; ++i)
            processorRef.setValue(VrProcessor::id(voiceSlot, 'v', i), voice.data[static_cast<size_t>(i)]);
    }
}

// Takes a storage slot from 0 to 5, or -1 for the ALL view, and rebuilds the fields for it.
void VrEditor::showOperator(int op)
{
    selectedOp = op;
    rebuildFields();
}

void VrEditor::moduleChanged()
{
    // IDs 1 to 8 become indices 0 to 7. Without a selection the ID is 0, and the clamp turns the
    // resulting -1 into module 0.
    selectedModule = std::clamp(moduleSelector.getSelectedId() - 1, 0, 7);
    // Must come before the rebuild, since it makes shownDXPatch the voice of the newly selected
    // module.
    refreshModule();
    rebuildFields();
}

// Finds the voice behind the chosen item by taking off the size of each bank passed. With banks of
// 32 voices, ID 40 starts as k = 39, is past the first bank, becomes 7 and loads the eighth voice
// of the second bank.
void VrEditor::modulePresetChanged()
{
    if (processorRef.engineIndex() != txProfile) return;
    // The item's ID counts the factory module voices before it, bank by bank, as the list shows them.
    int k = modulePreset.getSelectedId() - 1;
    // ID 0 means that nothing is selected, as when the module's voice matches no factory entry.
    if (k < 0) return;
    for (const auto& bank : tx816::factoryBanks())
    {
        if (k < static_cast<int>(bank.size()))
        {
            processorRef.loadTXVoice(selectedModule, bank[static_cast<size_t>(k)]);
            refreshModule();
            // Leaves both the loop and the function; going on would subtract this bank's size and
            // test k against the next bank.
            return;
        }
        k -= static_cast<int>(bank.size());
    }
}
