// The saved state: all parameter values as the framework's binary XML, stamped with the schema
// number, and the all-or-nothing reader that brings states of every earlier schema up to date.
#include "VrProcessor.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
constexpr int currentSchema = 11;
constexpr int maximumStateBytes = 4 * 1024 * 1024;

// The framework's XML reader descends recursively into every element that has content, and into
// the text of an unknown entity that looks like markup, so a crafted state nested deeply enough
// exhausts the stack. Every such descent starts at a '>' that does not close an empty element;
// the processor's own states have three of them (ending the header and the root's two tags), and
// a text with more than this many is refused unread. Document type declarations, which the
// processor never writes, are refused too: they define the entities the reader would expand.
constexpr int maximumOpeningBrackets = 64;

bool safeToRead(const void* data, int size)
{
    if (size <= 8) return true; // too short to hold any text; the reader finds nothing
    const std::string_view text(static_cast<const char*>(data) + 8, static_cast<size_t>(size - 8));
    if (text.find("<!DOCTYPE") != std::string_view::npos) return false;
    int opening = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '>' && (i == 0 || text[i - 1] != '/') && ++opening > maximumOpeningBrackets) return false;
    return true;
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
    if (data == nullptr || size < 1 || size > maximumStateBytes || !safeToRead(data, size)) return false;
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
    // (a value is read up to its first byte that is not part of a number, and the XML writer spells
    // a lone byte of 0x80 or above as another character), and nothing foreign is carried along:
    // every save is the processor's own form, far inside the reader's limits (three counted
    // brackets, well under 200 kB).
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
