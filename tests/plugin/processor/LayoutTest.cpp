// The parameter layout: host order, IDs, names, ranges and defaults.
#include "Support.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <set>

namespace
{
// The expected host order, written out family by family.
std::vector<std::string> expectedIds()
{
    std::vector<std::string> ids;
    // One voice slot is 93 + 23 + 10 = 126 parameters. The letters v, e and a follow the order of
    // the values in a patch's data, which VoiceDefaultsComeFromTheFirstFactoryVoices relies on.
    auto slot = [&](int s) {
        for (int i = 0; i < 93; ++i) ids.push_back("p" + std::to_string(s) + "_v" + std::to_string(i));
        for (int i = 0; i < 23; ++i) ids.push_back("p" + std::to_string(s) + "_e" + std::to_string(i));
        for (int i = 0; i < 10; ++i) ids.push_back("p" + std::to_string(s) + "_a" + std::to_string(i));
    };
    auto numbered = [&](const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
    };
    // Slots 0 to 7 fill host indices 0 to 1007.
    for (int s = 0; s < 8; ++s) slot(s);
    for (const char* id : {"fxProgram", "fxTime", "fxBalance", "gain", "bypass", "multi", "allAttack", "allDecay",
                           "allSustain", "allRelease", "allVelocity", "filterEnabled", "filterCutoff",
                           "filterResonance", "monoLegato", "portamentoEnabled", "portamentoTime", "fxVolume", "engine"})
        ids.push_back(id);
    numbered("dx", 155);
    ids.push_back("dxExtended");
    ids.push_back("dxHasFractional");
    numbered("dxe", 49);
    numbered("dxf", 246);
    ids.push_back("txMode");
    // Each module adds 155 voice values and 4 settings, 159 in a row, before the next module
    // starts.
    for (int m = 0; m < 8; ++m)
    {
        numbered("tx" + std::to_string(m) + "_v", 155);
        for (const char* key : {"level", "pan", "tune", "on"}) ids.push_back("tx" + std::to_string(m) + "_" + key);
    }
    numbered("txName", 20);
    for (const char* id : {"fourModel", "modelInit", "fxModel", "korgModel", "korgInit"}) ids.push_back(id);
    // Slots 8 to 10 come near the end, not after slot 7. Placed there, they would move each
    // parameter from index 1008 on by 3 * 126 = 378 places.
    for (int s = 8; s <= 10; ++s) slot(s);
    ids.push_back("classicModel");
    ids.push_back("classicInit");
    return ids;
}

// JUCE reports a default on the 0 to 1 scale; this turns it back into the parameter's own units,
// so that it can be compared with patch data and the table rows.
float defaultOf(const juce::RangedAudioParameter& q) { return q.convertFrom0to1(q.getDefaultValue()); }
} // namespace

class LayoutTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the defaults are read from a processor no
    // other test has changed. The list below is made from this member, which therefore has to be
    // declared first.
    VrProcessor processor;
    std::vector<juce::RangedAudioParameter*> list = test::all(processor);

    juce::RangedAudioParameter& at(const juce::String& id) { return test::parameter(processor, id); }
};

TEST_F(LayoutTest, HostOrderIsTheFamilyTable)
{
    const auto expected = expectedIds();
    // Both sizes are asserted before the loop, which indexes the two lists with the same i.
    ASSERT_EQ(list.size(), 3157u);
    ASSERT_EQ(expected.size(), 3157u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        ASSERT_NE(list[i], nullptr);
        // The first mismatch ends the test, since one missing or added parameter shifts all that
        // follow and would report each of them.
        ASSERT_EQ(list[i]->getParameterID().toStdString(), expected[i]) << "at host index " << i;
    }
    // Landmarks, and the schema prefixes of the saved state.
    EXPECT_EQ(list[1014]->getParameterID(), "allAttack");
    // 1182 is 8 * 126 slot parameters, 19 shared ones and dx0 to dx154. These fixed numbers also
    // catch a mistake made alike in the layout and in expectedIds.
    EXPECT_EQ(list[1182]->getParameterID(), "dxExtended");
    EXPECT_EQ(list[2772]->getParameterID(), "fourModel");
    EXPECT_EQ(list[1013]->getParameterID(), "multi");
    EXPECT_EQ(list[2771]->getParameterID(), "txName19");
    // A set drops duplicates, so equal sizes mean that no ID occurs twice.
    std::set<juce::String> unique;
    for (auto* q : list) unique.insert(q->getParameterID());
    EXPECT_EQ(unique.size(), list.size());
}

