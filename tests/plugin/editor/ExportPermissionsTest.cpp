// The window's writers as a user without special rights sees them: a new file gets the mode every
// program gives a new file (0666 less the file-creation mask), a replaced file keeps its own, and a
// folder its user may write and search but not list takes every write.
//
// Run as root, the writers here run on a thread without the rights that pass over permission bits
// (the file-access capabilities are cleared from the thread's effective set for the test's length),
// so the system checks every folder's and file's permissions as it does for any other user.
#include "AccessSupport.h"
#include "ExportSupport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace filetest;

namespace
{
// The file-creation mask of the process, set for a scope and restored after it.
class FileCreationMask
{
public:
    explicit FileCreationMask(mode_t mask) : previous(::umask(mask)) {}
    ~FileCreationMask() { ::umask(previous); }
    FileCreationMask(const FileCreationMask&) = delete;
    FileCreationMask& operator=(const FileCreationMask&) = delete;

private:
    mode_t previous;
};

// The mode the system gives a file that a program creates with 0666 in the folder, now.
int systemsNewFileMode(const juce::File& folder)
{
    const auto path = folder.getChildFile("probe-new-file").getFullPathName();
    const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    ::close(fd);
    const int mode = modeOf(juce::File(path));
    ::unlink(path.toRawUTF8());
    return mode;
}
} // namespace

// Under each file-creation mask a new file written by any writer has the mode every program gives
// it: 0644 under 022, 0664 under 002, 0600 under 077. So does the file a dangling link names, and a
// file whose name is as long as names go. A file that is replaced keeps its own mode, whatever the mask.
TEST(ExportModes, ANewFileGetsTheModeEveryProgramGivesIt)
{
    edtest::Window w;
    START_AS_ORDINARY_USER(access);
    const Bytes old(40, 0x11);
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}})
        for (const auto& writer : writers)
        {
            SCOPED_TRACE(std::string(writer.name) + ", file-creation mask " + octal(static_cast<int>(mask)));
            const std::string extension = writer.extension;
            Folder folder;
            const auto kept = folder.write("kept." + extension, old);
            ASSERT_EQ(::chmod(kept.getFullPathName().toRawUTF8(), 0640), 0);
            std::filesystem::create_symlink("named." + extension, pathOf(folder["link." + extension]));
            const std::string longName = std::string(NAME_MAX - 1 - extension.size(), 'n') + "." + extension;

            const FileCreationMask masked(mask);
            const int expected = static_cast<int>(0666 & ~mask);
            ASSERT_EQ(systemsNewFileMode(folder.dir), expected);
            const struct
            {
                const char* what;
                juce::File chosen, written;
                int mode;
            } cases[] = {
                {"a new file", folder["new." + extension], folder["new." + extension], expected},
                {"a dangling link's file", folder["link." + extension], folder["named." + extension], expected},
                {"a name of the longest length", folder[longName], folder[longName], expected},
                {"a file replaced", kept, kept, 0640},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.what);
                clearStatus(w);
                writer.write(*w.editor, c.chosen);
                EXPECT_EQ(status(w), writer.done);
                EXPECT_EQ(octal(modeOf(c.written)), octal(c.mode));
                EXPECT_FALSE(contents(c.written).empty());
            }
            EXPECT_EQ(linkTarget(folder["link." + extension]), "named." + extension);
            auto written = std::vector<std::string>{"kept." + extension, "link." + extension, "named." + extension,
                                                    "new." + extension, longName};
            std::sort(written.begin(), written.end());
            EXPECT_EQ(entries(folder.dir), written); // nothing left beside the files
        }
}

// In a folder its user may write and search but not list (0300, or a drop folder's 0733), every
// writer replaces an existing file and creates a new one, as a shell's ">" or "mv" does there, and
// leaves nothing else behind.
TEST(ExportAccess, AFolderThatCanBeWrittenButNotListedTakesEveryWrite)
{
    edtest::Window w;
    START_AS_ORDINARY_USER(access);
    const Bytes old(40, 0x22);
    const FileCreationMask masked(022);
    for (const int folderMode : {0300, 0733})
        for (const auto& writer : writers)
        {
            SCOPED_TRACE(std::string(writer.name) + ", folder of mode " + octal(folderMode));
            const std::string extension = writer.extension;
            Folder root;
            const auto drop = root["drop"];
            ASSERT_TRUE(drop.createDirectory());
            const auto existing = root.write("drop/existing." + extension, old);
            ASSERT_EQ(::chmod(existing.getFullPathName().toRawUTF8(), 0640), 0);
            const auto fresh = drop.getChildFile("new." + extension);

            ASSERT_EQ(::chmod(drop.getFullPathName().toRawUTF8(), static_cast<mode_t>(folderMode)), 0);
            if (folderMode == 0300)
                ASSERT_LT(::open(drop.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0);
            for (const auto& target : {existing, fresh})
            {
                SCOPED_TRACE(target.getFileName().toStdString());
                clearStatus(w);
                writer.write(*w.editor, target);
                EXPECT_EQ(status(w), writer.done);
            }
            ASSERT_EQ(::chmod(drop.getFullPathName().toRawUTF8(), 0700), 0);

            EXPECT_EQ(octal(modeOf(existing)), "0640");
            EXPECT_EQ(octal(modeOf(fresh)), "0644");
            expectRewritten(existing, old);
            EXPECT_FALSE(contents(fresh).empty());
            EXPECT_EQ(entries(drop), (std::vector<std::string>{"existing." + extension, "new." + extension}));
        }
}

// A folder with default access rules gives a new file the rules' modes, not the file-creation
// mask's, and so does every writer: rules of rw for owner and group and r for others give 0664
// under a mask of 077.
TEST(ExportModes, ANewFileInAFolderWithDefaultAccessRulesGetsTheirMode)
{
    edtest::Window w;
    START_AS_ORDINARY_USER(access);
    const auto rules = accessList({{AccessRule::owner, 6}, {AccessRule::owningGroup, 6}, {AccessRule::others, 4}});
    const FileCreationMask masked(077);
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        Folder folder;
        if (!setAttribute(folder.dir, defaultListName, rules))
            GTEST_SKIP() << "this file system keeps no default access rules: " << std::strerror(errno);
        ASSERT_EQ(octal(systemsNewFileMode(folder.dir)), "0664");
        const auto target = folder[juce::String("new.") + writer.extension];
        clearStatus(w);
        writer.write(*w.editor, target);
        EXPECT_EQ(status(w), writer.done);
        EXPECT_EQ(octal(modeOf(target)), "0664");
    }
}
