// Rebuilding the largest pages of the window: the TX816 rack (32 fields) and the four-operator
// MODULATION page (27 fields), each with its sliders, labels and parameter bindings.
#include "Support.h"

#include <benchmark/benchmark.h>

namespace
{
void rebuild(benchmark::State& state, int profile, int page)
{
    edtest::Window w;
    auto in = w.inspect();
    w.p().selectEngine(profile);
    in.voiceSlot() = VrProcessor::slotOfProfile(profile);
    in.selectedOp() = -1;
    w.editor->selectTab(page);
    for (auto _ : state)
    {
        w.editor->rebuildFields();
        benchmark::DoNotOptimize(in.fields().data());
    }
    state.counters["fields"] = static_cast<double>(in.fields().size());
}

void BM_RebuildTX816Rack(benchmark::State& state) { rebuild(state, 2, 3); }
void BM_RebuildFourOperatorModulation(benchmark::State& state) { rebuild(state, 0, 1); }
} // namespace

BENCHMARK(BM_RebuildTX816Rack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildFourOperatorModulation)->Unit(benchmark::kMillisecond);
