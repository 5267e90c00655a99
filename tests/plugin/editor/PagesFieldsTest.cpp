// The field lists of every view of every engine profile: labels, parameter IDs, ranges and both-way
// binding, the disabled fields, the page correction, the page controls and the operator buttons.
#include "PagesSupport.h"

#include "sixop/FactoryVoices.h"

#include <set>

using pagestest::PagesWindow;
using pagestest::View;

namespace
{
// Of the profiles 0 to 10 these two have six operators. They share one numbering of voice
// parameters and differ in the ID prefix, which six() adds.
bool sixOperators(int profile) { return profile == 1 || profile == 2; }

juce::String six(const View& v, int index)
{
    // Index 21 is "dx21" on profile 1 and "tx3_v21" on profile 2 with module 3; modules count from
    // 0.
    return v.profile == 2 ? "tx" + juce::String(v.module) + "_v" + juce::String(index) : "dx" + juce::String(index);
}

// The parameter IDs of a view, from the field tables of the pages (a plain six-operator voice).
std::vector<juce::String> expectedIds(const View& v)
{
    // The order matters as much as the content, because the test compares this list with the
    // page's fields position by position.
    std::vector<juce::String> ids;
    const auto add = [&](const juce::String& id) { ids.push_back(id); };
    // Four-operator IDs carry the voice slot and not the profile: profile 5 uses slot 3, so its
    // IDs begin with "p3_".
    const int slot = VrProcessor::slotOfProfile(v.profile);
    const auto p = [&](char letter, int index) { return "p" + juce::String(slot) + "_" + juce::String::charToString(letter) + juce::String(index); };
    if (v.page == 2)
    {
        if (v.sub == 1)
        {
            // Not in numeric order: the per-operator bytes 6 to 11 come after 12 to 22, and 38, 47
            // and 48 close the page. That makes 11 + 6 + 3 = 20 fields, with the key mode, dxe15,
            // at position 3.
            for (int i = 12; i <= 22; ++i) add("dxe" + juce::String(i));
            for (int i = 6; i <= 11; ++i) add("dxe" + juce::String(i));
            for (int i : {38, 47, 48}) add("dxe" + juce::String(i));
        }
        else if (v.sub == 2)
        {
            // 38 lies in the middle of this run but is shown on sub-page 1, which leaves 24 - 1 =
            // 23 fields.
            for (int i = 23; i <= 46; ++i)
                if (i != 38) add("dxe" + juce::String(i));
        }
        else
        {
            // With no operator chosen (-1) the scaling pages fall back to the first one.
            const int b = std::max(v.op, 0);
            add("dxe" + juce::String(b));
            // Each operator owns 41 consecutive values: z = 0 is the offset byte and 1 to 40 are
            // the zones. Sub-page 3 shows z 0 to 20 and sub-page 4 shows 21 to 40, so operator 2
            // on sub-page 4 runs from dxf103 to dxf122.
            for (int z = v.sub == 3 ? 0 : 21; z <= (v.sub == 3 ? 20 : 40); ++z) add("dxf" + juce::String(41 * b + z));
        }
    }
    else if (v.page == 3)
    {
        // The key is the outer loop: all eight levels come first, then all eight pans, and so on.
        // Field 9 is therefore tx1_pan.
        for (const char* key : {"level", "pan", "tune", "on"})
            for (int m = 0; m < 8; ++m) add("tx" + juce::String(m) + "_" + key);
    }
    else if (v.page == 0 && v.op < 0)
    {
        // These IDs have no slot or module prefix: every profile shows the same nine parameters
        // here.
        for (const char* id : {"allAttack", "allDecay", "allSustain", "allRelease", "gain", "allVelocity", "filterCutoff",
                               "filterResonance", "portamentoTime"})
            add(id);
    }
    else if (v.page == 0 && sixOperators(v.profile))
    {
        // An operator takes 21 values, so operator 2 begins at index 42. Indices 134 and 135,
        // algorithm and feedback, belong to the whole voice and are repeated on each operator's
        // view.
        for (int k = 0; k < 21; ++k) add(six(v, 21 * v.op + k));
        add(six(v, 134));
        add(six(v, 135));
    }
    else if (v.page == 0)
    {
        // An operator has 13 values in the "v" block and 5 in the "e" block. Operator 1 gives v13
        // to v25 and e5 to e9, followed by the voice-wide v52 and v53, 20 fields in all.
        for (int k = 0; k < 13; ++k) add(p('v', 13 * v.op + k));
        for (int k = 0; k < 5; ++k) add(p('e', 5 * v.op + k));
        add(p('v', 52));
        add(p('v', 53));
    }
    else if (sixOperators(v.profile))
    {
        // The six operators fill indices 0 to 125, so the voice-wide values start at 126. The gap
        // at 134 and 135 is the algorithm and feedback, which the operator views show.
        for (int i = 126; i <= 133; ++i) add(six(v, i));
        for (int i = 136; i <= 144; ++i) add(six(v, i));
    }
    else
    {
        // v54 follows the 4 * 13 operator values and the two shared ones, and e20 follows the 4 *
        // 5 operator values. The four runs add up to 10 + 10 + 3 + 4 = 27 fields.
        for (int i = 54; i <= 63; ++i) add(p('v', i));
        for (int i = 67; i <= 76; ++i) add(p('v', i));
        for (int i = 20; i <= 22; ++i) add(p('e', i));
        for (int i = 0; i <= 3; ++i) add(p('a', i));
    }
    return ids;
}

// Every view of every profile.
std::vector<View> everyView()
{
    // 101 views in all: 8 for each of the two six-operator profiles, 6 for each of the nine
    // others, then 16 extension views, the rack page and two views for each of modules 1 to 7.
    std::vector<View> views;
    for (int profile = 0; profile <= 10; ++profile)
    {
        const int ops = sixOperators(profile) ? 6 : 4;
        views.push_back({profile, 0, -1});
        for (int op = 0; op < ops; ++op) views.push_back({profile, 0, op});
        views.push_back({profile, 1});
    }
    // Sub-pages 3 and 4 are included here without an operator, which exercises the fallback to the
    // first one.
    for (int sub = 1; sub <= 4; ++sub) views.push_back({1, 2, -1, sub});
    for (int op = 0; op < 6; ++op)
    {
        views.push_back({1, 2, op, 3});
        views.push_back({1, 2, op, 4});
    }
    views.push_back({2, 3});
    for (int module = 1; module < 8; ++module)
    {
        // The operator changes along with the module: modules 1 to 5 show operators 1 to 5, and 6
        // and 7 show 0 and 1.
        views.push_back({2, 0, module % 6, 1, module});
        views.push_back({2, 1, -1, 1, module});
    }
    return views;
}

// Fixed totals, counted apart from expectedIds, so a loop bound changed there has to agree with
// these numbers too.
size_t expectedCount(const View& v)
{
    if (v.page == 2) return v.sub == 1 ? 20u : v.sub == 2 ? 23u : v.sub == 3 ? 22u : 21u;
    if (v.page == 3) return 32u;
    if (v.page == 0 && v.op < 0) return 9u;
    if (v.page == 0) return sixOperators(v.profile) ? 23u : 20u;
    return sixOperators(v.profile) ? 17u : 27u;
}
} // namespace

