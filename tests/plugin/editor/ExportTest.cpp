// Exporting from the window: the voice or rack as SysEx or rack file with its extension rule, the
// factory-bank archive, and the guarantees of every write: no file overwritten without being chosen,
// and a failed or empty write leaves the target as it was with no temporary file behind.
#include "FilesSupport.h"

#include "SafeFile.h"

#include <csignal>
#include <sys/resource.h>

using namespace filetest;

namespace
{
const juce::String sysexDone = "SysEx exported. Save .vireo for all models and effects.";
const juce::String rackDone = "TX816 rack exported. Use Save to include effects and ALL.";
const juce::String banksDone = "All factory banks exported for beta testing.";

juce::MemoryBlock blockOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }
} // namespace

TEST(ExportSysex, TheExtensionBecomesSyxOrTx816)
{
    edtest::Window w;
    const auto voice = vr::exportSysex(w.p().patch(0), 0);
    const auto current = w.p().txRack();
    const auto rack = tx816::exportRacks(std::span(&current, 1));
    ASSERT_EQ(voice.size(), 191u);
    ASSERT_EQ(rack.size(), 1376u);

    const struct
    {
        const char* chosen;
        const char* written;
        bool rack;
    } cases[] = {
        {"voice.txt", "voice.syx", false}, {"voice", "voice.syx", false}, {"voice.syx", "voice.syx", false},
        {"rack.syx", "rack.tx816", true},  {"rack", "rack.tx816", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        Folder folder;
        const auto& bytes = c.rack ? rack : voice;
        w.editor->exportToFile(folder[c.chosen], blockOf(bytes), c.rack);
        EXPECT_EQ(status(w), c.rack ? rackDone : sysexDone);
        EXPECT_EQ(folder.names(), juce::StringArray(c.written));
        EXPECT_EQ(contents(folder[c.written]), bytes);
    }
}

TEST(ExportSysex, ExportedFilesReadBackAsTheVoiceAndTheRack)
{
    Folder folder;
    edtest::Window w;
    const auto voice = w.p().patch(0);
    w.editor->exportToFile(folder["voice"], blockOf(vr::exportSysex(voice, 0)), false);
    const auto back = vr::importSysex(contents(folder["voice.syx"]));
    ASSERT_EQ(back.patches.size(), 1u);
    EXPECT_EQ(back.patches[0], voice);

    const auto rack = w.p().txRack();
    w.editor->exportToFile(folder["rack"], blockOf(tx816::exportRacks(std::span(&rack, 1))), true);
    const auto racks = tx816::importRacks(contents(folder["rack.tx816"]));
    ASSERT_EQ(racks.racks.size(), 1u);
    EXPECT_TRUE(racks.racks[0] == rack);
}

// The browser asks before overwriting the name typed; a different name written must not replace an
// existing file without being chosen. Chosen under its own name, it is replaced.
TEST(ExportOverwrite, AnExistingFileUnderTheWrittenNameIsReplacedOnlyWhenChosen)
{
    const Bytes old{1, 2, 3};
    const struct
    {
        const char* typed;
        const char* written;
        std::function<void(VrEditor&, const juce::File&)> write;
    } cases[] = {
        {"bank", "bank.syx", [](VrEditor& e, const juce::File& f) { e.exportToFile(f, blockOf(vr::exportSysex(vr::factoryPatches()[0], 0)), false); }},
        {"bank.txt", "bank.syx", [](VrEditor& e, const juce::File& f) { e.exportToFile(f, blockOf(vr::exportSysex(vr::factoryPatches()[0], 0)), false); }},
        {"rack", "rack.tx816", [](VrEditor& e, const juce::File& f) { e.exportToFile(f, blockOf(tx816::exportRacks(tx816::factoryRacks())), true); }},
        {"session", "session.vireo", [](VrEditor& e, const juce::File& f) { e.saveSessionTo(f); }},
        {"banks", "banks.zip", [](VrEditor& e, const juce::File& f) { e.exportBanksTo(f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Folder folder;
        edtest::Window w;
        folder.write(c.written, old);

        c.write(*w.editor, folder[c.typed]);
        EXPECT_EQ(status(w), juce::String(c.written) + " already exists; choose it to replace it.");
        EXPECT_EQ(contents(folder[c.written]), old);
        EXPECT_EQ(folder.names(), juce::StringArray(c.written));

        c.write(*w.editor, folder[c.written]);
        EXPECT_FALSE(status(w).contains("already exists"));
        EXPECT_NE(contents(folder[c.written]), old);
        EXPECT_EQ(folder.names(), juce::StringArray(c.written));
    }
}

// A write that cannot finish, or bytes a writer refused, leave the target byte for byte.
TEST(ExportFailure, FailedAndEmptyWritesLeaveTheTargetAndNoTemporaryFile)
{
    Folder folder;
    edtest::Window w;
    const Bytes old{9, 8, 7, 6};
    const auto voice = blockOf(vr::exportSysex(w.p().patch(0), 0));

    // Empty bytes: an existing target stays, a missing one is not created.
    folder.write("kept.syx", old);
    w.editor->exportToFile(folder["kept.syx"], {}, false);
    EXPECT_EQ(status(w), "Export failed.");
    w.editor->exportToFile(folder["new.tx816"], {}, true);
    EXPECT_EQ(status(w), "Export failed.");

    // A folder where the file would go, and a path whose parent is a regular file.
    folder["taken.syx"].createDirectory();
    folder["taken.syx"].getChildFile("inside").replaceWithText("x");
    w.editor->exportToFile(folder["taken.syx"], voice, false);
    EXPECT_EQ(status(w), "Export failed.");
    w.editor->exportToFile(folder["kept.syx"].getChildFile("below.syx"), voice, false);
    EXPECT_EQ(status(w), "Export failed.");
    w.editor->saveSessionTo(folder["kept.syx"].getChildFile("session.vireo"));
    EXPECT_EQ(status(w), "Save failed.");
    folder["taken.vireo"].createDirectory();
    w.editor->saveSessionTo(folder["taken.vireo"]);
    EXPECT_EQ(status(w), "Save failed.");

    EXPECT_EQ(contents(folder["kept.syx"]), old);
    EXPECT_TRUE(folder["taken.syx"].getChildFile("inside").existsAsFile());
    EXPECT_EQ(folder.names(), juce::StringArray({"kept.syx", "taken.syx", "taken.vireo"}));
}

// A write cut short half-way (here by a file-size limit, as a full disk would) never reaches the
// target; neither does an archive whose writer fails after writing part of it.
TEST(ExportFailure, AWriteCutShortLeavesTheTargetAndNoTemporaryFile)
{
    Folder folder;
    edtest::Window w;
    const Bytes old{4, 4, 4};
    folder.write("cut.syx", old);
    const auto voice = blockOf(vr::exportSysex(w.p().patch(0), 0));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    w.editor->exportToFile(folder["cut.syx"], voice, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status(w), "Export failed.");

    const bool replaced = safefile::replaceThrough(folder["cut.syx"],
                                                   [](const juce::File& temporary)
                                                   {
                                                       temporary.replaceWithText("half");
                                                       return false;
                                                   });
    EXPECT_FALSE(replaced);
    EXPECT_EQ(contents(folder["cut.syx"]), old);
    EXPECT_EQ(folder.names(), juce::StringArray("cut.syx"));
}

TEST(ExportCancelled, AnEmptyChoiceWritesNothingAndSaysNothing)
{
    edtest::Window w;
    const auto shown = status(w);
    w.editor->exportToFile({}, blockOf(Bytes{1}), false);
    w.editor->saveSessionTo({});
    w.editor->exportBanksTo({});
    w.editor->openSessionFrom({});
    EXPECT_EQ(status(w), shown);
}

TEST(ExportBanks, TheArchiveHoldsEveryFactoryBankAndTheReadme)
{
    Folder folder;
    edtest::Window w;
    w.editor->exportBanksTo(folder["banks.txt"]);
    EXPECT_EQ(status(w), banksDone);
    ASSERT_EQ(folder.names(), juce::StringArray("banks.zip"));

    juce::ZipFile zip(folder["banks.zip"]);
    ASSERT_EQ(zip.getNumEntries(), 54);
    const auto& files = tx816::allFactoryBankFiles();
    ASSERT_EQ(files.size(), 53u);
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.path);
        const auto index = zip.getIndexOfFileName(juce::String(f.path));
        ASSERT_GE(index, 0);
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
        ASSERT_NE(in, nullptr);
        juce::MemoryBlock read;
        in->readIntoMemoryBlock(read);
        EXPECT_EQ(Bytes(static_cast<const std::uint8_t*>(read.getData()), static_cast<const std::uint8_t*>(read.getData()) + read.getSize()), f.bytes);
    }
    EXPECT_GE(zip.getIndexOfFileName("README.txt"), 0);
}

TEST(ExportBanks, AFailedArchiveShowsTheWritersErrorAndLeavesTheTarget)
{
    Folder folder;
    edtest::Window w;
    folder["banks.zip"].createDirectory();
    w.editor->exportBanksTo(folder["banks.zip"]);
    EXPECT_EQ(status(w), "Could not write bank archive.");
    EXPECT_TRUE(folder["banks.zip"].isDirectory());

    folder.write("file", Bytes{5});
    w.editor->exportBanksTo(folder["file"].getChildFile("banks.zip"));
    EXPECT_EQ(status(w), "Could not write bank archive.");
    EXPECT_EQ(contents(folder["file"]), Bytes{5});
    EXPECT_EQ(folder.names(), juce::StringArray({"banks.zip", "file"}));
}
