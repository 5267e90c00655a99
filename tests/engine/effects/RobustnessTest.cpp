// Bad audio into the effect unit (both models, every program) and the filter: ten seconds of
// NaN, infinities, +-1e30 and silence must give only finite output within -4..4 and leave no
// trace once the tails have died away. The host rate is low to keep the run short; the
// modelled programs still run at their internal 50 kHz.
#include "effects/Effects.h"
#include "effects/ResonantFilter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>

namespace {

using namespace vireo_test;

constexpr double rate = 8000.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The bad input: 50 ms stretches of each kind in turn.
std::array<float, 2> badFrame(int i, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    switch ((i / 400) % 8) {
    case 0: return {nan, nan};
    case 1: return {inf, -inf};
    case 2: return {1e30f, -1e30f};
    case 3: return i % 2 ? std::array{1e30f, 1e30f} : std::array{-1e30f, -1e30f};
    case 4: return {0.0f, 0.0f};
    case 5: return {nan, 0.5f * std::sin(0.3f * i)};
    case 6: return {-1e30f, inf};
    default: return {noise(random), noise(random)};
    }
}

std::vector<std::array<float, 2>> cleanTail(auto& process)
{
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < static_cast<int>(2.0 * rate); ++i)
        process(0.0f, 0.0f);
    for (int i = 0; i < static_cast<int>(0.5 * rate); ++i) {
        const auto x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
        out.push_back(process(x, 0.5f * x));
    }
    return out;
}

class EffectsRobustness : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(EffectsRobustness, BadInputGivesBoundedOutputAndLeavesNoTrace)
{
    const auto [model, program] = GetParam();
    // Ten seconds at the program's longest time, where the feedback holds the most.
    auto unit = makeEffects(rate, model, program, vr::Effects::maximumTime(program), 70);
    std::mt19937 random(static_cast<unsigned>(program));
    for (int i = 0; i < static_cast<int>(10.0 * rate); ++i) {
        const auto in = badFrame(i, random);
        const auto out = unit->process(in[0], in[1]);
        for (const float v : out)
            ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 4.0f) << "frame " << i << " gives " << v;
    }

    // Then the shortest time: after two seconds of silence a clean tone sounds as it does
    // through a fresh unit.
    unit->set(program, 0, 70, false);
    auto fresh = makeEffects(rate, model, program, 0, 70);
    auto used = [&](float l, float r) { return unit->process(l, r); };
    auto clean = [&](float l, float r) { return fresh->process(l, r); };
    const auto got = cleanTail(used);
    const auto expected = cleanTail(clean);
    double largest = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int side = 0; side < 2; ++side) {
            largest = std::max(largest, double(std::abs(expected[i][side])));
            difference = std::max(difference, double(std::abs(got[i][side] - expected[i][side])));
        }
    EXPECT_GT(largest, 0.1);
    EXPECT_LT(difference, 1e-4) << "largest " << largest;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, EffectsRobustness,
                         ::testing::Combine(::testing::Values(1, 0), ::testing::Range(0, vr::Effects::programCount)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Modelled" : "Legacy") + "Program"
                                  + std::to_string(std::get<1>(info.param));
                         });

TEST(FilterRobustness, BadInputLeavesNoTrace)
{
    vr::ResonantFilter filter, fresh;
    for (auto* f : {&filter, &fresh}) {
        f->prepare(rate);
        f->set(true, 1500.0f, 100.0f);
    }
    std::mt19937 random(4);
    for (int i = 0; i < static_cast<int>(10.0 * rate); ++i)
        filter.process(badFrame(i, random));
    for (const double state : {filter.ic1eq[0], filter.ic1eq[1], filter.ic2eq[0], filter.ic2eq[1]})
        EXPECT_TRUE(std::isfinite(state) && std::abs(state) <= 1e10);

    auto used = [&](float l, float r) { return filter.process({l, r}); };
    auto clean = [&](float l, float r) { return fresh.process({l, r}); };
    const auto got = cleanTail(used);
    const auto expected = cleanTail(clean);
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int side = 0; side < 2; ++side)
            ASSERT_NEAR(got[i][side], expected[i][side], 1e-5) << i;
}

} // namespace
