// voicegen: writes every embedded factory bank file below a folder (by default resources/banks
// of the current directory). Run by hand from the source tree after changing a voice:
//   build/dev/tools/voicegen resources/banks
#include "BankFiles.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : "resources/banks";
    try {
        for (const auto& file : voicegen::generateBankFiles()) {
            const auto path = root / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
            out.close(); // the last bytes reach the disk only here; a failure must not pass as written
            if (!out) {
                std::cerr << "voicegen: cannot write " << path << "\n";
                return 1;
            }
            std::cout << file.path << " " << file.bytes.size() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "voicegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
