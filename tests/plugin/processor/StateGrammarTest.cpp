// The form a state must take before it is read: the markup the processor writes and nothing else.
// The shapes that once kept the framework's XML reader busy for minutes or for ever (a processing
// instruction in content, runs of '&', many distinct names, many references in one value), small
// and at the size limit, are refused with nothing changed; markup of the processor's form with
// foreign parts inside the bounds still reads and is not carried. A state that hangs the reader
// fails this test by the test runner's timeout.
#include "StateSupport.h"

#include <string>
#include <vector>

using namespace statetest;

TEST(StateGrammar, CostlyShapesAreRefusedSmallAndAtTheSizeLimit)
{
    VrProcessor source;
    scramble(source, 11);
    const auto saved = textOf(stateOf(source));
    const auto atLimit = [&](const std::string& text) { return text.size() + 200 > textLimit; };

    // The most that the bounds admit: 16 attributes on one element (the root holds `schema`), 64
    // distinct names (the processor's own five and 59 more), 64 references, 131,072 elements and
    // attributes in all (the processor's own save holds 9,473).
    const auto foreignAttributes = [](int count) { return numbered(" a#=\"0\"", count); };
    const auto foreignNames = [](int count) { return numbered("<n#/>", count); };
    const auto references = [](int count) { return " note=\"" + numbered("&lt;", count) + "\""; };

    const std::vector<Crafted> cases{
        // A processing instruction in content: the reader stepped back before it for ever.
        {"<a><?x?>y alone", "<a><?x?>y", false},
        {"the own save with <?x?>y in the root", inRoot(saved, "<?x?>y"), false},
        {"4 MiB: <?x?> and text in the root", instructionInContentAtLimit(saved), false},
        // Runs of '&' without ';': the reader searched to the end of the text for each.
        {"the own save with 20,000 '&' and an x in the root", inRoot(saved, std::string(20000, '&') + "x"), false},
        {"4 MiB: '&' throughout the root", ampersandsAtLimit(saved), false},
        // Distinct names: each new one was inserted into the reader's sorted pool.
        {"4 MiB: distinct attribute names on the root", distinctAttributesAtLimit(saved), false},
        {"4 MiB: distinct element names in the root", distinctElementsAtLimit(saved), false},
        {"15 foreign attributes on the root", onRoot(saved, foreignAttributes(15)), true},
        {"16 foreign attributes on the root", onRoot(saved, foreignAttributes(16)), false},
        {"59 foreign names in the first child", inFirstChild(saved, foreignNames(59)), true},
        {"60 foreign names in the first child", inFirstChild(saved, foreignNames(60)), false},
        // Elements and attributes: the reader builds objects for each, costing far more than their bytes.
        {"4 MiB: empty foreign elements in the first child", emptyElementsAtLimit(saved), false},
        // References in one value: the value was copied again for each.
        {"4 MiB: one value of &lt; throughout", referencesInOneValueAtLimit(saved), false},
        {"64 references in a foreign value", onRoot(saved, references(64)), true},
        {"65 references in a foreign value", onRoot(saved, references(65)), false},
        // The processor's form with foreign parts at the size limit still reads.
        {"4 MiB: one foreign value, its 64 references at the end", referencesAtTheEndOfALongValueAtLimit(saved), true},
        {"as many elements and attributes as the bound admits, in empty elements", mostEmptyElements(saved), true},
        {"as many elements and attributes as the bound admits, 16 attributes to an element", mostAttributes(saved), true},
        {"one empty element more", elementsInFirstChild(saved, 0, mostNodes - nodesIn(saved) + 1), false},
        {"4 MiB: text in the first child", textAtLimit(saved), true},
    };
    for (const auto& c : cases)
        if (c.name.starts_with("4 MiB")) EXPECT_TRUE(atLimit(c.text)) << c.name << ": " << c.text.size() << " bytes";
    ASSERT_EQ(nodesIn(saved), 9473);
    expectOutcomes(source, cases);
}

