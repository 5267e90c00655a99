// Cost of the window's frame: building the editor (the front-panel picture decoded, every control
// made and bound, the preset lists copied) and painting the whole window at its opening size.
#include "VrEditor.h"
#include "VrProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void editorConstruction(benchmark::State& state)
{
    VrProcessor processor;
    { // the factory lists are decoded by the first window of the process
        std::unique_ptr<juce::AudioProcessorEditor> warmUp(processor.createEditor());
    }
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        benchmark::DoNotOptimize(editor.get());
    }
}
BENCHMARK(editorConstruction)->Unit(benchmark::kMillisecond);

// The whole window, children included, as the framework paints it after opening or resizing.
void fullPaint(benchmark::State& state)
{
    VrProcessor processor;
    processor.outputLevel = 0.2f;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
    }
}
BENCHMARK(fullPaint)->Unit(benchmark::kMillisecond);

// The editor's own drawing (background, picture, LCD, panel, divider, meter), which the 30 Hz
// refresh repeats over the picture.
void editorPaint(benchmark::State& state)
{
    VrProcessor processor;
    processor.outputLevel = 0.2f;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor->paint(g);
    }
}
BENCHMARK(editorPaint)->Unit(benchmark::kMillisecond);
} // namespace
