// facadegen: writes the front-panel picture of the plug-in window (by default resources/Facade.png
// of the current directory). Run by hand from the source tree after changing the drawing:
//   build/dev/tools/facadegen resources/Facade.png
#include "Facade.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    const std::filesystem::path path = argc > 1 ? argv[1] : "resources/Facade.png";
    const auto bytes = facade::encodePng(facade::draw());
    if (bytes.empty()) {
        std::cerr << "facadegen: the picture could not be encoded\n";
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close(); // the last bytes reach the disk only here; a failure must not pass as written
    if (!out) {
        std::cerr << "facadegen: cannot write " << path << "\n";
        return 1;
    }
    std::cout << path.string() << " " << facade::kWidth << " x " << facade::kHeight << ", " << bytes.size()
              << " bytes\n";
    return 0;
}