// The narrow form at its edges: what the reader took but the processor never writes is refused
// now; the XML spellings the writer uses (and foreign parts in them) still read.
TEST(StateGrammar, OnlyTheWritersFormIsAdmitted)
{
    VrProcessor source;
    scramble(source, 13);
    const auto saved = textOf(stateOf(source));
    const auto beforeRoot = [&](const std::string& markup) { return std::string(saved).insert(saved.find("<VireoState"), markup); };
    const auto note = [&](const std::string& value) { return onRoot(saved, " note=\"" + value + "\""); };

    const std::vector<Crafted> cases{
        {"a comment in the root", inRoot(saved, "<!-- c -->"), false},
        {"a CDATA section in the first child", inFirstChild(saved, "<![CDATA[x]]>"), false},
        {"a processing instruction after the declaration", beforeRoot("<?x?>"), false},
        {"space before the declaration", " " + saved, false},
        {"text after the root", saved + "x", false},
        {"a second root", saved + "<VireoState/>", false},
        {"an end tag that names another element", inFirstChild(saved, "<a></b>"), false},
        {"an element name outside ASCII", inFirstChild(saved, "<\xC3\xA9/>"), false},
        {"attributes without space between", onRoot(saved, " a=\"1\"b=\"2\""), false},
        {"an attribute without quotes", onRoot(saved, " a=1"), false},
        {"an attribute twice", onRoot(saved, " schema=\"11\""), false},
        {"a control character in a value", withValue(saved, "gain", "0.5\x01"), false},
        {"&AMP;", note("&AMP;"), false},
        {"&#X30;", note("&#X30;"), false},
        {"&#;", note("&#;"), false},
        {"&#0;", note("&#0;"), false},
        {"&#xD800;", note("&#xD800;"), false},
        {"&#x110000;", note("&#x110000;"), false},
        {"&#00000048; (eight digits)", note("&#00000048;"), false},
        {"&#48 without ';'", note("&#48 "), false},
        {"an unknown entity", note("&nbsp;"), false},

        {"every reference the writer spells", note("&amp;&lt;&gt;&quot;&apos;&#10;&#0000048;&#x30;&#x10FFFF;"), true},
        {"line breaks and tabs between markup and around '='", inRoot(onRoot(saved, " note \n=\t'x'"), "\r\n\t "), true},
        {"single quotes around double quotes", onRoot(saved, " note='\"'"), true},
        {"'>' in a value", note("a>b"), true},
        {"text and quotes in a foreign element", inFirstChild(saved, "<note>it's \"kept\" &amp; read</note>"), true},
        {"space inside the root's end tag", std::string(saved).insert(saved.rfind("</VireoState") + 12, " \n"), true},
    };
    expectOutcomes(source, cases);
}

// Every state the processor has saved reads: its own save on every profile with values moved at
// random, and the states of every older schema as the migration reads them; each saves what it
// read, and that save reads back to the same bytes.
TEST(StateGrammar, EveryOwnSaveIsAdmitted)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> states;
    for (int profile = 0; profile < 11; ++profile)
    {
        VrProcessor source;
        scramble(source, 200 + static_cast<unsigned>(profile));
        source.selectEngine(profile);
        states.emplace_back("profile " + std::to_string(profile), stateOf(source));
    }
    VrProcessor older;
    scramble(older, 300);
    for (int schema = 1; schema <= 10; ++schema)
        for (const bool withSchema : {true, false})
            if (withSchema || schema == 1)
                states.emplace_back("schema " + std::to_string(schema) + (withSchema ? "" : " without its number"),
                                    binaryOf(*olderState(older, schemaCounts[static_cast<size_t>(schema - 1)], schema, withSchema)));

    VrProcessor first, second;
    for (const auto& [name, state] : states)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(restore(first, state));
        const auto saved = stateOf(first);
        if (name.starts_with("profile")) EXPECT_TRUE(saved == state);
        ASSERT_TRUE(restore(second, saved));
        EXPECT_TRUE(stateOf(second) == saved);
        EXPECT_EQ(test::values(second), test::values(first));
    }
}