TEST_F(LayoutTest, DisplayNames)
{
    // Names count parts and modules from 1 where the IDs count from 0, so p0 is Part 1 and tx7 is
    // module 8, while the number at the end stays as it is in the ID. Slots 8 to 10 are named
    // after their model instead of a part.
    const std::vector<std::pair<const char*, const char*>> names{
        {"p0_v0", "Part 1 Voice 0"},           {"p7_a9", "Part 8 Aftertouch 9"},
        {"p3_e22", "Part 4 Extended 22"},      {"p8_v0", "DX21 Voice 0"},
        {"p10_a9", "DX100 Aftertouch 9"},      {"p9_e4", "DX27 Extended 4"},
        {"fxProgram", "Effect"},               {"gain", "Master level"},
        {"multi", "Eight MIDI parts"},         {"allVelocity", "ALL Velocity sensitivity"},
        {"filterCutoff", "Filter cutoff Hz"},  {"portamentoTime", "Portamento milliseconds"},
        {"fxVolume", "Effect output volume"},  {"engine", "Audio engine"},
        {"dx154", "DX7 Voice 154"},            {"dxExtended", "DX7S / II extensions"},
        {"dxe48", "DX7S / II additional 48"},  {"dxf245", "DX7 fractional 245"},
        {"txMode", "TX816 rack mode"},         {"tx0_v0", "TX816 module 1 voice 0"},
        {"tx7_level", "TX816 module 8 level"}, {"tx3_tune", "TX816 module 4 detune cents"},
        {"tx0_on", "TX816 module 1 enabled"},  {"tx1_pan", "TX816 module 2 pan"},
        {"txName19", "TX816 rack name 19"},    {"fourModel", "Four operator model"},
        {"modelInit", "Initialized model voices"}, {"fxModel", "Effect rendering model"},
        {"korgInit", "Initialized Korg voices"}, {"classicModel", "Classic DX four-operator model"},
        {"classicInit", "Initialized classic DX voices"}};
    // The argument is the longest length allowed; 100 is more than any name here needs, so none is
    // cut.
    for (const auto& [id, name] : names) EXPECT_EQ(at(id).getName(100), name) << id;
}

TEST_F(LayoutTest, KindsRangesAndSteps)
{
    struct Row
    {
        const char* id;
        float start, end, interval, def;
    };
    // NAN marks a default that is not checked here because it comes from factory data, which the
    // next test compares. The range of an index can differ between slots: v0 starts at 1 in slots
    // 0 and 6, but at 0 in slots 1 and 8.
    const std::vector<Row> rows{
        {"p0_v0", 1, 31, 1, NAN},     {"p1_v0", 0, 31, 1, NAN},       {"p6_v0", 1, 31, 1, NAN},
        {"p8_v0", 0, 31, 1, NAN},     {"p8_v3", 1, 15, 1, NAN},       {"p0_v77", 32, 127, 1, NAN},
        {"p4_a2", 0, 100, 1, NAN},    {"p2_v75", 0, 100, 1, NAN},     {"p0_e20", 0, 7, 1, NAN},
        {"p0_e2", 0, 15, 1, NAN},     {"fxProgram", 0, 10, 1, NAN},   {"gain", 0, 1, 0.001f, 0.7f},
        {"allAttack", 0.25f, 4, 0.01f, 1}, {"allSustain", -15, 15, 1, 0}, {"allVelocity", -100, 100, 1, 0},
        {"filterCutoff", 20, 20000, 1, 20000}, {"filterResonance", 0, 100, 0.1f, 0},
        {"portamentoTime", 0, 5000, 1, 120}, {"fxVolume", 0, 1, 0.001f, 1}, {"engine", 0, 1, 1, 0},
        {"dx0", 0, 99, 1, NAN},       {"dx134", 0, 31, 1, NAN},       {"dx145", 32, 127, 1, NAN},
        {"dxe16", 0, 12, 1, 2},       {"dxe33", 0, 100, 1, 50},        {"dxe37", 0, 100, 1, 50},
        {"dxf41", 0, 255, 1, 0},      {"dxf42", 0, 255, 1, 255},      {"tx3_on", 0, 1, 1, 1},
        {"tx3_tune", -100, 100, 0.1f, 0}, {"tx3_level", 0, 1, 0.001f, 0.125f}, {"tx3_pan", -1, 1, 0.01f, 0},
        {"txName0", 32, 126, 1, NAN}, {"fourModel", 0, 3, 1, 0},      {"modelInit", 0, 7, 1, 7},
        {"fxModel", 0, 1, 1, 1},      {"korgModel", 0, 2, 1, 0},      {"korgInit", 0, 3, 1, 3},
        {"classicModel", 0, 3, 1, 0}, {"classicInit", 0, 7, 1, 7}};
    for (const auto& row : rows)
    {
        auto& q = at(row.id);
        const auto& r = q.getNormalisableRange();
        EXPECT_EQ(r.start, row.start) << row.id;
        EXPECT_EQ(r.end, row.end) << row.id;
        EXPECT_FLOAT_EQ(r.interval, row.interval) << row.id;
        // NaN is unequal even to itself, so the marker has to be found with isnan.
        if (!std::isnan(row.def)) EXPECT_NEAR(defaultOf(q), row.def, 1e-4) << row.id;
    }
    // The module switch is an integer parameter from 0 to 1, unlike the switches in the loop
    // below, which are boolean and start off.
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(&at("tx3_on")), nullptr);
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(&at("p5_v10")), nullptr);
    EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(&at("filterCutoff")), nullptr);
    for (const char* id : {"bypass", "multi", "filterEnabled", "monoLegato", "portamentoEnabled", "dxExtended",
                           "dxHasFractional", "txMode"})
    {
        EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(&at(id)), nullptr) << id;
        EXPECT_EQ(defaultOf(at(id)), 0.0f) << id;
    }
    // A skew below 1 gives the low values more of the travel. With 0.25, the middle of the filter
    // cutoff is 20 + 19980 * 0.5^4, about 1269 Hz, instead of about 10010 Hz.
    EXPECT_NEAR(at("filterCutoff").getNormalisableRange().skew, 0.25f, 1e-6);
    EXPECT_NEAR(at("portamentoTime").getNormalisableRange().skew, 0.4f, 1e-6);
    EXPECT_NEAR(at("allRelease").getNormalisableRange().skew, 0.5f, 1e-6);
}

