// States whose text is not well-formed UTF-8. The framework's XML reader takes a stray byte or an
// overlong sequence for an ASCII character (0xBC reads as '<', 0xA6 as '&', 0xC1 0x9B as '['), so
// markup spelled that way would slip past the checks made before reading: such states are refused
// wherever the bytes stand, and nothing changes. Characters outside ASCII that are spelled
// correctly read as before.
#include "SanitizerBuild.h"
#include "StateSupport.h"

#include <pthread.h>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

using namespace statetest;

namespace
{
// The markup characters of the reader, and the bytes it decodes to each of them: a lone
// continuation byte carries the characters 0x00-0x3F in its low bits ('<' as 0xBC); '[' and ']'
// lie above, and only an overlong sequence spells them.
constexpr std::string_view markup = "!\"&'/;<>?[]";

std::string overlong(char c)
{
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

std::string stray(char c) { return c < 0x40 ? std::string(1, static_cast<char>(0x80 | c)) : overlong(c); }

// The four kinds of place a stray byte can stand in a state's text.
enum class Place
{
    value,
    id,
    betweenElements,
    header
};

constexpr std::array places{Place::value, Place::id, Place::betweenElements, Place::header};

const char* nameOf(Place place)
{
    switch (place)
    {
        case Place::value: return "in gain's value";
        case Place::id: return "in gain's id";
        case Place::betweenElements: return "between elements";
        default: return "in the XML header";
    }
}

std::string insertedAt(std::string text, size_t at, const std::string& bytes)
{
    if (at == std::string::npos) throw std::runtime_error("no such place");
    text.insert(at, bytes);
    return text;
}

// The text with the bytes put in at one place: inside gain's value ("0.<bytes>5"), at the end of
// gain's id, after the first child, or before the end of the XML header.
std::string placed(const std::string& text, Place place, const std::string& bytes)
{
    switch (place)
    {
        case Place::value: return withValue(text, "gain", "0." + bytes + "5");
        case Place::id: return insertedAt(text, text.find(" id=\"gain\"") + 9, bytes);
        case Place::betweenElements: return insertedAt(text, text.find("/>") + 2, bytes);
        default: return insertedAt(text, text.find("?>"), bytes);
    }
}

// Foreign elements nested `depth` deep before the root's closing tag, their angle brackets spelled
// with the given bytes.
std::string nested(const std::string& text, int depth, const std::string& open, const std::string& close)
{
    std::string elements;
    elements.reserve(static_cast<size_t>(depth) * (2 * open.size() + 2 * close.size() + 3));
    for (int i = 0; i < depth; ++i) elements += open + "x" + close;
    for (int i = 0; i < depth; ++i) elements += open + "/x" + close;
    return insertedAt(text, text.rfind("</VireoState>"), elements);
}

// The state with a document type that defines the entity `a` as 0.25, its '<' spelled with the
// given bytes, in front of the root, and gain's value written as that entity.
std::string withDocumentType(const std::string& text, const std::string& open)
{
    const auto withEntity = withValue(text, "gain", "&a;");
    return insertedAt(withEntity, withEntity.find("<VireoState"), open + "!DOCTYPE VireoState [ <!ENTITY a \"0.25\"> ]>");
}

struct Case
{
    std::string name;
    juce::MemoryBlock state;
    bool accepted;
};

// A 50,000-deep nesting in three spellings: plain, with stray bytes, with overlong sequences.
std::vector<Case> deepNestings(const std::string& text)
{
    std::vector<Case> cases;
    cases.push_back({"50,000 nested elements", binaryOfText(nested(text, 50000, "<", ">")), false});
    cases.push_back({"50,000 nested elements spelled <BC> <BE>", binaryOfText(nested(text, 50000, "\xBC", "\xBE")), false});
    cases.push_back({"50,000 nested elements spelled <C0 BC> <C0 BE>",
                     binaryOfText(nested(text, 50000, overlong('<'), overlong('>'))), false});
    return cases;
}

// Runs the job on a thread of its own with a stack of the given size, as a host's worker thread
// may have, and waits for it.
void onStackOf(size_t bytes, std::function<void()> job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* j) -> void*
        {
            (*static_cast<std::function<void()>*>(j))();
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) throw std::runtime_error("no thread");
    pthread_join(thread, nullptr);
}

// The hexadecimal spelling of bytes, for case names.
std::string hexOf(const std::string& bytes)
{
    std::string out;
    for (const unsigned char b : bytes)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        if (!out.empty()) out += ' ';
        out += {digits[b >> 4], digits[b & 15]};
    }
    return "<" + out + ">";
}
} // namespace

