// The preset lists of every engine profile: headings, numbering, item IDs, the entry selected for
// the processor's voice or rack, the profile's export and LCD texts, stepping through the list, the
// TX816 module list, and keeping a profile's list (with its imports) across profile switches.
#include "SyncSupport.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <algorithm>

using synctest::headings;
using synctest::korgTip;
using synctest::rackLcdTip;
using synctest::voiceLcdTip;
using synctest::yamahaTip;
using synctest::rows;

namespace
{
struct ProfileCase
{
    int profile;
    const char* heading; // first heading of the list
    int items;
    const char* firstNumber; // number part of the first and last items
    const char* lastNumber;
    const char* exportText;
    const juce::String* exportTip;
    const juce::String* lcdTip;
};

// Loads entry k of the list the profile shows, through the processor's loaders.
void loadEntry(VrEditorInspector in, int profile, int k)
{
    auto& p = in.processor();
    if (profile == 2)
        p.loadTXRack(in.rackList().at(static_cast<size_t>(k)));
    else if (profile == 1)
        p.loadDXPatch(in.dxList().at(static_cast<size_t>(k)));
    else
    {
        p.selectEngine(profile);
        p.loadPatch(VrProcessor::slotOfProfile(profile), in.voiceList().at(static_cast<size_t>(k)));
    }
}

juce::String nameOfEntry(VrEditorInspector in, int profile, int k)
{
    const auto i = static_cast<size_t>(k);
    if (profile == 2) return in.rackList().at(i).name();
    if (profile == 1) return in.dxList().at(i).name();
    return in.voiceList().at(i).name();
}
} // namespace

TEST(PresetList, EveryProfileListsItsPresetsWithHeadingNumbersIdsAndTexts)
{
    const ProfileCase cases[] = {
        {0, "Vireo - 100 presets", 100, "00", "99", "Export .syx", &yamahaTip, &voiceLcdTip},
        {1, "DX7 - ROM1A factory presets", 288, "01", "32", "Export .syx", &yamahaTip, &voiceLcdTip},
        {2, "TX816 - 32 factory rack layouts", 32, "01", "32", "Export rack", &yamahaTip, &rackLcdTip},
        {3, "DX11 - 128 presets", 128, "00", "127", "Export .syx", &yamahaTip, &voiceLcdTip},
        {4, "TX81Z - 128 presets", 128, "00", "127", "Export .syx", &yamahaTip, &voiceLcdTip},
        {5, "V50 - 100 presets", 100, "00", "99", "Export .syx", &yamahaTip, &voiceLcdTip},
        {6, "Korg 707 - 100 presets", 100, "00", "99", "Export .syx", &korgTip, &voiceLcdTip},
        {7, "Korg DS-8 - 100 presets", 100, "00", "99", "Export .syx", &korgTip, &voiceLcdTip},
        {8, "DX21 - 128 presets", 128, "00", "127", "Export .syx", &korgTip, &voiceLcdTip},
        {9, "DX27 - 192 presets", 192, "00", "191", "Export .syx", &korgTip, &voiceLcdTip},
        {10, "DX100 - 192 presets", 192, "00", "191", "Export .syx", &korgTip, &voiceLcdTip},
    };
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    auto& box = in.presetSelector();
    for (const auto& c : cases)
    {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        w.p().selectEngine(c.profile);
        in.e.refreshBank(true);
        // A unique entry, loaded from outside the window, is selected at once.
        const int k = c.profile == 9 || c.profile == 10 ? 1 : 2;
        loadEntry(in, c.profile, k);
        in.e.refreshBank(false);

        EXPECT_EQ(in.listedProfile(), c.profile);
        EXPECT_EQ(in.voiceSlot(), VrProcessor::slotOfProfile(c.profile));
        EXPECT_EQ(in.engineSelector().getSelectedId(), c.profile + 1);
        const auto all = rows(box);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(all.front().heading);
        EXPECT_EQ(all.front().text, c.heading);
        ASSERT_EQ(box.getNumItems(), c.items);
        EXPECT_EQ(box.getItemText(0), juce::String(c.firstNumber) + " - " + nameOfEntry(in, c.profile, 0));
        EXPECT_EQ(box.getItemText(c.items - 1),
                  juce::String(c.lastNumber) + " - " + nameOfEntry(in, c.profile, c.items - 1));
        for (int i = 0; i < c.items; ++i) ASSERT_EQ(box.getItemId(i), i + 1);

        EXPECT_EQ(box.getSelectedId(), k + 1);
        EXPECT_EQ(in.presetIndex(), k);
        EXPECT_EQ(box.getText(), box.getItemText(k));
        EXPECT_EQ(in.presetLcd().getText(), nameOfEntry(in, c.profile, k));

        EXPECT_EQ(in.exportButton().getButtonText(), c.exportText);
        EXPECT_EQ(in.exportButton().getTooltip(), *c.exportTip);
        EXPECT_EQ(in.presetLcd().getTooltip(), *c.lcdTip);
    }
}

