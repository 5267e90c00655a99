// The saved state: round trip, migration of every older schema, and refusal of bad states.
#include "StateSupport.h"

#include <random>

using namespace statetest;

// A scrambled instance is saved, restored into a new one and compared float for float, so the text
// in the state must carry each value without loss.
TEST(StateTest, SavedStateRestoresOnAFreshInstance)
{
    VrProcessor a;
    scramble(a, 1);
    const auto block = stateOf(a);
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    // The block starts with the magic number that JUCE puts before XML text, lowest byte first, so
    // the first byte is 0x56. The last byte is the zero that ends the text.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto xml = xmlOf(a);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("VireoState"));
    EXPECT_EQ(xml->getIntAttribute("schema"), 11);
    EXPECT_EQ(xml->getNumChildElements(), 3157);

    VrProcessor b;
    EXPECT_TRUE(restore(b, block));
    EXPECT_EQ(test::values(b), test::values(a));
    // A successful restore also requests a panic; the refusal tests rely on this flag staying
    // false.
    EXPECT_TRUE(b.panicRequested.load());
    // The source takes its own state back, and comparing with b shows that nothing in it moved.
    EXPECT_TRUE(restore(a, block));
    EXPECT_EQ(test::values(b), test::values(a));
}

// For each schema the source is written in the old layout and restored over a target holding other
// values. Every parameter must then come either from the state or from its fallback, never from
// what the target held before.
TEST(StateTest, EveryOlderSchemaMigrates)
{
    VrProcessor source;
    scramble(source, 2);
    const auto sourceValues = test::values(source);
    for (int schema = 1; schema <= 10; ++schema)
    {
        for (bool withSchema : {true, false})
        {
            // Only schema 1 may lack the attribute, so a state without it has to be read as schema
            // 1. That makes eleven rounds: two for schema 1 and one for each of 2 to 10.
            if (!withSchema && schema != 1) continue;
            // An older state covers the first count parameters in host order, which is why a bare
            // index comparison below can tell stored parameters from newer ones.
            const int count = schemaCounts[static_cast<size_t>(schema - 1)];
            VrProcessor target;
            // The seeds 101 to 110 differ from the source's 2, so a parameter the migration forgot
            // would keep a foreign value and fail the comparison.
            scramble(target, 100 + static_cast<unsigned>(schema));
            ASSERT_TRUE(restore(target, binaryOf(*olderState(source, count, schema, withSchema)))) << schema;
            const auto list = test::all(target);
            const auto restored = test::values(target);
            for (size_t i = 0; i < list.size(); ++i)
            {
                const auto id = list[i]->getParameterID();
                float expected = sourceValues[i];
                // Parameters beyond the old count get their default in plain units, except four
                // IDs that must come back as 0 whatever their default is.
                if (static_cast<int>(i) >= count)
                    expected = (id == "modelInit" || id == "fxModel" || id == "korgInit" || id == "classicInit")
                                   ? 0.0f
                                   : list[i]->convertFrom0to1(list[i]->getDefaultValue());
                ASSERT_EQ(restored[i], expected) << "schema " << schema << ", " << id;
            }
            // Saving after a migration writes the current schema, so an old state is upgraded by
            // one load and save.
            EXPECT_EQ(xmlOf(target)->getIntAttribute("schema"), 11);
        }
    }
}