// Every crafted state, given as the host restores it and as the window's Open does: refused both
// times with nothing changed, or accepted, and then saved, restored and saved again to the same
// bytes.
TEST(StateStrayBytes, StrayBytesAreRefusedWhereverTheyStand)
{
    VrProcessor source;
    scramble(source, 7);
    const auto text = textOf(stateOf(source));

    VrProcessor target, second;
    scramble(target, 8);
    auto current = test::values(target);
    int accepted = 0;
    auto check = [&](const Case& c)
    {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<int>(c.state.getSize());
        target.panicRequested.store(false);
        target.setStateInformation(c.state.getData(), size);
        EXPECT_EQ(target.panicRequested.exchange(false), c.accepted) << "as the host restores it";
        EXPECT_EQ(target.restoreState(c.state.getData(), size), c.accepted) << "as the window opens it";
        EXPECT_EQ(target.panicRequested.load(), c.accepted);
        if (!c.accepted)
        {
            EXPECT_EQ(test::values(target), current);
            return;
        }
        ++accepted;
        const auto saved = stateOf(target);
        EXPECT_TRUE(restore(second, saved));
        EXPECT_TRUE(stateOf(second) == saved);
        current = test::values(target);
    };
    auto add = [&](std::string name, const std::string& crafted, bool accepted)
    { check({std::move(name), binaryOfText(crafted), accepted}); };

    // The states found by fuzzing: a crash (the nesting spelled <BC> <BE>), an entity expanded
    // (the document type spelled <BC>), and a hang, gain 0.<BB A6>0, among the pairs below.
    for (const auto& c : deepNestings(text)) check(c);
    add("document type spelled <BC>", withDocumentType(text, "\xBC"), false);
    add("document type spelled <C0 BC>", withDocumentType(text, overlong('<')), false);
    add("document type", withDocumentType(text, "<"), false);

    // Every lone byte of 0x80 and above at each kind of place.
    for (const auto place : places)
        for (int b = 0x80; b <= 0xFF; ++b)
        {
            const std::string bytes(1, static_cast<char>(b));
            add(hexOf(bytes) + " " + nameOf(place), placed(text, place, bytes), false);
        }

    // Sequences of more than one byte at each kind of place: the malformed ones (overlong, a
    // surrogate, above U+10FFFF, cut short, a stray byte next to a character) are refused; the
    // well-formed ones read as they did. A number read stops at such a character (gain reads 0.),
    // an unknown id refuses the state, and the reader skips text between elements and inside the
    // header. Under the sanitizers, where every accepted state takes long to read and save, one
    // well-formed character of each length.
    const std::vector<std::string> malformed{
        "\xC0\x80",     "\xC1\xBF",         "\xE0\x80\x80",     "\xE0\x9F\xBF", "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF", "\xED\xA0\x80",     "\xED\xBF\xBF",     "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xC3",         "\xE2\x82",         "\xF0\x9F\x8E",     "\xA9\xC3",     "\xC3\xA9\xA9",
    };
    std::vector<std::string> wellFormed{
        "\xC3\xA9",     "\xE2\x82\xAC",     "\xF0\x9F\x8E\xB9", "\xC2\x80",     "\xE0\xA0\x80",
        "\xED\x9F\xBF", "\xEE\x80\x80",     "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
    };
    if (testbuild::sanitized) wellFormed.resize(3);
    for (const auto place : places)
    {
        for (const auto& bytes : malformed) add(hexOf(bytes) + " " + nameOf(place), placed(text, place, bytes), false);
        for (const auto& bytes : wellFormed)
            add(hexOf(bytes) + " " + nameOf(place), placed(text, place, bytes), place != Place::id);
    }

    // The reader takes only as many bytes as the length in the header names: a length that ends
    // the text inside a character leaves it cut short, though the bytes after are its own.
    {
        const auto crafted = placed(text, Place::betweenElements, "\xE2\x82\xAC");
        auto state = binaryOfText(crafted);
        const auto length = crafted.find("\xE2") + 1;
        for (size_t i = 0; i < 4; ++i) static_cast<juce::uint8*>(state.getData())[4 + i] = static_cast<juce::uint8>(length >> (8 * i));
        check({"a length that ends the text after the first byte of <E2 82 AC>", state, false});
    }

    // Every pair of the spellings of the markup characters in a value; the reader took ";&" for
    // an entity without end and stepped over the same two bytes for ever.
    for (char first : markup)
        for (char second : markup)
        {
            const auto bytes = stray(first) + stray(second);
            add("gain 0." + hexOf(bytes) + "0 (" + first + second + ")", withValue(text, "gain", "0." + bytes + "0"), false);
        }

    // The well-formed characters at every place but the id.
    EXPECT_EQ(accepted, static_cast<int>(3 * wellFormed.size()));
}

// A host may restore a state on a worker thread with a stack far smaller than the main thread's:
// the deep nestings are refused there too, before the reader descends, while a state nested as deep
// as the guard allows still reads on that stack.
TEST(StateStrayBytes, DeepNestingIsRefusedOnASmallStack)
{
    VrProcessor source;
    scramble(source, 9);
    const auto text = textOf(stateOf(source));
    auto cases = deepNestings(text);
    cases.push_back({"64 counted brackets", binaryOfText(nestedWithoutHeader(text)), true});

    VrProcessor target;
    scramble(target, 10);
    std::vector<std::pair<bool, bool>> outcomes; // applied, and the parameters changed
    onStackOf(256 * 1024,
              [&]
              {
                  for (const auto& c : cases)
                  {
                      const auto before = test::values(target);
                      const bool applied = target.restoreState(c.state.getData(), static_cast<int>(c.state.getSize()));
                      outcomes.emplace_back(applied, test::values(target) != before);
                  }
              });
    ASSERT_EQ(outcomes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(outcomes[i].first, cases[i].accepted) << cases[i].name;
        EXPECT_EQ(outcomes[i].second, cases[i].accepted) << cases[i].name;
    }
    EXPECT_EQ(test::values(target), test::values(source));
}
