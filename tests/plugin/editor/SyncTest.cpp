// The 30 Hz tick: after each kind of change made outside the window one tick shows it, a tick with
// nothing changed changes nothing, pages are rebuilt only when the shown fields depend on what
// changed, and the LCD name is left alone while it is being edited.
#include "SyncSupport.h"

#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

namespace
{
// The identity of the page's fields.
std::vector<const VrEditor::Field*> fieldIdentity(VrEditorInspector in)
{
    std::vector<const VrEditor::Field*> out;
    for (const auto& f : in.fields()) out.push_back(f.get());
    return out;
}

// What the window shows of the processor's state.
struct Shown
{
    int listed, slot, presetId, presetItems, index, engineId, fxShownProgram, fxShownModel;
    juce::String presetText, lcd, timeLabel, title, exportText;
    double pitch, mod, timeMax;
    std::vector<const VrEditor::Field*> fields;
    bool operator==(const Shown&) const = default;
};

Shown shown(VrEditorInspector in)
{
    return {in.listedProfile(),
            in.voiceSlot(),
            in.presetSelector().getSelectedId(),
            in.presetSelector().getNumItems(),
            in.presetIndex(),
            in.engineSelector().getSelectedId(),
            in.shownFxProgram(),
            in.shownFxModel(),
            in.presetSelector().getText(),
            in.presetLcd().getText(),
            in.timeLabel().getText(),
            in.effectTitle().getText(),
            in.exportButton().getButtonText(),
            in.pitchWheel().getValue(),
            in.modWheel().getValue(),
            in.effectTime().getMaximum(),
            fieldIdentity(in)};
}

// A window whose lists were built and whose first tick has run.
struct Synced : edtest::Window
{
    VrEditorInspector in = inspect();
    Synced()
    {
        synctest::wire(in);
        in.e.refreshBank(true);
        in.tick();
    }
};
} // namespace

TEST(Sync, ATickWithNothingChangedChangesNothing)
{
    for (const int profile : {0, 1, 2, 6})
    {
        SCOPED_TRACE("profile " + std::to_string(profile));
        Synced w;
        w.p().selectEngine(profile);
        w.in.tick();
        synctest::markPage(w.in);
        const auto before = shown(w.in);
        synctest::WriteCounter writes(w.p());
        for (int i = 0; i < 3; ++i) w.in.tick();
        EXPECT_TRUE(shown(w.in) == before);
        EXPECT_TRUE(synctest::pageMarked(w.in));
        EXPECT_TRUE(writes.changed.empty());
    }
}

TEST(Sync, OneTickShowsAHostProfileChange)
{
    Synced w;
    w.in.selectedOp() = 2;
    synctest::markPage(w.in);

    // The host writes the profile's selection parameters (DX27: classic model 2).
    edtest::automate(w.p(), "classicModel", 2.0f);
    ASSERT_EQ(w.p().engineIndex(), 9);
    w.in.tick();
    EXPECT_EQ(w.in.listedProfile(), 9);
    EXPECT_EQ(w.in.voiceSlot(), 9);
    EXPECT_EQ(w.in.selectedOp(), -1);
    EXPECT_FALSE(synctest::pageMarked(w.in)); // rebuilt
    EXPECT_EQ(w.in.engineSelector().getSelectedId(), 10);
    EXPECT_EQ(synctest::headings(w.in.presetSelector()).at(0), "DX27 - 192 presets");
    EXPECT_EQ(w.in.presetLcd().getText(), juce::String(w.p().patch(9).name()));
}

