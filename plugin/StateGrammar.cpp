// The saved state's grammar, checked in one pass before the framework's XML reader sees the text.
//
// The reader is forgiving in ways that cost: it decodes malformed UTF-8 as ASCII markup, skips a
// processing instruction inside content and then steps back before it for ever, searches to the end
// of the text for the ';' of every '&', keeps every name in one sorted pool that each new name is
// inserted into, regrows an attribute value (copying all of it) for each reference in it,
// descends recursively into every element with content, and builds objects for every element and
// attribute at a cost far above that of their bytes. Rather than refusing those shapes one by
// one, only the narrow form the processor writes is admitted (see the header), and the counts whose
// cost grows faster than the text are bounded far above what the processor writes.
#include "StateGrammar.h"

#include <array>
#include <cstdint>

namespace stategrammar
{
namespace
{
// The '>' that do not close an empty element: the end of the declaration, of every start tag of
// an element with content and of every end tag. The reader descends once per such element; the
// processor writes three (declaration, and the root's two tags), so a state nested 30 elements
// below the root still reads, and the reader's recursion stays shallow on a host's small worker
// stack too.
constexpr int maximumCountedBrackets = 64;

// Distinct element and attribute names in the state. Each new name is inserted into the reader's
// sorted pool, costing the pool's size; the processor writes five (VireoState, PARAM, schema, id,
// value).
constexpr int maximumDistinctNames = 64;

// Attributes on one element. The processor writes at most two (PARAM: id and value).
constexpr int maximumAttributesPerElement = 16;

// Elements and attributes in the whole state. The reader builds an object for each, and a value
// tree node or property after it, at dozens of times the cost of a byte of text; the processor
// writes 9,473 (the root and its `schema`, and per parameter an element with two attributes).
constexpr int maximumElementsAndAttributes = 131072;

// References in the whole state. Each reference in an attribute value makes the reader copy the
// value read so far, so the value's length times its references is what one value costs (64 in a
// value at the size limit cost about six own saves); the processor writes none (its values are
// numbers, its IDs plain ASCII).
constexpr int maximumReferences = 64;

// True when the text is well-formed UTF-8: every character in its shortest spelling, none of them
// a surrogate or above U+10FFFF, no continuation byte without its lead and no sequence cut short.
//
// The reader forgives malformed sequences in ways of its own: a lone continuation byte reads as the
// ASCII character of its low seven bits (0xBC as '<', 0xA6 as '&'), an overlong sequence reads as
// the character it spells (0xC0 0xBC as '<'), and its steps forward and back over a malformed
// sequence differ in length. In well-formed UTF-8 every ASCII character is its own byte and no other
// byte takes part in one, so the grammar below, read byte by byte, sees exactly what the reader does.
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

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool startsName(char c) { return isLetter(c) || c == '_' || c == ':'; }
constexpr bool continuesName(char c) { return startsName(c) || isDigit(c) || c == '-' || c == '.'; }

// A byte that stands for itself in a value (but for its closing quote) or in content: every byte
// but '<', '&' and the control characters other than tab, line feed and carriage return. (Bytes of
// 0x80 and above belong to characters the UTF-8 check has already passed.)
constexpr bool isPlain(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x20 || c == '\t' || c == '\n' || c == '\r') && c != '<' && c != '&';
}

// The distinct names seen, in a fixed open-addressed table twice the size of their bound.
class NameSet
{
public:
    // Records the name; false once more distinct names than the bound have been seen.
    bool add(std::string_view name)
    {
        std::uint32_t hash = 2166136261u;
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        for (auto slot = hash % slots.size();; slot = (slot + 1) % slots.size())
        {
            if (slots[slot].empty())
            {
                slots[slot] = name;
                return ++count <= maximumDistinctNames;
            }
            if (slots[slot] == name) return true;
        }
    }

private:
    std::array<std::string_view, 2 * maximumDistinctNames> slots{};
    int count = 0;
};

class Scanner
{
public:
    explicit Scanner(std::string_view t) : text(t) {}

    bool document()
    {
        if (text.starts_with("<?xml") && !declaration()) return false;
        skipSpace();
        if (!element()) return false;
        skipSpace();
        return at == text.size();
    }

private:
    // The declaration, up to its first "?>".
    bool declaration()
    {
        for (at = 5; at + 1 < text.size(); ++at)
        {
            if (text[at] == '\0') return false;
            if (text[at] == '?' && text[at + 1] == '>')
            {
                at += 2;
                return counted();
            }
        }
        return false;
    }

