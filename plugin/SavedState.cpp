// The saved state: all parameter values as the framework's binary XML, stamped with the schema
// number, and the all-or-nothing reader that brings states of every earlier schema up to date.
#include "StateGrammar.h"
#include "VrProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
constexpr int currentSchema = 11;

// The most bytes a state may have. Restoring a state raises the process's peak memory by at most 12
// times its size and 2 MB (52 MB for a state at the limit); the restore benchmark measures the
// worst shapes. The reader builds an object of about 40 bytes for every element and attribute, of
// which the grammar admits 131,072 in as little as 4 bytes each (7.3 MB for such a state of
// 590 kB), and holds a long text or value three or four times over (at the limit: 4 MiB of
// attributes with values 21.6 MB, text 15.3 MB, one value ending in references 17.8 MB); the tree
// applied and what is kept to put the values back take the 2 MB (the own save of 104 kB: 1.9 MB).
constexpr int maximumStateBytes = 4 * 1024 * 1024;

// The text the framework's XML reader is given from state bytes: after the 8-byte header, as many
// bytes as the header's length names, no more than there are. (The reader stops at a zero byte;
// the grammar admits none.)
std::string_view readersText(const void* data, int size)
{
    if (size <= 8) return {};
    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0) return {};
    return {bytes + 8, static_cast<size_t>(std::min(size - 8, length))};
}

// Parameter counts of schemas 1..10; schema 11 holds every parameter.
constexpr std::array<int, 10> schemaCounts{1014, 1022, 1025, 1026, 1182, 1479, 2772, 2774, 2775, 2777};

// The last schema that lacked a parameter (a state of that schema or older gets it added), or 0
// for a parameter every schema holds.
int lastSchemaWithout(const juce::String& id)
{
    if (id == "classicModel" || id == "classicInit" || id.startsWith("p8_") || id.startsWith("p9_") || id.startsWith("p10_"))
        return 10;
    if (id == "korgModel" || id == "korgInit") return 9;
    if (id == "fxModel") return 8;
    if (id == "fourModel" || id == "modelInit") return 7;
    if (id.startsWith("tx")) return 6;
    if (id == "dxExtended" || id == "dxHasFractional" || id.startsWith("dxe") || id.startsWith("dxf")) return 5;
    if (id == "engine" || id.startsWith("dx")) return 4;
    if (id == "fxVolume") return 3;
    if (id == "monoLegato" || id == "portamentoEnabled" || id == "portamentoTime") return 2;
    if (id == "allAttack" || id == "allDecay" || id == "allSustain" || id == "allRelease" || id == "allVelocity"
        || id == "filterEnabled" || id == "filterCutoff" || id == "filterResonance")
        return 1;
    return 0;
}

// Seeding masks and the effect model come back as 0 from an older state: no slot of those models
// holds its factory voice yet, and the old state keeps the legacy effect unit.
bool addedAsZero(const juce::String& id)
{
    return id == "modelInit" || id == "fxModel" || id == "korgInit" || id == "classicInit";
}

