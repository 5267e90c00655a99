// facadegen: writes the front-panel picture of the plug-in window (by default resources/Facade.png
// of the current directory). Run by hand from the source tree after changing the drawing:
//   build/dev/tools/facadegen resources/Facade.png
// With --preview first, it writes the picture with the control areas outlined instead:
//   build/dev/tools/facadegen --preview /tmp/facade-layout.png
#include "Facade.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    const bool preview = argc > 1 && std::string_view(argv[1]) == "--preview";
    const int pathArg = preview ? 2 : 1;
    const std::filesystem::path path = argc > pathArg ? argv[pathArg] : preview ? "facade-layout.png" : "resources/Facade.png";
    const auto bytes = facade::encodePng(preview ? facade::withLayoutOutlines(facade::draw()) : facade::draw());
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
