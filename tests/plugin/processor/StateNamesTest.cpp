// A state's names mean nothing but themselves. The framework turns an attribute named "base64:..."
// into a block of the size its value names when it builds a value tree from XML: a 40-byte state
// once asked for the largest block there is and took the host down, one of 48 bytes held 2 GB for
// 23 seconds. Such attributes anywhere (on the root, on a parameter, in a foreign element, in place
// of or beside the names the processor reads) are read as the foreign text they are: a state the
// rule refuses is refused, one it accepts plays and saves exactly its source, and nothing is
// allocated for them (the sanitizer build reports any allocation too large to be made).
#include "StateSupport.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace statetest;

namespace
{
// The text with one attribute of the given parameter's element renamed.
std::string renamed(std::string text, const std::string& id, const std::string& from, const std::string& to)
{
    const auto [start, end] = elementOf(text, id);
    const auto at = text.find(" " + from + "=\"", start);
    if (at == std::string::npos || at > end) throw std::runtime_error("no " + from + " on " + id);
    return text.replace(at + 1, from.size(), to);
}

// The text with attributes put on the given parameter's element, after its name.
std::string onParameter(std::string text, const std::string& id, const std::string& attributes)
{
    return text.insert(elementOf(text, id).first + 6, attributes);
}

// A parameter that the source holds at 0 in its own range, which a child without a value reads as.
std::string parameterAtZero(VrProcessor& source)
{
    for (auto* p : test::all(source))
        if (p->convertFrom0to1(p->getValue()) == 0.0f) return p->getParameterID().toStdString();
    throw std::runtime_error("no parameter at 0");
}
} // namespace

TEST(StateNames, Base64AttributesAreForeignTextWhereverTheyStand)
{
    VrProcessor source;
    scramble(source, 17);
    const auto saved = textOf(stateOf(source));
    const auto zero = parameterAtZero(source);
    const auto block = [](const std::string& name, const std::string& size) { return " base64:" + name + "=\"" + size + ".\""; };
    const std::string largest = "-1", billion = "1000000000", beyondMemory = "100000000000", manyMegabytes = "200000000";

    const std::vector<Crafted> cases{
        {"the 40-byte state: the largest block on an empty root", "<VireoState schema=\"11\"" + block("a", largest) + "/>", false},
        {"the 48-byte state: a block of 10^9 bytes on an empty root", "<VireoState schema=\"11\"" + block("a", billion) + "/>", false},
        {"the largest block on the root", onRoot(saved, block("a", largest)), true},
        {"10^9 bytes on the root", onRoot(saved, block("a", billion)), true},
        {"10^11 bytes on the root", onRoot(saved, block("a", beyondMemory)), true},
        {"the largest block on a parameter", onParameter(saved, "gain", block("a", largest)), true},
        {"four blocks of 200 MB on a parameter",
         onParameter(saved, "gain", block("a", manyMegabytes) + block("b", manyMegabytes) + block("c", manyMegabytes) + block("d", manyMegabytes)),
         true},
        {"several sizes on the root", onRoot(saved, block("a", largest) + block("b", billion) + block("c", beyondMemory)), true},
        {"in a foreign element in a parameter", inFirstChild(saved, "<x" + block("a", largest) + "/>"), true},
        {"in a foreign element in the root, one child too many", inRoot(saved, "<x" + block("a", largest) + "/>"), false},
        {"base64:id in place of id", renamed(saved, "gain", "id", "base64:id"), false},
        {"base64:id beside id", onParameter(saved, "gain", block("id", largest)), true},
        {"base64:value in place of value (read as absent: 0)",
         renamed(withValue(saved, zero, largest + "."), zero, "value", "base64:value"), true},
        {"base64:value beside value", onParameter(saved, "gain", block("value", billion)), true},
        {"base64:schema in place of schema (read as schema 1: too many children)",
         std::string(saved).replace(saved.find(" schema=\""), 7, " base64:schema"), false},
        {"base64:schema beside schema", onRoot(saved, block("schema", largest)), true},
    };
    expectOutcomes(source, cases);
}