// Each case damages a fresh copy of a valid state in a single way, so a refusal can be traced to
// that one rule. All cases then run against one target, whose values and panic flag must stay as
// they were.
TEST(StateTest, BadStatesAreRefusedAndChangeNothing)
{
    VrProcessor source;
    scramble(source, 3);
    auto valid = [&] { return xmlOf(source); };
    auto firstChild = [](juce::XmlElement& x) { return x.getChildElement(0); };

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    auto add = [&](const std::string& name, std::unique_ptr<juce::XmlElement> xml) {
        cases.emplace_back(name, binaryOf(*xml));
    };
    for (const char* schema : {"0", "12", "abc", "-1"})
    {
        auto x = valid();
        x->setAttribute("schema", schema);
        add(std::string("schema ") + schema, std::move(x));
    }
    {
        // The label and the list of children must agree: a complete current state that calls
        // itself schema 10 is refused.
        auto x = valid();
        x->setAttribute("schema", 10);
        add("schema 10 with every parameter", std::move(x));
    }
    {
        auto x = valid();
        x->removeChildElement(x->getChildElement(5), true);
        add("one child short", std::move(x));
    }
    {
        // The number of children stays right here. The first takes the second's ID, so one ID
        // appears twice and the first one's own is missing; a check of the count alone would let
        // this pass.
        auto x = valid();
        firstChild(*x)->setAttribute("id", x->getChildElement(1)->getStringAttribute("id"));
        add("duplicate ID", std::move(x));
    }
    {
        // Parameter IDs are matched by exact letter case, unlike the root's tag, which may differ
        // in case.
        auto x = valid();
        firstChild(*x)->setAttribute("id", "P0_v0");
        add("unknown ID (letter case)", std::move(x));
    }
    // These can be read as floating-point values but are not finite, so they need a check of their
    // own besides the range.
    for (const char* bad : {"nan", "inf", "-inf"})
    {
        auto x = valid();
        x->getChildByAttribute("id", "gain")->setAttribute("value", bad);
        add(std::string("value ") + bad, std::move(x));
    }
    {
        // The range ends at -15 and this is 0.002 below it. The tolerance test accepts 0.0005
        // below, so the limit for rounding errors lies between the two.
        auto x = valid();
        x->getChildByAttribute("id", "allSustain")->setAttribute("value", -15.002);
        add("below the range", std::move(x));
    }
    {
        auto x = valid();
        x->getChildByAttribute("id", "fxTime")->setAttribute("value", 99.002);
        add("above the range", std::move(x));
    }
    {
        // The count fits schema 6, but txMode belongs to a later schema. IDs must therefore be
        // checked against the parameters of the state's own schema, not against the full current
        // list.
        auto x = olderState(source, 1479, 6);
        x->getChildByAttribute("id", "gain")->setAttribute("id", "txMode");
        add("schema 6 with a newer parameter in place of its own", std::move(x));
    }
    {
        auto x = valid();
        x->setTagName("VireoStates");
        add("wrong root", std::move(x));
    }

    juce::MemoryBlock wrongMagic = stateOf(source);
    // Inverting the first byte turns 0x56 into 0xA9 and leaves the text intact, so only the magic
    // number can cause the refusal.
    static_cast<juce::uint8*>(wrongMagic.getData())[0] ^= 0xFF;
    cases.emplace_back("wrong magic", wrongMagic);
    juce::MemoryBlock truncated = stateOf(source);
    truncated.setSize(truncated.getSize() / 2);
    cases.emplace_back("truncated", truncated);
    juce::MemoryBlock oversized = stateOf(source);
    // One byte more than 4 MiB (4194304). The valid state still stands at the front and the added
    // bytes are zero, so the size alone is wrong.
    oversized.setSize(4194305, true);
    cases.emplace_back("oversized", oversized);

    VrProcessor target;
    scramble(target, 4);
    // Taken once before all cases: a partial write by any of them would also show in the cases
    // that follow.
    const auto before = test::values(target);
    for (const auto& [name, block] : cases)
    {
        EXPECT_FALSE(restore(target, block)) << name;
        EXPECT_EQ(test::values(target), before) << name;
        EXPECT_FALSE(target.panicRequested.load()) << name;
    }
    // Size zero is refused both with a null pointer and with a valid one.
    EXPECT_FALSE(target.restoreState(nullptr, 0));
    const char empty = 0;
    EXPECT_FALSE(target.restoreState(&empty, 0));
    EXPECT_EQ(test::values(target), before);
}

TEST(StateTest, ToleranceAndLetterCaseOfTheRoot)
{
    VrProcessor source;
    auto x = xmlOf(source);
    // Just outside the range but within the tolerance: the state is accepted and the value is
    // pulled to the limit, -15.
    x->getChildByAttribute("id", "allSustain")->setAttribute("value", -15.0005);
    x->setTagName("vireostate");
    VrProcessor target;
    ASSERT_TRUE(restore(target, binaryOf(*x)));
    EXPECT_EQ(test::value(target, "allSustain"), -15.0f);
    EXPECT_TRUE(xmlOf(target)->hasTagName("VireoState"));
}

TEST(StateTest, StatesThatWouldExhaustTheReadersStackAreRefused)
{
    // 200000 elements opened and none closed. A reader that recurses for each level would run out
    // of stack, so the refusal has to come before the parsing.
    std::string nested = "<VireoState schema=\"11\">";
    for (int i = 0; i < 200000; ++i) nested += "<a>";
    // The same depth placed between '&' and ';', where the name of an entity is expected.
    std::string entity = "<VireoState schema=\"11\">&";
    for (int i = 0; i < 200000; ++i) entity += "<a>";
    entity += ";</VireoState>";
    // An entity defined in terms of itself, which the reader expands without end.
    const std::string looping =
        "<!DOCTYPE VireoState [<!ENTITY a \"1\" > <!ENTITY e \"&xxxxxe;\" >]><VireoState>&e;</VireoState>";

    VrProcessor target;
    scramble(target, 6);
    const auto before = test::values(target);
    for (const auto& text : {nested, entity, looping})
    {
        EXPECT_FALSE(restore(target, binaryOfText(text)));
        EXPECT_EQ(test::values(target), before);
        EXPECT_FALSE(target.panicRequested.load());
    }

    // A few elements with content are still read as usual.
    VrProcessor source;
    auto x = xmlOf(source);
    // An extra element inside a parameter's element does not count as a parameter, so the state
    // still loads.
    x->getChildElement(0)->createNewChildElement("note")->addTextElement("kept");
    EXPECT_TRUE(restore(target, binaryOf(*x)));
    EXPECT_EQ(test::values(target), test::values(source));
}

