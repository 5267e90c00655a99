#include "FourOpBanks.h"

#include "FourOpCatalog.h"

#include <stdexcept>
#include <utility>

namespace voicegen {

namespace {

template <std::size_t N>
std::array<std::vector<vr::Patch>, N> banksOf(const std::array<std::vector<Pick>, N>& plans, const FourOpModel& model,
                                              std::size_t size) {
    std::array<std::vector<vr::Patch>, N> banks;
    for (std::size_t b = 0; b < N; ++b) {
        banks[b] = buildFourOpList(plans[b], model);
        if (banks[b].size() != size) throw std::logic_error("four-operator bank of the wrong size");
    }
    return banks;
}

// The usual 128-voice layout: keys, ensembles, basses and plucked, solo and percussion.
std::array<std::vector<Pick>, 4> fullPlan(int shift) {
    return {picks({{"piano", 8}, {"epiano", 8}, {"organ", 8}, {"clav", 8}}, shift),
            picks({{"brass", 8}, {"strings", 8}, {"pad", 8}, {"voice", 8}}, shift),
            picks({{"bass", 8}, {"pluck", 8}, {"bell", 8}, {"mallet", 8}}, shift),
            picks({{"lead", 8}, {"wind", 8}, {"synth", 8}, {"drum", 4}, {"fx", 4}}, shift)};
}

} // namespace

std::vector<vr::Patch> vireoVoices() {
    const FourOpModel model{true, true, 0};
    auto list = buildFourOpList(picks({{"piano", 6},
                                       {"epiano", 7},
                                       {"organ", 7},
                                       {"bass", 8},
                                       {"brass", 7},
                                       {"strings", 7},
                                       {"pad", 7},
                                       {"bell", 6},
                                       {"mallet", 6},
                                       {"pluck", 7},
                                       {"clav", 4},
                                       {"lead", 6},
                                       {"wind", 6},
                                       {"voice", 4},
                                       {"synth", 5},
                                       {"drum", 4},
                                       {"fx", 3}}),
                                model);
    if (list.size() != 100) throw std::logic_error("Vireo list must hold 100 voices");
    return list;
}

std::array<std::vector<vr::Patch>, 4> dx11Banks() { return banksOf(fullPlan(0), FourOpModel{true, false, 1}, 32); }

std::array<std::vector<vr::Patch>, 4> tx81zBanks() {
    auto plan = fullPlan(3);
    std::swap(plan[1], plan[2]);
    return banksOf(plan, FourOpModel{true, false, 2}, 32);
}

std::array<std::vector<vr::Patch>, 4> v50Banks() {
    const std::array<std::vector<Pick>, 4> plan{
        picks({{"piano", 6}, {"epiano", 7}, {"organ", 6}, {"clav", 4}, {"mallet", 2}, {"bell", 7, 2}}),
        picks({{"brass", 7}, {"strings", 7}, {"pad", 7}, {"voice", 4}, {"synth", 7, 1}}),
        picks({{"bass", 8}, {"pluck", 7}, {"bell", 6}, {"mallet", 4, 2}, {"wind", 7, 1}}),
        picks({{"lead", 6}, {"wind", 6}, {"synth", 5}, {"drum", 6}, {"fx", 2}, {"fx", 7, 2}})};
    return banksOf(plan, FourOpModel{true, true, 3}, 32);
}

std::array<std::vector<vr::Patch>, 4> dx21Banks() {
    auto plan = fullPlan(1);
    return banksOf(plan, FourOpModel{false, false, 4}, 32);
}

std::array<std::vector<vr::Patch>, 8> dx100Banks() {
    const std::array<std::vector<Pick>, 8> plan{
        picks({{"piano", 4}, {"epiano", 6}, {"organ", 6}, {"clav", 4}, {"mallet", 4}}),
        picks({{"brass", 6}, {"strings", 6}, {"pad", 6}, {"voice", 6}}),
        picks({{"bass", 8}, {"pluck", 8}, {"bell", 8}}),
        picks({{"lead", 8}, {"wind", 8}, {"synth", 8}}),
        picks({{"piano", 4, 4}, {"epiano", 6, 2}, {"organ", 6, 2}, {"clav", 4, 4}, {"mallet", 4, 4}}),
        picks({{"brass", 6, 2}, {"strings", 6, 2}, {"pad", 6, 2}, {"voice", 6, 2}}),
        picks({{"bass", 8, 3}, {"pluck", 8, 3}, {"drum", 8}}),
        picks({{"lead", 8, 3}, {"wind", 8, 3}, {"synth", 4, 3}, {"fx", 4, 4}})};
    auto banks = banksOf(plan, FourOpModel{false, false, 5}, 24);
    vr::Patch init;
    init.init();
    for (auto& bank : banks) bank.insert(bank.end(), 8, init);
    return banks;
}

} // namespace voicegen