TEST(Sync, OneTickShowsHostAutomationOfAVoiceByte)
{
    Synced w;
    w.p().loadPatch(0, w.in.voiceList()[7]);
    w.in.tick();
    ASSERT_EQ(w.in.presetSelector().getSelectedId(), 8);
    synctest::markPage(w.in);

    const auto feedback = VrProcessor::id(0, 'v', 53);
    edtest::automate(w.p(), feedback, edtest::value(w.p(), feedback) > 3.0f ? 1.0f : 6.0f);
    w.in.tick();
    EXPECT_EQ(w.in.presetSelector().getSelectedId(), 0);
    EXPECT_EQ(w.in.presetSelector().getText(), juce::String(w.in.voiceList()[7].name()));
    EXPECT_EQ(w.in.presetIndex(), 0);
    EXPECT_TRUE(w.in.shownPatch() == w.p().patch(0));
    EXPECT_TRUE(synctest::pageMarked(w.in)); // four-operator pages are never rebuilt by the tick

    // A rename from the host shows in the LCD.
    auto renamed = w.p().patch(0);
    renamed.setName("HOST NAME");
    for (int i = vr::Patch::nameStart; i < vr::Patch::nameStart + vr::Patch::nameLength; ++i)
        edtest::automate(w.p(), VrProcessor::id(0, 'v', i), renamed.data[static_cast<size_t>(i)]);
    w.in.tick();
    EXPECT_EQ(w.in.presetLcd().getText(), "HOST NAME ");
}

TEST(Sync, OneTickShowsALoaderAndARestoredState)
{
    Synced w;
    // A loader switches to the DX7 and loads its entry 41 (one without a twin in the list).
    w.p().loadDXPatch(w.in.dxList()[41]);
    w.in.tick();
    EXPECT_EQ(w.in.listedProfile(), 1);
    EXPECT_EQ(w.in.presetSelector().getSelectedId(), 42);
    EXPECT_EQ(w.in.presetLcd().getText(), juce::String(w.in.dxList()[41].name()));

    // A state saved on another processor on the TX816 profile with rack 9.
    VrProcessor other;
    other.loadTXRack(tx816::factoryRacks()[9]);
    juce::MemoryBlock state;
    other.getStateInformation(state);
    ASSERT_TRUE(w.p().restoreState(state.getData(), static_cast<int>(state.getSize())));
    w.in.tick();
    EXPECT_EQ(w.in.listedProfile(), 2);
    EXPECT_EQ(synctest::headings(w.in.presetSelector()).at(0), "TX816 - 32 factory rack layouts");
    EXPECT_EQ(w.in.presetSelector().getSelectedId(), 10);
    EXPECT_EQ(w.in.presetLcd().getText(), juce::String(tx816::factoryRacks()[9].name()));
    EXPECT_EQ(w.in.exportButton().getButtonText(), "Export rack");
}

TEST(Sync, OneTickShowsIncomingPitchBendAndModulation)
{
    Synced w;
    synctest::render(w.p(), {}); // takes any pending panic
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 3);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 90), 7);
    synctest::render(w.p(), midi);
    ASSERT_EQ(w.p().pitchWheelPosition.load(), 12000);

    synctest::WriteCounter writes(w.p());
    w.in.tick();
    EXPECT_EQ(w.in.pitchWheel().getValue(), 12000.0);
    EXPECT_EQ(w.in.modWheel().getValue(), 90.0);
    // Without notification: nothing echoes back to the processor.
    EXPECT_EQ(w.p().pendingPitchBend.load(), -1);
    EXPECT_EQ(w.p().pendingModWheel.load(), -1);
    EXPECT_TRUE(writes.changed.empty());
}

TEST(Sync, RackModuleListFollowsTheHostAtTheNextTick)
{
    Synced w;
    w.p().selectEngine(2);
    w.in.selectedModule() = 6;
    w.in.tick();
    const auto& banks = tx816::factoryBanks();
    w.p().loadTXVoice(6, banks[2][9]);
    w.in.tick();
    EXPECT_EQ(w.in.modulePreset().getSelectedId(), 2 * 32 + 10);
    EXPECT_EQ(w.in.moduleSelector().getSelectedId(), 7);
}