// The reader steps over whatever ends the digits of a hexadecimal character reference, a zero byte
// or the end of its text too, and parses an unknown entity's name that begins with '<' once more
// as elements: such states are refused. A reference that ends as it should reads as usual.
TEST(StateTest, StatesThatWouldLeadTheReaderPastItsTextAreRefused)
{
    VrProcessor source;
    scramble(source, 7);
    // The cases edit the saved text itself, because an XmlElement would escape the '&' when
    // written out.
    const auto text = textOf(stateOf(source));
    auto gain = [&](const std::string& value) { return withValue(text, "gain", value); };
    const auto [gainStart, gainEnd] = elementOf(text, "gain");
    // gainEnd is the index of the element's last character, hence the + 1 for the length.
    const auto gainElement = text.substr(gainStart, gainEnd + 1 - gainStart);
    // Keeps the text up to and including the first occurrence of part, which must be present.
    auto cutAfter = [](const std::string& t, const std::string& part) { return t.substr(0, t.find(part) + part.size()); };

    const struct
    {
        const char* name;
        // The cases with a zero byte pass an explicit length, since a plain literal would end at
        // the zero: five characters and the zero make 6.
        std::string text;
        bool accepted;
    } cases[] = {
        {"gain &#x41 and a zero byte", gain(std::string("&#x41\0", 6)), false},
        {"gain &#X4142 and a zero byte", gain(std::string("&#X4142\0", 8)), false},
        {"gain &#x and a zero byte", gain(std::string("&#x\0", 4)), false},
        {"the text ending in gain's value &#x41", cutAfter(gain("&#x41"), "&#x41"), false},
        {"gain's element as the name of an entity", text.substr(0, gainStart) + "&" + gainElement + ";" + text.substr(gainEnd + 1), false},
        {"gain &#x30;.5", gain("&#x30;.5"), true},
    };

    VrProcessor target;
    scramble(target, 8);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is shared, so the flag is cleared to let each case be judged by its own
        // restore.
        target.panicRequested.store(false);
        const auto before = test::values(target);
        EXPECT_EQ(restore(target, binaryOfText(c.text)), c.accepted);
        if (c.accepted)
        {
            // &#x30; is the character 0, so the value reads as 0.5.
            EXPECT_EQ(test::value(target, "gain"), 0.5f);
            continue;
        }
        EXPECT_EQ(test::values(target), before);
        EXPECT_FALSE(target.panicRequested.load());
    }
}

// Random damage may give a state that is still valid, so either answer of restore is accepted;
// what counts is that it returns and that the target still works afterwards.
TEST(StateTest, MutatedStatesNeverCrash)
{
    VrProcessor source;
    scramble(source, 5);
    const auto original = stateOf(source);
    VrProcessor target;
    // The fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    int accepted = 0;
    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock block(original);
        auto* bytes = static_cast<juce::uint8*>(block.getData());
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < flips; ++k)
        {
            // Drawn from the current size, because an earlier step of this round may have cut the
            // block.
            const size_t at = random() % block.getSize();
            switch (random() % 4)
            {
                case 0: bytes[at] = static_cast<juce::uint8>(random()); break;
                // The literal has nine characters, so the index 0 to 8 never reaches its
                // terminating zero.
                case 1: bytes[at] = static_cast<juce::uint8>("<>\"=/0.-e"[random() % 9]); break;
                // At least one byte stays, or the next modulo would divide by zero. The pointer is
                // fetched again because setSize may move the data.
                case 2: block.setSize(std::max<size_t>(1, at)); bytes = static_cast<juce::uint8*>(block.getData()); break;
                default: bytes[at] ^= static_cast<juce::uint8>(1u << (random() % 8)); break;
            }
        }
        if (restore(target, block)) ++accepted;
    }
    EXPECT_TRUE(restore(target, original));
    EXPECT_EQ(test::values(target), test::values(source));
    SUCCEED() << accepted << " mutated states were accepted";
}
