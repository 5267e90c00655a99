// Bounded reads of regular files and all-or-nothing replacement of a file's contents, on the POSIX
// calls underneath: a descriptor opened without blocking is checked to be a regular file before a
// single byte is read, so a path that turns into a pipe or a device between the check and the
// open is still refused; a write works inside the folder it resolved, opened once, so the file it
// creates, fills and renames is the one the system finds there, and the file it replaces is opened
// once too (as a name only), so that its group, mode and access list all come from that one file.
#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace safefile
{
namespace
{
// An open descriptor, closed when it goes out of scope unless it was closed (and checked) already.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
        {
            if (fd >= 0) ::close(fd);
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }

    bool valid() const { return fd >= 0; }
    int get() const { return fd; }
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

private:
    int fd = -1;
};

constexpr std::size_t chunkBytes = 1 << 16;

// As many symbolic links in a row as the system itself follows before it gives up (ELOOP).
constexpr int maximumLinks = 40;

// A temporary file that replaces a file is its owner's alone until it gets that file's permissions;
// one that becomes a new file is created as every program creates a file, so the system gives it the
// mode a new file gets there (less the file-creation mask, or after the folder's default access rules).
constexpr mode_t replacingMode = 0600;
constexpr mode_t newFileMode = 0666;

// A file's access list (POSIX ACL) as the system stores it, among the file's extended attributes: a
// version word, then one entry of tag, permissions and id (eight bytes, little-endian) per rule.
constexpr const char* accessListName = "system.posix_acl_access";
constexpr std::size_t accessListHeaderBytes = 4, accessListEntryBytes = 8;
constexpr std::uint16_t owningGroupTag = 0x04, maskTag = 0x10;

std::filesystem::path pathOf(const juce::File& file) { return std::filesystem::path(file.getFullPathName().toStdString()); }

// The folder part of a path as the system reads it: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Where a write lands: the folder that holds the file to replace, open, and that file's name in it.
struct Place
{
    Descriptor folder;
    std::string name;
    bool exists = false;
    Descriptor file{};  // the file when it exists, opened as a name only (which needs no right to read it)
    struct stat info{}; // that file's own status (never a link's)
};

// Opens a folder by a path taken relative to an open folder (an absolute path ignores it): the
// system resolves every link and ".." on the way. The descriptor only names the folder (O_PATH),
// which needs no right to list it: a folder its user may write and search but not read takes a
// write as it takes one from any other program.
Descriptor openFolder(int from, const std::filesystem::path& path)
{
    return Descriptor(::openat(from, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Brings a folder's entries to disk, where its user may read the folder (a descriptor that only
// names a folder cannot be synchronised); elsewhere they reach it with the file system's next commit.
void syncFolder(int folder)
{
    const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid()) ::fsync(readable.get());
}

// What a symbolic link in a folder points to; empty when it cannot be read.
std::filesystem::path linkTarget(int folder, const std::string& name)
{
    std::string target(PATH_MAX, '\0');
    const auto length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The system's rule for links in shared folders: in a folder that every user may write but where
// each may remove only their own entries (sticky and writable by others, as /tmp), a link is
// followed only when it belongs to the user who follows it or to the folder's owner. Anyone else's
// link there may point at any file of the writing user's, who would replace it unawares. The system
// applies the rule to the links it follows only where it is switched on (fs.protected_symlinks);
// the links of a target are followed here, by the writer, which applies it always.
bool mayFollow(int folder, const struct stat& link)
{
    struct stat shared{};
    if (::fstat(folder, &shared) != 0) return false;
    const bool isShared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    return !isShared || link.st_uid == ::geteuid() || link.st_uid == shared.st_uid;
}

// The place a write to the path replaces, found as the system finds the file when it opens the
// path: the folder part is opened through whatever links and ".." it holds; a name that is a
// symbolic link is followed to the name it points to, relative to the folder the link is in, as
// many times in a row as the system allows, each link only as the rule for shared folders lets it
// be. Nothing when a folder cannot be opened, a name is no file name, a link may not be followed,
// or the links go on longer (a loop among them).
std::optional<Place> placeOf(const std::filesystem::path& path)
{
    Place place{openFolder(AT_FDCWD, folderOf(path)), path.filename().string()};
    for (int links = 0;; ++links)
    {
        if (!place.folder.valid() || place.name.empty() || place.name == "." || place.name == "..") return std::nullopt;
        if (::fstatat(place.folder.get(), place.name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT) return std::nullopt;
            return place;
        }
        if (!S_ISLNK(place.info.st_mode))
        {
            place.file = Descriptor(::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!place.file.valid() || ::fstat(place.file.get(), &place.info) != 0) return std::nullopt;
            place.exists = true;
            return place;
        }
        if (links == maximumLinks || !mayFollow(place.folder.get(), place.info)) return std::nullopt;
        const auto next = linkTarget(place.folder.get(), place.name);
        if (next.empty()) return std::nullopt;
        place.folder = openFolder(place.folder.get(), folderOf(next));
        place.name = next.filename().string();
    }
}

// Creates a new, empty file in the folder with a name no other file has, with the mode asked for
// (which the system narrows as it narrows every new file's); its name is set. The name is short
// whatever the target's (any name the file system allows fits beside it), and hidden, so a folder
// listing does not show it while it is written.
Descriptor createTemporaryIn(int folder, mode_t mode, std::string& name)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto suffix = juce::String::toHexString(static_cast<juce::int64>(entropy()) << 32 | entropy());
        name = (".vireo-" + suffix + ".tmp").toStdString();
        Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.valid() || errno != EEXIST) return file;
    }
    return {};
}

// Writes every byte, or reports that it could not: a write that stores only part of its bytes is
// continued, one that stores none (a full disk, a file-size limit) fails.
bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty())
    {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Errors that say a file system keeps no access lists.
bool keepsNoAccessLists(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The access list of a file opened as a name only, as the system stores it; empty when the file has
// none or its file system keeps none. Nothing when it cannot be read. Such a descriptor does not
// take attribute calls on every kernel; the path the system keeps for it under /proc does, and
// reading a file's access list needs no right to read the file.
std::optional<std::vector<std::uint8_t>> accessListOf(int file)
{
    const auto path = "/proc/self/fd/" + std::to_string(file);
    const auto get = [&](void* into, std::size_t size) {
        const auto got = ::fgetxattr(file, accessListName, into, size);
        return got >= 0 || errno != EBADF ? got : ::getxattr(path.c_str(), accessListName, into, size);
    };
    // A list that grows between asking its size and reading it is asked for again.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto size = get(nullptr, 0);
        std::vector<std::uint8_t> list(static_cast<std::size_t>(std::max<ssize_t>(size, 1)));
        const auto got = size < 0 ? size : get(list.data(), list.size());
        if (got >= 0)
        {
            list.resize(static_cast<std::size_t>(got));
            return list;
        }
        if (errno == ENODATA || keepsNoAccessLists(errno)) return std::vector<std::uint8_t>{};
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// Takes from an access list what it gives the file's group, and what its mask lets any group or
// named user have: the list of a file whose group could not be kept, and whose new group must gain
// nothing of the old one's. The named entries stay, masked, for the owner to give back.
void withdrawGroupAccess(std::vector<std::uint8_t>& list)
{
    for (std::size_t at = accessListHeaderBytes; at + accessListEntryBytes <= list.size(); at += accessListEntryBytes)
    {
        const auto tag = static_cast<std::uint16_t>(list[at] | list[at + 1] << 8);
        if (tag == owningGroupTag || tag == maskTag) list[at + 2] = list[at + 3] = 0;
    }
}

// Gives a new file what the file it replaces has besides its contents and its owner, in the order
// that leaves exactly that. First the group, as changing it may clear the set-ID bits; then the
// mode; then the access list, copied as the system stores it (which sets the mode's permission bits
// from the list, as the old file's were) or, where the old file has none, removed (the folder's
// default list may have given the new file one; removing it leaves the mode, which is set once more
// all the same). A group the user may not give a file (one they do not belong to) is not kept: the
// new file stays in the user's own group, which gains nothing the old group had, as the group's
// permission bits, the set-group-ID bit, and the list's entries for the file's group and its mask
// are cleared. On a file system that keeps no access lists there is none to copy or remove.
bool keepAttributes(int file, const Place& old)
{
    auto list = accessListOf(old.file.get());
    struct stat info{};
    if (!list || ::fstat(file, &info) != 0) return false;
    const bool groupKept = info.st_gid == old.info.st_gid || ::fchown(file, static_cast<uid_t>(-1), old.info.st_gid) == 0;
    auto mode = static_cast<mode_t>(old.info.st_mode & 07777);
    if (!groupKept)
    {
        mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
        withdrawGroupAccess(*list);
    }
    if (::fchmod(file, mode) != 0) return false;
    if (!list->empty()) return ::fsetxattr(file, accessListName, list->data(), list->size(), 0) == 0;
    if (::fremovexattr(file, accessListName) == 0) return ::fchmod(file, mode) == 0;
    return errno == ENODATA || keepsNoAccessLists(errno);
}
} // namespace

ReadResult readBounded(const juce::File& file, std::size_t limit)
{
    const auto path = pathOf(file);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};

    const Descriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info{};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) return {ReadStatus::tooLarge, {}};

    // The reported size is only a hint: the loop stops after limit + 1 bytes whatever it says.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), limit) + 1);
    while (bytes.size() <= limit)
    {
        const std::size_t before = bytes.size();
        const std::size_t wanted = std::min(chunkBytes, limit + 1 - before);
        bytes.resize(before + wanted);
        const auto got = ::read(in.get(), bytes.data() + before, wanted);
        if (got < 0 && errno == EINTR)
        {
            bytes.resize(before);
            continue;
        }
        if (got < 0) return {};
        bytes.resize(before + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    if (bytes.size() > limit) return {ReadStatus::tooLarge, {}};
    return {ReadStatus::ok, std::move(bytes)};
}

WriteStatus writeReplacing(const juce::File& target, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return WriteStatus::notWritten;
    auto place = placeOf(pathOf(target));
    if (!place) return WriteStatus::notWritten;
    // Only a missing file or a regular file is replaced: never a folder, a device or a pipe.
    if (place->exists && !S_ISREG(place->info.st_mode)) return WriteStatus::notReplaced;

    const int folder = place->folder.get();
    std::string temporary;
    auto out = createTemporaryIn(folder, place->exists ? replacingMode : newFileMode, temporary);
    if (!out.valid()) return WriteStatus::notWritten;

    // The group, mode and access list come last, so that a read-only target's contents can still be
    // written and a set-user-ID bit is not cleared by the writing.
    const bool complete = writeAll(out.get(), bytes) && (!place->exists || keepAttributes(out.get(), *place))
                          && ::fsync(out.get()) == 0 && out.close();
    if (complete && ::renameat(folder, temporary.c_str(), folder, place->name.c_str()) == 0)
    {
        // The new name reaches the disk too; the contents are already there, whatever this says.
        syncFolder(folder);
        return WriteStatus::replaced;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    return complete ? WriteStatus::notReplaced : WriteStatus::notWritten;
}
} // namespace safefile
