// Cost of the window's frame: building the editor (the front-panel picture decoded, every control
// made and bound, the preset lists copied), painting the whole window at its opening size, and the
// repaint that every 30 Hz tick of an idle window asks for.
#include "SyncSupport.h"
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

// One tick of an idle window at its opening size: the areas the tick asks to repaint (picture with
// LCD, diagram area and level meter), painted as the window's peer paints them, the children over
// them included. Argument: -1 for the ALL view, or the operator shown (with its algorithm diagram).
void idleTickRepaint(benchmark::State& state)
{
    edtest::Window w;
    auto in = w.inspect();
    w.p().outputLevel = 0.2f;
    in.selectedOp() = static_cast<int>(state.range(0));
    w.editor->rebuildFields();
    in.tick();

    // The areas the next tick asks for, as the window's peer would collect them.
    w.editor->setVisible(true);
    auto* recorder = new synctest::RepaintRecorder;
    w.editor->setCachedComponentImage(recorder);
    *recorder = {};
    in.tick();
    const auto areas = recorder->areas;
    w.editor->setCachedComponentImage(nullptr);

    juce::Image image(juce::Image::ARGB, w.editor->getWidth(), w.editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(areas);
        w.editor->paintEntireComponent(g, true);
    }
    state.counters["areas"] = areas.getNumRectangles();
}
BENCHMARK(idleTickRepaint)->ArgName("operator")->Arg(-1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
