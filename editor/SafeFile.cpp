// Bounded reads of regular files and all-or-nothing replacement of a file's contents, on the POSIX
// calls underneath: a descriptor opened without blocking is checked to be a regular file before a
// single byte is read, so a path that turns into a pipe or a device between the check and the
// open is still refused.
#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile
{
namespace
{
// Closes a descriptor when it goes out of scope, unless it was closed (and checked) already.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    bool close()
    {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }
};

constexpr std::size_t chunkBytes = 1 << 16;

// As many symbolic links in a row as the system itself follows before it gives up.
constexpr int maximumLinkHops = 40;

std::filesystem::path pathOf(const juce::File& file) { return std::filesystem::path(file.getFullPathName().toStdString()); }

// The file a write to the path replaces: a symbolic link (or a chain of them) is followed to the
// file it names, so the link stays and the file it points to gets the new contents; a dangling
// link names the file it would point to. Empty when the links go round in a loop.
std::filesystem::path followLinks(std::filesystem::path path)
{
    for (int hop = 0; hop < maximumLinkHops; ++hop)
    {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const auto next = std::filesystem::read_symlink(path, error);
        if (error || next.empty()) return {};
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

// Creates a new, empty file beside the target with a name no other file has; -1 on failure. The
// name is short whatever the target's (any name the file system allows fits beside it), and
// hidden, so a folder listing does not show it while it is written.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto suffix = juce::String::toHexString(static_cast<juce::int64>(entropy()) << 32 | entropy());
        temporary = target.parent_path() / (".vireo-" + suffix + ".tmp").toStdString();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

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
} // namespace

ReadResult readBounded(const juce::File& file, std::size_t limit)
{
    const auto path = pathOf(file);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};

    Descriptor in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info{};
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) return {ReadStatus::tooLarge, {}};

    // The reported size is only a hint: the loop stops after limit + 1 bytes whatever it says.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), limit) + 1);
    while (bytes.size() <= limit)
    {
        const std::size_t before = bytes.size();
        const std::size_t wanted = std::min(chunkBytes, limit + 1 - before);
        bytes.resize(before + wanted);
        const auto got = ::read(in.fd, bytes.data() + before, wanted);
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

namespace
{
// The common road of every replacement: a new temporary file beside the file replaced (the one a
// symbolic link names), filled by fill, which leaves the descriptor it is given open on the
// finished file; then the file gets the permissions of the one it replaces (last, so that a
// read-only target's contents can still be written), reaches the disk and is renamed over it.
// Only a missing file or a regular file is replaced: never a folder, a device or a pipe.
bool replaceVia(const juce::File& target, const std::function<bool(Descriptor&, const std::filesystem::path&)>& fill)
{
    const auto path = followLinks(pathOf(target));
    if (path.empty() || !path.has_filename()) return false;

    struct stat existing{};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    std::filesystem::path temporary;
    Descriptor out{createTemporaryBeside(path, temporary)};
    if (out.fd < 0) return false;

    const bool complete = fill(out, temporary) && (!exists || ::fchmod(out.fd, existing.st_mode & 07777) == 0)
                          && ::fsync(out.fd) == 0 && out.close();
    std::error_code error;
    if (complete)
    {
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
}
} // namespace

bool writeReplacing(const juce::File& target, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return false;
    return replaceVia(target, [bytes](Descriptor& out, const std::filesystem::path&) { return writeAll(out.fd, bytes); });
}

bool replaceThrough(const juce::File& target, const std::function<bool(const juce::File&)>& write)
{
    // The writer may put a file of its own in the temporary file's place: the file reopened is
    // whatever stands there when it is done.
    return replaceVia(target,
                      [&write](Descriptor& out, const std::filesystem::path& temporary)
                      {
                          if (!out.close() || !write(juce::File(juce::String::fromUTF8(temporary.c_str())))) return false;
                          out.fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                          return out.fd >= 0;
                      });
}
} // namespace safefile
