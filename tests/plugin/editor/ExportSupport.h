// Shared set-up of the export tests: every file writer of the window in one table with its status
// texts, what a folder holds and where its links point, and a file-size limit for the process that
// stops a write as a full disk would.
#pragma once

#include "FilesSupport.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace filetest
{
inline const juce::String sysexDone = "SysEx exported. Save .vireo for all models and effects.";
inline const juce::String rackDone = "TX816 rack exported. Use Save to include effects and ALL.";
inline const juce::String banksDone = "All factory banks exported for beta testing.";

inline juce::MemoryBlock blockOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

// Every writer of the window, given the name it writes (its own extension already on it).
struct Writer
{
    const char* name;
    const char* extension;
    std::function<void(VrEditor&, const juce::File&)> write;
    juce::String done, failed;
};

inline const Writer writers[] = {
    {"SysEx export", "syx",
     [](VrEditor& e, const juce::File& f) { e.exportToFile(f, blockOf(vr::exportSysex(vr::factoryPatches()[0], 0)), false); },
     sysexDone, "Export failed."},
    {"rack export", "tx816",
     [](VrEditor& e, const juce::File& f) { e.exportToFile(f, blockOf(tx816::exportRacks(tx816::factoryRacks())), true); },
     rackDone, "Export failed."},
    {"session save", "vireo", [](VrEditor& e, const juce::File& f) { e.saveSessionTo(f); }, "Preset saved.", "Save failed."},
    {"bank export", "zip", [](VrEditor& e, const juce::File& f) { e.exportBanksTo(f); }, banksDone,
     "Could not write bank archive."},
};

inline std::filesystem::path pathOf(const juce::File& file) { return file.getFullPathName().toStdString(); }

// Permission bits of the file a path names (through links), or -1 when there is none.
inline int modeOf(const juce::File& file)
{
    struct stat info{};
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

inline bool isLink(const juce::File& file) { return std::filesystem::is_symlink(std::filesystem::symlink_status(pathOf(file))); }

// Where a symbolic link points, or nothing when the path is not a link.
inline std::string linkTarget(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::read_symlink(pathOf(file), error).string();
}

// Names of everything in a folder, sorted, hidden files and dangling links included.
inline std::vector<std::string> entries(const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(pathOf(folder))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Empties the status line, so that the next text shown there is known to be new.
inline void clearStatus(edtest::Window& w) { w.inspect().statusLabel().setText({}, juce::dontSendNotification); }

// What a writer put in place of the old bytes: something else, and not nothing.
inline void expectRewritten(const juce::File& file, const Bytes& old)
{
    const auto now = contents(file);
    EXPECT_FALSE(now.empty());
    EXPECT_NE(now, old);
}

// While it exists, no file of this process grows beyond a number of bytes: a write that reaches the
// limit stores what fits and the next one fails, as on a full disk. The signal the system sends at
// the limit goes to the handler given, or is ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes, void (*onSignal)(int) = SIG_IGN)
    {
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0 || bytes > saved.rlim_max) return;
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGXFSZ, &action, &previous) != 0) return;
        changed = true;
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        limiting = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (!changed) return;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &previous, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return limiting; }

private:
    rlimit saved{};
    struct sigaction previous{};
    bool changed = false, limiting = false;
};
} // namespace filetest
