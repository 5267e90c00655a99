// The restore path as a fuzz target (see the header): one processor for the whole run, made on first
// use together with the framework's message manager, as a host holds them.
#include "RestoreFuzz.h"

#include "VrProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{
struct Host
{
    juce::ScopedJuceInitialiser_GUI framework;
    VrProcessor processor;
};

VrProcessor& processor()
{
    // Made once and never destroyed: the framework's own objects go at exit in an order that a
    // static of ours could not follow.
    static auto* const host = new Host;
    return host->processor;
}

juce::MemoryBlock saveOf(VrProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

std::vector<float> valuesOf(VrProcessor& p)
{
    std::vector<float> values;
    for (const auto* parameter : p.getParameters()) values.push_back(parameter->getValue());
    return values;
}

void require(bool holds, const char* breach)
{
    if (holds) return;
    std::fprintf(stderr, "restore: %s\n", breach);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
    const auto before = valuesOf(p);
    p.panicRequested.store(false);
    if (!p.restoreState(data, static_cast<int>(size)))
    {
        require(valuesOf(p) == before, "a refused state changed a parameter");
        require(!p.panicRequested.load(), "a refused state requested a panic");
        return 0;
    }
    require(p.panicRequested.load(), "an accepted state requested no panic");
    const auto saved = saveOf(p);
    require(p.restoreState(saved.getData(), static_cast<int>(saved.getSize())), "the save of an accepted state was refused");
    require(saveOf(p) == saved, "the save of an accepted state saved other bytes when restored");
    return 0;
}

namespace restorefuzz
{
std::vector<std::pair<juce::String, juce::MemoryBlock>> ownSaves()
{
    processor(); // the framework first
    std::vector<std::pair<juce::String, juce::MemoryBlock>> saves;
    VrProcessor source;
    saves.emplace_back("default", saveOf(source));
    std::mt19937 random(1);
    for (const int profile : {0, 1, 2, 6})
    {
        for (auto* parameter : source.getParameters())
            if (random() % 3 == 0) parameter->setValueNotifyingHost(static_cast<float>(random() % 1000) / 999.0f);
        source.selectEngine(profile);
        saves.emplace_back("profile-" + juce::String(profile), saveOf(source));
    }

    // The oldest schema: the first 1,014 parameters, without the schema's number.
    juce::XmlElement oldest("VireoState");
    for (int i = 0; i < 1014; ++i)
    {
        const auto& parameter = dynamic_cast<const juce::RangedAudioParameter&>(*source.getParameters()[i]);
        auto* child = oldest.createNewChildElement("PARAM");
        child->setAttribute("id", parameter.getParameterID());
        child->setAttribute("value", parameter.convertFrom0to1(parameter.getValue()));
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(oldest, block);
    saves.emplace_back("schema-1", block);
    return saves;
}
} // namespace restorefuzz
