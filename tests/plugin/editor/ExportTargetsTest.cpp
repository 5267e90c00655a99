// The window's writers against targets that are hard to write well: a file-size limit that cuts the
// bank archive short, links whose targets climb out of a linked folder with "..", chains of links as
// long as the system follows them, a private file whose new contents stay private while they are
// written, and targets that are no file or lie in no folder.
#include "ExportSupport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace filetest;

namespace
{
// Old contents that no writer produces.
Bytes oldBytes(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// What the writer writes into a fresh file in a plain folder.
Bytes writtenPlainly(const Writer& writer, edtest::Window& w)
{
    Folder plain;
    const auto file = plain[juce::String("plain.") + writer.extension];
    writer.write(*w.editor, file);
    return contents(file);
}

// The file holds what the writer writes into a plain folder: the same bytes, or for the archive
// (whose entries carry the time of the export) a complete archive of every bank and the README.
void expectWrittenBy(const Writer& writer, edtest::Window& w, const juce::File& file)
{
    if (juce::String(writer.extension) != "zip")
    {
        EXPECT_EQ(contents(file), writtenPlainly(writer, w));
        return;
    }
    juce::ZipFile zip(file);
    ASSERT_EQ(zip.getNumEntries(), 54);
    EXPECT_EQ(zip.getEntry(53)->filename, "README.txt");
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        ASSERT_NE(in, nullptr) << i;
        juce::MemoryBlock read;
        EXPECT_EQ(in->readIntoMemoryBlock(read), static_cast<size_t>(zip.getEntry(i)->uncompressedSize)) << i;
    }
}

// What the handler of the file-size signal saw: the permission bits of every file other than the
// target in the watched folder, at the moment the writer's first write reached the limit. It runs
// inside that write, so it uses only calls that are safe in a signal handler.
struct Watch
{
    int folder = -1;
    char target[NAME_MAX + 1] = {};
    int seen = 0;
    int mode = -1;
};
Watch watch;

void noteTemporaryFiles(int)
{
    alignas(8) char buffer[4096];
    if (::lseek(watch.folder, 0, SEEK_SET) != 0) return;
    const auto length = ::syscall(SYS_getdents64, watch.folder, buffer, sizeof buffer);
    for (long at = 0; at < length;)
    {
        // struct linux_dirent64: inode, offset, record length, type, name.
        unsigned short record = 0;
        std::memcpy(&record, buffer + at + 16, sizeof record);
        const char* name = buffer + at + 19;
        at += record;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, watch.target) == 0) continue;
        struct stat info{};
        if (::fstatat(watch.folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++watch.seen;
        watch.mode = static_cast<int>(info.st_mode & 07777);
    }
}
} // namespace

// A file-size limit (as a full disk) that the archive reaches in its last part: the export fails
// with the writer's error, and the old file is left byte for byte, with nothing beside it.
TEST(ExportLimits, AnArchiveCutShortNeverReplacesTheTarget)
{
    edtest::Window w;
    Folder reference;
    w.editor->exportBanksTo(reference["banks.zip"]);
    ASSERT_EQ(status(w), banksDone);
    const auto size = static_cast<rlim_t>(reference["banks.zip"].getSize());
    ASSERT_GT(size, 77000u);

    const rlim_t limits[] = {65536, 70000, 77000, size - 1};
    const auto old = oldBytes(777);
    for (const auto limit : limits)
    {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size) + " bytes");
        Folder folder;
        folder.write("banks.zip", old);
        clearStatus(w);
        {
            const FileSizeLimit limited(limit);
            ASSERT_TRUE(limited.active());
            w.editor->exportBanksTo(folder["banks.zip"]);
        }
        EXPECT_EQ(status(w), "Could not write bank archive.");
        EXPECT_EQ(contents(folder["banks.zip"]), old);
        EXPECT_EQ(entries(folder.dir), std::vector<std::string>{"banks.zip"});
    }
}

// home/exports links to ../data/exports, where banks.<ext> links to ../archive/banks.<ext>: the
// system reads the chosen home/exports/banks.<ext> from data/archive, and every writer writes there,
// whether or not a folder home/archive exists that a reading of ".." by its text would lead to.
TEST(ExportLinks, LinksThatClimbOutOfALinkedFolderLeadWhereTheSystemGoes)
{
    const auto old = oldBytes(777);
    edtest::Window w;
    for (const auto& writer : writers)
        for (const bool decoy : {false, true})
        {
            SCOPED_TRACE(std::string(writer.name) + (decoy ? ", with a folder home/archive" : ""));
            Folder root;
            for (const char* folder : {"home", "data", "data/exports", "data/archive"})
                ASSERT_TRUE(root[folder].createDirectory());
            if (decoy) ASSERT_TRUE(root["home/archive"].createDirectory());
            const std::string name = std::string("banks.") + writer.extension;
            std::filesystem::create_symlink("../data/exports", pathOf(root["home/exports"]));
            std::filesystem::create_symlink("../archive/" + name, pathOf(root["data/exports/" + name]));
            const auto real = root.write("data/archive/" + name, old);
            ASSERT_EQ(contents(root["home/exports/" + name]), old); // the system's own reading

            clearStatus(w);
            writer.write(*w.editor, root["home/exports/" + name]);
            EXPECT_EQ(status(w), writer.done);
            EXPECT_FALSE(isLink(real));
            expectWrittenBy(writer, w, real);
            EXPECT_EQ(linkTarget(root["home/exports"]), "../data/exports");
            EXPECT_EQ(linkTarget(root["data/exports/" + name]), "../archive/" + name);
            EXPECT_EQ(entries(root["data/archive"]), std::vector<std::string>{name});
            EXPECT_EQ(entries(root["data/exports"]), std::vector<std::string>{name});
            EXPECT_EQ(entries(root["home"]), decoy ? (std::vector<std::string>{"archive", "exports"})
                                                   : std::vector<std::string>{"exports"});
            if (decoy) EXPECT_TRUE(entries(root["home/archive"]).empty());
        }
}

