// opzrender: plays a register-write script on the OPZ emulator and writes the frames as raw
// little-endian signed 32-bit stereo samples, for examining the chip by hand.
//
// Script lines: "w REG VAL" (one register write), "g FRAMES" (generate frames), "# comment".
// Numbers are decimal or hexadecimal with 0x. Usage: opzrender [script|-] [output]; without an
// output file the frames go to standard output.
#include "chip/Chip.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// A decimal number, or a hexadecimal one after "0x"; a leading zero does not mean octal.
bool parseNumber(const std::string& text, unsigned long long& value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    if (first == last || !std::isxdigit(static_cast<unsigned char>(*first))) return false;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    return error == std::errc() && end == last;
}

void putFrame(std::ostream& out, const std::int32_t frame[2]) {
    unsigned char bytes[8];
    for (int i = 0; i < 2; ++i) {
        auto v = static_cast<std::uint32_t>(frame[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3) {
        std::cerr << "usage: opzrender [script|-] [output]\n";
        return 2;
    }
    std::ifstream scriptFile;
    std::istream* script = &std::cin;
    if (argc >= 2 && std::string(argv[1]) != "-") {
        scriptFile.open(argv[1]);
        if (!scriptFile) {
            std::cerr << "opzrender: cannot read " << argv[1] << "\n";
            return 1;
        }
        script = &scriptFile;
    }
    std::ofstream outFile;
    std::ostream* out = &std::cout;
    if (argc == 3) {
        outFile.open(argv[2], std::ios::binary);
        if (!outFile) {
            std::cerr << "opzrender: cannot write " << argv[2] << "\n";
            return 1;
        }
        out = &outFile;
    }

    opz::Chip chip;
    std::string line;
    for (int number = 1; std::getline(*script, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string command, first, second, extra;
        words >> command >> first >> second >> extra;
        if (command.empty()) continue;
        unsigned long long a = 0, b = 0;
        bool ok = extra.empty();
        if (command == "w") {
            ok = ok && parseNumber(first, a) && parseNumber(second, b) && a <= 255 && b <= 255;
            if (ok) {
                chip.write_address(static_cast<std::uint8_t>(a));
                chip.write_data(static_cast<std::uint8_t>(b));
            }
        } else if (command == "g") {
            ok = ok && second.empty() && parseNumber(first, a);
            for (unsigned long long i = 0; ok && i < a; ++i) {
                std::int32_t frame[2];
                chip.generate(frame);
                putFrame(*out, frame);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << "opzrender: line " << number << ": cannot read \"" << line << "\"\n";
            return 1;
        }
    }
    out->flush();
    if (!*out) {
        std::cerr << "opzrender: write failed\n";
        return 1;
    }
    return 0;
}