TEST(PagesFields, EveryViewOfEveryProfileBindsItsParametersBothWays)
{
    // One window serves all views in turn, so each show has to replace the fields of the view
    // before it. Nothing puts the old values back, so values written in one view can still be
    // there in the next.
    PagesWindow w;
    for (const auto& v : everyView())
    {
        SCOPED_TRACE(pagestest::describe(v));
        w.show(v);
        // An assertion, because a wrong number of fields would make the rest of the checks
        // meaningless; it ends the whole test.
        ASSERT_EQ(w.fields().size(), expectedCount(v));
        EXPECT_EQ(w.ids(), expectedIds(v));
        for (auto& f : w.fields())
        {
            // The slider's component ID is the ID of its parameter, which is how a field is traced
            // back to what it edits.
            const auto id = f->slider.getComponentID();
            SCOPED_TRACE(id.toStdString());
            ASSERT_NE(f->attachment, nullptr);
            auto& q = edtest::parameter(w.p(), id);
            const auto range = q.getNormalisableRange();
            EXPECT_EQ(f->slider.getMinimum(), range.start);
            EXPECT_EQ(f->slider.getMaximum(), range.end);
            EXPECT_TRUE(f->label.isVisible() && f->slider.isVisible());
            EXPECT_EQ(f->slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
            EXPECT_EQ(f->slider.getTextBoxWidth(), 48);
            EXPECT_EQ(f->slider.getTextBoxHeight(), 22);
            EXPECT_EQ(f->slider.getSliderStyle(), juce::Slider::LinearHorizontal);
            EXPECT_EQ(f->slider.findColour(juce::Slider::thumbColourId), vrpalette::gold);
            EXPECT_EQ(f->slider.findColour(juce::Slider::trackColourId), vrpalette::teal);
            EXPECT_EQ(f->label.getFont().getHeight(), 12.0f);

            // A ten-thousandth of the range absorbs rounding in the normalised value: 0.5 on a
            // range of 5000, far less than one step on a range of 0 to 99.
            const float tolerance = 1e-4f * (range.end - range.start);
            // Parameter to slider.
            const float plain = q.convertFrom0to1(q.getValue());
            // The end of the range where the parameter isn't already. Automating the value it has
            // would prove nothing about the binding.
            const float other = plain == range.end ? range.start : range.end;
            edtest::automate(w.p(), id, other);
            EXPECT_NEAR(f->slider.getValue(), other, tolerance);
            // Slider to parameter.
            const float middle = range.snapToLegalValue(range.start + (range.end - range.start) * 0.5f);
            // The synchronous notification reaches the attachment before setValue returns, so the
            // parameter can be read on the next line.
            f->slider.setValue(middle, juce::sendNotificationSync);
            EXPECT_NEAR(q.convertFrom0to1(q.getValue()), middle, tolerance);
        }
    }
}

TEST(PagesFields, LabelsOfEachKindOfView)
{
    // A view and its complete labels in order. Together with the ID test this pins which name
    // stands beside which parameter, since both lists follow the field order.
    struct Case
    {
        View view;
        std::vector<const char*> labels;
    };
    const std::vector<Case> cases{
        {{0, 0, -1},
         {"Attack - time x", "Decay - time x", "Sustain - level offset", "Release - time x", "Master volume",
          "Global velocity (%)", "Filter cutoff (Hz)", "Resonance (%)", "Portamento (ms)"}},
        {{1, 0, 2},
         {"EG Rate 1 (attack)", "EG Rate 2", "EG Rate 3", "EG Rate 4 (release)", "EG Level 1", "EG Level 2",
          "EG Level 3 (sustain)", "EG Level 4", "Key breakpoint", "Left depth", "Right depth", "Left curve (0-3)",
          "Right curve (0-3)", "Rate scaling", "AM sensitivity", "Velocity sensitivity", "Output level",
          "Fixed frequency mode", "Frequency coarse", "Frequency fine", "Detune (7=0)", "Algorithm (0-31)", "Feedback"}},
        {{4, 0, 1},
         {"Attack", "Decay 1", "Decay 2", "Release", "Decay level", "Key level", "Rate scale", "EG bias sens.",
          "AM enable", "Velocity", "Output", "Coarse", "Detune", "Fixed mode", "Fixed range", "Fine", "Waveform",
          "EG shift", "Algorithm (0-7)", "Feedback"}},
        {{2, 1},
         {"Pitch EG Rate 1", "Pitch EG Rate 2", "Pitch EG Rate 3", "Pitch EG Rate 4", "Pitch EG Level 1",
          "Pitch EG Level 2", "Pitch EG Level 3", "Pitch EG Level 4", "Oscillator key sync", "LFO speed", "LFO delay",
          "Pitch depth", "Amplitude depth", "LFO key sync", "LFO wave (0-5)", "Pitch sensitivity", "Transpose (24=0)"}},
        {{9, 1},
         {"LFO speed", "LFO delay", "Pitch depth", "Amplitude depth", "LFO sync", "LFO wave", "Pitch sensitivity",
          "AM sensitivity", "Transpose (24=0)", "Pitch bend range", "Foot sustain", "Foot portamento", "Chorus flag",
          "Foot volume", "Wheel pitch", "Wheel amplitude", "Breath pitch", "Breath amplitude", "Breath pitch bias",
          "Breath EG bias", "Envelope reverb", "Foot pitch", "Foot amplitude", "Aftertouch pitch",
          "Aftertouch amplitude", "AT pitch bias (50=0)", "Aftertouch EG bias"}},
        {{1, 2, -1, 1},
         {"Pitch EG range (8/2/1/.5 oct)", "LFO multi mode", "Pitch EG velocity", "Key mode (0 poly / 1 mono / 2+ uni)",
          "Pitch bend range", "Pitch bend step", "Pitch bend mode", "Random pitch depth", "Portamento full-time",
          "Portamento step", "Original portamento time", "OP 6 AM sensitivity", "OP 5 AM sensitivity",
          "OP 4 AM sensitivity", "OP 3 AM sensitivity", "OP 2 AM sensitivity", "OP 1 AM sensitivity",
          "Pitch EG rate scaling", "Unison detune", "FC1 uses CS1 (CC13)"}},
        {{1, 2, -1, 2},
         {"Wheel pitch modulation", "Wheel amplitude", "Wheel EG bias", "Foot 1 pitch modulation", "Foot 1 amplitude",
          "Foot 1 EG bias", "Foot 1 volume", "Breath pitch modulation", "Breath amplitude", "Breath EG bias",
          "Breath pitch bias (50=0)", "Aftertouch pitch modulation", "Aftertouch amplitude", "Aftertouch EG bias",
          "Aftertouch pitch bias (50=0)", "Foot 2 pitch modulation", "Foot 2 amplitude", "Foot 2 EG bias",
          "Foot 2 volume", "MIDI CC16 pitch modulation", "MIDI CC16 amplitude", "MIDI CC16 EG bias",
          "MIDI CC16 volume"}},
    };
    PagesWindow w;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(pagestest::describe(c.view));
        w.show(c.view);
        // Comparing whole vectors checks the number and order of the labels as well as their text.
        std::vector<juce::String> expected(c.labels.begin(), c.labels.end());
        EXPECT_EQ(w.labels(), expected);
    }

    // The scaling sub-pages and the rack, whose labels follow a pattern.
    w.show({1, 2, 4, 3});
    auto labels = w.labels();
    ASSERT_EQ(labels.size(), 22u);
    EXPECT_EQ(labels[0], "OP 2 fractional mode");
    EXPECT_EQ(labels[1], "Offset byte (128+=negative)");
    EXPECT_EQ(labels[2], "OP 2 zone 1");
    EXPECT_EQ(labels[21], "OP 2 zone 20");
    // No operator is given, so the page shows the first, OP 6. There is no offset byte on this
    // sub-page, so zone 21 directly follows the mode.
    w.show({1, 2, -1, 4});
    labels = w.labels();
    ASSERT_EQ(labels.size(), 21u);
    EXPECT_EQ(labels[0], "OP 6 fractional mode");
    EXPECT_EQ(labels[1], "OP 6 zone 21");
    EXPECT_EQ(labels[20], "OP 6 zone 40");
    // The position is 8 times the group plus the module counted from 0: 9 is group 1, module 1,
    // hence "M2 pan", and 23 is group 2, module 7, hence the detune of M8.
    w.show({2, 3});
    labels = w.labels();
    ASSERT_EQ(labels.size(), 32u);
    EXPECT_EQ(labels[0], "M1 level");
    EXPECT_EQ(labels[9], "M2 pan");
    EXPECT_EQ(labels[23], "M8 detune (cents)");
    EXPECT_EQ(labels[31], "M8 enabled");
}