// A chain of links, each naming the next and the last the file: the system follows 40 in a row and
// refuses 41 (ELOOP), and so does every writer; a refused chain leaves the file and every link.
TEST(ExportLinks, ChainsOfLinksAreFollowedAsFarAsTheSystemFollowsThem)
{
    const auto old = oldBytes(64);
    const struct
    {
        int links;
        bool followed;
    } cases[] = {{39, true}, {40, true}, {41, false}};
    edtest::Window w;
    for (const auto& writer : writers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(c.links) + " links");
            Folder folder;
            const std::string extension = writer.extension;
            const auto linkName = [&](int i) { return "l" + std::to_string(i) + "." + extension; };
            const std::string realName = "real." + extension;
            const auto real = folder.write(realName, old);
            std::vector<std::string> names{realName};
            for (int i = 1; i <= c.links; ++i)
            {
                std::filesystem::create_symlink(i == c.links ? realName : linkName(i + 1), pathOf(folder[linkName(i)]));
                names.push_back(linkName(i));
            }
            std::sort(names.begin(), names.end());

            const int opened = ::open(folder[linkName(1)].getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            const int openError = errno;
            if (opened >= 0) ::close(opened);
            ASSERT_EQ(opened >= 0, c.followed) << "the system's own limit differs";
            if (!c.followed) ASSERT_EQ(openError, ELOOP);

            clearStatus(w);
            writer.write(*w.editor, folder[linkName(1)]);
            if (c.followed)
            {
                EXPECT_EQ(status(w), writer.done);
                expectWrittenBy(writer, w, real);
            }
            else
            {
                EXPECT_EQ(status(w), writer.failed);
                EXPECT_EQ(contents(real), old);
            }
            EXPECT_FALSE(isLink(real));
            for (int i = 1; i <= c.links; ++i)
                EXPECT_EQ(linkTarget(folder[linkName(i)]), i == c.links ? realName : linkName(i + 1)) << i;
            EXPECT_EQ(entries(folder.dir), names);
        }
}

// The new contents of a file only its owner may read are never readable by others. Observed at the
// writer's first write into its temporary file, which a file-size limit of 0 bytes stops with a
// signal whose handler looks at the folder; the process's file-creation mask is cleared meanwhile,
// so the mode seen is exactly the one the temporary file was created with.
TEST(ExportModes, APrivateFilesNewContentsArePrivateFromTheStart)
{
    const auto old = oldBytes(32);
    edtest::Window w;
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        Folder folder;
        const std::string name = std::string("private.") + writer.extension;
        const auto target = folder.write(name, old);
        ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0600), 0);

        const int folderFd = ::open(folder.dir.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd, 0);
        watch = {};
        watch.folder = folderFd;
        std::strncpy(watch.target, name.c_str(), NAME_MAX);
        clearStatus(w);
        {
            const auto mask = ::umask(0);
            const FileSizeLimit limited(0, noteTemporaryFiles);
            EXPECT_TRUE(limited.active());
            writer.write(*w.editor, target);
            ::umask(mask);
        }
        ::close(folderFd);

        EXPECT_EQ(watch.seen, 1) << "the first write did not happen in a new file beside the target";
        EXPECT_EQ(watch.mode, 0600);
        EXPECT_EQ(status(w), writer.failed);
        EXPECT_EQ(modeOf(target), 0600);
        EXPECT_EQ(contents(target), old);
        EXPECT_EQ(entries(folder.dir), std::vector<std::string>{name});
    }
}

// What is no regular file (a folder, a pipe, a link to a pipe) is never replaced, and a path whose
// folder does not exist gets nothing written: every writer says it failed, and what was there stays.
TEST(ExportTargets, NoWriterReplacesWhatIsNoFileOrWritesWhereNoFolderIs)
{
    edtest::Window w;
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        const std::string extension = writer.extension;
        const juce::String notReplaced = extension == "zip" ? "Could not replace bank archive." : writer.failed;
        Folder folder;

        ASSERT_TRUE(folder["folder." + extension].createDirectory());
        const auto inFolder = folder.write("folder." + extension + "/inside", Bytes{3});
        const auto pipe = folder["pipe." + extension];
        ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
        const auto link = folder["link." + extension];
        std::filesystem::create_symlink("pipe." + extension, pathOf(link));
        const struct
        {
            juce::File target;
            juce::String said;
        } cases[] = {
            {folder["folder." + extension], notReplaced},
            {pipe, notReplaced},
            {link, notReplaced},
            {folder["missing"].getChildFile("new." + extension), writer.failed},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.target.getFullPathName().toStdString());
            clearStatus(w);
            writer.write(*w.editor, c.target);
            EXPECT_EQ(status(w), c.said);
        }

        EXPECT_EQ(contents(inFolder), Bytes{3});
        EXPECT_TRUE(std::filesystem::is_fifo(pathOf(pipe)));
        EXPECT_EQ(linkTarget(link), "pipe." + extension);
        EXPECT_EQ(entries(folder.dir), (std::vector<std::string>{"folder." + extension, "link." + extension, "pipe." + extension}));
        EXPECT_EQ(entries(inFolder.getParentDirectory()), std::vector<std::string>{"inside"});
    }
}