    // The root element and everything in it, without recursion: the names of the elements still
    // open stand on a stack as deep as the bracket bound allows.
    bool element()
    {
        std::array<std::string_view, maximumCountedBrackets> open{};
        size_t depth = 0;
        if (!startTagOpening()) return false;
        for (;;)
        {
            // Inside a start tag, after its name.
            const auto tagName = lastName;
            std::array<std::string_view, maximumAttributesPerElement> attributes{};
            size_t attributeCount = 0;
            bool hasContent = false;
            for (;;)
            {
                const bool spaced = skipSpace();
                if (at < text.size() && text[at] == '>')
                {
                    ++at;
                    if (!counted()) return false;
                    hasContent = true;
                    break;
                }
                if (text.substr(at, 2) == "/>")
                {
                    at += 2;
                    break;
                }
                if (!spaced || !name()) return false;
                if (attributeCount == attributes.size() || !node()) return false;
                for (size_t i = 0; i < attributeCount; ++i)
                    if (attributes[i] == lastName) return false;
                attributes[attributeCount++] = lastName;
                skipSpace();
                if (!take('=')) return false;
                skipSpace();
                if (!value()) return false;
            }
            if (hasContent) open[depth++] = tagName;

            // Content, until the next start tag or until the end tag that closes the root.
            for (;;)
            {
                if (depth == 0) return true;
                if (at == text.size()) return false;
                const char c = text[at];
                if (c == '<')
                {
                    if (text.substr(at, 2) == "</")
                    {
                        at += 2;
                        const auto start = at;
                        while (at < text.size() && continuesName(text[at])) ++at;
                        if (text.substr(start, at - start) != open[depth - 1]) return false;
                        skipSpace();
                        if (!take('>') || !counted()) return false;
                        --depth;
                        continue;
                    }
                    if (!startTagOpening()) return false;
                    break;
                }
                if (!character()) return false;
            }
        }
    }

    // '<' and the element's name.
    bool startTagOpening() { return take('<') && name() && node(); }

    // A name, recorded among the distinct names and kept in lastName.
    bool name()
    {
        const auto start = at;
        if (at == text.size() || !startsName(text[at])) return false;
        while (at < text.size() && continuesName(text[at])) ++at;
        lastName = text.substr(start, at - start);
        return names.add(lastName);
    }

    // A quoted attribute value.
    bool value()
    {
        if (at == text.size() || (text[at] != '"' && text[at] != '\'')) return false;
        const char quote = text[at++];
        while (at < text.size())
        {
            if (text[at] == quote)
            {
                ++at;
                return true;
            }
            if (!character()) return false;
        }
        return false;
    }

    // One character of a value or of content, or one reference.
    bool character()
    {
        if (text[at] == '&') return reference();
        if (!isPlain(text[at])) return false;
        ++at;
        return true;
    }

    // One of the five named references or a numeric one, closed by ';'.
    bool reference()
    {
        if (++references > maximumReferences) return false;
        const auto rest = text.substr(at + 1);
        for (const std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (rest.starts_with(named))
            {
                at += 1 + named.size();
                return true;
            }
        if (!rest.starts_with("#")) return false;
        const bool hexadecimal = rest.starts_with("#x");
        const size_t maximumDigits = hexadecimal ? 6 : 7;
        size_t i = hexadecimal ? 2 : 1;
        std::uint32_t code = 0;
        for (; i < rest.size() && i - (hexadecimal ? 2 : 1) <= maximumDigits; ++i)
        {
            const char c = rest[i];
            int digit = -1;
            if (isDigit(c))
                digit = c - '0';
            else if (hexadecimal && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hexadecimal && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0) break;
            code = code * (hexadecimal ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        }
        const size_t digits = i - (hexadecimal ? 2 : 1);
        if (digits == 0 || digits > maximumDigits || i == rest.size() || rest[i] != ';') return false;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += 1 + i + 1;
        return true;
    }

    // Steps over whitespace; true when there was some.
    bool skipSpace()
    {
        const auto start = at;
        while (at < text.size() && isSpace(text[at])) ++at;
        return at != start;
    }

    bool take(char c)
    {
        if (at == text.size() || text[at] != c) return false;
        ++at;
        return true;
    }

    // Counts one '>' that does not close an empty element.
    bool counted() { return ++brackets <= maximumCountedBrackets; }

    // Counts one element or attribute.
    bool node() { return ++nodes <= maximumElementsAndAttributes; }

    std::string_view text;
    size_t at = 0;
    std::string_view lastName;
    NameSet names;
    int brackets = 0;
    int nodes = 0;
    int references = 0;
};
} // namespace

bool admits(std::string_view text) { return wellFormedUtf8(text) && Scanner(text).document(); }
} // namespace stategrammar