TEST(PagesFields, TimeFactorsCarryTheirTooltip)
{
    PagesWindow w;
    w.show({0, 0, -1});
    const juce::String tip = "x1: original envelopes. Higher values are slower; lower values are faster. "
                             "Operator differences are preserved within OPZ register limits.";
    // Three of the nine labels end in "time x": attack, decay and release. Sustain is a level
    // offset, so it has to come without the tooltip like the rest.
    for (auto& f : w.fields())
        EXPECT_EQ(f->slider.getTooltip(), f->label.getText().endsWith("time x") ? tip : juce::String())
            << f->label.getText();
}

TEST(PagesFields, FieldsWithoutAudioBehaviourAreDisabledOnEveryFourOperatorModel)
{
    const juce::String tip = "Preserved during import/export; audio behavior is not implemented in this version.";
    // 14 of the 27 fields of the four-operator modulation page, found by label. Some labels, such
    // as "LFO delay", also occur on the six-operator page, where the field must stay enabled; the
    // profile test below takes care of that.
    const std::set<juce::String> modulationDisabled{
        "LFO delay",   "Foot sustain",     "Foot portamento", "Chorus flag",  "Foot volume",
        "Wheel amplitude", "Breath pitch", "Breath amplitude", "Breath pitch bias", "Breath EG bias",
        "Foot pitch", "Foot amplitude",    "Aftertouch amplitude", "AT pitch bias (50=0)"};
    PagesWindow w;
    for (int profile = 0; profile <= 10; ++profile)
    {
        std::vector<View> views{{profile, 1}};
        for (int op = 0; op < (sixOperators(profile) ? 6 : 4); ++op) views.push_back({profile, 0, op});
        for (const auto& v : views)
        {
            SCOPED_TRACE(pagestest::describe(v));
            w.show(v);
            for (auto& f : w.fields())
            {
                const auto label = f->label.getText();
                // Three things decide it: a six-operator profile disables nothing here, page 1
                // goes by the set, and an operator view disables its EG bias sensitivity alone.
                const bool disabled = !sixOperators(profile)
                                      && (v.page == 1 ? modulationDisabled.count(label) == 1 : label == "EG bias sens.");
                EXPECT_EQ(f->slider.isEnabled(), !disabled) << label;
                EXPECT_EQ(f->slider.getTooltip(), disabled ? tip : juce::String()) << label;
                // The label is greyed along with the slider, and both directions are checked, so
                // an enabled field with the grey colour fails as well.
                if (disabled)
                    EXPECT_EQ(f->label.findColour(juce::Label::textColourId), juce::Colour(0xff76828a)) << label;
                else
                    EXPECT_NE(f->label.findColour(juce::Label::textColourId), juce::Colour(0xff76828a)) << label;
            }
        }
    }
    // Disabled fields stay bound, so their values travel with the voice.
    w.show({5, 0, 1}); // V50, voice slot 3
    // Operator 1 starts at v13 and the EG bias sensitivity is its eighth value, so the ID is 13 +
    // 7 = 20.
    auto* bias = w.field("p3_v20");
    ASSERT_NE(bias, nullptr);
    EXPECT_FALSE(bias->slider.isEnabled());
    edtest::automate(w.p(), "p3_v20", 5.0f);
    EXPECT_EQ(bias->slider.getValue(), 5.0);
}

