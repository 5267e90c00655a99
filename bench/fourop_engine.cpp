// Cost of the four-operator engine's output: one second of audio at 48 kHz with eight voices
// sounding, every operator active with feedback; argument 1 adds LFO pitch modulation at the
// initial voice's LFO speed (the chip works out the operators' frequencies again each time the
// LFO waveform moves on, about ten times a second). The counter "realtime_factor" is seconds of
// audio rendered per second of work.
#include "fourop/VireoEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_VireoEngineEightVoices(benchmark::State& state) {
    auto engine = std::make_unique<vr::VireoEngine>();
    engine->prepare(48000.0);

    vr::Patch patch;
    patch.init();
    patch.data[52] = 0; // algorithm: a chain of four operators
    patch.data[53] = 6; // feedback
    if (state.range(0) != 0) {
        patch.data[56] = 40; // LFO pitch depth
        patch.data[60] = 3;  // pitch sensitivity
    }
    for (int k = 0; k < 4; ++k) patch.data[13 * k + 10] = k == 3 ? 99 : 70;
    engine->setPatch(0, patch);
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 48 + 3 * n, 100);

    constexpr int samplesPerSecond = 48000;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < samplesPerSecond; ++i) {
            const auto frame = engine->next();
            sum += frame[0] + frame[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VireoEngineEightVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
