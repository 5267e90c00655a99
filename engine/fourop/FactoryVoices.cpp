#include "fourop/FactoryVoices.h"

#include <algorithm>
#include <array>
#include <string>

namespace vr {

namespace {

// Placeholder lists until the embedded banks are in place: valid initial voices, numbered.
std::vector<Patch> numberedInitVoices(const std::string& prefix, int count) {
    std::vector<Patch> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[static_cast<std::size_t>(i)].init();
        list[static_cast<std::size_t>(i)].setName(prefix + std::to_string(i + 1));
    }
    return list;
}

void setEffect(Patch& p, int program, int time, int balance) {
    p.data[Patch::effectProgram] = static_cast<std::uint8_t>(program);
    p.data[Patch::effectTime] = static_cast<std::uint8_t>(time);
    p.data[Patch::effectBalance] = static_cast<std::uint8_t>(balance);
}

void setSlots(Patch& p, int offset, std::array<int, 4> values) {
    for (int k = 0; k < 4; ++k) p.data[static_cast<std::size_t>(13 * k + offset)] = static_cast<std::uint8_t>(values[static_cast<std::size_t>(k)]);
}

} // namespace

const std::vector<Patch>& factoryPatches() {
    static const std::vector<Patch> patches = numberedInitVoices("VIREO ", 100);
    return patches;
}

const std::vector<Patch>& modelFactoryPatches(int model) {
    switch (model) {
    case 1:
    case 2:
    case 3: {
        static const std::array<std::vector<Patch>, 3> banks{numberedInitVoices("DX11 ", 128),
                                                             numberedInitVoices("TX81Z ", 128),
                                                             numberedInitVoices("V50 ", 100)};
        return banks[static_cast<std::size_t>(model - 1)];
    }
    case 4:
    case 5: {
        static const std::array<std::vector<Patch>, 2> k{numberedInitVoices("KORG707 ", 100),
                                                         numberedInitVoices("DS-8 ", 100)};
        return k[static_cast<std::size_t>(model - 4)];
    }
    case 8:
    case 9:
    case 10: {
        static const std::array<std::vector<Patch>, 2> classic = [] {
            std::array<std::vector<Patch>, 2> lists{numberedInitVoices("DX21 ", 128),
                                                    numberedInitVoices("DX100 ", 192)};
            for (auto& list : lists)
                for (auto& p : list) setEffect(p, 0, 20, 0);
            return lists;
        }();
        return classic[model == 8 ? 0 : 1];
    }
    default:
        return factoryPatches();
    }
}

const char* modelName(int model) {
    static constexpr std::array<const char*, 11> names{"Vireo",    "DX11",      "TX81Z", "V50",
                                                       "Korg 707", "Korg DS-8", "Vireo", "Vireo",
                                                       "DX21",     "DX27",      "DX100"};
    return names[static_cast<std::size_t>(std::clamp(model, 0, 10))];
}

std::vector<Patch> demonstrationPatches() {
    std::vector<Patch> list;
    Patch p;
    p.init();
    p.setName("SINE LAB");
    list.push_back(p);

    p.setName("GLASS EP");
    p.data[52] = 4;
    p.data[53] = 2;
    setSlots(p, 1, {14, 14, 14, 7});
    setSlots(p, 2, {4, 4, 4, 4});
    setSlots(p, 4, {12, 12, 12, 4});
    setSlots(p, 9, {3, 3, 3, 3});
    setSlots(p, 10, {64, 58, 72, 90});
    setEffect(p, 1, 24, 25);
    list.push_back(p);

    p.setName("WIRE BASS");
    p.data[52] = 0;
    p.data[53] = 5;
    setSlots(p, 10, {75, 58, 45, 95});
    p.data[13 * 3 + 3] = 5;
    setEffect(p, 0, 20, 20);
    list.push_back(p);

    Patch four;
    four.init();
    four.setName("SOFT FOUR");
    four.data[52] = 7;
    setSlots(four, 0, {14, 14, 14, 14});
    setSlots(four, 3, {5, 5, 5, 5});
    setSlots(four, 10, {75, 75, 75, 75});
    setSlots(four, 12, {1, 2, 3, 4});
    setEffect(four, 1, 32, 35);
    list.push_back(four);
    return list;
}

} // namespace vr
