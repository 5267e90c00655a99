// Helpers shared by the saved-state tests: state bytes of a processor, the XML inside them, state
// bytes around any text, and a processor with many parameters moved away from their defaults.
#pragma once

#include "Support.h"

#include <random>
#include <string>

namespace statetest
{
inline juce::MemoryBlock stateOf(VrProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> xmlOf(VrProcessor& p)
{
    const auto block = stateOf(p);
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

inline juce::MemoryBlock binaryOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// State bytes around a text of any shape: magic number, length, text, closing zero.
inline juce::MemoryBlock binaryOfText(const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    out.flush();
    return block;
}

// The text of state bytes: what lies between the 8-byte header and the closing zero.
inline std::string textOf(const juce::MemoryBlock& block)
{
    if (block.getSize() < 9) return {};
    return {static_cast<const char*>(block.getData()) + 8, block.getSize() - 9};
}

// Moves many parameters away from their defaults.
inline void scramble(VrProcessor& p, unsigned seed)
{
    std::mt19937 random(seed);
    for (auto* q : test::all(p))
        if (random() % 3 == 0) q->setValueNotifyingHost(static_cast<float>(random() % 1000) / 999.0f);
}

inline bool restore(VrProcessor& p, const juce::MemoryBlock& block)
{
    return p.restoreState(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace statetest
