// Cost of restoring a state: the processor's own save, states at the size limit (about 40 times
// larger) in each shape that once cost the framework's XML reader far more than its length, and
// states in the processor's form with foreign parts at the most its bounds admit. Every shape should
// restore (or be refused) within 100 times the own save.
#include "StateShapes.h"
#include "VrProcessor.h"

#include <benchmark/benchmark.h>

#include <random>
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

void restore(benchmark::State& state, std::string (*shape)(const std::string&), bool accepted)
{
    const auto block = statetest::binaryOfText(shape(ownSave()));
    VrProcessor processor;
    for (auto _ : state)
        if (processor.restoreState(block.getData(), static_cast<int>(block.getSize())) != accepted)
            state.SkipWithError(accepted ? "refused" : "accepted");
    state.counters["bytes"] = static_cast<double>(block.getSize());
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
} // namespace