TEST(PresetList, SixOperatorListHasOneHeadingPerBankAndImportsUnderTheirOwn)
{
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    w.p().selectEngine(1);
    auto imported = dx7::factoryPatches();
    for (auto& v : imported) v.label.clear();
    imported[5].setName("MINE");
    in.dxList().insert(in.dxList().end(), imported.begin(), imported.end());
    in.e.refreshBank(true);

    const std::vector<juce::String> expected{
        "DX7 - ROM1A factory presets", "DX7S Internal 1-32",  "DX7S Internal 33-64",
        "DX7S Cartridge 1-32",        "DX7S Cartridge 33-64", "DX7 II bank 1 1-32",
        "DX7 II bank 1 33-64",        "DX7 II bank 2 1-32",   "DX7 II bank 2 33-64",
        "Imported bank"};
    auto& box = in.presetSelector();
    EXPECT_EQ(headings(box), expected);
    ASSERT_EQ(box.getNumItems(), 320);

    // Each bank of 32 is numbered 01..32 under its heading; item IDs run on through the whole list.
    const auto all = rows(box);
    int item = 0;
    for (size_t r = 0; r < all.size(); ++r)
    {
        if (all[r].heading)
        {
            EXPECT_EQ(item % 32, 0) << "heading inside a bank at row " << r;
            continue;
        }
        EXPECT_EQ(all[r].id, item + 1);
        EXPECT_TRUE(all[r].text.startsWith(juce::String(item % 32 + 1).paddedLeft('0', 2) + " - ")) << all[r].text;
        ++item;
    }
    EXPECT_EQ(box.getItemId(288), 289);
    EXPECT_EQ(box.getItemText(293), "06 - MINE");
    EXPECT_EQ(box.getItemId(319), 320);
}

TEST(PresetList, LastOfSeveralMatchesWinsAndNoMatchShowsTheNameWithIndexZero)
{
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    auto& box = in.presetSelector();

    // The DX27 factory list repeats voices: the later copy is selected.
    w.p().selectEngine(9);
    in.e.refreshBank(true);
    const auto& list = in.voiceList();
    size_t first = list.size(), last = 0;
    for (size_t i = 0; i < list.size() && first == list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[i] == list[j])
            {
                first = i;
                last = j;
            }
    ASSERT_LT(first, list.size());
    w.p().loadPatch(9, list[first]);
    in.e.refreshBank(false);
    EXPECT_EQ(box.getSelectedId(), static_cast<int>(last) + 1);
    EXPECT_EQ(in.presetIndex(), static_cast<int>(last));

    // A voice the list does not hold: its name as text, nothing selected, index 0.
    auto odd = list[3];
    odd.setName("NOT LISTED");
    odd.data[53] = static_cast<std::uint8_t>((odd.data[53] + 1) % 8);
    w.p().loadPatch(9, odd);
    in.e.refreshBank(false);
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "NOT LISTED");
    EXPECT_EQ(in.presetIndex(), 0);

    // The same on the rack profile, where the name is trimmed.
    auto rack = in.rackList()[4];
    rack.setName("MY RACK");
    rack.layers[2].on = false;
    w.p().loadTXRack(rack);
    in.e.refreshBank(false);
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "MY RACK");
    EXPECT_EQ(in.presetLcd().getText(), "MY RACK");
    EXPECT_EQ(in.presetIndex(), 0);
}

