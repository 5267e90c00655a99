// Cost of the effect unit per program and of the resonant filter, one host frame at 48 kHz per
// iteration; the "realtime" counter is the real-time factor on one core. Like the processor's
// render loop, the benchmarks run with denormals flushed to zero.
#include "effects/Effects.h"
#include "effects/ResonantFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

constexpr double rate = 48000.0;

// Flush-to-zero and denormals-are-zero for the calling thread, as the processor sets per block.
void flushDenormals()
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// A second of a decaying note-like signal, so every program works on a busy input (the effect
// unit works on the sum of both sides: they must not cancel).
std::vector<float> testSignal()
{
    std::vector<float> signal(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i % 12000) / rate;
        signal[i] = static_cast<float>(0.5 * std::exp(-6.0 * t) * std::sin(2.0 * M_PI * 220.0 * t * (1.0 + t)));
    }
    return signal;
}

void effectProgram(benchmark::State& state, int model)
{
    flushDenormals();
    const auto signal = testSignal();
    auto effects = std::make_unique<vr::Effects>();
    effects->prepare(rate);
    effects->setModel(model);
    const int program = static_cast<int>(state.range(0));
    effects->set(program, vr::Effects::maximumTime(program), 60, false);
    std::size_t i = 0;
    for (auto _ : state) {
        const float x = signal[i];
        i = i + 1 == signal.size() ? 0 : i + 1;
        benchmark::DoNotOptimize(effects->process(x, 0.5f * x));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) / rate,
                                                    benchmark::Counter::kIsRate);
}

void modelledProgram(benchmark::State& state) { effectProgram(state, 1); }
void legacyProgram(benchmark::State& state) { effectProgram(state, 0); }

void resonantFilter(benchmark::State& state)
{
    flushDenormals();
    const auto signal = testSignal();
    vr::ResonantFilter filter;
    filter.prepare(rate);
    filter.set(true, 800.0f, 70.0f);
    std::size_t i = 0;
    for (auto _ : state) {
        const float x = signal[i];
        i = i + 1 == signal.size() ? 0 : i + 1;
        benchmark::DoNotOptimize(filter.process({x, -x}));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) / rate,
                                                    benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(modelledProgram)->DenseRange(0, 10);
BENCHMARK(legacyProgram)->DenseRange(0, 10);
BENCHMARK(resonantFilter);