TEST(PagesFields, OperatorViewsOfTheRackModulesAndOfTheDX7)
{
    PagesWindow w;
    // Module 2 counts from 0, so the prefix is "tx2_" although the rack page labels that module
    // M3.
    w.show({2, 0, 0, 1, 2});
    auto ids = w.ids();
    ASSERT_EQ(ids.size(), 23u);
    EXPECT_EQ(ids.front(), "tx2_v0");
    EXPECT_EQ(ids[20], "tx2_v20");
    EXPECT_EQ(ids[21], "tx2_v134");
    EXPECT_EQ(ids[22], "tx2_v135");
    w.show({1, 0, 0});
    ids = w.ids();
    EXPECT_EQ(ids.front(), "dx0");
    EXPECT_EQ(ids[20], "dx20");
    EXPECT_EQ(ids[21], "dx134");
    EXPECT_EQ(ids[22], "dx135");
}

TEST(PagesFields, ExtendedVoicesShowTheWiderAMSensitivityAndFractionalOperatorsLockTheirLevels)
{
    PagesWindow w;
    // The starting point: with the extensions off, the fifteenth field of operator 0 edits the
    // voice's own byte, dx14.
    w.show({1, 0, 0});
    EXPECT_EQ(w.fields()[14]->label.getText(), "AM sensitivity");
    EXPECT_EQ(w.ids()[14], "dx14");

    auto voice = dx7::factoryPatches()[0];
    // Both flags and the operator's own mode byte are needed before its levels lock. The end of
    // this test clears each flag in turn to show that one alone isn't enough.
    voice.extended = true;
    voice.hasFractional = true;
    voice.extra[3] = 1; // OP3 follows its fractional curve
    w.p().loadDXPatch(voice);
    w.show({1, 0, 0});
    EXPECT_EQ(w.fields()[14]->label.getText(), "AM sensitivity (0-7)");
    // In an extended voice the sensitivity comes from byte 6 plus the operator: dxe6 for operator
    // 0 and dxe9 for operator 3.
    EXPECT_EQ(w.ids()[14], "dxe6");
    // Operator 0 has no fractional mode set, so nothing on its view is locked even though the
    // voice has fractional data.
    for (auto& f : w.fields()) EXPECT_TRUE(f->slider.isEnabled());

    const juce::String tip = "This operator uses its fractional curve. Edit levels on the DX7S / II scaling pages.";
    w.show({1, 0, 3});
    EXPECT_EQ(w.ids()[14], "dxe9");
    for (size_t k = 0; k < w.fields().size(); ++k)
    {
        auto& s = w.fields()[k]->slider;
        // Fields 8 to 12 are the key breakpoint, the two depths and the two curves, and 16 is the
        // output level: the values that the fractional curve takes over. Envelope, frequency and
        // the rest stay open.
        const bool locked = (k >= 8 && k <= 12) || k == 16;
        EXPECT_EQ(s.isEnabled(), !locked) << k;
        EXPECT_EQ(s.getTooltip(), locked ? tip : juce::String()) << k;
    }

    // Either switch cleared, the next rebuild unlocks them.
    for (const char* flag : {"dxHasFractional", "dxExtended"})
    {
        // The round before has cleared a flag, so the voice is loaded again to leave exactly one
        // of them off.
        w.p().loadDXPatch(voice);
        edtest::automate(w.p(), flag, 0.0f);
        w.show({1, 0, 3});
        for (auto& f : w.fields()) EXPECT_TRUE(f->slider.isEnabled()) << flag;
    }
}