TEST(PresetList, StepPresetMovesOneEntryAtOnceAndStopsAtBothEnds)
{
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    auto& box = in.presetSelector();
    std::vector<int> notified;
    box.onChange = [&] { notified.push_back(box.getSelectedId()); };

    w.p().selectEngine(1);
    in.e.refreshBank(true);
    const int n = box.getNumItems();
    ASSERT_EQ(n, 288);

    // Synchronous, so the selector's own callback loads the entry at once; at either end it loads
    // the entry shown again.
    box.setSelectedId(1, juce::dontSendNotification);
    in.e.stepPreset(-1);
    EXPECT_EQ(box.getSelectedId(), 1);
    EXPECT_EQ(notified, std::vector<int>{1});
    in.e.stepPreset(+1);
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(notified, (std::vector<int>{1, 2}));

    notified.clear();
    box.setSelectedId(n, juce::dontSendNotification);
    in.e.stepPreset(+1);
    EXPECT_EQ(box.getSelectedId(), n);
    in.e.stepPreset(-1);
    EXPECT_EQ(box.getSelectedId(), n - 1);
    EXPECT_EQ(notified, (std::vector<int>{n, n - 1}));

    // With the voice's name shown as text, stepping starts from the index.
    auto edited = in.dxList()[0];
    edited.data[135] = static_cast<std::uint8_t>((edited.data[135] + 1) % 8);
    w.p().loadDXPatch(edited);
    in.e.refreshBank(false);
    ASSERT_EQ(box.getSelectedId(), 0);
    ASSERT_EQ(in.presetIndex(), 0);
    in.e.stepPreset(+1);
    EXPECT_EQ(box.getSelectedId(), 2);

    // An empty list leaves the selector alone.
    w.p().selectEngine(0);
    in.e.refreshBank(true);
    in.voiceList().clear();
    box.setSelectedId(3, juce::dontSendNotification);
    in.e.stepPreset(+1);
    EXPECT_EQ(box.getSelectedId(), 3);
}

TEST(PresetList, AFourOperatorListKeepsItsImportsAcrossProfileSwitches)
{
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    w.p().selectEngine(3); // DX11
    in.e.refreshBank(true);
    auto extra = in.voiceList()[0];
    extra.setName("IMPORTED");
    in.voiceList().push_back(extra);
    in.e.refreshBank(true);
    EXPECT_EQ(headings(in.presetSelector()).at(0), "DX11 - 129 presets");
    EXPECT_EQ(in.presetSelector().getItemText(128), "128 - IMPORTED  "); // four-operator names are not trimmed

    w.p().selectEngine(1);
    in.e.refreshBank(false);
    EXPECT_EQ(headings(in.presetSelector()).at(0), "DX7 - ROM1A factory presets");
    EXPECT_EQ(in.voiceSlot(), 0);

    w.p().selectEngine(3);
    in.e.refreshBank(false);
    EXPECT_EQ(in.voiceSlot(), 1);
    ASSERT_EQ(in.voiceList().size(), 129u);
    EXPECT_EQ(in.voiceList().back().name(), "IMPORTED  ");
    EXPECT_EQ(headings(in.presetSelector()).at(0), "DX11 - 129 presets");
    EXPECT_EQ(in.modelLists()[0].size(), 100u); // the Vireo list was not touched
}

TEST(PresetList, RackProfileListsTheModuleVoicesOnceUnderEightHeadings)
{
    edtest::Window w;
    auto in = w.inspect();
    synctest::wire(in);
    const auto& banks = tx816::factoryBanks();
    w.p().selectEngine(2);
    in.selectedModule() = 3;
    w.p().loadTXVoice(3, banks[5][6]);
    in.e.refreshBank(true);

    auto& modules = in.modulePreset();
    ASSERT_EQ(modules.getNumItems(), 256);
    const auto h = headings(modules);
    ASSERT_EQ(h.size(), 8u);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(h[static_cast<size_t>(b)], "Factory module " + juce::String(b + 1));
    EXPECT_EQ(modules.getItemText(0), "1:01 - " + juce::String(banks[0][0].name()));
    EXPECT_EQ(modules.getItemText(255), "8:32 - " + juce::String(banks[7][31].name()));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(modules.getItemId(i), i + 1);
    EXPECT_EQ(in.moduleSelector().getSelectedId(), 4);
    EXPECT_EQ(modules.getSelectedId(), 5 * 32 + 7);
    EXPECT_TRUE(in.shownDXPatch().data == banks[5][6].data);

    // A voice from no factory bank shows its name; the list itself stays as it is.
    auto odd = banks[1][2];
    odd.setName("ODD ONE");
    odd.data[135] = static_cast<std::uint8_t>((odd.data[135] + 1) % 8);
    w.p().loadTXVoice(3, odd);
    in.e.refreshModule();
    EXPECT_EQ(modules.getSelectedId(), 0);
    EXPECT_EQ(modules.getText(), "ODD ONE");
    EXPECT_EQ(modules.getNumItems(), 256);

    // Off the rack profile the module list is left alone.
    w.p().selectEngine(0);
    modules.setSelectedId(9, juce::dontSendNotification);
    in.e.refreshModule();
    EXPECT_EQ(modules.getSelectedId(), 9);
}
