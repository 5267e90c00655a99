// The core's shared tables are filled exactly once per process, also when the first engines are
// constructed on several threads at once. The check runs in a fresh child process, where no
// engine has been constructed yet.
#include "sixop/Engine.h"
#include "sixop/Exp2.h"
#include "sixop/Freqlut.h"
#include "sixop/Lfo.h"
#include "sixop/PitchEnv.h"
#include "sixop/Sin.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

bool tablesComplete()
{
    // Spot values from every table, including the last entries written.
    return Freqlut::lut[0] == 398915783 && Freqlut::lut[1024] > 797831000 && Exp2::exp2tab[1] == (1 << 30) &&
           Exp2::exp2tab[2047] > 0 && Sin::sintab[2 * 256 + 1] > 16777200 && Sin::sintab[2 * 768 + 1] < -16777200 &&
           Sin::sintab[2046] != 0 && Lfo::unit_ == 36558 && PitchEnv::unit_ == 1143;
}

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void constructConcurrently()
{
    if (Freqlut::lut[0] != 0 || Lfo::unit_ != 0) fail("tables filled before any engine was constructed");

    constexpr int kThreads = 4;
    std::latch go(kThreads);
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    std::array<std::unique_ptr<dx7::Engine>, kThreads> engines;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            engines[t] = std::make_unique<dx7::Engine>();
            // A constructor that returns must find the tables complete.
            if (tablesComplete()) complete.fetch_add(1);
        });
    }
    for (std::thread& thread : threads) thread.join();
    if (complete.load() != kThreads) fail("an engine saw incomplete tables");

    // Later constructions leave the tables alone.
    const std::int32_t saved = Freqlut::lut[1024];
    Freqlut::lut[1024] = -1;
    auto later = std::make_unique<dx7::Engine>();
    const bool untouched = Freqlut::lut[1024] == -1;
    Freqlut::lut[1024] = saved;
    if (!untouched) fail("a later construction filled the tables again");

    // Every engine plays.
    for (auto& engine : engines) {
        engine->noteOn(1, 60, 100);
        float peak = 0.0f;
        for (int n = 0; n < 4410; ++n) peak = std::max(peak, std::fabs(engine->next()[0]));
        if (!(peak > 0.001f)) fail("an engine stayed silent");
    }
    std::_Exit(0);
}

TEST(CoreTableInitDeathTest, ConcurrentFirstConstructionsFillTheTablesOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(constructConcurrently(), ::testing::ExitedWithCode(0), "");
}

} // namespace