TEST(PagesFields, PortamentoTimeFollowsThePortamentoSwitch)
{
    PagesWindow w;
    w.show({0, 0, -1});
    auto* time = w.field("portamentoTime");
    ASSERT_NE(time, nullptr);
    // The portamento switch is off in a new window, so its time is locked while the switch itself
    // can be used.
    EXPECT_FALSE(time->slider.isEnabled());
    EXPECT_TRUE(w.inspect().portamentoToggle().isEnabled());
    edtest::automate(w.p(), "portamentoEnabled", 1.0f);
    // Updates the existing field without rebuilding the page, so the pointer taken above is still
    // valid here.
    w.editor->refreshPerformance();
    EXPECT_TRUE(time->slider.isEnabled());
    w.show({0, 0, -1});
    // The page has been built again by the show above, so the field has to be looked up anew.
    EXPECT_TRUE(w.field("portamentoTime")->slider.isEnabled());
}

TEST(PagesFields, PageCorrection)
{
    // The page asked for and the one that ends up open.
    struct Case
    {
        int profile, page, shown;
    };
    PagesWindow w;
    // Pages 0 and 1 exist on every profile, page 2 on profile 1 and page 3 on profile 2. Any other
    // combination falls back to page 0.
    for (const Case c : std::vector<Case>{{0, 2, 0}, {0, 3, 0}, {1, 2, 2}, {1, 3, 0}, {2, 2, 0}, {2, 3, 3}, {5, 1, 1},
                                          {10, 3, 0}, {10, 2, 0}, {2, 1, 1}})
    {
        w.show({c.profile, c.page});
        EXPECT_EQ(w.inspect().page(), c.shown) << c.profile << " " << c.page;
    }

    // A profile change under an open page lands on the OPERATORS page.
    w.show({1, 2, -1, 1});
    // The engine changes behind the window's back, and the rebuild has to notice that page 2
    // doesn't exist on the new profile.
    w.p().selectEngine(2);
    w.editor->rebuildFields();
    EXPECT_EQ(w.inspect().page(), 0);
    w.show({2, 3});
    w.p().selectEngine(7);
    // Asking outright for a page the profile lacks is corrected as well, and the highlighted tab
    // has to follow the page actually shown.
    w.editor->selectTab(3);
    EXPECT_EQ(w.inspect().page(), 0);
    EXPECT_TRUE(w.inspect().operatorsTab().getToggleState());
}

