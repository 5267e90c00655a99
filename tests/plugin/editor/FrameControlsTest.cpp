// The window's fixed controls as the user and a host script see them: component IDs, texts, items
// and tooltips, the engine selector's order and item IDs, and the actions of the simple buttons.
#include "FrameSupport.h"
#include "SyncSupport.h"
#include "rack/FactoryBanks.h"

#include <functional>

namespace
{
// One row of the controls table. The expected texts are plain literals, and the control is reached
// through a function of the inspector, so a row holds no reference to a window.
struct ControlCase
{
    // Shown in failure messages and also looked up in the perPage set below, so a row renamed here
    // must be renamed there too, or its visibility check changes.
    const char* name;
    // The rows spell out the return type juce::Component& because a plain lambda would return the
    // control by value, and JUCE components cannot be copied.
    std::function<juce::Component&(VrEditorInspector&)> control;
    const char* componentId; // "" = none set
    const char* tooltip;     // "" = none set
};

// Reads the tooltip through a cast, since juce::Component itself has no tooltip. A control that is
// no SettableTooltipClient gives the empty string, so a "" row passes both for a control without a
// tooltip and for one that cannot carry any, while a row with a text fails for the latter.
juce::String tooltipOf(juce::Component& c)
{
    auto* client = dynamic_cast<juce::SettableTooltipClient*>(&c);
    return client == nullptr ? juce::String() : client->getTooltip();
}

// Collects the texts by position, top to bottom, so comparing with a vector checks order and count
// as well as wording.
std::vector<juce::String> itemTexts(const juce::ComboBox& box)
{
    std::vector<juce::String> texts;
    for (int i = 0; i < box.getNumItems(); ++i) texts.push_back(box.getItemText(i));
    return texts;
}

// Companion of itemTexts: position i in both belongs to the same row. The ID, not the position, is
// what setSelectedId takes, and the two differ in the engine selector.
std::vector<int> itemIds(const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i) ids.push_back(box.getItemId(i));
    return ids;
}
} // namespace