TEST(Sync, SixOperatorPageIsRebuiltOnlyWhenItsLayoutDependsOnTheChange)
{
    Synced w;
    auto voice = dx7::extendedFactoryPatches()[3];
    voice.extended = true;
    w.p().loadDXPatch(voice);
    w.in.tick(); // the profile change shows the ALL view
    ASSERT_EQ(w.in.selectedOp(), -1);
    w.in.selectedOp() = 2;
    synctest::markPage(w.in);

    // Another byte: the list follows, the page stays.
    edtest::automate(w.p(), "dx135", edtest::value(w.p(), "dx135") > 3.0f ? 1.0f : 6.0f);
    w.in.tick();
    EXPECT_EQ(w.in.presetSelector().getSelectedId(), 0);
    EXPECT_TRUE(synctest::pageMarked(w.in));

    // The selected operator's fractional-scaling mode (additional byte 2): the page is rebuilt.
    edtest::automate(w.p(), "dxe2", edtest::value(w.p(), "dxe2") > 0.5f ? 0.0f : 1.0f);
    w.in.tick();
    EXPECT_FALSE(synctest::pageMarked(w.in));

    // Another operator's mode while operator 2 is shown: no rebuild.
    synctest::markPage(w.in);
    edtest::automate(w.p(), "dxe4", edtest::value(w.p(), "dxe4") > 0.5f ? 0.0f : 1.0f);
    w.in.tick();
    EXPECT_TRUE(synctest::pageMarked(w.in));

    // The extension switch itself: rebuilt even in the ALL view.
    w.in.selectedOp() = -1;
    edtest::automate(w.p(), "dxExtended", 0.0f);
    w.in.tick();
    EXPECT_FALSE(synctest::pageMarked(w.in));
}

TEST(Sync, LcdNameBeingEditedIsNotOverwritten)
{
    Synced w;
    auto& lcd = w.in.presetLcd();
    lcd.setEditable(false, true, false);
    lcd.setText("TYPING", juce::dontSendNotification);
    lcd.showEditor();
    ASSERT_TRUE(lcd.isBeingEdited());

    w.p().loadPatch(0, w.in.voiceList()[12]);
    w.in.tick();
    w.in.e.refreshBank(true);
    EXPECT_EQ(lcd.getText(), "TYPING");
    EXPECT_EQ(w.in.presetSelector().getSelectedId(), 13); // the list still follows

    lcd.hideEditor(true);
    w.in.tick();
    EXPECT_EQ(lcd.getText(), juce::String(w.in.voiceList()[12].name()));
}

TEST(Sync, EveryTickRepaintsThePictureTheDiagramAndTheWholeMeterAndNothingElse)
{
    Synced w;
    // The layout's rectangles at the opening size.
    ASSERT_EQ(w.in.facadeRect(), juce::Rectangle<int>(59, 54, 1161, 387));
    ASSERT_EQ(w.in.diagramRect(), juce::Rectangle<int>(975, 493, 280, 277));
    const juce::Rectangle<int> meter(1090, 433, 170, 3); // ends 40 px right of the picture
    w.editor->setVisible(true);
    auto* recorder = new synctest::RepaintRecorder;
    w.editor->setCachedComponentImage(recorder);
    *recorder = {}; // installing it repainted everything

    w.in.tick();
    EXPECT_FALSE(recorder->everything);
    EXPECT_TRUE(recorder->areas.containsRectangle(w.in.facadeRect()));
    EXPECT_TRUE(recorder->areas.containsRectangle(w.in.diagramRect()));
    EXPECT_TRUE(recorder->areas.containsRectangle(meter));
    juce::RectangleList<int> fixed;
    fixed.add(w.in.facadeRect());
    fixed.add(w.in.diagramRect());
    fixed.add(meter);
    for (const auto& area : recorder->areas) EXPECT_TRUE(fixed.containsRectangle(area)) << area.toString();

    w.editor->setCachedComponentImage(nullptr);
}
