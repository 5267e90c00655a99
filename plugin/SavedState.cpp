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
    if (data == nullptr || size < 1 || size > maximumStateBytes || !stategrammar::admits(readersText(data, size)))
        return false;
    const auto xml = getXmlFromBinary(data, size);
    // The root's letter case is not significant when reading; the tree applied has the usual name.
    if (xml == nullptr || !xml->hasTagName("VireoState")) return false;

    const auto read = juce::ValueTree::fromXml(*xml);
    const int schema = static_cast<int>(read.getProperty("schema", 1));
    if (schema < 1 || schema > currentSchema) return false;

    const auto& all = getParameters();
    const int expected = schema == currentSchema ? all.size() : schemaCounts[static_cast<size_t>(schema - 1)];
    if (read.getNumChildren() != expected) return false;

    // The tree applied is built anew from what was checked: the root and, per parameter, its ID and
    // the number it plays. So the next save holds exactly the numbers applied, never the text read
    // (a value is read up to its first character that is not part of a number, and the XML writer
    // spells a character outside ASCII as a numeric reference), and nothing foreign is carried along:
    // every save is the processor's own form, far inside the grammar's bounds (three counted
    // brackets, five names, no reference, well under 200 kB).
    juce::ValueTree tree("VireoState");
    std::vector<bool> seen(static_cast<size_t>(all.size()), false);
    for (const auto& child : read)
    {
        const auto* parameter = parameters.getParameter(child.getProperty("id").toString());
        if (parameter == nullptr) return false;
        const auto index = static_cast<size_t>(parameter->getParameterIndex());
        if (seen[index]) return false;
        seen[index] = true;

        const double value = child.getProperty("value", 0.0);
        const auto& range = parameter->getNormalisableRange();
        if (!std::isfinite(value) || value < static_cast<double>(range.start) - 0.001
            || value > static_cast<double>(range.end) + 0.001)
            return false;
        tree.appendChild(parameterChild(*parameter, value), nullptr);
    }

    for (auto* p : all)
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*>(p);
        if (parameter == nullptr || seen[static_cast<size_t>(p->getParameterIndex())]) continue;
        const auto& parameterId = parameter->getParameterID();
        if (lastSchemaWithout(parameterId) < schema) return false;
        tree.appendChild(
            parameterChild(*parameter, addedAsZero(parameterId) ? 0.0f : parameter->convertFrom0to1(parameter->getDefaultValue())),
            nullptr);
    }

    tree.setProperty("schema", currentSchema, nullptr);
    const WriteBatch batch(*this);
    parameters.replaceState(tree);
    panicRequested.exchange(true);
    return true;
}
