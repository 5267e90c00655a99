#include "sixop/FactoryVoices.h"

#include <array>
#include <string>

namespace dx7 {

namespace {

// Placeholder voices until the embedded banks are in place: one sine carrier, named.
Patch simpleVoice(const std::string& name) {
    Patch p;
    for (int k = 0; k < 6; ++k) {
        auto* op = &p.data[static_cast<std::size_t>(21 * k)];
        for (int i = 0; i < 4; ++i) op[i] = 99;
        op[4] = op[5] = op[6] = 99;
        op[7] = 0;
        op[8] = 39;
        op[18] = 1;
        op[20] = 7;
        op[16] = k == 5 ? 99 : 0;
    }
    for (int i = 126; i < 130; ++i) p.data[static_cast<std::size_t>(i)] = 99;
    for (int i = 130; i < 134; ++i) p.data[static_cast<std::size_t>(i)] = 50;
    p.data[136] = 1;
    p.data[137] = 35;
    p.data[143] = 3;
    p.data[144] = 24;
    p.setName(name);
    return p;
}

} // namespace

const std::vector<Patch>& factoryPatches() {
    static const std::vector<Patch> patches = [] {
        std::vector<Patch> list;
        for (int i = 0; i < 32; ++i) list.push_back(simpleVoice("DX7 " + std::to_string(i + 1)));
        return list;
    }();
    return patches;
}

const std::vector<Patch>& extendedFactoryPatches() {
    static const std::vector<Patch> patches = [] {
        static constexpr std::array<const char*, 8> labels{
            "DX7S Internal 1-32", "DX7S Internal 33-64", "DX7S Cartridge 1-32", "DX7S Cartridge 33-64",
            "DX7 II bank 1 1-32", "DX7 II bank 1 33-64", "DX7 II bank 2 1-32", "DX7 II bank 2 33-64"};
        std::vector<Patch> list;
        for (int b = 0; b < 8; ++b)
            for (int i = 0; i < 32; ++i) {
                Patch p = simpleVoice("EXT " + std::to_string(32 * b + i + 1));
                p.extended = true;
                p.hasFractional = b != 2 && b != 3;
                p.label = labels[static_cast<std::size_t>(b)];
                list.push_back(p);
            }
        return list;
    }();
    return patches;
}

} // namespace dx7
