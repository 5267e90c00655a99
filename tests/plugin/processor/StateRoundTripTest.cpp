// What loads is what saves: a state the processor accepts plays the values it saves next, and its
// save reads back to the same bytes and the same sound. Damaged values, missing values, foreign
// markup, and thousands of states mutated from every profile's own state.
#include "SanitizerBuild.h"
#include "StateSupport.h"

#include <functional>
#include <optional>

using namespace statetest;

namespace
{
// Under the sanitizers the processor runs many times slower: the mutation test then tries fewer
// states per profile.
constexpr int mutationsPerProfile = testbuild::sanitized ? 10 : 200;

constexpr int profiles = 11;

// The state text of each profile: one processor switched to each in turn, all else at its defaults.
std::vector<std::string> savedTexts()
{
    std::vector<std::string> texts;
    VrProcessor source;
    for (int profile = 0; profile < profiles; ++profile)
    {
        source.selectEngine(profile);
        texts.push_back(textOf(stateOf(source)));
    }
    return texts;
}

// The number of '>' that the reader counts against its nesting limit: those that do not close an
// empty element.
int openingBrackets(const std::string& text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '>' && (i == 0 || text[i - 1] != '/')) ++count;
    return count;
}

// A state without the XML header with a foreign attribute on the root, single-quoted, holding
// 700,000 double quotes (each of which the XML writer spells as six bytes).
std::string foreignQuotes(const std::string& saved)
{
    auto text = withoutHeader(saved);
    std::string attribute = " note='";
    attribute.append(700000, '"');
    attribute += '\'';
    text.insert(text.find("<VireoState") + 11, attribute);
    return text;
}

// One middle C played on a freshly prepared processor: every sample of eight blocks.
std::vector<float> playMiddleC(VrProcessor& p)
{
    std::vector<float> out;
    for (int b = 0; b < 8; ++b)
    {
        std::vector<test::Event> events;
        if (b == 0) events.push_back({0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))});
        const auto buffer = test::block(p, 512, events);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.insert(out.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + buffer.getNumSamples());
    }
    return out;
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

// Random damage to a state text: bit flips, bytes of 0x80 and above put in or written over, markup
// characters put in, plainly or in the spellings the XML reader takes for them, characters outside
// ASCII put in, attributes deleted, the text cut short. Most edits land inside a value, where a
// damaged state often still reads.
std::string mutate(std::string text, std::mt19937& random)
{
    // A byte of 0x80 or above: half of them a digit with its top bit set, as one flipped bit leaves
    // it in a number.
    auto highByte = [&random] { return static_cast<char>(random() % 2 == 0 ? 0xB0 + random() % 10 : 0x80 + random() % 0x80); };
    // A markup character as the reader decodes a lone continuation byte (0xBC for '<') or an
    // overlong sequence (0xC0 0xBC).
    auto strayMarkup = [&random]
    {
        const auto c = static_cast<unsigned char>("<>\"'=/&;!?"[random() % 10]);
        if (random() % 2 == 0) return std::string(1, static_cast<char>(0x80 | c));
        return std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    };
    // A character outside ASCII, well-formed, of two, three or four bytes.
    static constexpr std::array<const char*, 4> wellFormed{"\xC2\xB7", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB9"};
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < edits && !text.empty(); ++k)
    {
        size_t at = random() % text.size();
        if (random() % 4 != 0)
            if (const auto value = text.find(" value=\"", at); value != std::string::npos)
                at = std::min(text.size() - 1, value + 9 + random() % 3);
        // Damage kinds in twelfths: a bit flipped (3), a byte of 0x80 or above written over or put
        // in (1), one or two markup characters in the reader's spellings put in (1), a character
        // outside ASCII put in (3), an attribute deleted (value twice as often as id or schema)
        // (1), a markup character put in (2), the text cut short (1).
        switch (random() % 12)
        {
            case 0:
            case 1:
            case 2: text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8))); break;
            case 3:
                if (random() % 2 == 0)
                    text[at] = highByte();
                else
                    text.insert(at, 1 + random() % 3, highByte());
                break;
            case 4: text.insert(at, random() % 2 == 0 ? strayMarkup() : strayMarkup() + strayMarkup()); break;
            case 5:
            case 6:
            case 7: text.insert(at, wellFormed[random() % wellFormed.size()]); break;
            case 8:
            {
                static constexpr std::array<const char*, 4> names{" value=\"", " value=\"", " id=\"", " schema=\""};
                const auto from = text.find(names[random() % names.size()], at);
                if (from == std::string::npos) break;
                const auto to = text.find('"', text.find('"', from) + 1);
                if (to != std::string::npos) text.erase(from, to + 1 - from);
                break;
            }
            case 9:
            case 10: text.insert(at, 1, "<>\"'=/&;.-e0"[random() % 12]); break;
            default: text.resize(at); break;
        }
    }
    return text;
}

// A readable picture of the bytes around the first place two states differ.
std::string firstDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto x = textOf(a), y = textOf(b);
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    const auto from = at < 60 ? 0 : at - 60;
    return "at byte " + std::to_string(at) + ": ..." + x.substr(from, 120) + "... versus ..." + y.substr(from, 120) + "...";
}
} // namespace

