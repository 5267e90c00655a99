// The saved state: all parameter values as the framework's binary XML, stamped with the schema
// number, and the all-or-nothing reader that brings states of every earlier schema up to date.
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
// the checks look at the bytes after one too.)
std::string_view readersText(const void* data, int size)
{
    if (size <= 8) return {};
    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0) return {};
    return {bytes + 8, static_cast<size_t>(std::min(size - 8, length))};
}

// True when the text is well-formed UTF-8: every character in its shortest spelling, none of them
// a surrogate or above U+10FFFF, no continuation byte without its lead and no sequence cut short.
bool wellFormedUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The number of continuation bytes after the lead, and the range the first of them must lie
        // in; the narrower ranges exclude overlong spellings, surrogates and values above U+10FFFF.
        size_t continuations = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            continuations = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            continuations = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            continuations = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        else
            return false;
        if (text.size() - i <= continuations) return false;
        for (size_t k = 1; k <= continuations; ++k)
        {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < low || byte > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        i += continuations + 1;
    }
    return true;
}

// The checks made before the framework's XML reader sees a state's text.
//
// The reader decodes the text as UTF-8 but forgives malformed sequences in ways of its own: a lone
// continuation byte reads as the ASCII character of its low seven bits (0xBC as '<', 0xA6 as '&'),
// an overlong sequence reads as the character it spells (0xC0 0xBC as '<'), and its steps forward
// and back over a malformed sequence differ in length, so it can read the same bytes again and
// again without end. A text that is not well-formed UTF-8 is therefore refused first. In the rest,
// every ASCII character is its own byte and no other byte takes part in one, and the reader steps
// over every character as a whole: the byte checks below see exactly the characters it reads.
//
// The reader descends recursively into every element that has content, and into the text of an
// unknown entity that looks like markup, so a crafted state nested deeply enough exhausts the
// stack. Every such descent starts at a '>' that does not close an empty element; the processor's
// own states have three of them (ending the header and the root's two tags), and a text with more
// than this many is refused unread. Document type declarations, which the processor never writes,
// are refused too: they define the entities the reader would expand.
constexpr int maximumOpeningBrackets = 64;

// Two more shapes lead the reader past the end of the text it reads. It steps over the character
// that ends the digits of a hexadecimal character reference ("&#x41"), so digits that run into the
// end of the text (or a zero byte) take it beyond; and it parses the name of an unknown entity
// that begins with '<' ("&<a ...;") a second time, as elements in a string of its own, whose end
// such a reference runs past in the same way. Neither is well-formed XML; both are refused. This
// finds the first.
bool referenceRunsOffTheEnd(std::string_view text)
{
    auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (auto at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 1))
    {
        auto end = at + 2;
        if (end == text.size() || (text[end] != 'x' && text[end] != 'X')) continue;
        // The reader takes at most eight digits; a ninth ends the reference on a digit.
        ++end;
        for (int digits = 0; digits < 8 && end < text.size() && hexDigit(text[end]); ++digits) ++end;
        if (end == text.size() || text[end] == '\0') return true;
    }
    return false;
}

bool safeToRead(const void* data, int size)
{
    const auto text = readersText(data, size);
    if (!wellFormedUtf8(text) || text.find("<!DOCTYPE") != std::string_view::npos) return false;
    if (referenceRunsOffTheEnd(text) || text.find("&<") != std::string_view::npos) return false;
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
    // (a value is read up to its first character that is not part of a number, and the XML writer
    // spells a character outside ASCII as a numeric reference), and nothing foreign is carried along:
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
