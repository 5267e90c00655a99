// The window's 30 Hz tick: with nothing changed (per engine profile), and after a voice or rack
// change with several thousand imported entries in the list it must search.
#include "Inspector.h"
#include "Support.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int imported = 4000;

// A window on a profile, with its lists built and its first tick done.
struct Open : edtest::Window
{
    VrEditorInspector in = inspect();
    explicit Open(int profile)
    {
        p().selectEngine(profile);
        in.e.refreshBank(true);
        in.tick();
    }
};

void tickWithNothingChanged(benchmark::State& state)
{
    Open w(static_cast<int>(state.range(0)));
    for (auto _ : state) w.in.tick();
}

// Imports that differ from the current voice only in their very last byte, so that every
// comparison runs to the end.
void tickAfterSixOperatorVoiceChange(benchmark::State& state)
{
    Open w(1);
    auto copy = w.p().dxPatch();
    copy.fractional.back() ^= 1;
    w.in.dxList().insert(w.in.dxList().end(), imported, copy);
    w.in.e.refreshBank(true);
    w.in.tick();
    for (auto _ : state)
    {
        w.in.shownDXPatch().data[0] ^= 1; // the processor's voice now differs from the one shown
        w.in.tick();
    }
    state.counters["entries"] = static_cast<double>(w.in.dxList().size());
}

void tickAfterFourOperatorVoiceChange(benchmark::State& state)
{
    Open w(0);
    auto copy = w.p().patch(0);
    copy.data.back() ^= 1;
    w.in.voiceList().insert(w.in.voiceList().end(), imported, copy);
    w.in.e.refreshBank(true);
    w.in.tick();
    for (auto _ : state)
    {
        w.in.shownPatch().data[0] ^= 1;
        w.in.tick();
    }
    state.counters["entries"] = static_cast<double>(w.in.voiceList().size());
}

void tickAfterRackChange(benchmark::State& state)
{
    Open w(2);
    auto copy = w.p().txRack();
    copy.nameChars.back() = copy.nameChars.back() == 'X' ? 'Y' : 'X';
    w.in.rackList().insert(w.in.rackList().end(), imported, copy);
    w.in.e.refreshBank(true);
    w.in.tick();
    for (auto _ : state)
    {
        w.in.shownRack().layers[0].voice.data[0] ^= 1;
        w.in.tick();
    }
    state.counters["entries"] = static_cast<double>(w.in.rackList().size());
}
} // namespace

BENCHMARK(tickWithNothingChanged)->ArgName("profile")->Arg(0)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickAfterSixOperatorVoiceChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickAfterFourOperatorVoiceChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickAfterRackChange)->Unit(benchmark::kMicrosecond);
