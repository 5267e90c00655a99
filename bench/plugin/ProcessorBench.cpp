// Cost of the plug-in processor: constructing an instance, the memory one instance adds, and
// rendering 512-sample blocks at 48 kHz with several notes held and the hall reverb on.
#include "VrProcessor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Resident memory of this process in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void construction(benchmark::State& state)
{
    VrProcessor warmUp; // the factory lists are decoded by the first instance of the process
    for (auto _ : state)
    {
        auto processor = std::make_unique<VrProcessor>();
        benchmark::DoNotOptimize(processor.get());
    }
}
BENCHMARK(construction)->Unit(benchmark::kMillisecond);

void memoryPerInstance(benchmark::State& state)
{
    VrProcessor warmUp;
    for (auto _ : state)
    {
        const double before = residentBytes();
        std::vector<std::unique_ptr<VrProcessor>> instances;
        for (int i = 0; i < 10; ++i)
        {
            instances.push_back(std::make_unique<VrProcessor>());
            instances.back()->prepareToPlay(rate, blockSize);
        }
        state.counters["MB_per_instance"] = (residentBytes() - before) / 10.0 / (1024.0 * 1024.0);
    }
}
BENCHMARK(memoryPerInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

// Renders blocks on a profile with a number of notes held; reports the real-time factor.
void render(benchmark::State& state, int profile, int notes)
{
    VrProcessor processor;
    processor.selectEngine(profile);
    processor.setValue("fxProgram", 1); // "Reverb Hall"
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < notes; ++n) midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 2 * n, (juce::uint8) 100), 0);
    processor.processBlock(buffer, midi);
    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(blockSize) / rate,
                                                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(render, vireo_8_notes, 0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(render, dx7_16_notes, 1, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(render, tx816_8_notes, 2, 8)->Unit(benchmark::kMicrosecond);
} // namespace