// Walks one table of controls on a freshly opened window, with no tick run, so the values compared
// are those set while the window is built.
TEST(FrameControls, ComponentIdsAndTooltipsFollowTheControlsTable)
{
    edtest::Window w;
    auto in = w.inspect();
    using I = VrEditorInspector;
    const std::vector<ControlCase> cases{
        {"engineSelector", [](I& i) -> juce::Component& { return i.engineSelector(); }, "engine-selector",
         "Audio engine profiles, naturally sorted by name"},
        {"presetSelector", [](I& i) -> juce::Component& { return i.presetSelector(); }, "preset-selector", ""},
        {"previousPreset", [](I& i) -> juce::Component& { return i.previousPreset(); }, "preset-previous",
         "Previous preset"},
        {"nextPreset", [](I& i) -> juce::Component& { return i.nextPreset(); }, "preset-next", "Next preset"},
        {"masterVolume", [](I& i) -> juce::Component& { return i.masterVolume(); }, "master-volume",
         "Master volume. Drag up or right to increase. Original static knob appearance."},
        {"pitchWheel", [](I& i) -> juce::Component& { return i.pitchWheel(); }, "pitch-wheel",
         "Pitch bend. Drag vertically; release returns to center. Follows incoming MIDI pitch bend."},
        {"modWheel", [](I& i) -> juce::Component& { return i.modWheel(); }, "modulation-wheel",
         "Modulation wheel (CC1). Drag vertically; follows incoming MIDI CC1."},
        {"importButton", [](I& i) -> juce::Component& { return i.importButton(); }, "", ""},
        {"saveButton", [](I& i) -> juce::Component& { return i.saveButton(); }, "", ""},
        {"openButton", [](I& i) -> juce::Component& { return i.openButton(); }, "", ""},
        {"panicButton", [](I& i) -> juce::Component& { return i.panicButton(); }, "", ""},
        {"exportBanksButton", [](I& i) -> juce::Component& { return i.exportBanksButton(); }, "export-factory-banks",
         "Export all embedded factory banks as one ZIP for beta testing."},
        {"operatorsTab", [](I& i) -> juce::Component& { return i.operatorsTab(); }, "", ""},
        {"modulationTab", [](I& i) -> juce::Component& { return i.modulationTab(); }, "", ""},
        {"dxExtendedTab", [](I& i) -> juce::Component& { return i.dxExtendedTab(); }, "dx-extended-tab", ""},
        {"txRackTab", [](I& i) -> juce::Component& { return i.txRackTab(); }, "tx-rack-tab", ""},
        {"moduleSelector", [](I& i) -> juce::Component& { return i.moduleSelector(); }, "tx-module-selector", ""},
        {"modulePreset", [](I& i) -> juce::Component& { return i.modulePreset(); }, "tx-module-preset", ""},
        {"dxExtendedPage", [](I& i) -> juce::Component& { return i.dxExtendedPage(); }, "dx-extended-page", ""},
        {"dxExtendedToggle", [](I& i) -> juce::Component& { return i.dxExtendedToggle(); }, "dx-extended-enabled", ""},
        {"dxFractionalToggle", [](I& i) -> juce::Component& { return i.dxFractionalToggle(); },
         "dx-fractional-enabled", ""},
        {"allButton", [](I& i) -> juce::Component& { return i.allButton(); }, "all-tab", ""},
        {"resetAllButton", [](I& i) -> juce::Component& { return i.resetAllButton(); }, "",
         "Restore original envelopes and velocity; disable the filter, Mono/Legato and portamento. Master and FX "
         "volume stay unchanged."},
        {"filterToggle", [](I& i) -> juce::Component& { return i.filterToggle(); }, "filter-enabled", ""},
        {"monoLegatoToggle", [](I& i) -> juce::Component& { return i.monoLegatoToggle(); }, "mono-legato", ""},
        {"portamentoToggle", [](I& i) -> juce::Component& { return i.portamentoToggle(); }, "portamento-enabled",
         "Optional pitch glide in Mono/Legato. Toggle independently; disable for immediate pitch changes."},
        {"effectSelector", [](I& i) -> juce::Component& { return i.effectSelector(); }, "effect-selector", ""},
        {"effectBalance", [](I& i) -> juce::Component& { return i.effectBalance(); }, "", ""},
        {"effectVolume", [](I& i) -> juce::Component& { return i.effectVolume(); }, "effect-volume",
         "Effect output level only. Does not change the dry signal or master volume."},
        {"bypassToggle", [](I& i) -> juce::Component& { return i.bypassToggle(); }, "", ""},
        {"effectModel", [](I& i) -> juce::Component& { return i.effectModel(); }, "effect-rendering-model",
         "Vireo documented behavior and recovered time scale. Legacy preserves older project sound. Modelled "
         "effects are not a verified YM3413 emulation."},
    };
    for (const auto& c : cases)
    {
        auto& control = c.control(in);
        EXPECT_EQ(control.getComponentID(), juce::String(c.componentId)) << c.name;
        EXPECT_EQ(tooltipOf(control), juce::String(c.tooltip)) << c.name;
        // Each control in the table must be a direct child of the window; moving one into a nested
        // panel fails here even if it looks the same on screen.
        EXPECT_EQ(control.getParentComponent(), w.editor.get()) << c.name;
        // The page controls are shown per profile and page by the page builder; the rest always.
        static const std::set<juce::String> perPage{"dxExtendedTab", "txRackTab", "moduleSelector", "modulePreset",
                                                    "dxExtendedPage", "dxExtendedToggle", "dxFractionalToggle"};
        // isVisible reads the component's own flag, not whether it can be seen on a screen, so the
        // check works although this window is never put on the desktop.
        if (perPage.count(c.name) == 0) EXPECT_TRUE(control.isVisible()) << c.name;
    }
    // Replaced per profile by the preset-list refresh; at construction they carry the table's texts.
    EXPECT_EQ(in.presetLcd().getComponentID(), "preset-lcd");
    // Only the opening word is compared, because the rest of the text depends on the profile; the
    // next test checks the full texts.
    EXPECT_TRUE(in.presetLcd().getTooltip().startsWith("Double-click"));
    EXPECT_TRUE(in.exportButton().getTooltip().isNotEmpty());
}

