// Speed of the six-operator engine and the TX816 rack engine at 48 kHz. The "realtime" counter
// is seconds of audio rendered per second of processor time.
#include "rack/Engine.h"
#include "sixop/Engine.h"
#include "sixop/FactoryVoices.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kHostRate = 48000.0;
constexpr int kFrames = 4800; // 100 ms per iteration

// A voice that keeps all six operators busy: algorithm 1 with feedback, every operator
// audible or modulating, full sustain, a running LFO.
dx7::Patch busyVoice()
{
    dx7::Patch p;
    for (int k = 0; k < 6; ++k) {
        std::uint8_t* op = p.data.data() + 21 * k;
        op[0] = 95; op[1] = 60; op[2] = 50; op[3] = 60;
        op[4] = 99; op[5] = 95; op[6] = 90; op[7] = 0;
        op[8] = 39; op[9] = 20; op[10] = 20; op[13] = 2; op[14] = 1; op[15] = 2;
        op[16] = 85;
        op[18] = static_cast<std::uint8_t>(1 + k % 3);
        op[19] = static_cast<std::uint8_t>(3 * k);
        op[20] = static_cast<std::uint8_t>(5 + k % 5);
    }
    for (int i = 126; i < 130; ++i) p.data[i] = 99;
    for (int i = 130; i < 134; ++i) p.data[i] = 50;
    p.data[134] = 0;  // algorithm 1
    p.data[135] = 6;  // feedback
    p.data[136] = 1;
    p.data[137] = 30; p.data[138] = 10; p.data[139] = 5; p.data[140] = 10; p.data[142] = 4;
    p.data[143] = 3;
    p.data[144] = 24;
    p.setName("BUSY");
    return p;
}

// Renders kFrames host samples per iteration and reports the rate.
template <class Engine>
void renderFrames(benchmark::State& state, Engine& engine)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kFrames; ++i) sum += engine.next()[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kHostRate, benchmark::Counter::kIsRate);
}

void sixteenVoices(benchmark::State& state, const dx7::Patch& voice)
{
    auto engine = std::make_unique<dx7::Engine>();
    engine->prepare(kHostRate);
    engine->setPatch(voice);
    for (int n = 0; n < 16; ++n) engine->noteOn(1, 40 + 3 * n, 100);
    renderFrames(state, *engine);
    if (engine->heldVoices() != 16) state.SkipWithError("voices stopped sounding");
}
void BM_Dx7EngineSixteenVoices(benchmark::State& state) { sixteenVoices(state, busyVoice()); }
BENCHMARK(BM_Dx7EngineSixteenVoices)->Unit(benchmark::kMillisecond);

// The first factory voice, which the engine starts with.
void BM_Dx7EngineSixteenVoicesFactoryVoice(benchmark::State& state) { sixteenVoices(state, dx7::factoryPatches()[0]); }
BENCHMARK(BM_Dx7EngineSixteenVoicesFactoryVoice)->Unit(benchmark::kMillisecond);

void BM_Tx816EngineEightModulesEightNotes(benchmark::State& state)
{
    auto rack = std::make_unique<tx816::Engine>();
    rack->prepare(kHostRate);
    tx816::Rack r;
    for (tx816::Layer& layer : r.layers) {
        layer.voice = busyVoice();
        layer.on = true;
    }
    rack->setRack(r);
    for (int n = 0; n < 8; ++n) rack->noteOn(1, 48 + 3 * n, 100);
    renderFrames(state, *rack);
}
BENCHMARK(BM_Tx816EngineEightModulesEightNotes)->Unit(benchmark::kMillisecond);

} // namespace
