// The file dialogs opened for real on the test program's own X server: each button, clicked with the
// pointer, opens its dialog; each appears with its title, file pattern and mode, a new one replaces
// the open one, completing one does the work of its completion, and closing the window while a
// dialog is open closes the dialog without running it.
#include "FilesSupport.h"
#include "FrameSupport.h"

using namespace filetest;

namespace
{
// Positions handed to selectEngine and compared with engineIndex, so their values must match the
// processor's own order of profiles.
constexpr int vireoProfile = 0, dxProfile = 1, txProfile = 2, dx11Profile = 3;
using frametest::runMessagesUntil;

// Searches depth first and returns the first match, or null. The parent itself is not tested, and
// without a condition the first part of the type wins.
template <typename Part>
Part* find(juce::Component& parent, const std::function<bool(Part&)>& wanted = [](Part&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        // A child is tested before its own children, so a matching container wins over a match
        // inside it.
        if (auto* part = dynamic_cast<Part*>(child); part != nullptr && wanted(*part)) return part;
        if (auto* inner = find<Part>(*child, wanted)) return inner;
    }
    return nullptr;
}

juce::TextButton* button(juce::Component& dialog, const juce::String& text)
{
    // The text must match exactly, and null comes back when no button bears it. Capturing by
    // reference is enough because find has finished with the condition before it returns.
    return find<juce::TextButton>(dialog, [&text](juce::TextButton& b) { return b.getButtonText() == text; });
}

// Opens a dialog and returns it once it is on the desktop (the only one there).
juce::FileChooserDialogBox* open(const std::function<void()>& choose)
{
    choose();
    runMessagesUntil([] { return !openDialogs().empty(); });
    // The wait's result is not looked at. If no dialog came the list is empty here, and the caller
    // gets null just as it does for two dialogs at once.
    const auto dialogs = openDialogs();
    return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

// Types a name in a dialog's folder and presses its action button; returns once the dialog has
// closed and its completion has told the status line.
void complete(edtest::Window& w, juce::FileChooserDialogBox& dialog, const juce::File& folder, const juce::String& name,
              const juce::String& verb)
{
    // A failed ASSERT leaves this function but not the calling test, which goes on to its own
    // checks of the status line.
    auto* browser = find<juce::FileBrowserComponent>(dialog);
    ASSERT_NE(browser, nullptr);
    // The root and the name together make the path, so the dialog works in the test's folder and
    // not wherever it opened.
    browser->setRoot(folder);
    browser->setFileName(name);
    auto* action = button(dialog, verb);
    ASSERT_NE(action, nullptr);
    // A click on a disabled button would do nothing, and the wait at the end would then fail
    // without saying why. Waiting here names the file that was not accepted.
    ASSERT_TRUE(runMessagesUntil([action] { return action->isEnabled(); })) << "the dialog does not take " << name;
    const juce::String waiting = "waiting for the dialog";
    // Gives the line a text that no completion writes, so a message shows as new even if it equals
    // the one that stood there before. It has to be set before the click.
    w.inspect().statusLabel().setText(waiting, juce::dontSendNotification);
    // triggerClick only posts the click, so nothing has happened yet when it returns.
    action->triggerClick();
    // Both conditions are needed, as the dialog's closing and the completion's message need not
    // come in the same step. Afterwards the dialog is gone, and the pointers to its parts must not
    // be used.
    ASSERT_TRUE(runMessagesUntil([&] { return openDialogs().empty() && status(w) != waiting; }))
        << "the dialog did not complete";
}
} // namespace

TEST(DialogWindows, EachFileButtonOpensItsDialog)
{
    edtest::Window w;
    auto in = w.inspect();
    frametest::Pointer pointer(*w.editor);
    const std::pair<juce::Button*, const char*> buttons[]{
        {&in.importButton(), "Import Yamaha or Korg FM SysEx"},
        {&in.exportButton(), "Export four-operator preset"},
        {&in.saveButton(), "Save preset"},
        {&in.openButton(), "Open preset"},
        {&in.exportBanksButton(), "Export all factory banks for beta testing"},
    };
    // Inside the loop the name button means the table's entry and hides the helper function above.
    for (const auto& [button, title] : buttons)
    {
        SCOPED_TRACE(title);
        pointer.click(*button);
        frametest::runMessagesUntil([] { return !openDialogs().empty(); });
        const auto dialogs = openDialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs.front()->getName(), title);
        in.chooser().reset(); // closes it, so the next click reaches the window
        // Without this wait the old dialog could still be listed, and the next round's wait for a
        // dialog would end at once on the wrong one.
        ASSERT_TRUE(frametest::runMessagesUntil([] { return openDialogs().empty(); }));
    }
}

