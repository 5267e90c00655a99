// Careful file access for the plug-in's file dialogs and its bank archive: reads that take regular
// files only and never more than a limit plus one byte (so a device, a pipe or a growing file cannot
// block the window or exhaust memory), and writes that go to a private temporary file beside the
// file they replace, follow no other user's link in a shared folder, and replace the file only once
// every byte has reached the disk and the new file has the old one's group, mode and access list.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace safefile
{
enum class ReadStatus
{
    ok,         // bytes holds the whole file
    tooLarge,   // the file holds more than the limit
    unreadable, // missing, not a regular file, or a read error
};

struct ReadResult
{
    ReadStatus status = ReadStatus::unreadable;
    std::vector<std::uint8_t> bytes; // the file's contents when status is ok, else empty
};

// Reads a regular file of at most limit bytes. Devices, pipes, sockets and folders are unreadable;
// at most limit + 1 bytes are read whatever size the file reports.
ReadResult readBounded(const juce::File& file, std::size_t limit);

enum class WriteStatus
{
    replaced,    // the target holds the new bytes, and they are on disk
    notWritten,  // no complete new file: empty bytes, a path that leads to no folder (or through
                 // more links than the system follows, or through a link in a shared folder that
                 // may not be followed), or creating, writing, flushing or closing the new file, or
                 // giving it the replaced file's group, mode or access list, failed
    notReplaced, // the target is not a regular file, or the finished file could not take its place
};

// Replaces the target's whole contents with the bytes. The path is resolved as the system resolves
// it when it opens the file: its folder through any links and "..", and a target that is a symbolic
// link (or a chain of up to 40) is followed link by link, so the link stays and the file it names
// is replaced (created, for a dangling link). Each of those links is followed only as the system's
// rule for shared folders allows, whether or not the system has it switched on: a link in a folder
// that is sticky and writable by others (as /tmp) is followed only when it belongs to the writing
// user or to the folder's owner; another user's link there is never followed, and nothing is
// written. The bytes go to a new temporary file in that file's folder, are written and checked to
// the last byte, flushed to disk and renamed over it. A file that is replaced keeps its group, its
// mode and exactly its access list (POSIX ACL), or none where it had none, and its new contents are
// readable by their owner only until they take them. Where the user may not give a file the
// replaced file's group (one they do not belong to), the new file stays in the user's own group,
// which gets nothing the old group had: the group's permission bits and the set-group-ID bit are
// cleared, and so are the access list's entries for the file's group and its mask. A new file gets
// the mode the system gives every new file (0666 less the file-creation mask, or the folder's
// default access rules). The folder needs no read permission, only write and search, and the
// replaced file none at all. Unless the result is replaced, the target is left as it was and the
// temporary file is removed.
WriteStatus writeReplacing(const juce::File& target, std::span<const std::uint8_t> bytes);
} // namespace safefile