TEST(PagesFields, AHostSwitchToFourOperatorsBeforeTheNextTickKeepsTheOperatorWithinRange)
{
    PagesWindow w;
    // The two operators that a four-operator voice doesn't have.
    for (int op : {4, 5})
    {
        w.show({1, 0, op});
        w.p().selectEngine(3); // from the host; the window has not ticked yet
        // This rebuild comes before any tick has brought the window up to date, so the rebuild
        // itself has to bring the operator into range.
        w.editor->selectTab(0);
        EXPECT_LT(w.inspect().selectedOp(), 4);
        for (const auto& id : w.ids()) EXPECT_EQ(edtest::parameter(w.p(), id).getParameterID(), id);
        for (const auto& id : w.ids())
        {
            // v77 to v86 hold the voice name. An operator index of 5 would lead there: 13 * 5 + 12
            // = 77. IDs without "_v" are excluded by the contains check on the next line.
            const int n = id.fromLastOccurrenceOf("_v", false, false).getIntValue();
            EXPECT_FALSE(id.contains("_v") && n >= 77 && n <= 86) << id << ": a name byte";
        }
        EXPECT_EQ(w.inspect().operatorButton(4).isVisible(), false);
    }
    // An operator that exists on both stays chosen.
    w.show({1, 0, 3});
    w.p().selectEngine(3);
    w.editor->selectTab(0);
    EXPECT_EQ(w.inspect().selectedOp(), 3);
    EXPECT_EQ(w.fields().size(), 20u);
}