// Damaged and missing values, and foreign markup that grows when written: each state is either
// refused (nothing changes) or accepted, and then what it plays is what it saves: the save reads
// back on a new processor to the same bytes, the same parameters and the same sound.
TEST(StateRoundTrip, DamagedValuesAndForeignMarkupPlayWhatTheySave)
{
    using Craft = std::function<std::string(const std::string&)>;
    auto value = [](const char* id, std::optional<std::string> bytes) -> Craft
    { return [=](const std::string& text) { return withValue(text, id, bytes); }; };
    const struct
    {
        const char* name;
        int profile;
        Craft craft;
        bool accepted;
        const char* id = nullptr; // the parameter whose value was damaged
        float plays = 0.0f;       // the value it holds afterwards
        bool silent = false;
    } cases[] = {
        // A character outside ASCII ends the number read; the XML writer would spell it as a
        // numeric reference, so the text kept would save as something else.
        {"gain 0.<C2 B7>", 0, value("gain", "0.\xC2\xB7"), true, "gain", 0.0f, true},
        {"p0_v3 8<C2 B8>.0", 0, value("p0_v3", "8\xC2\xB8.0"), true, "p0_v3", 8.0f},
        {"tx1_v68 8<C2 B2>.0", 2, value("tx1_v68", "8\xC2\xB2.0"), true, "tx1_v68", 8.0f},
        {"tx7_v104 11<C2 B1>0", 2, value("tx7_v104", "11\xC2\xB1" "0"), true, "tx7_v104", 11.0f},
        // The same bytes without their lead byte are not UTF-8: the reader would take each for the
        // ASCII character of its low seven bits (a digit here), so the state is refused.
        {"gain 0.<B7>", 0, value("gain", "0.\xB7"), false},
        {"p0_v3 8<B8>.0", 0, value("p0_v3", "8\xB8.0"), false},
        {"tx1_v68 8<B2>.0", 2, value("tx1_v68", "8\xB2.0"), false},
        {"tx7_v104 11<B1>0", 2, value("tx7_v104", "11\xB1" "0"), false},
        // A missing value reads as 0, checked and applied alike.
        {"fxTime without value", 0, value("fxTime", std::nullopt), true, "fxTime", 0.0f},
        {"p0_v0 without value (range 1..31)", 0, value("p0_v0", std::nullopt), false},
        // Markup the reader admits but the writer would carry and grow.
        {"64 brackets without the XML header", 0, nestedWithoutHeader, true},
        {"700,000 quotes in a foreign attribute without the XML header", 0, foreignQuotes, true},
    };
    // The crafted states are those described: 64 counted brackets and no header; over 800,000
    // bytes that the writer would spell in more than 4 MiB.
    const auto profileTexts = savedTexts();
    const auto& plain = profileTexts[0];
    ASSERT_EQ(openingBrackets(nestedWithoutHeader(plain)), 64);
    ASSERT_EQ(nestedWithoutHeader(plain).find("<?xml"), std::string::npos);
    ASSERT_GT(binaryOfText(foreignQuotes(plain)).getSize(), 800'000u);
    ASSERT_GT(binaryOfText(foreignQuotes(plain)).getSize() + 5 * 700'000, 4u * 1024 * 1024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto crafted = binaryOfText(c.craft(profileTexts[static_cast<size_t>(c.profile)]));

        VrProcessor first;
        first.prepareToPlay(48000.0, 512);
        const auto before = test::values(first);
        if (restore(first, crafted) != c.accepted)
        {
            ADD_FAILURE() << (c.accepted ? "refused" : "accepted");
            continue;
        }
        if (!c.accepted)
        {
            EXPECT_EQ(test::values(first), before);
            EXPECT_FALSE(first.panicRequested.load());
            continue;
        }
        if (c.id != nullptr) EXPECT_EQ(test::value(first, c.id), c.plays);

        const auto saved = stateOf(first);
        EXPECT_LE(saved.getSize(), 4u * 1024 * 1024);
        VrProcessor second;
        second.prepareToPlay(48000.0, 512);
        if (!restore(second, saved))
        {
            ADD_FAILURE() << "its save was refused";
            continue;
        }
        EXPECT_TRUE(stateOf(second) == saved) << firstDifference(saved, stateOf(second));
        EXPECT_EQ(test::values(second), test::values(first));

        const auto heard = playMiddleC(first);
        const auto heardAgain = playMiddleC(second);
        EXPECT_EQ(heardAgain, heard);
        if (!c.silent) EXPECT_GT(peakOf(heard), 0.01f);
    }
}

// States mutated at random (fixed seed) from every profile's own state: whichever the processor
// accepts saves bytes that it reads back and saves again unchanged.
TEST(StateRoundTrip, EveryAcceptedMutationSavesWhatItReadsBack)
{
    std::mt19937 random(2024);
    VrProcessor first, second;
    int accepted = 0, failures = 0;
    const auto profileTexts = savedTexts();
    for (int profile = 0; profile < profiles; ++profile)
    {
        const auto& original = profileTexts[static_cast<size_t>(profile)];
        for (int round = 0; round < mutationsPerProfile && failures < 5; ++round)
        {
            const auto mutated = mutate(original, random);
            auto block = binaryOfText(mutated);
            if (random() % 8 == 0) block.setSize(1 + random() % block.getSize()); // the bytes cut short
            if (!restore(first, block)) continue;
            ++accepted;

            const auto saved = stateOf(first);
            const bool readBack = restore(second, saved);
            const auto again = stateOf(second);
            if (readBack && again == saved) continue;
            ++failures;
            ADD_FAILURE() << "profile " << profile << ", round " << round << ": "
                          << (readBack ? firstDifference(saved, again) : std::string("its save was refused"));
        }
    }
    // Damage inside a value often leaves a state that reads: the test must see a good share of them.
    EXPECT_GT(accepted, profiles * mutationsPerProfile / 5);
}
