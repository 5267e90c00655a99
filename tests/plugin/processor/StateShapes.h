// State texts of the shapes that cost the framework's XML reader more than their length: the
// processor's own save with crafted markup put in, each filled up to the size limit of a state.
// Shared by the saved-state tests and the restore benchmark.
#pragma once

#include <juce_core/juce_core.h>

#include <cctype>
#include <string>

namespace statetest
{
// The most bytes a state may have, and the most text that fits in one: the 8-byte header and the
// closing zero take the rest.
constexpr size_t stateLimit = 4 * 1024 * 1024;
constexpr size_t textLimit = stateLimit - 9;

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

// The text with markup put in after the root's opening tag (as content of the root), after the
// root's name (as attributes of the root), or as content of the first child.
inline std::string inRoot(std::string text, const std::string& markup)
{
    return text.insert(text.find('>', text.find("<VireoState")) + 1, markup);
}
inline std::string onRoot(std::string text, const std::string& attributes)
{
    return text.insert(text.find("<VireoState") + 11, attributes);
}
inline std::string inFirstChild(std::string text, const std::string& markup)
{
    const auto end = text.find("/>", text.find("<PARAM"));
    return text.replace(end, 2, ">" + markup + "</PARAM>");
}

// The bytes left for markup put into the text before its state reaches the size limit.
inline size_t roomIn(const std::string& text, size_t fixed = 0) { return textLimit - text.size() - fixed; }

// `count` copies of the unit, the number n in it counting up from 0 where the unit has "#".
inline std::string numbered(const std::string& unit, int count)
{
    std::string out;
    const auto hash = unit.find('#');
    for (int n = 0; n < count; ++n)
        out += hash == std::string::npos ? unit : unit.substr(0, hash) + std::to_string(n) + unit.substr(hash + 1);
    return out;
}

// Markup of units that each name a distinct number, in descending order (so that each new name
// sorts before all earlier ones), as many as fit in the room.
template <typename Unit> std::string descending(size_t room, Unit unit)
{
    std::string markup;
    for (int n = 9999999; markup.size() + unit(n).size() <= room; --n) markup += unit(n);
    return markup;
}

// The reader's costly shapes at the size limit, each put into the processor's own save.
// A processing instruction in the root's content and text after it.
inline std::string instructionInContentAtLimit(const std::string& saved)
{
    return inRoot(saved, "<?x?>" + std::string(roomIn(saved, 5), 'y'));
}
// A run of '&' without ';', and an 'x'.
inline std::string ampersandsAtLimit(const std::string& saved)
{
    return inRoot(saved, std::string(roomIn(saved, 1), '&') + "x");
}
// Distinct attribute names on the root.
inline std::string distinctAttributesAtLimit(const std::string& saved)
{
    return onRoot(saved, descending(roomIn(saved), [](int n) { return " a" + std::to_string(n) + "=\"0\""; }));
}
// Distinct names of empty elements in the root.
inline std::string distinctElementsAtLimit(const std::string& saved)
{
    return inRoot(saved, descending(roomIn(saved), [](int n) { return "<e" + std::to_string(n) + "/>"; }));
}
// One foreign attribute on the root whose value is `&lt;` throughout.
inline std::string referencesInOneValueAtLimit(const std::string& saved)
{
    std::string value;
    for (size_t i = 0; i < roomIn(saved, 8) / 4; ++i) value += "&lt;";
    return onRoot(saved, " note=\"" + value + "\"");
}

// The processor's form with foreign parts at the size limit, at the most the bounds admit.
// One foreign attribute on the root, its 64 references at the end (each copies the value read so far).
inline std::string referencesAtTheEndOfALongValueAtLimit(const std::string& saved)
{
    return onRoot(saved, " note=\"" + std::string(roomIn(saved, 9 + 64 * 4), 'v') + numbered("&lt;", 64) + "\"");
}
// The elements and attributes in a text from its root on: each element's name follows a '<', each
// attribute's value an '=' and a quote.
inline int nodesIn(const std::string& text)
{
    int count = 0;
    for (size_t i = text.find("<VireoState"); i + 1 < text.size(); ++i)
        if ((text[i] == '<' && std::isalpha(static_cast<unsigned char>(text[i + 1]))) || (text[i] == '=' && (text[i + 1] == '"' || text[i + 1] == '\'')))
            ++count;
    return count;
}

// The most elements and attributes a state may hold, in all.
constexpr int mostNodes = 131072;

// `count` foreign elements in the first child, each with the given number of attributes.
inline std::string elementsInFirstChild(const std::string& saved, int attributes, int count)
{
    return inFirstChild(saved, numbered("<x" + numbered(" a#=\"\"", attributes) + "/>", count));
}
// Empty foreign elements in the first child, as many as fit.
inline std::string emptyElementsAtLimit(const std::string& saved)
{
    return elementsInFirstChild(saved, 0, static_cast<int>(roomIn(saved, 10) / 4));
}
// As many empty foreign elements, or elements with 16 attributes, as the state may hold.
inline std::string mostEmptyElements(const std::string& saved)
{
    return elementsInFirstChild(saved, 0, mostNodes - nodesIn(saved));
}
inline std::string mostAttributes(const std::string& saved)
{
    return elementsInFirstChild(saved, 16, (mostNodes - nodesIn(saved)) / 17);
}
// Text in the first child.
inline std::string textAtLimit(const std::string& saved) { return inFirstChild(saved, std::string(roomIn(saved, 10), 't')); }
// As many attributes as the state may hold, 16 to an element, each with a value of one character,
// filled up to the size limit with text.
inline std::string mostAttributesWithValues(const std::string& saved)
{
    const auto elements = numbered("<x" + numbered(" a#=\"0\"", 16) + "/>", (mostNodes - nodesIn(saved)) / 17);
    return inFirstChild(saved, elements + std::string(roomIn(saved, 10 + elements.size()), 't'));
}
// One foreign attribute on the root whose value fills the state.
inline std::string oneLongValueAtLimit(const std::string& saved)
{
    return onRoot(saved, " note=\"" + std::string(roomIn(saved, 8), 'v') + "\"");
}
// Foreign attributes on the root and on a parameter that the framework would read as blocks of
// the largest size there is, of 10^9 and of 10^11 bytes.
inline std::string base64Blocks(const std::string& saved)
{
    const std::string blocks = " base64:a=\"-1.\" base64:b=\"1000000000.\" base64:c=\"100000000000.\"";
    auto text = onRoot(saved, blocks);
    return text.insert(text.find("<PARAM") + 6, blocks);
}
} // namespace statetest