TEST(DialogWindows, EachOpensWithItsTitlePatternAndModeAndClosesWithTheWindow)
{
    const struct
    {
        int profile;
        std::function<void(VrEditor&)> choose;
        const char* title;
        const char* accepted; // a file the pattern admits
        const char* refused;  // one it does not
        const char* verb;
    } cases[] = {
        {vireoProfile, [](VrEditor& e) { e.chooseImport(); }, "Import Yamaha or Korg FM SysEx", "a.syx", "a.tx816", "Open"},
        {txProfile, [](VrEditor& e) { e.chooseImport(); }, "Import TX816 rack or module SysEx", "a.tx816", "a.vireo", "Open"},
        {txProfile, [](VrEditor& e) { e.chooseExport(); }, "Export TX816 rack", "a.tx816", "a.syx", "Save"},
        {dxProfile, [](VrEditor& e) { e.chooseExport(); }, "Export DX7 preset", "a.syx", "a.tx816", "Save"},
        {dx11Profile, [](VrEditor& e) { e.chooseExport(); }, "Export four-operator preset", "a.syx", "a.vireo", "Save"},
        {vireoProfile, [](VrEditor& e) { e.chooseSession(true); }, "Save preset", "a.vireo", "a.syx", "Save"},
        {vireoProfile, [](VrEditor& e) { e.chooseSession(false); }, "Open preset", "a.vireo", "a.syx", "Open"},
        {vireoProfile, [](VrEditor& e) { e.chooseExportBanks(); }, "Export all factory banks for beta testing", "a.zip", "a.syx", "Save"},
    };
    // Nothing is created there: the names are just matched against the dialog's pattern.
    const juce::File somewhere("/tmp");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Each case needs its own window, because it ends by destroying the editor.
        edtest::Window w;
        // Comes before the dialog opens, since title and pattern follow the profile: chooseImport
        // gives the Yamaha or Korg title for profile 0 and the TX816 one for profile 2.
        w.p().selectEngine(c.profile);
        auto* dialog = open([&] { c.choose(*w.editor); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getName(), c.title);
        EXPECT_TRUE(dialog->isOnDesktop());
        auto* browser = find<juce::FileBrowserComponent>(*dialog);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->isFileSuitable(somewhere.getChildFile(c.accepted)));
        EXPECT_FALSE(browser->isFileSuitable(somewhere.getChildFile(c.refused)));
        // The action button's text tells the mode, Save or Open.
        EXPECT_NE(button(*dialog, c.verb), nullptr);
        if (juce::String(c.title).startsWith("Export all"))
            EXPECT_EQ(browser->getSelectedFile(0).getFileName(), "Vireo-Factory-Banks.zip");

        // Closing the window closes the dialog, and its completion never runs.
        w.inspect().statusLabel().setText("untouched", juce::dontSendNotification);
        w.editor.reset();
        EXPECT_TRUE(runMessagesUntil([] { return openDialogs().empty(); }));
    }
}

TEST(DialogWindows, ANewDialogReplacesTheOpenOneWithoutRunningIt)
{
    edtest::Window w;
    ASSERT_NE(open([&] { w.editor->chooseImport(); }), nullptr);
    w.inspect().statusLabel().setText("untouched", juce::dontSendNotification);
    w.editor->chooseSession(true);
    // Waiting for just any dialog would end on the import dialog if that is still listed, so the
    // condition asks for a single one with the new title.
    runMessagesUntil([] {
        const auto dialogs = openDialogs();
        return dialogs.size() == 1 && dialogs.front()->getName() == "Save preset";
    });
    // Lets a late completion of the replaced dialog run, if there were one, before the status line
    // is checked.
    edtest::runWaitingMessages();
    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->getName(), "Save preset");
    EXPECT_EQ(status(w), "untouched");

    // Cancelling ends without a message.
    auto* cancel = button(*dialogs.front(), "Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->triggerClick();
    EXPECT_TRUE(runMessagesUntil([] { return openDialogs().empty(); }));
    // The dialog can leave the desktop before its completion is called, so the remaining messages
    // are run before the text is compared.
    edtest::runWaitingMessages();
    EXPECT_EQ(status(w), "untouched");
}

