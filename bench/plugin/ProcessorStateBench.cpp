// Cost of restoring a state, in time and in peak memory: the processor's own save, states at the
// size limit (about 40 times larger) in each shape that once cost the framework's XML reader far
// more than its length, states in the processor's form with foreign parts at the most its bounds
// admit, and foreign attributes whose names the framework reads as blocks of a size they name.
// Every shape should restore (or be refused) within 100 times the own save's time, and raise the
// process's peak memory by no more than the bound stated beside the size limit.
#include "StateShapes.h"
#include "VrProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace
{
// The text of an own save with many parameters away from their defaults.
std::string ownSave()
{
    VrProcessor source;
    std::mt19937 random(7);
    for (auto* p : source.getParameters())
        if (random() % 3 == 0) p->setValueNotifyingHost(static_cast<float>(random() % 1000) / 999.0f);
    juce::MemoryBlock block;
    source.getStateInformation(block);
    return {static_cast<const char*>(block.getData()) + 8, block.getSize() - 9};
}

// A field of the process's status in bytes ("VmRSS:", resident now; "VmHWM:", the peak), or -1.
double statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
        {
            double kilobytes = -1.0;
            std::istringstream(line.substr(field.size())) >> kilobytes;
            return kilobytes * 1024.0;
        }
    return -1.0;
}

// How far the call raises the process's peak resident memory above what it holds just before: the
// heap's free memory goes back to the system and the peak is reset to the resident memory first.
// Negative when the peak cannot be reset here.
template <typename Call> double peakRaise(Call&& call)
{
    ::malloc_trim(0);
    if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) return -1.0;
    const double before = statusBytes("VmRSS:");
    call();
    return statusBytes("VmHWM:") - before;
}

void restore(benchmark::State& state, std::string (*shape)(const std::string&), bool accepted)
{
    const auto block = statetest::binaryOfText(shape(ownSave()));
    VrProcessor processor;
    const auto once = [&] {
        if (processor.restoreState(block.getData(), static_cast<int>(block.getSize())) != accepted)
            state.SkipWithError(accepted ? "refused" : "accepted");
    };
    once(); // names pooled, caches warm: the peak below is what every later restore takes
    const double peak = peakRaise(once);
    for (auto _ : state) once();
    const auto bytes = static_cast<double>(block.getSize());
    if (peak > 12.0 * bytes + 2e6) state.SkipWithError("peak memory above 12 times the state's size and 2 MB");
    state.counters["bytes"] = bytes;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_byte"] = peak / bytes;
}

std::string asSaved(const std::string& text) { return text; }

BENCHMARK_CAPTURE(restore, own_save, asSaved, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, instruction_in_content, statetest::instructionInContentAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, ampersands, statetest::ampersandsAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, distinct_attribute_names, statetest::distinctAttributesAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, distinct_element_names, statetest::distinctElementsAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, references_in_one_value, statetest::referencesInOneValueAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, references_at_the_end_of_a_long_value, statetest::referencesAtTheEndOfALongValueAtLimit, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, empty_elements, statetest::emptyElementsAtLimit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, most_empty_elements, statetest::mostEmptyElements, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, most_attributes, statetest::mostAttributes, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, text, statetest::textAtLimit, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, most_attributes_with_values, statetest::mostAttributesWithValues, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, one_long_value, statetest::oneLongValueAtLimit, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(restore, base64_blocks, statetest::base64Blocks, true)->Unit(benchmark::kMillisecond);
} // namespace
