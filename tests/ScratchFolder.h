// A folder that belongs to one test alone: made atomically (mkdtemp) with a name no other process
// can get, by default in the system's temporary folder (TMPDIR, else /tmp), and removed with
// everything in it when its owner goes. Tests that run at the same time, in one program or in
// several, never see each other's files.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test
{
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string name = (parent / "vireo-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + name);
        folder = name;
    }
    ~ScratchFolder()
    {
        std::error_code ignored; // links inside are removed, not followed
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};
} // namespace test
