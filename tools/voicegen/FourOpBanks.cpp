/*
 * Lays out which archetype voices fill the banks of each four-operator model and turns those plans
 * into patch records or voice descriptions. Each plan function returns a Plan; banksOf passes
 * every bank of it through buildFourOpList and throws when the number of banks or voices is off,
 * so a miscounted plan is caught here. fourOpModelVoices reads the same plans through
 * describeFourOpList, which gives the voices in the order of the records, less the filler. A
 * change to a plan therefore reaches both the bank contents and the voice list.
 */
#include "FourOpBanks.h"

#include "FourOpCatalog.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace voicegen {

namespace {

// The banks of one model: what each holds, the model's capabilities and how many voices of each
// bank the instrument offers (the rest of a 32-voice bank is filler).
struct Plan {
    std::vector<std::vector<Pick>> banks;
    FourOpModel model;
    // Counted from the front of each bank, so filler has to stand at the end of a bank's picks.
    std::size_t used;
};

// The usual 128-voice layout: keys, ensembles, basses and plucked, solo and percussion.
std::vector<std::vector<Pick>> fullPlan(int shift) {
    // Each row adds up to 32, the size banksOf checks; the models that share this layout differ in
    // the shift.
    return {picks({{"piano", 8}, {"epiano", 8}, {"organ", 8}, {"clav", 8}}, shift),
            picks({{"brass", 8}, {"strings", 8}, {"pad", 8}, {"voice", 8}}, shift),
            picks({{"bass", 8}, {"pluck", 8}, {"bell", 8}, {"mallet", 8}}, shift),
            picks({{"lead", 8}, {"wind", 8}, {"synth", 8}, {"drum", 4}, {"fx", 4}}, shift)};
}

Plan vireoPlan() {
    // A single bank whose counts add up to 100, so raising one means lowering another.
    return {{picks({{"piano", 6},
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
                    {"fx", 3}})},
            FourOpModel{true, true, 0, true},
            100};
}

Plan dx11Plan() { return {fullPlan(0), FourOpModel{true, false, 1}, 32}; }

Plan tx81zPlan() {
    auto plan = fullPlan(3);
    // Puts the bass and bell bank second and the brass and voice bank third.
    std::swap(plan[1], plan[2]);
    return {plan, FourOpModel{true, false, 2}, 32};
}

Plan v50Plan() {
    // The first 25 voices of a bank are the ones offered: 6 + 7 + 6 + 4 + 2 = 25 in this row, and
    // the closing group of seven fills it up to 32.
    return {{picks({{"piano", 6}, {"epiano", 7}, {"organ", 6}, {"clav", 4}, {"mallet", 2}, {"bell", 7, 2}}),
             picks({{"brass", 7}, {"strings", 7}, {"pad", 7}, {"voice", 4}, {"synth", 7, 1}}),
             picks({{"bass", 8}, {"pluck", 7}, {"bell", 6}, {"mallet", 4, 2}, {"wind", 7, 1}}),
             picks({{"lead", 6}, {"wind", 6}, {"synth", 5}, {"drum", 6}, {"fx", 2}, {"fx", 7, 2}})},
            FourOpModel{true, true, 3},
            25};
}

Plan dx21Plan() { return {fullPlan(1), FourOpModel{false, false, 4}, 32}; }

Plan dx100Plan() {
    // Each row makes 24, here 4 + 6 + 6 + 4 + 4.
    return {{picks({{"piano", 4}, {"epiano", 6}, {"organ", 6}, {"clav", 4}, {"mallet", 4}}),
             picks({{"brass", 6}, {"strings", 6}, {"pad", 6}, {"voice", 6}}),
             picks({{"bass", 8}, {"pluck", 8}, {"bell", 8}}),
             picks({{"lead", 8}, {"wind", 8}, {"synth", 8}}),
             picks({{"piano", 4, 4}, {"epiano", 6, 2}, {"organ", 6, 2}, {"clav", 4, 4}, {"mallet", 4, 4}}),
             picks({{"brass", 6, 2}, {"strings", 6, 2}, {"pad", 6, 2}, {"voice", 6, 2}}),
             picks({{"bass", 8, 3}, {"pluck", 8, 3}, {"drum", 8}}),
             picks({{"lead", 8, 3}, {"wind", 8, 3}, {"synth", 4, 3}, {"fx", 4, 4}})},
            FourOpModel{false, false, 5},
            24};
}

Plan planOf(int model) {
    switch (model) {
    case 1: return dx11Plan();
    case 2: return tx81zPlan();
    case 3: return v50Plan();
    case 8: return dx21Plan();
    case 9:
    case 10: return dx100Plan();
    // Any number without a case lands on the Vireo plan instead of failing.
    default: return vireoPlan();
    }
}

// The records of every bank of a plan, each checked against its size.
template <std::size_t N>
std::array<std::vector<vr::Patch>, N> banksOf(const Plan& plan, std::size_t size) {
    if (plan.banks.size() != N) throw std::logic_error("four-operator plan with the wrong number of banks");
    std::array<std::vector<vr::Patch>, N> banks;
    for (std::size_t b = 0; b < N; ++b) {
        banks[b] = buildFourOpList(plan.banks[b], plan.model);
        if (banks[b].size() != size) throw std::logic_error("four-operator bank of the wrong size");
    }
    return banks;
}

} // namespace

std::vector<vr::Patch> vireoVoices() { return banksOf<1>(vireoPlan(), 100)[0]; }

std::array<std::vector<vr::Patch>, 4> dx11Banks() { return banksOf<4>(dx11Plan(), 32); }

std::array<std::vector<vr::Patch>, 4> tx81zBanks() { return banksOf<4>(tx81zPlan(), 32); }

std::array<std::vector<vr::Patch>, 4> v50Banks() { return banksOf<4>(v50Plan(), 32); }

std::array<std::vector<vr::Patch>, 4> dx21Banks() { return banksOf<4>(dx21Plan(), 32); }

std::array<std::vector<vr::Patch>, 8> dx100Banks() {
    auto banks = banksOf<8>(dx100Plan(), 24);
    vr::Patch init;
    init.init();
    // Appended only after banksOf, whose check expects 24; 24 + 8 gives 32 records.
    for (auto& bank : banks) bank.insert(bank.end(), 8, init);
    return banks;
}

std::vector<Voice4> fourOpModelVoices(int model) {
    const Plan plan = planOf(model);
    std::vector<Voice4> list;
    for (const auto& bank : plan.banks) {
        const auto voices = describeFourOpList(bank, plan.model);
        // The min keeps the end iterator inside a bank shorter than the used count. The V50 yields
        // 4 x 25 = 100 voices, the DX100 8 x 24 = 192.
        list.insert(list.end(), voices.begin(), voices.begin() + std::ptrdiff_t(std::min(plan.used, voices.size())));
    }
    return list;
}

} // namespace voicegen
