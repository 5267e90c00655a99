// Helpers shared by the saved-state tests: state bytes of a processor, the XML inside them, state
// bytes around any text, edits of a state's text, states of older schemas, and a processor with
// many parameters moved away from their defaults; and the check of crafted states' outcomes.
#pragma once

#include "StateShapes.h"
#include "Support.h"

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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

// The text of state bytes: what lies between the 8-byte header and the closing zero.
inline std::string textOf(const juce::MemoryBlock& block)
{
    if (block.getSize() < 9) return {};
    return {static_cast<const char*>(block.getData()) + 8, block.getSize() - 9};
}

// The bounds of the element whose id attribute is the given ID: its '<' and its closing '>'.
inline std::pair<size_t, size_t> elementOf(const std::string& text, const std::string& id)
{
    const auto at = text.find(" id=\"" + id + "\"");
    if (at == std::string::npos) throw std::runtime_error("no element " + id);
    return {text.rfind('<', at), text.find('>', at)};
}

// The text with the value attribute of one child replaced by raw bytes, or removed without bytes.
inline std::string withValue(std::string text, const std::string& id, const std::optional<std::string>& value)
{
    const auto [start, end] = elementOf(text, id);
    const auto from = text.find(" value=\"", start);
    if (from == std::string::npos || from > end) throw std::runtime_error("no value for " + id);
    const auto to = text.find('"', from + 8);
    if (value.has_value())
        text.replace(from + 8, to - from - 8, *value);
    else
        text.erase(from, to + 1 - from);
    return text;
}

// The text from the root on, without the XML header in front.
inline std::string withoutHeader(const std::string& text) { return text.substr(text.find("<VireoState")); }

// A state without the XML header whose first child holds foreign elements nested so deep that the
// whole text has exactly 64 counted brackets: the root's two, the child's two and two per element.
inline std::string nestedWithoutHeader(const std::string& saved)
{
    auto text = withoutHeader(saved);
    const auto firstChild = text.find("/>");
    std::string inner = "><x/>";
    for (int i = 0; i < 30; ++i) inner = "><x" + inner + "</x>";
    text.replace(firstChild, 2, inner + "</PARAM>");
    return text;
}

// Moves many parameters away from their defaults.
inline void scramble(VrProcessor& p, unsigned seed)
{
    std::mt19937 random(seed);
    for (auto* q : test::all(p))
        if (random() % 3 == 0) q->setValueNotifyingHost(static_cast<float>(random() % 1000) / 999.0f);
}

// The parameter counts of schemas 1..11.
constexpr std::array<int, 11> schemaCounts{1014, 1022, 1025, 1026, 1182, 1479, 2772, 2774, 2775, 2777, 3157};

// A state of an older schema: the first `count` parameters in host order, with the given values.
inline std::unique_ptr<juce::XmlElement> olderState(VrProcessor& source, int count, int schema, bool withSchema = true)
{
    auto xml = std::make_unique<juce::XmlElement>("VireoState");
    if (withSchema) xml->setAttribute("schema", schema);
    const auto list = test::all(source);
    for (int i = 0; i < count; ++i)
    {
        auto* child = xml->createNewChildElement("PARAM");
        child->setAttribute("id", list[static_cast<size_t>(i)]->getParameterID());
        child->setAttribute("value", list[static_cast<size_t>(i)]->convertFrom0to1(list[static_cast<size_t>(i)]->getValue()));
    }
    return xml;
}

inline bool restore(VrProcessor& p, const juce::MemoryBlock& block)
{
    return p.restoreState(block.getData(), static_cast<int>(block.getSize()));
}

// A crafted state text and whether it is to be accepted.
struct Crafted
{
    std::string name;
    std::string text;
    bool accepted;
};

// Restores each crafted state (all made from the source's own save) on a processor that holds other
// values: a refused state changes nothing and requests no panic; an accepted one plays the source's
// values and saves exactly the source's save, carrying nothing foreign.
inline void expectOutcomes(VrProcessor& source, const std::vector<Crafted>& cases)
{
    const auto own = stateOf(source);
    const auto sourceValues = test::values(source);
    VrProcessor target;
    scramble(target, 99);
    const auto targetOwn = stateOf(target);
    const auto targetValues = test::values(target);
    ASSERT_NE(targetValues, sourceValues);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.text.size(), textLimit);
        ASSERT_TRUE(restore(target, targetOwn));
        target.panicRequested.store(false);
        EXPECT_EQ(restore(target, binaryOfText(c.text)), c.accepted);
        EXPECT_EQ(target.panicRequested.load(), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(test::values(target), sourceValues);
            EXPECT_TRUE(stateOf(target) == own) << "something foreign was carried";
        }
        else
            EXPECT_EQ(test::values(target), targetValues);
    }
}
} // namespace statetest