TEST_F(LayoutTest, VoiceDefaultsComeFromTheFirstFactoryVoices)
{
    for (int s = 0; s <= 10; ++s)
    {
        // Slots 1 to 5 and 8 to 10 have factory voices of their own; slots 0, 6 and 7 start from
        // the first voice of the common list.
        const bool ownModel = (s >= 1 && s <= 5) || s >= 8;
        const vr::Patch& voice = ownModel ? vr::modelFactoryPatches(s).at(0) : vr::factoryPatches().at(0);
        for (int i = 0; i < 126; ++i)
        {
            // Splits the flat patch position into letter and index: 0 to 92 are v, 93 to 115 are
            // e, 116 to 125 are a. Position 100, for example, is e7.
            const char letter = i < 93 ? 'v' : (i < 116 ? 'e' : 'a');
            const int index = i < 93 ? i : (i < 116 ? i - 93 : i - 116);
            auto& q = at(VrProcessor::id(s, letter, index));
            EXPECT_EQ(defaultOf(q), voice.data[static_cast<size_t>(i)]) << q.getParameterID();
        }
    }
    const vr::Patch& first = vr::factoryPatches().at(0);
    // Positions 126 to 128 of a patch hold the effect settings. These parameters exist once, not
    // per slot, and start from the first voice of the common list.
    EXPECT_EQ(defaultOf(at("fxProgram")), first.data[126]);
    EXPECT_EQ(defaultOf(at("fxTime")), first.data[127]);
    EXPECT_EQ(defaultOf(at("fxBalance")), first.data[128]);

    const dx7::Patch& dx = dx7::factoryPatches().at(0);
    for (int i = 0; i < 155; ++i)
    {
        auto& q = at("dx" + juce::String(i));
        EXPECT_EQ(defaultOf(q), dx.data[static_cast<size_t>(i)]) << i;
    }
    const tx816::Rack& rack = tx816::factoryRacks().at(0);
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 155; ++i)
        {
            auto& q = at(VrProcessor::txId(m, "v" + juce::String(i)));
            // Each module starts from its own layer of the first factory rack, so the eight
            // modules need not share a default voice.
            EXPECT_EQ(defaultOf(q), rack.layers[static_cast<size_t>(m)].voice.data[static_cast<size_t>(i)])
                << q.getParameterID();
        }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(defaultOf(at("txName" + juce::String(i))), rack.nameChars[static_cast<size_t>(i)]);
}

TEST_F(LayoutTest, IdsAreBuiltWithoutPadding)
{
    // The number is written as it is, with 3 giving p3 and 10 giving p10. A padded p03 would match
    // no ID of the layout.
    EXPECT_EQ(VrProcessor::id(3, 'v', 52), "p3_v52");
    EXPECT_EQ(VrProcessor::id(10, 'a', 0), "p10_a0");
    EXPECT_EQ(VrProcessor::txId(0, "level"), "tx0_level");
    EXPECT_EQ(VrProcessor::txId(7, "v154"), "tx7_v154");
}