TEST(PagesFields, PageControlsAndOperatorButtons)
{
    struct Case
    {
        View view;
        // The expected visibility, except allOn, which is the toggle state of the ALL button. That
        // button is visible throughout page 0, while allControls covers the reset, filter, mono
        // and portamento controls, shown when no single operator is chosen.
        bool dxTab, txControls, dxPage, fractional, all, allOn, allControls;
        int opButtons; // visible operator buttons
    };
    // Operator buttons appear where a view depends on an operator: on page 0 and on the two
    // scaling sub-pages. The other pages expect none.
    const std::vector<Case> cases{
        {{0, 0, -1}, false, false, false, false, true, true, true, 4},
        {{0, 0, 2}, false, false, false, false, true, false, false, 4},
        {{0, 1}, false, false, false, false, false, false, false, 0},
        {{1, 0, -1}, true, false, false, false, true, true, true, 6},
        {{1, 0, 5}, true, false, false, false, true, false, false, 6},
        {{1, 1}, true, false, false, false, false, false, false, 0},
        {{1, 2, -1, 1}, true, false, true, false, false, false, false, 0},
        {{1, 2, -1, 2}, true, false, true, false, false, false, false, 0},
        {{1, 2, 1, 3}, true, false, true, true, false, false, false, 6},
        {{1, 2, 1, 4}, true, false, true, true, false, false, false, 6},
        {{2, 0, -1}, false, true, false, false, true, true, true, 6},
        {{2, 3}, false, true, false, false, false, false, false, 0},
        {{8, 0, 1}, false, false, false, false, true, false, false, 4},
    };
    PagesWindow w;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(pagestest::describe(c.view));
        w.show(c.view);
        auto in = w.inspect();
        EXPECT_EQ(in.dxExtendedTab().isVisible(), c.dxTab);
        EXPECT_EQ(in.txRackTab().isVisible(), c.txControls);
        EXPECT_EQ(in.moduleSelector().isVisible(), c.txControls);
        EXPECT_EQ(in.modulePreset().isVisible(), c.txControls);
        EXPECT_EQ(in.dxExtendedPage().isVisible(), c.dxPage);
        EXPECT_EQ(in.dxExtendedToggle().isVisible(), c.dxPage);
        EXPECT_EQ(in.dxFractionalToggle().isVisible(), c.fractional);
        EXPECT_EQ(in.allButton().isVisible(), c.all);
        EXPECT_EQ(in.allButton().getToggleState(), c.allOn);
        EXPECT_EQ(in.resetAllButton().isVisible(), c.allControls);
        EXPECT_EQ(in.filterToggle().isVisible(), c.allControls);
        EXPECT_EQ(in.monoLegatoToggle().isVisible(), c.allControls);
        EXPECT_EQ(in.portamentoToggle().isVisible(), c.allControls);
        int visible = 0;
        // All six buttons are examined on four-operator profiles too, so a hidden button that is
        // still switched on fails.
        for (int k = 0; k < 6; ++k)
        {
            visible += in.operatorButton(k).isVisible() ? 1 : 0;
            EXPECT_EQ(in.operatorButton(k).getToggleState(), c.view.op == k) << k;
        }
        EXPECT_EQ(visible, c.opButtons);
        // The page is read back from the window and compared with every tab, so exactly one tab
        // may be highlighted.
        const int page = in.page();
        EXPECT_EQ(in.operatorsTab().getToggleState(), page == 0);
        EXPECT_EQ(in.modulationTab().getToggleState(), page == 1);
        EXPECT_EQ(in.dxExtendedTab().getToggleState(), page == 2);
        EXPECT_EQ(in.txRackTab().getToggleState(), page == 3);
    }

    // Operator labels: panel numbers in voice-data order.
    w.show({1, 0, -1});
    for (int k = 0; k < 6; ++k) EXPECT_EQ(w.inspect().operatorButton(k).getButtonText(), "OP " + juce::String(6 - k));
    w.show({5, 0, -1});
    // The four-operator voice data isn't a plain countdown: operators 2 and 3 are swapped, so 6 -
    // k has no counterpart here.
    const std::array<const char*, 4> four{"OP 4", "OP 2", "OP 3", "OP 1"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w.inspect().operatorButton(k).getButtonText(), four[static_cast<size_t>(k)]);
    // Back to six operators after a four-operator profile, to show that the button texts are
    // rewritten in that direction too.
    w.show({2, 0, -1});
    for (int k = 0; k < 6; ++k) EXPECT_EQ(w.inspect().operatorButton(k).getButtonText(), "OP " + juce::String(6 - k));
}

TEST(PagesFields, TheChosenOperatorSurvivesPageChanges)
{
    PagesWindow w;
    w.show({1, 0, 2});
    w.editor->selectTab(1);
    w.editor->selectTab(2);
    // Without a notification the selection alone rebuilds nothing, hence the explicit call on the
    // next line.
    w.inspect().dxExtendedPage().setSelectedId(3, juce::dontSendNotification);
    w.editor->rebuildFields();
    // Operator 2 is still chosen: the scaling page opens with its mode byte dxe2, and back on page
    // 0 its first value is index 21 * 2 = 42.
    EXPECT_EQ(w.ids().front(), "dxe2");
    w.editor->selectTab(0);
    EXPECT_EQ(w.ids().front(), "dx42");
    EXPECT_TRUE(w.inspect().operatorButton(2).getToggleState());
}
