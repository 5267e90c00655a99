// Shared set-up of the tests that watch the writers as a user without special rights: a thread that
// gives up the rights passing over permission bits (the tests run as root), a check that the system
// then checks them, modes in octal, and access lists (POSIX ACLs) in the form the system stores them.
#pragma once

#include "FilesSupport.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace filetest
{
// While it exists, the calling thread has none of the rights that pass over a file's or a folder's
// permission bits (reading, searching or writing what its mode refuses, changing another's file),
// nor any further ones given (as CAP_TO_MASK(CAP_CHOWN), the right to give a file any group);
// afterwards it has them again. Nothing is changed for a thread that has none of them.
class OrdinaryAccess
{
public:
    explicit OrdinaryAccess(std::uint32_t alsoGivenUp = 0)
    {
        if (::syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        const auto overriding =
            CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH) | CAP_TO_MASK(CAP_FOWNER) | alsoGivenUp;
        static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32 && CAP_FOWNER < 32 && CAP_CHOWN < 32);
        if ((saved[0].effective & overriding) == 0)
        {
            ordinary = true;
            return;
        }
        reduced[0].effective &= ~overriding;
        changed = ::syscall(SYS_capset, &header, reduced) == 0;
        ordinary = changed;
    }
    ~OrdinaryAccess()
    {
        if (changed) ::syscall(SYS_capset, &header, saved);
    }
    OrdinaryAccess(const OrdinaryAccess&) = delete;
    OrdinaryAccess& operator=(const OrdinaryAccess&) = delete;

    // True when the thread now works within the permission bits.
    bool active() const { return ordinary; }

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool changed = false, ordinary = false;
};

// Why the system would let this thread list a folder whose mode refuses it, or nothing when it
// would not (checked on a real folder, whatever the rights say).
inline std::string whyPermissionsAreNotChecked()
{
    Folder probe;
    const auto folder = probe["probe"];
    if (!folder.createDirectory() || ::chmod(folder.getFullPathName().toRawUTF8(), 0300) != 0)
        return "a folder's mode cannot be set here";
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    if (fd >= 0)
    {
        ::close(fd);
        return "this process may read a folder of mode 0300 (its rights cannot be given up here)";
    }
    return error == EACCES ? std::string() : "opening a folder of mode 0300 failed otherwise: " + std::string(std::strerror(error));
}

#define START_AS_ORDINARY_USER(access)                                                                  \
    const OrdinaryAccess access;                                                                        \
    if (!(access).active()) GTEST_SKIP() << "this thread's rights over permission bits cannot be given up"; \
    if (const auto why = whyPermissionsAreNotChecked(); !why.empty()) GTEST_SKIP() << why

inline std::string octal(int mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// The names the system gives a file's access list and a folder's default one among their
// extended attributes.
inline constexpr const char* accessListName = "system.posix_acl_access";
inline constexpr const char* defaultListName = "system.posix_acl_default";

// One rule of an access list: whom it names (the file's owner, a user, the file's group, a group,
// the mask of all but owner and others, others), what they may (4 read, 2 write, 1 search or run),
// and the user's or group's id where it names one.
struct AccessRule
{
    enum Tag : std::uint16_t
    {
        owner = 0x01,
        user = 0x02,
        owningGroup = 0x04,
        group = 0x08,
        mask = 0x10,
        others = 0x20,
    };
    Tag tag;
    std::uint16_t permissions;
    std::uint32_t id = ~0u;
};

// An access list as the system stores it: version 2, then each rule's tag, permissions and id,
// little-endian (the rules given in the system's order: by tag, then by id).
inline Bytes accessList(std::initializer_list<AccessRule> rules)
{
    Bytes bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(2, 4);
    for (const auto& rule : rules)
    {
        put(rule.tag, 2);
        put(rule.permissions, 2);
        put(rule.id, 4);
    }
    return bytes;
}

// Sets an extended attribute of a file or folder; false (with errno set) when the system refuses it.
inline bool setAttribute(const juce::File& file, const char* name, const Bytes& value)
{
    return ::setxattr(file.getFullPathName().toRawUTF8(), name, value.data(), value.size(), 0) == 0;
}

// An extended attribute of a file or folder, or nothing when it has none.
inline std::optional<Bytes> attributeOf(const juce::File& file, const char* name)
{
    Bytes value(65536);
    const auto size = ::getxattr(file.getFullPathName().toRawUTF8(), name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}
} // namespace filetest
