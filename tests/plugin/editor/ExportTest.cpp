// Exporting from the window: the voice or rack as SysEx or rack file with its extension rule, the
// factory-bank archive, and the guarantees of every write: no file overwritten without being chosen,
// a failed or empty write leaves the target as it was with no temporary file behind, names as long
// as the file system allows are written, a symbolic link stays and the file it names is replaced,
// and the replaced file's permissions are kept.
#include "ExportSupport.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using namespace filetest;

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
// target.
TEST(ExportFailure, AWriteCutShortLeavesTheTargetAndNoTemporaryFile)
{
    Folder folder;
    edtest::Window w;
    const Bytes old{4, 4, 4};
    folder.write("cut.syx", old);
    const auto voice = blockOf(vr::exportSysex(w.p().patch(0), 0));
    {
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        w.editor->exportToFile(folder["cut.syx"], voice, false);
    }
    EXPECT_EQ(status(w), "Export failed.");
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
        EXPECT_EQ(bytesOf(read), f.bytes);
    }
    EXPECT_GE(zip.getIndexOfFileName("README.txt"), 0);
}

// A target that is no regular file is never replaced: the archive could not take its place. A
// path that leads to no folder gets no archive written at all.
TEST(ExportBanks, AFailedArchiveShowsTheWritersErrorAndLeavesTheTarget)
{
    Folder folder;
    edtest::Window w;
    folder["banks.zip"].createDirectory();
    w.editor->exportBanksTo(folder["banks.zip"]);
    EXPECT_EQ(status(w), "Could not replace bank archive.");
    EXPECT_TRUE(folder["banks.zip"].isDirectory());

    ASSERT_EQ(::mkfifo(folder["pipe.zip"].getFullPathName().toRawUTF8(), 0600), 0);
    clearStatus(w);
    w.editor->exportBanksTo(folder["pipe.zip"]);
    EXPECT_EQ(status(w), "Could not replace bank archive.");
    EXPECT_TRUE(std::filesystem::is_fifo(pathOf(folder["pipe.zip"])));

    folder.write("file", Bytes{5});
    w.editor->exportBanksTo(folder["file"].getChildFile("banks.zip"));
    EXPECT_EQ(status(w), "Could not write bank archive.");
    EXPECT_EQ(contents(folder["file"]), Bytes{5});
    EXPECT_EQ(folder.names(), juce::StringArray({"banks.zip", "file", "pipe.zip"}));
}

// The temporary file beside the target has a short name of its own, so a name as long as the file
// system allows is written like any other, by every writer.
TEST(ExportNames, NamesUpToTheFileSystemsLimitAreWritten)
{
    edtest::Window w;
    for (const auto& writer : writers)
        for (const size_t length : {240u, 255u})
        {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(length) + " bytes");
            Folder folder;
            const std::string extension = writer.extension;
            const auto name = std::string(length - extension.size() - 1, 'n') + "." + extension;
            writer.write(*w.editor, folder[name]);
            EXPECT_EQ(status(w), writer.done);
            EXPECT_EQ(entries(folder.dir), std::vector<std::string>{name});
            expectRewritten(folder[name], {});
        }
}

// A target that is a symbolic link stays one: the file it names (through a chain of links too)
// gets the new contents and keeps its permissions, and the temporary file was made beside that
// file. A dangling link is written as its target would be: the file it names is created.
TEST(ExportLinks, AWriteGoesThroughTheLinkAndTheLinkStays)
{
    const Bytes old{3, 1, 4, 1, 5};
    const struct
    {
        const char* name;
        bool linkToALink;
        bool dangling;
    } cases[] = {{"link into another folder", false, false}, {"link to a link", true, false}, {"dangling link", false, true}};
    edtest::Window w;
    for (const auto& writer : writers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            Folder folder;
            const std::string extension = writer.extension;
            const auto elsewhere = folder["elsewhere"];
            ASSERT_TRUE(elsewhere.createDirectory());
            const auto real = elsewhere.getChildFile("real." + extension);
            if (!c.dangling)
            {
                folder.write("elsewhere/real." + extension, old);
                ASSERT_EQ(::chmod(real.getFullPathName().toRawUTF8(), 0640), 0);
            }
            const auto link = folder["link." + extension];
            std::filesystem::create_symlink("elsewhere/real." + extension, pathOf(link));
            auto chosen = link;
            if (c.linkToALink)
            {
                chosen = folder["outer." + extension];
                std::filesystem::create_symlink(pathOf(link), pathOf(chosen));
            }

            writer.write(*w.editor, chosen);
            EXPECT_EQ(status(w), writer.done);
            EXPECT_EQ(linkTarget(link), "elsewhere/real." + extension);
            if (c.linkToALink) EXPECT_EQ(linkTarget(chosen), pathOf(link).string());
            expectRewritten(real, old);
            EXPECT_FALSE(isLink(real));
            if (!c.dangling) EXPECT_EQ(modeOf(real), 0640);
            EXPECT_EQ(entries(elsewhere), std::vector<std::string>{"real." + extension});
            std::vector<std::string> besideTheLinks{"elsewhere", "link." + extension};
            if (c.linkToALink) besideTheLinks.push_back("outer." + extension);
            EXPECT_EQ(entries(folder.dir), besideTheLinks);
        }
}

// Links that go round in a loop name no file: the write fails and the links stay as they were.
TEST(ExportLinks, ALoopOfLinksIsNotWritten)
{
    edtest::Window w;
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        Folder folder;
        const std::string a = std::string("a.") + writer.extension, b = std::string("b.") + writer.extension;
        std::filesystem::create_symlink(b, pathOf(folder[a]));
        std::filesystem::create_symlink(a, pathOf(folder[b]));
        writer.write(*w.editor, folder[a]);
        EXPECT_EQ(status(w), writer.failed);
        EXPECT_EQ(linkTarget(folder[a]), b);
        EXPECT_EQ(linkTarget(folder[b]), a);
        EXPECT_EQ(entries(folder.dir), (std::vector<std::string>{a, b}));
    }
}

// Every writer keeps the permissions of the file it replaces. A read-only file (0444) is replaced
// as any other, by renaming the new file over it in its writable folder, and stays read-only; a
// set-user-ID bit and a file without any rights are kept too.
TEST(ExportModes, EveryWriterKeepsTheReplacedFilesPermissions)
{
    const Bytes old{2, 7, 1, 8};
    edtest::Window w;
    for (const auto& writer : writers)
        for (const int mode : {0600, 0444, 0755, 04755, 0000})
        {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
            SCOPED_TRACE(std::string(writer.name) + ", mode " + octal);
            Folder folder;
            const auto target = folder.write(juce::String("kept.") + writer.extension, old);
            ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), static_cast<mode_t>(mode)), 0);

            writer.write(*w.editor, target);
            EXPECT_EQ(status(w), writer.done);
            EXPECT_EQ(modeOf(target), mode);
            ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0600), 0); // readable without special rights
            expectRewritten(target, old);
            EXPECT_EQ(entries(folder.dir), std::vector<std::string>{target.getFileName().toStdString()});
        }
}
