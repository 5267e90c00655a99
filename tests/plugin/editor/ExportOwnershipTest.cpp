// The window's writers where more is at stake than a file's contents: links in a folder that every
// user may write (as /tmp), which are followed only as the system's rule for such folders allows.
//
// Run as root: the links and folders of other users are made with root's rights.
#include "ExportSupport.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetest;

namespace
{
// Users that nobody on this machine is: the owners of others' links and folders.
constexpr uid_t stranger = 4242, keeper = 4343;

const char* pathIn(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

struct stat statusOf(const juce::File& file)
{
    struct stat info{};
    ::stat(pathIn(file), &info);
    return info;
}
} // namespace

// A folder that is sticky and writable by others (as /tmp) holds a link, or a chain of two, to a
// file outside it. The system's rule for such folders follows a link there only when it belongs to
// the user who follows it or to the folder's owner, and every writer keeps that rule whether the
// system has it switched on or not (fs.protected_symlinks): another user's link, first or second
// in a chain, is never followed, and the file keeps its bytes and its time with nothing left
// beside it; the writer's own links and the folder owner's are followed as anywhere else, and so
// is another user's link in a folder that is not both sticky and writable by others.
TEST(ExportLinks, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    const uid_t me = ::geteuid();
    const struct
    {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        std::vector<uid_t> linkOwners; // the link chosen first, each naming the next, the last the file
        bool followed;
    } cases[] = {
        {"another user's link in a shared folder of the writer's", 01777, me, {stranger}, false},
        {"another user's link in a shared folder of a third user's", 01777, keeper, {stranger}, false},
        {"a chain whose second link is another user's", 01777, keeper, {me, stranger}, false},
        {"the writer's own link in another user's shared folder", 01777, keeper, {me}, true},
        {"the folder owner's link", 01777, keeper, {keeper}, true},
        {"a chain of the writer's link and the folder owner's", 01777, keeper, {me, keeper}, true},
        {"another user's link in a folder writable by others but not sticky", 0777, keeper, {stranger}, true},
        {"another user's link in a sticky folder that others may not write", 01775, keeper, {stranger}, true},
    };
    const Bytes old(40, 0x33);
    const timespec oldTime{1'000'000'000, 0};
    const timespec oldTimes[2] = {oldTime, oldTime};
    edtest::Window w;
    for (const auto& writer : writers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            const std::string extension = writer.extension;
            Folder root;
            const auto real = root.write("real." + extension, old);
            ASSERT_EQ(::utimensat(AT_FDCWD, pathIn(real), oldTimes, 0), 0);
            const auto shared = root["shared"];
            ASSERT_TRUE(shared.createDirectory());
            std::vector<std::string> links, targets;
            for (std::size_t i = 0; i < c.linkOwners.size(); ++i) links.push_back("link" + std::to_string(i + 1) + "." + extension);
            for (std::size_t i = 0; i < links.size(); ++i)
            {
                targets.push_back(i + 1 < links.size() ? links[i + 1] : "../real." + extension);
                std::filesystem::create_symlink(targets[i], pathOf(shared.getChildFile(links[i])));
                if (::lchown(pathIn(shared.getChildFile(links[i])), c.linkOwners[i], static_cast<gid_t>(-1)) != 0)
                    GTEST_SKIP() << "a link of another user cannot be made here: " << std::strerror(errno);
            }
            if (::chown(pathIn(shared), c.folderOwner, static_cast<gid_t>(-1)) != 0)
                GTEST_SKIP() << "a folder of another user cannot be made here: " << std::strerror(errno);
            ASSERT_EQ(::chmod(pathIn(shared), c.folderMode), 0);

            clearStatus(w);
            writer.write(*w.editor, shared.getChildFile(links.front()));
            if (c.followed)
            {
                EXPECT_EQ(status(w), writer.done);
                expectRewritten(real, old);
            }
            else
            {
                EXPECT_EQ(status(w), writer.failed);
                EXPECT_EQ(contents(real), old);
                EXPECT_EQ(statusOf(real).st_mtim.tv_sec, oldTime.tv_sec);
                EXPECT_EQ(statusOf(real).st_mtim.tv_nsec, oldTime.tv_nsec);
            }
            EXPECT_FALSE(isLink(real));
            for (std::size_t i = 0; i < links.size(); ++i)
                EXPECT_EQ(linkTarget(shared.getChildFile(links[i])), targets[i]) << links[i];
            EXPECT_EQ(entries(root.dir), (std::vector<std::string>{"real." + extension, "shared"}));
            EXPECT_EQ(entries(shared), links);
        }
}
