// The window's buttons and selectors pressed with the pointer, on the window shown on the desktop:
// the preset buttons over the picture (stepping, and loading the entry again at either end of the
// list), Reset ALL, the engine selector's list (choosing the current profile again returns to the
// ALL view), the DX7S / II sub-page list, and the LCD name, which a single click does not edit.
#include "FrameSupport.h"

#include "fourop/FactoryVoices.h"

namespace
{
using frametest::Pointer;

// A window on the desktop with the pointer over it.
struct Shown : edtest::Window
{
    VrEditorInspector in = inspect();
    Pointer pointer{*editor};
};

juce::String status(Shown& w) { return w.in.statusLabel().getText(); }
} // namespace

TEST(FrameClicks, PresetButtonsStepThroughTheListAndReloadTheEntryAtEitherEnd)
{
    Shown w;
    auto& p = w.p();
    auto& box = w.in.presetSelector();
    const auto& list = w.in.voiceList();
    const int n = static_cast<int>(list.size());

    p.loadPatch(0, list[1]);
    w.in.tick();
    ASSERT_EQ(box.getSelectedId(), 2);

    w.pointer.click(w.in.previousPreset());
    EXPECT_EQ(box.getSelectedId(), 1);
    EXPECT_EQ(p.patch(0), list[0]);
    w.pointer.click(w.in.nextPreset());
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(p.patch(0), list[1]);

    // At either end the entry shown is loaded again: an edit made since is undone, the status says so.
    struct End
    {
        int entry;
        VrEditor::FacadeButton& button;
    };
    for (const End& end : {End{0, w.in.previousPreset()}, End{n - 1, w.in.nextPreset()}})
    {
        SCOPED_TRACE(end.entry);
        p.loadPatch(0, list[static_cast<size_t>(end.entry)]);
        w.in.tick();
        ASSERT_EQ(box.getSelectedId(), end.entry + 1);
        p.panicRequested = false;
        w.in.statusLabel().setText("", juce::dontSendNotification);
        w.pointer.click(end.button);
        EXPECT_EQ(box.getSelectedId(), end.entry + 1);
        EXPECT_EQ(status(w), "Preset loaded");
        EXPECT_TRUE(p.panicRequested.load()) << "the loader ran";
        EXPECT_EQ(p.patch(0), list[static_cast<size_t>(end.entry)]);
    }
}

TEST(FrameClicks, ResetAllRestoresTheGlobalTone)
{
    Shown w;
    auto& p = w.p();
    edtest::automate(p, "allAttack", 2.5f);
    edtest::automate(p, "filterEnabled", 1.0f);
    edtest::automate(p, "monoLegato", 1.0f);
    w.pointer.click(w.in.resetAllButton());
    EXPECT_EQ(edtest::value(p, "allAttack"), 1.0f);
    EXPECT_EQ(edtest::value(p, "filterEnabled"), 0.0f);
    EXPECT_EQ(edtest::value(p, "monoLegato"), 0.0f);
}

TEST(FrameClicks, ChoosingTheCurrentProfileAgainReturnsToTheAllView)
{
    Shown w;
    auto& box = w.in.engineSelector();
    // The list's order: DX7, DX11, DX21, DX27, DX100, Korg 707, Korg DS-8, TX81Z, TX816, V50, Vireo.
    constexpr int dx7Row = 0, vireoRow = 10;

    w.pointer.click(w.in.operatorButton(1)); // OP 2
    ASSERT_EQ(w.in.selectedOp(), 1);
    ASSERT_EQ(w.in.fields().size(), 20u);
    w.in.presetSelector().clear(juce::dontSendNotification); // refilled by the refresh

    frametest::choose(w.pointer, box, vireoRow);
    EXPECT_EQ(w.p().engineIndex(), 0);
    EXPECT_EQ(w.in.selectedOp(), -1);
    EXPECT_TRUE(w.in.allButton().getToggleState());
    EXPECT_EQ(w.in.fields().size(), 9u) << "the ALL view's fields";
    EXPECT_EQ(w.in.presetSelector().getNumItems(), static_cast<int>(w.in.voiceList().size())) << "the list refreshed";

    // Another profile is selected as always, and only once.
    w.pointer.click(w.in.operatorButton(2));
    int refreshes = 0;
    auto engineChanged = box.onChange;
    box.onChange = [&] {
        ++refreshes;
        engineChanged();
    };
    frametest::choose(w.pointer, box, dx7Row);
    EXPECT_EQ(w.p().engineIndex(), 1);
    EXPECT_EQ(w.in.selectedOp(), -1);
    EXPECT_EQ(refreshes, 1);
    box.onChange = engineChanged;
}

TEST(FrameClicks, SubPageListShowsTheChosenSubPage)
{
    Shown w;
    w.p().selectEngine(1);
    w.in.tick();
    w.pointer.click(w.in.dxExtendedTab());
    ASSERT_EQ(w.in.page(), 2);
    ASSERT_EQ(w.in.fields().front()->label.getText(), "Pitch EG range (8/2/1/.5 oct)");

    frametest::choose(w.pointer, w.in.dxExtendedPage(), 1); // "Controller assignments"
    EXPECT_EQ(w.in.dxExtendedPage().getSelectedId(), 2);
    ASSERT_EQ(w.in.fields().size(), 23u);
    EXPECT_EQ(w.in.fields().front()->label.getText(), "Wheel pitch modulation");

    frametest::choose(w.pointer, w.in.dxExtendedPage(), 3); // "Scaling: zones 21-40"
    ASSERT_EQ(w.in.fields().size(), 21u);
    EXPECT_EQ(w.in.fields().back()->label.getText(), "OP 6 zone 40");
    EXPECT_TRUE(w.in.dxFractionalToggle().isVisible());
}

TEST(FrameClicks, TheLcdNameIsEditedOnADoubleClickOnly)
{
    Shown w;
    auto& lcd = w.in.presetLcd();
    w.pointer.click(lcd);
    EXPECT_FALSE(lcd.isBeingEdited()) << "a single click";
    w.pointer.doubleClick(lcd);
    EXPECT_TRUE(lcd.isBeingEdited()) << "a double-click";
    lcd.hideEditor(true);
}
