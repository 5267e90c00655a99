// State texts of the shapes that cost the framework's XML reader more than their length: the
// processor's own save with crafted markup put in, each filled up to the size limit of a state.
// Shared by the saved-state tests and the restore benchmark.
#pragma once

#include <juce_core/juce_core.h>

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
} // namespace statetest
