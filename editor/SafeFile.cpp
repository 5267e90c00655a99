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

std::filesystem::path pathOf(const juce::File& file) { return std::filesystem::path(file.getFullPathName().toStdString()); }

// Creates a new, empty file beside the target with a name no other file has; -1 on failure.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto suffix = juce::String::toHexString(static_cast<juce::int64>(entropy()) << 32 | entropy());
        const auto name = juce::String(".") + juce::String::fromUTF8(target.filename().c_str()) + "." + suffix + ".tmp";
        temporary = target.parent_path() / name.toStdString();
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
// The common road of every replacement: a new temporary file beside the target, filled by fill
// (which closes the descriptor it is given), then renamed over the target. Only a missing file or
// a regular file is replaced: never a folder, a device or a pipe.
bool replaceVia(const juce::File& target, const std::function<bool(Descriptor&, const std::filesystem::path&)>& fill)
{
    const auto path = pathOf(target);
    if (path.empty() || !path.has_filename()) return false;

    struct stat existing{};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    std::filesystem::path temporary;
    Descriptor out{createTemporaryBeside(path, temporary)};
    if (out.fd < 0) return false;

    const bool complete = (!exists || ::fchmod(out.fd, existing.st_mode & 07777) == 0) && fill(out, temporary);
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
    return replaceVia(target, [bytes](Descriptor& out, const std::filesystem::path&)
                      { return writeAll(out.fd, bytes) && ::fsync(out.fd) == 0 && out.close(); });
}

bool replaceThrough(const juce::File& target, const std::function<bool(const juce::File&)>& write)
{
    return replaceVia(target,
                      [&write](Descriptor& out, const std::filesystem::path& temporary)
                      {
                          if (!out.close() || !write(juce::File(juce::String::fromUTF8(temporary.c_str())))) return false;
                          Descriptor written{::open(temporary.c_str(), O_RDONLY | O_CLOEXEC)};
                          return written.fd >= 0 && ::fsync(written.fd) == 0;
                      });
}
} // namespace safefile