// One child of the state applied: the parameter's ID and the number it takes from the value read
// (limited to its range and snapped to its steps, exactly as the parameter then holds it).
juce::ValueTree parameterChild(const juce::RangedAudioParameter& parameter, double value)
{
    juce::ValueTree child("PARAM");
    child.setProperty("id", parameter.getParameterID(), nullptr);
    child.setProperty("value", parameter.convertFrom0to1(parameter.convertTo0to1(static_cast<float>(value))), nullptr);
    return child;
}
// The state bytes checked and brought up to the current schema, as the tree to apply: a fresh tree
// of the root and, per parameter, its ID and the number it plays. An invalid tree when the state is
// refused.
//
// The XML read is looked at only through the three names the processor writes, each read as text:
// the root's `schema` and each child's `id` and `value`. Nothing else of it is decoded, converted or
// copied: the framework gives some names meanings of their own when it turns XML into its value
// trees (an attribute named "base64:..." becomes a block of the size its value names), so the XML
// read never becomes a value tree, and no name, prefix or foreign part reaches the tree applied.
// So the next save holds exactly the numbers applied, never the text read (a value is read up to
// its first character that is not part of a number, and the XML writer spells a character outside
// ASCII as a numeric reference), and every save is the processor's own form, far inside the
// grammar's bounds (three counted brackets, five names, no reference, well under 200 kB).
juce::ValueTree checkedState(const juce::AudioProcessorValueTreeState& parameters, const void* data, int size)
{
    if (data == nullptr || size < 1 || size > maximumStateBytes || !stategrammar::admits(readersText(data, size)))
        return {};
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, size);
    // The root's letter case is not significant when reading; the tree applied has the usual name.
    if (xml == nullptr || !xml->hasTagName("VireoState")) return {};

    const int schema = xml->getIntAttribute("schema", 1);
    if (schema < 1 || schema > currentSchema) return {};

    // The children are the root's elements, whatever their names; text between them is no child.
    std::vector<const juce::XmlElement*> children;
    for (const auto* child : xml->getChildIterator())
        if (!child->isTextElement()) children.push_back(child);
    const auto& all = parameters.processor.getParameters();
    const int expected = schema == currentSchema ? all.size() : schemaCounts[static_cast<size_t>(schema - 1)];
    if (static_cast<int>(children.size()) != expected) return {};

    juce::ValueTree tree("VireoState");
    std::vector<bool> seen(static_cast<size_t>(all.size()), false);
    for (const auto* child : children)
    {
        const auto* parameter = parameters.getParameter(child->getStringAttribute("id"));
        if (parameter == nullptr) return {};
        const auto index = static_cast<size_t>(parameter->getParameterIndex());
        if (seen[index]) return {};
        seen[index] = true;

        const double value = child->getDoubleAttribute("value", 0.0);
        const auto& range = parameter->getNormalisableRange();
        if (!std::isfinite(value) || value < static_cast<double>(range.start) - 0.001
            || value > static_cast<double>(range.end) + 0.001)
            return {};
        tree.appendChild(parameterChild(*parameter, value), nullptr);
    }

    for (auto* p : all)
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*>(p);
        if (parameter == nullptr || seen[static_cast<size_t>(p->getParameterIndex())]) continue;
        const auto& parameterId = parameter->getParameterID();
        if (lastSchemaWithout(parameterId) < schema) return {};
        tree.appendChild(
            parameterChild(*parameter, addedAsZero(parameterId) ? 0.0f : parameter->convertFrom0to1(parameter->getDefaultValue())),
            nullptr);
    }

    tree.setProperty("schema", currentSchema, nullptr);
    return tree;
}
} // namespace

void VrProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty("schema", currentSchema, nullptr);
    if (auto xml = state.createXml()) copyXmlToBinary(*xml, destination);
}

void VrProcessor::setStateInformation(const void* data, int size) { restoreState(data, size); }

bool VrProcessor::restoreState(const void* data, int size)
{
    // Whatever the reader or the checks throw (an allocation that fails, say) refuses the state
    // before anything is applied; the host and the window only ever see true or false.
    juce::ValueTree tree;
    try
    {
        tree = checkedState(parameters, data, size);
        if (!tree.isValid()) return false;
    }
    catch (...)
    {
        return false;
    }

    const WriteBatch batch(*this);
    try
    {
        // Applying sets every parameter through the framework's links to the new tree, and every
        // listener hears of it. Should that fail part way, the tree held before is put back, and so
        // is every value (a listener that failed may have kept a later one from hearing a change, so
        // the framework's own record of a value cannot be relied on to put it back).
        const auto before = parameters.copyState();
        std::vector<float> values;
        values.reserve(static_cast<size_t>(getParameters().size()));
        for (const auto* p : getParameters()) values.push_back(p->getValue());
        try
        {
            parameters.replaceState(tree);
        }
        catch (...)
        {
            parameters.replaceState(before);
            for (auto* p : getParameters())
                if (const auto value = values[static_cast<size_t>(p->getParameterIndex())]; p->getValue() != value)
                    p->setValueNotifyingHost(value);
            return false;
        }
    }
    catch (...)
    {
        return false;
    }
    panicRequested.exchange(true);
    return true;
}
