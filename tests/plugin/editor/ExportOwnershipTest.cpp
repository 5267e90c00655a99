// The window's writers where more is at stake than a file's contents: links in a folder that every
// user may write (as /tmp), which are followed only as the system's rule for such folders allows,
// and the group, mode and access list of a file that is replaced, which the new file keeps.
//
// Run as root: the links and files of other users and groups are made with root's rights, and the
// writers run on a thread without the rights that pass over permission bits (nor, where a group
// must be refused, the right to give a file any group), so they meet the checks any user meets.
#include "AccessSupport.h"
#include "ExportSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetest;

namespace
{
// Users and a group that nobody on this machine is or belongs to: the owners of others' links and files.
constexpr uid_t stranger = 4242, keeper = 4343;
constexpr gid_t strangers = 4242;

const char* pathIn(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

struct stat statusOf(const juce::File& file)
{
    struct stat info{};
    ::stat(pathIn(file), &info);
    return info;
}

// The group a file that a program creates in the folder gets, now.
gid_t newFilesGroup(const juce::File& folder)
{
    const auto probe = folder.getChildFile("probe-new-file");
    const int fd = ::open(pathIn(probe), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return static_cast<gid_t>(-1);
    ::close(fd);
    const auto group = statusOf(probe).st_gid;
    ::unlink(pathIn(probe));
    return group;
}

bool belongsTo(gid_t group)
{
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return ::getegid() == group || std::find(groups.begin(), groups.end(), group) != groups.end();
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

// A replaced file keeps its group, its mode and exactly its access list, whether its user may read
// it or not: every writer gives the new file the old one's group, then its mode, then the old
// one's access list as the system stores it, or, where the old file has none, takes away the one
// the folder's default rules gave the new file. Where the writing user may not give a file the old
// group (one they do not belong to), the new file stays in the group new files get, and that group
// gains nothing the old one had: the group's permission bits and the set-group-ID bit are cleared,
// and so are the access list's entries for the file's group and its mask.
TEST(ExportOwnership, AReplacedFileKeepsItsGroupModeAndAccessList)
{
    using Rule = AccessRule;
    const auto own = accessList({{Rule::owner, 6}, {Rule::user, 6, 1000}, {Rule::owningGroup, 4}, {Rule::mask, 6}, {Rule::others, 4}});
    const auto unreadable =
        accessList({{Rule::owner, 2}, {Rule::user, 2, 1000}, {Rule::owningGroup, 0}, {Rule::mask, 2}, {Rule::others, 0}});
    const auto grouped = accessList({{Rule::owner, 6}, {Rule::user, 6, 1000}, {Rule::owningGroup, 4},
                                     {Rule::group, 6, keeper}, {Rule::mask, 6}, {Rule::others, 4}});
    const auto withheld = accessList({{Rule::owner, 6}, {Rule::user, 6, 1000}, {Rule::owningGroup, 0},
                                      {Rule::group, 6, keeper}, {Rule::mask, 0}, {Rule::others, 4}});
    const auto defaults = accessList({{Rule::owner, 7}, {Rule::user, 7, 2000}, {Rule::owningGroup, 5}, {Rule::mask, 7}, {Rule::others, 5}});
    const struct
    {
        const char* what;
        int mode; // with an access list, its permission bits are the ones the list gives the file
        std::optional<Bytes> list;
        bool strangersFile;  // the file belongs to a group the writing user does not
        bool mayGiveAnyGroup; // the writing user may give a file any group (as root may)
        bool folderDefaults;  // the folder has default access rules
        int modeAfter;
        std::optional<Bytes> listAfter;
    } cases[] = {
        {"another group's file, a group the writer may give", 06750, {}, true, true, false, 06750, {}},
        {"another group's file, a group the writer may not give", 02664, {}, true, false, false, 0604, {}},
        {"a file with its own access list", 0664, own, false, true, false, 0664, own},
        {"a file with its own access list, in a folder with default rules", 0664, own, false, true, true, 0664, own},
        {"a file without one, in a folder with default rules", 0640, {}, false, true, true, 0640, {}},
        {"a write-only file without one, in a folder with default rules", 0200, {}, false, true, true, 0200, {}},
        {"a file whose access list lets nobody read it", 0220, unreadable, false, true, true, 0220, unreadable},
        {"another group's file with an access list, a group the writer may give", 06664, grouped, true, true, false, 06664, grouped},
        {"another group's file with an access list, a group the writer may not give", 0664, grouped, true, false, true, 0604, withheld},
    };
    edtest::Window w;
    { // each write below runs without the rights over permission bits, so they must be given up here
        START_AS_ORDINARY_USER(probe);
    }
    if (belongsTo(strangers)) GTEST_SKIP() << "this process belongs to group " << strangers;
    bool keepsAccessLists = true;
    {
        Folder probe;
        keepsAccessLists = setAttribute(probe.write("probe", Bytes{1}), accessListName, own);
        if (!keepsAccessLists && errno != ENOTSUP) FAIL() << "an access list cannot be set: " << std::strerror(errno);
    }
    const Bytes old(40, 0x44);
    for (const auto& writer : writers)
        for (const auto& c : cases)
        {
            if (!keepsAccessLists && (c.list || c.folderDefaults)) continue;
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            const std::string name = std::string("kept.") + writer.extension;
            Folder folder;
            const auto file = folder.write(name, old);
            if (c.strangersFile && ::chown(pathIn(file), static_cast<uid_t>(-1), strangers) != 0)
                GTEST_SKIP() << "a file of another group cannot be made here: " << std::strerror(errno);
            ASSERT_EQ(::chmod(pathIn(file), static_cast<mode_t>(c.mode)), 0);
            if (c.list) ASSERT_TRUE(setAttribute(file, accessListName, *c.list)) << std::strerror(errno);
            if (c.folderDefaults) ASSERT_TRUE(setAttribute(folder.dir, defaultListName, defaults)) << std::strerror(errno);
            ASSERT_EQ(octal(modeOf(file)), octal(c.mode));
            ASSERT_EQ(attributeOf(file, accessListName), c.list);
            const bool groupKept = !c.strangersFile || c.mayGiveAnyGroup;
            const auto groupAfter = groupKept ? statusOf(file).st_gid : newFilesGroup(folder.dir);

            clearStatus(w);
            {
                const OrdinaryAccess access(c.mayGiveAnyGroup ? 0 : CAP_TO_MASK(CAP_CHOWN));
                ASSERT_TRUE(access.active());
                writer.write(*w.editor, file);
            }
            EXPECT_EQ(status(w), writer.done);
            expectRewritten(file, old);
            EXPECT_EQ(statusOf(file).st_gid, groupAfter);
            if (!groupKept) EXPECT_NE(statusOf(file).st_gid, strangers);
            EXPECT_EQ(octal(modeOf(file)), octal(c.modeAfter));
            EXPECT_EQ(attributeOf(file, accessListName), c.listAfter);
            EXPECT_EQ(entries(folder.dir), std::vector<std::string>{name});
        }
    if (!keepsAccessLists) GTEST_SKIP() << "the cases with access lists: this file system keeps none";
}