// The export bytes are the ones of the moment the dialog opened; the completion writes them under
// the name with its extension.
TEST(DialogWindows, CompletedSaveDialogsWriteTheirFiles)
{
    const auto voiceBytes = [](VrProcessor& p) { return vr::exportSysex(p.patch(0), 0); };
    const auto rackBytes = [](VrProcessor& p)
    {
        // The rack needs a name because the span only points at it, here as a row of one.
        const auto rack = p.txRack();
        return tx816::exportRacks(std::span(&rack, 1));
    };
    const auto dxBytes = [](VrProcessor& p) { return dx7::exportSysex(p.dxPatch()); };
    const struct
    {
        int profile;
        std::function<void(VrEditor&)> choose;
        std::function<Bytes(VrProcessor&)> expected;
        const char* typed;
        const char* written;
        const char* status;
        size_t size; // 0: any
    } cases[] = {
        {vireoProfile, [](VrEditor& e) { e.chooseExport(); }, voiceBytes, "voice.txt", "voice.syx",
         "SysEx exported. Save .vireo for all models and effects.", 191},
        {txProfile, [](VrEditor& e) { e.chooseExport(); }, rackBytes, "rack", "rack.tx816",
         "TX816 rack exported. Use Save to include effects and ALL.", 1376},
        {dxProfile, [](VrEditor& e) { e.chooseExport(); }, dxBytes, "dx", "dx.syx",
         "SysEx exported. Save .vireo for all models and effects.", 0},
        {vireoProfile, [](VrEditor& e) { e.chooseSession(true); }, stateBytes, "session", "session.vireo",
         "Preset saved.", 0},
        {vireoProfile, [](VrEditor& e) { e.chooseExportBanks(); }, nullptr, "banks", "banks.zip",
         "All factory banks exported for beta testing.", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        // A new folder for each case, so the list of names further down holds just what this
        // dialog wrote.
        Folder folder;
        edtest::Window w;
        w.p().selectEngine(c.profile);
        // Selects the slot whose patch voiceBytes exports, patch 0.
        w.inspect().voiceSlot() = 0;
        // Taken before the dialog opens, so the later edit of the patch must not show in the file.
        // The bank export has no function here: it gets empty bytes, which are not compared, and
        // its archive's entries are counted instead.
        const auto expected = c.expected ? c.expected(w.p()) : Bytes{};
        auto* dialog = open([&] { c.choose(*w.editor); });
        ASSERT_NE(dialog, nullptr);
        // Making one side a juce::String compares the text; two plain char pointers would compare
        // addresses.
        if (c.written == juce::String("voice.syx")) w.p().loadPatch(0, vr::factoryPatches()[7]); // an edit while open

        // The typed names try both ways to the extension: "voice.txt" has its own replaced and
        // becomes "voice.syx", while "rack" has one added and becomes "rack.tx816".
        complete(w, *dialog, folder.dir, c.typed, "Save");
        EXPECT_TRUE(openDialogs().empty());
        EXPECT_EQ(status(w), c.status);
        // Also shows that no file was left under the name as typed. It stops the case on failure,
        // since the file is read next.
        ASSERT_EQ(folder.names(), juce::StringArray(c.written));
        const auto written = contents(folder[c.written]);
        if (c.expected) EXPECT_EQ(written, expected);
        if (c.size != 0) EXPECT_EQ(written.size(), c.size);
        if (!c.expected) EXPECT_EQ(juce::ZipFile(folder[c.written]).getNumEntries(), 54);
    }
}

TEST(DialogWindows, CompletedOpenDialogsReadTheirFiles)
{
    Folder folder;
    edtest::Window w;
    // Written before the dialog opens, so that the file exists when its name is typed.
    folder.write("bank.syx", vmemBank(fourVoices(1, 0)));
    auto* dialog = open([&] { w.editor->chooseImport(); });
    ASSERT_NE(dialog, nullptr);
    complete(w, *dialog, folder.dir, "bank.syx", "Open");
    EXPECT_EQ(status(w), "32 four-operator presets imported");
    // With 32 presets from the bank, 100 of the 132 entries come from elsewhere.
    EXPECT_EQ(w.inspect().voiceList().size(), 132u);

    juce::MemoryBlock session;
    // The state is taken while the first profile is still selected. Switching to the DX profile
    // afterwards means the last check can pass only if opening the file brings the saved profile
    // back.
    w.p().getStateInformation(session);
    folder["old.vireo"].replaceWithData(session.getData(), session.getSize());
    w.p().selectEngine(dxProfile);
    dialog = open([&] { w.editor->chooseSession(false); });
    ASSERT_NE(dialog, nullptr);
    complete(w, *dialog, folder.dir, "old.vireo", "Open");
    EXPECT_EQ(status(w), "Preset opened.");
    EXPECT_EQ(w.p().engineIndex(), vireoProfile);
}
