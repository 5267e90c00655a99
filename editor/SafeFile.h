// Careful file access for the window's file dialogs: reads that take regular files only and never
// more than a limit plus one byte (so a device, a pipe or a growing file cannot block the window or
// exhaust memory), and writes that go to a temporary file beside the target and replace the target
// only once every byte has reached the disk.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Replaces the target's whole contents with the bytes: they are written to a new temporary file
// in the folder of the file they replace, given that file's permissions, flushed to disk and
// checked, then renamed over the target. A target that is a symbolic link stays one: the file it
// names is replaced (created, for a dangling link). Empty bytes are refused. On failure the target
// is left as it was and the temporary file is removed.
bool writeReplacing(const juce::File& target, std::span<const std::uint8_t> bytes);

// The same for contents that another writer produces: write is given a new, empty temporary file
// beside the target to fill (replacing it is allowed) and returns whether it succeeded; the file
// is then given the replaced file's permissions, flushed to disk and renamed over the target.
// Without a temporary file write is not called. On failure the target is left as it was and the
// temporary file is removed.
bool replaceThrough(const juce::File& target, const std::function<bool(const juce::File& temporary)>& write);
} // namespace safefile
