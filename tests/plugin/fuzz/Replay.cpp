// Replays inputs through the restore fuzz target without a fuzzer: every file named, every file in
// every folder named, and the processor's own saves. With --write-seeds FOLDER it writes the own
// saves there instead (the fuzzer's starting corpus) and replays nothing.
// Usage: plugin_restore_replay [--write-seeds FOLDER] [FILE | FOLDER]...
#include "RestoreFuzz.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace
{
void replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.eof() && in.fail()) throw std::runtime_error("cannot read " + file.string());
    std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    const auto saves = restorefuzz::ownSaves();
    if (argc == 3 && std::string(argv[1]) == "--write-seeds")
    {
        const std::filesystem::path folder(argv[2]);
        std::filesystem::create_directories(folder);
        for (const auto& [name, block] : saves)
        {
            std::ofstream out(folder / (name.toStdString() + ".state"), std::ios::binary);
            out.write(static_cast<const char*>(block.getData()), static_cast<std::streamsize>(block.getSize()));
            if (!out.flush()) return 1;
        }
        return 0;
    }

    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path))
            for (const auto& entry : std::filesystem::directory_iterator(path))
                files.push_back(entry.path());
        else
            files.push_back(path);
        std::sort(files.begin(), files.end());
        for (const auto& file : files) replay(file), ++replayed;
    }
    for (const auto& [name, block] : saves)
    {
        std::printf("own save: %s (%zu bytes)\n", name.toRawUTF8(), block.getSize());
        LLVMFuzzerTestOneInput(static_cast<const std::uint8_t*>(block.getData()), block.getSize());
        ++replayed;
    }
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}