// From the moment the window opens, before any tick, the LCD's and the export button's tooltips are
// those of the profile it opens on.
TEST(FrameControls, TooltipsAreTheProfilesOwnFromTheStart)
{
    using namespace synctest;
    const struct
    {
        // The engine index as selectEngine takes it, counted from 0; the engine selector's item ID
        // for the same profile is one higher.
        int profile;
        const juce::String& lcd;
        const juce::String& exportTip;
        const char* exportText;
    } cases[]{
        {0, voiceLcdTip, yamahaTip, "Export .syx"},
        {2, rackLcdTip, yamahaTip, "Export rack"},
        {6, voiceLcdTip, korgTip, "Export .syx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.profile);
        edtest::Window w;
        // The window that comes with the fixture opened on another profile or may have done so,
        // and is closed first. The profile then changes with no editor alive, so the texts can
        // only come from the construction of the next one.
        w.editor.reset();
        w.p().selectEngine(c.profile);
        // createEditor hands over a base-class pointer that the caller owns; the cast gives it
        // back its type and the window's smart pointer takes the ownership.
        w.editor.reset(dynamic_cast<VrEditor*>(w.p().createEditor()));
        // Taken only after the new editor exists, because an inspector works on the editor it was
        // made from.
        auto in = w.inspect();
        EXPECT_EQ(in.presetLcd().getTooltip(), c.lcd);
        EXPECT_EQ(in.exportButton().getTooltip(), c.exportTip);
        EXPECT_EQ(in.exportButton().getButtonText(), c.exportText);
    }
}

TEST(FrameControls, TextsOfButtonsTogglesAndLabels)
{
    edtest::Window w;
    auto in = w.inspect();
    // Push buttons and toggles share the base juce::Button, so one list of pointers serves both
    // kinds.
    const std::vector<std::pair<juce::Button*, const char*>> buttons{
        {&in.importButton(), "Import .syx"},
        {&in.saveButton(), "Save"},
        {&in.openButton(), "Open"},
        {&in.panicButton(), "PANIC"},
        {&in.exportBanksButton(), "Export banks"},
        {&in.operatorsTab(), "OPERATORS"},
        {&in.modulationTab(), "MODULATION"},
        {&in.dxExtendedTab(), "DX7S / II"},
        {&in.txRackTab(), "TX816 RACK"},
        {&in.dxExtendedToggle(), "Use extended voice data"},
        {&in.dxFractionalToggle(), "Use fractional curves"},
        {&in.allButton(), "ALL"},
        {&in.resetAllButton(), "Reset ALL"},
        {&in.filterToggle(), "Low-pass filter enabled"},
        {&in.monoLegatoToggle(), "Mono / Legato"},
        {&in.portamentoToggle(), "Portamento enabled"},
        {&in.bypassToggle(), "Bypass"},
    };
    for (const auto& [button, text] : buttons) EXPECT_EQ(button->getButtonText(), juce::String(text)) << text;

    EXPECT_EQ(in.balanceLabel().getText(), "Balance");
    EXPECT_EQ(in.effectVolumeLabel().getText(), "FX volume");
    // The two escaped bytes are the UTF-8 form of the middle dot, which needs fromUTF8 because a
    // juce::String built from a plain literal expects ASCII. The space after \xb7 ends the escape;
    // a hex digit placed there would be read as part of it.
    EXPECT_EQ(in.statusLabel().getText(), juce::String::fromUTF8("Vireo 0.7.0 \xc2\xb7 Prototype instrument"));
    EXPECT_FLOAT_EQ(in.statusLabel().getFont().getHeight(), 12.0f);
    EXPECT_EQ(in.effectTitle().findColour(juce::Label::textColourId), vrpalette::gold);

    // The six operator buttons are added to the window; the first four are the four-operator
    // storage order until the page relabels them.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(in.operatorButton(i).getParentComponent(), w.editor.get()) << i;
}

// Natural order compares runs of digits as numbers: DX7 comes before DX11 and DX100, and TX81Z
// before TX816, where a plain text sort would put DX100 first.
TEST(FrameControls, EngineSelectorListsProfilesInNaturalOrderWithProfilePlusOneIds)
{
    edtest::Window w;
    // The inspector is a temporary, but the reference stays good: the selector belongs to the
    // editor, which w keeps alive.
    auto& box = w.inspect().engineSelector();
    const std::vector<juce::String> names{"DX7",   "DX11",  "DX21",  "DX27", "DX100", "Korg 707",
                                          "Korg DS-8", "TX81Z", "TX816", "V50",  "Vireo"};
    // Each ID is the engine index plus one, whatever the row: DX7 is row 0 with ID 2 (engine 1),
    // TX816 is row 8 with ID 3 (engine 2), Vireo is the last row with ID 1 (engine 0). Sorting the
    // list differently must not renumber the IDs.
    const std::vector<int> ids{2, 4, 9, 10, 11, 7, 8, 5, 3, 6, 1};
    EXPECT_EQ(itemTexts(box), names);
    EXPECT_EQ(itemIds(box), ids);
}

TEST(FrameControls, SelectorItems)
{
    edtest::Window w;
    auto in = w.inspect();
    // The parentheses around the expected vector are needed: the preprocessor would otherwise
    // split the braced list at its commas into further macro arguments.
    EXPECT_EQ(itemTexts(in.effectSelector()),
              (std::vector<juce::String>{"Through", "Reverb Hall", "Reverb Room", "Reverb Plate", "Delay", "Delay L/R",
                                         "Stereo Echo", "Dist. + Reverb", "Dist. + Echo", "Gate Reverb",
                                         "Reverse Gate"}));
    // IDs start at 1 because a ComboBox keeps 0 for "nothing selected".
    EXPECT_EQ(itemIds(in.effectSelector()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(itemTexts(in.moduleSelector()),
              (std::vector<juce::String>{"Module 1", "Module 2", "Module 3", "Module 4", "Module 5", "Module 6",
                                         "Module 7", "Module 8"}));
    EXPECT_EQ(itemIds(in.moduleSelector()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // ID 1 stands for module index 0, the selectedModule value the window starts with.
    EXPECT_EQ(in.moduleSelector().getSelectedId(), 1);
    EXPECT_EQ(itemTexts(in.dxExtendedPage()),
              (std::vector<juce::String>{"Voice parameters", "Controller assignments", "Scaling: zones 1-20",
                                         "Scaling: zones 21-40"}));
    EXPECT_EQ(itemIds(in.dxExtendedPage()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(in.dxExtendedPage().getSelectedId(), 1);
    EXPECT_EQ(itemTexts(in.effectModel()), (std::vector<juce::String>{"Legacy 0.5", "Vireo modelled"}));
    EXPECT_EQ(itemIds(in.effectModel()), (std::vector<int>{1, 2}));
}

TEST(FrameControls, StartsOnTheOperatorsPageInTheAllViewWithFactoryLists)
{
    edtest::Window w;
    auto in = w.inspect();
    EXPECT_EQ(in.page(), 0);
    // -1 is the ALL view; 0 and up is the index of an operator button.
    EXPECT_EQ(in.selectedOp(), -1);
    EXPECT_EQ(in.selectedModule(), 0);
    EXPECT_EQ(in.presetIndex(), 0);
    EXPECT_FALSE(in.auditionHeld());
    EXPECT_EQ(in.chooser(), nullptr);
    EXPECT_EQ(in.rackList().size(), 32u);
    EXPECT_EQ(in.dxList().size(), 32u + 256u);
    for (int m = 0; m < 11; ++m) EXPECT_FALSE(in.modelLists()[static_cast<size_t>(m)].empty()) << m;
    // The current voice list must equal the one for engine index 0, the profile this window opens
    // on.
    EXPECT_EQ(in.voiceList(), in.modelLists()[0]);
    EXPECT_TRUE(in.timerRunning());
    // In milliseconds: 1000 / 30 in whole numbers gives 33.
    EXPECT_EQ(in.timerInterval(), 33); // 30 Hz
}

TEST(FrameControls, PanicButtonRequestsPanic)
{
    edtest::Window w;
    // Cleared first, so a request already pending from opening the window cannot make the test
    // pass.
    w.p().panicRequested = false;
    // Calling the handler directly runs it at once; triggerClick would post a message and need the
    // message loop. It also requires a handler to be set, since calling an empty std::function
    // throws.
    w.inspect().panicButton().onClick();
    EXPECT_TRUE(w.p().panicRequested.load());
}

// Drives the handlers directly and reads the state they leave. No tick runs between the steps, so
// the page, operator and module must be set by the handlers themselves.
TEST(FrameControls, TabsOperatorButtonsAndModuleSelectorChangeThePageState)
{
    edtest::Window w;
    auto in = w.inspect();
    // The DX7S / II page and OP2 (the fifth button) exist on the DX7 profile, the rack page on TX816.
    w.p().selectEngine(1);
    in.modulationTab().onClick();
    EXPECT_EQ(in.page(), 1);
    in.dxExtendedTab().onClick();
    EXPECT_EQ(in.page(), 2);
    in.operatorsTab().onClick();
    EXPECT_EQ(in.page(), 0);

    // The argument is the button's index from 0, and selectedOp takes the same index.
    in.operatorButton(4).onClick();
    EXPECT_EQ(in.selectedOp(), 4);
    in.allButton().onClick();
    EXPECT_EQ(in.selectedOp(), -1);

    w.p().selectEngine(2);
    in.txRackTab().onClick();
    EXPECT_EQ(in.page(), 3);
    // The synchronous notification runs onChange before the call returns, so the result can be
    // read on the next line. ID 6 becomes module index 5.
    in.moduleSelector().setSelectedId(6, juce::sendNotificationSync);
    EXPECT_EQ(in.selectedModule(), 5);
}

TEST(FrameControls, EngineSelectorSelectsTheProfileAndReturnsToTheAllView)
{
    edtest::Window w;
    auto in = w.inspect();
    // selectedOp gives access to the editor's own state; setting it to an operator first makes the
    // return to -1 a real change.
    in.selectedOp() = 2;
    in.engineSelector().setSelectedId(3, juce::sendNotificationSync); // TX816
    EXPECT_EQ(w.p().engineIndex(), 2);
    EXPECT_EQ(in.selectedOp(), -1);

    // Choosing the current profile again selects nothing but still returns to the ALL view.
    in.selectedOp() = 1;
    // Called by hand because setSelectedId with the ID already selected sends no notification.
    in.engineSelector().onChange();
    EXPECT_EQ(w.p().engineIndex(), 2);
    EXPECT_EQ(in.selectedOp(), -1);
}

TEST(FrameControls, PresetSelectorLoadsFromTheListOfTheCurrentProfile)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& box = in.presetSelector();
    // The list itself is filled by the synchronisation; fill it here with enough IDs to choose from.
    box.clear(juce::dontSendNotification);
    // 300 IDs are more than the 288 entries of the DX list (32 + 256), the list used for ID 40
    // below.
    for (int id = 1; id <= 300; ++id) box.addItem(juce::String(id), id);

    // IDs count from 1 and list entries from 0, so ID 3 loads entry 2.
    box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(in.presetIndex(), 2);
    EXPECT_EQ(w.p().patch(0), in.voiceList()[2]);
    EXPECT_EQ(in.statusLabel().getText(), "Preset loaded");

    // An ID beyond the list loads nothing but still reports.
    in.statusLabel().setText("", juce::dontSendNotification);
    // Size + 1 is the first ID past the end: it maps to an index equal to the size, which must not
    // be read. The preset index therefore stays at 2 from the choice before.
    box.setSelectedId(static_cast<int>(in.voiceList().size()) + 1, juce::sendNotificationSync);
    EXPECT_EQ(in.presetIndex(), 2);
    EXPECT_EQ(in.statusLabel().getText(), "Preset loaded");

    // The box keeps its plain numbered items, so only the current profile can tell the handler
    // which list an ID refers to: the voice list before, the DX list now, the rack list after the
    // next switch.
    w.p().selectEngine(1); // DX7
    box.setSelectedId(40, juce::sendNotificationSync);
    EXPECT_EQ(in.presetIndex(), 39);
    EXPECT_EQ(w.p().dxPatch().name(), in.dxList()[39].name());

    w.p().selectEngine(2); // TX816
    box.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(in.presetIndex(), 4);
    EXPECT_EQ(w.p().txRack().name(), in.rackList()[4].name());
}

TEST(FrameControls, LcdRenameWritesOnlyTheNameParameters)
{
    edtest::Window w;
    auto in = w.inspect();

    // Runs the given rename and returns the IDs of the parameters whose value differs afterwards,
    // in the processor's parameter order. A parameter written with the value it already had goes
    // unnoticed, so a test name has to differ from the current one in each of its characters.
    auto changedIds = [&](auto rename) {
        std::vector<float> before;
        for (auto* p : w.p().getParameters()) before.push_back(p->getValue());
        rename();
        std::vector<juce::String> changed;
        const auto& params = w.p().getParameters();
        // The values are compared exactly, with no tolerance: a parameter left alone returns the
        // same float, so even a tiny change elsewhere is reported.
        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getValue() != before[static_cast<size_t>(i)])
                changed.push_back(dynamic_cast<juce::RangedAudioParameter*>(params[i])->getParameterID());
        return changed;
    };

    // Four-operator profile: bytes 77..86 of the current voice slot.
    auto changed = changedIds([&] { in.presetLcd().setText("ZZZZZZZZZZ", juce::sendNotificationSync); });
    // An ASSERT, not an EXPECT, as it ends the test before the loop could index past a shorter
    // result.
    ASSERT_EQ(changed.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(changed[static_cast<size_t>(i)], VrProcessor::id(0, 'v', 77 + i));
    EXPECT_EQ(w.p().patch(0).name(), "ZZZZZZZZZZ");

    // DX7: voice bytes 145..154.
    w.p().selectEngine(1);
    // Ten characters again, one for each name byte, so a complete rename reports ten parameters,
    // "dx145" to "dx154".
    changed = changedIds([&] { in.presetLcd().setText("QQQQQQQQQQ", juce::sendNotificationSync); });
    ASSERT_EQ(changed.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(changed[static_cast<size_t>(i)], "dx" + juce::String(145 + i));
    EXPECT_EQ(w.p().dxPatch().name(), "QQQQQQQQQQ");

    // TX816: the rack name.
    w.p().selectEngine(2);
    // Eleven characters, one more than a voice name holds, must survive whole. The rack's state is
    // read back here rather than a list of changed parameters.
    in.presetLcd().setText("A RACK NAME", juce::sendNotificationSync);
    EXPECT_EQ(w.p().txRack().name(), "A RACK NAME");
}

TEST(FrameControls, ModulePresetLoadsFactoryVoicesOnlyOnTheRackProfile)
{
    edtest::Window w;
    auto in = w.inspect();
    auto& box = in.modulePreset();
    box.clear(juce::dontSendNotification);
    // IDs 1 to 256 run through the factory banks, 32 voices each: ID 33 gives (33 - 1) / 32 = bank
    // 1 and remainder 0, its first voice.
    for (int id = 1; id <= 256; ++id) box.addItem(juce::String(id), id);

    w.p().selectEngine(1);
    // A copy, since auto drops any reference; the comparison below is with the rack as it was
    // before the choice.
    const auto rackBefore = w.p().txRack();
    box.setSelectedId(33, juce::sendNotificationSync);
    EXPECT_EQ(w.p().txRack(), rackBefore);

    w.p().selectEngine(2);
    // ID 3 selects module index 2, which is why the voice is expected in layers[2].
    in.moduleSelector().setSelectedId(3, juce::sendNotificationSync);
    // The box still shows ID 33 from the DX7 step, and choosing it again would notify nobody.
    // Moving to ID 1 silently makes the next line a change without loading a voice in between.
    box.setSelectedId(1, juce::dontSendNotification);
    box.setSelectedId(33, juce::sendNotificationSync); // voice 0 of factory bank 1
    EXPECT_EQ(w.p().txRack().layers[2].voice.name(), tx816::factoryBanks()[1][0].name());
}
