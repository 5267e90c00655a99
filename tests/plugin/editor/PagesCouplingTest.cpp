// The couplings of the six-operator voice's key mode and portamento bytes with Mono / Legato and the
// portamento time: they follow the user's own edits in the window, and never a change the processor
// makes itself (a loader, host automation, a restored state), whichever page is open.
#include "PagesSupport.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <thread>

using pagestest::PagesWindow;
using pagestest::View;

namespace
{
// An extended voice in unison (key mode 2, mono bit clear) with a portamento time byte.
dx7::Patch unisonVoice()
{
    // `auto` makes a copy, so the changes below stay in this voice and don't reach the factory
    // table.
    auto v = dx7::factoryPatches()[3];
    v.extended = true;
    // Extra byte n is the parameter "dxe" + n: this is dxe15, and the next line sets dxe22. Bit 0
    // of the key mode is the mono bit, so 2 is unison without mono and 3 is unison with it.
    v.extra[15] = 2;
    v.extra[22] = 40;
    return v;
}

// The value in the parameter's own units, such as 5000 for a time, not the normalised 0 to 1.
float plain(VrProcessor& p, const char* id) { return edtest::value(p, id); }

// Views that hold the coupled controls, or none of them, on each kind of profile.
const std::vector<View>& views()
{
    // The numbers are profile, page, operator (-1 for all), sub-page and module. {1, 2, -1, 1} is
    // the page that holds dxe15 and dxe22 themselves, while the operator -1 views of page 0 hold
    // the portamento time and the Mono / Legato switch.
    static const std::vector<View> all{{1, 0, -1},    {1, 0, 0},     {1, 0, 5}, {1, 1},    {1, 2, -1, 1},
                                       {1, 2, -1, 2}, {1, 2, 2, 3},  {1, 2, 4, 4}, {2, 0, -1}, {2, 0, 1, 1, 3},
                                       {2, 1},        {2, 3},        {0, 0, -1}, {0, 0, 0}, {0, 1},
                                       {9, 0, 2}};
    return all;
}

// One change made by the processor, split in two so that the page can be opened between the
// halves. Neither half may use a window, because withoutWindow runs both on a bare processor to
// get the reference.
struct Operation
{
    const char* name;
    std::function<void(VrProcessor&)> prepare; // brings the processor to the state the operation meets
    // The step under test, run while the view is open.
    std::function<void(VrProcessor&)> run;
};

const std::vector<Operation>& operations()
{
    // The position in this list is part of the key under which the first test stores its
    // references, so the list is built once and stays constant. The first entry does nothing in
    // either half: it checks that showing a page writes nothing by itself.
    static const std::vector<Operation> all{
        {"open the window", [](VrProcessor&) {}, [](VrProcessor&) {}},
        {"load an extended voice", [](VrProcessor& p) { edtest::automate(p, "portamentoTime", 777.0f); },
         [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); }},
        {"load a plain voice after an extended one", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) { p.loadDXPatch(dx7::factoryPatches()[7]); }},
        {"load a rack", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) { p.loadTXRack(tx816::factoryRacks()[4]); }},
        {"load a four-operator voice", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) { p.loadPatch(0, vr::factoryPatches()[2]); }},
        {"automate the key mode", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) {
             // 3 has the mono bit set and 0 has it clear, so the bit passes through both states
             // while the page is open.
             edtest::automate(p, "dxe15", 3.0f);
             edtest::automate(p, "dxe15", 0.0f);
         }},
        {"automate the original portamento time", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) { edtest::automate(p, "dxe22", 99.0f); }},
        {"automate Mono / Legato", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) {
             edtest::automate(p, "monoLegato", 1.0f);
             edtest::automate(p, "dxe15", 2.0f);
             edtest::automate(p, "monoLegato", 0.0f);
         }},
        {"automate the extensions switch",
         [](VrProcessor& p) {
             // Key mode 3 leaves the mono bit set, so switching the extensions on has something to
             // carry into Mono / Legato. A user's click does carry it, as the last test shows; the
             // host's switch must not.
             p.loadDXPatch(unisonVoice());
             edtest::automate(p, "dxe15", 3.0f);
         },
         [](VrProcessor& p) {
             edtest::automate(p, "dxExtended", 0.0f);
             edtest::automate(p, "dxExtended", 1.0f);
         }},
        {"automate from the audio thread", [](VrProcessor& p) { p.loadDXPatch(unisonVoice()); },
         [](VrProcessor& p) {
             // Away from the message thread, JUCE's parameter attachments pass a change on through
             // a queued message instead of a direct call, so the window hears of these writes
             // later than of those in the other operations.
             std::thread host([&p] {
                 for (const auto& [id, v] : std::vector<std::pair<const char*, float>>{
                          {"monoLegato", 1.0f}, {"dxe15", 1.0f}, {"dxe22", 70.0f}, {"dxExtended", 0.0f}, {"dxExtended", 1.0f}})
                 {
                     auto& q = edtest::parameter(p, id);
                     // setValueNotifyingHost takes a normalised value, hence the conversion from
                     // the plain one.
                     q.setValueNotifyingHost(q.convertTo0to1(v));
                 }
             });
             // The join has to come first: it guarantees that every write has been made before the
             // queue is emptied, and a std::thread destroyed while still joinable would end the
             // program.
             host.join();
             edtest::runWaitingMessages();
         }},
    };
    return all;
}

// The processor after prepare, a switch to the view's profile and the operation, without a window.
std::map<juce::String, float> withoutWindow(const Operation& op, int profile)
{
    // The same order as in the test with the window: prepare, then the view's profile, then run.
    // With another order the two results could differ for reasons unrelated to the window.
    VrProcessor p;
    p.prepareToPlay(48000.0, 512);
    op.prepare(p);
    if (p.engineIndex() != profile) p.selectEngine(profile);
    op.run(p);
    return pagestest::allParameters(p);
}
} // namespace

TEST(PagesCoupling, LoadersAndAutomationChangeExactlyWhatTheyWriteWhateverPageIsOpen)
{
    // A reference depends on the profile and the operation but not on the page, so views of one
    // profile share it. The 16 views cover 4 profiles, which with 10 operations makes 40
    // references for 160 windows.
    std::map<std::pair<int, size_t>, std::map<juce::String, float>> references;
    for (const auto& v : views())
        for (size_t k = 0; k < operations().size(); ++k)
        {
            const auto& op = operations()[k];
            SCOPED_TRACE(pagestest::describe(v) + ": " + op.name);
            auto& reference = references[{v.profile, k}];
            // operator[] has just added an empty map if the key was new, so empty means not
            // computed yet.
            if (reference.empty()) reference = withoutWindow(op, v.profile);

            // A new window and processor for each pair, so nothing written by an earlier operation
            // can show up as a difference.
            PagesWindow w;
            op.prepare(w.p());
            w.show(v);
            op.run(w.p());
            const auto changed = pagestest::differences(reference, pagestest::allParameters(w.p()));
            EXPECT_TRUE(changed.empty()) << "differs with the window open: " << pagestest::joined(changed);
        }
}

TEST(PagesCoupling, ASavedSessionRestoredWithTheWindowOpenComesBackExactly)
{
    for (const auto& v : views())
    {
        SCOPED_TRACE(pagestest::describe(v));
        PagesWindow w;
        auto& p = w.p();
        // A session whose key mode, Mono / Legato and portamento disagree with each other.
        p.loadDXPatch(unisonVoice());
        // Mono / Legato is on although key mode 2 has its mono bit clear, and 777 ms belongs
        // neither to the voice's byte 40 nor to the 12 set below. A coupling that ran during the
        // restore would pull one side to the other and show up as a difference.
        edtest::automate(p, "monoLegato", 1.0f);
        edtest::automate(p, "portamentoTime", 777.0f);
        edtest::automate(p, "portamentoEnabled", 1.0f);
        edtest::automate(p, "dxe22", 12.0f);
        if (p.engineIndex() != v.profile) p.selectEngine(v.profile);
        w.show(v);
        juce::MemoryBlock saved;
        p.getStateInformation(saved);
        // Taken with the page already open, so the comparison covers the restore alone.
        const auto expected = pagestest::allParameters(p);

        // Work on something else, then open the session again on the same page.
        p.loadDXPatch(dx7::factoryPatches()[9]);
        // The opposite of the saved value, so the restore has to change it back while the window
        // listens.
        edtest::automate(p, "monoLegato", 0.0f);
        p.loadTXRack(tx816::factoryRacks()[2]);
        // The rack load may have left another profile selected, and the restore has to meet the
        // same page that was open at the save.
        p.selectEngine(v.profile);
        w.show(v);
        p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        // Lets reactions the window has queued run before the comparison; a late write would
        // otherwise go unnoticed.
        edtest::runWaitingMessages();
        const auto changed = pagestest::differences(expected, pagestest::allParameters(p));
        EXPECT_TRUE(changed.empty()) << "not as saved: " << pagestest::joined(changed);
    }
}

TEST(PagesCoupling, MovingTheKeyModeAndPortamentoSlidersCouples)
{
    PagesWindow w;
    auto& p = w.p();
    p.loadDXPatch(unisonVoice());
    w.show({1, 2, -1, 1});
    // Both pointers are used to the end of the test, so nothing in it may rebuild the page: a
    // rebuild destroys the fields.
    auto* keyMode = w.field("dxe15");
    auto* time = w.field("dxe22");
    ASSERT_NE(keyMode, nullptr);
    ASSERT_NE(time, nullptr);

    pagestest::dragSlider(keyMode->slider, 2.0f); // to the right end: 3, mono unison
    EXPECT_EQ(plain(p, "dxe15"), 3.0f);
    EXPECT_EQ(plain(p, "monoLegato"), 1.0f);
    // Typing couples just as dragging does. 2 clears bit 0 and turns Mono / Legato off, and the 1
    // typed next sets it again.
    pagestest::typeIntoSlider(keyMode->slider, "2");
    EXPECT_EQ(plain(p, "dxe15"), 2.0f);
    EXPECT_EQ(plain(p, "monoLegato"), 0.0f);
    pagestest::typeIntoSlider(keyMode->slider, "1");
    EXPECT_EQ(plain(p, "monoLegato"), 1.0f);
    // A target left of the track stops at the minimum, 0, where the mono bit is clear.
    pagestest::dragSlider(keyMode->slider, -1.0f);
    EXPECT_EQ(plain(p, "dxe15"), 0.0f);
    EXPECT_EQ(plain(p, "monoLegato"), 0.0f);

    // The byte's full range, 0 to 99, maps to 0 to 5000 ms along a curve: 33 is a third of 99 and
    // gives a ninth of 5000, about 555.6, as a square law does.
    pagestest::dragSlider(time->slider, 2.0f);
    EXPECT_EQ(plain(p, "dxe22"), 99.0f);
    EXPECT_EQ(plain(p, "portamentoTime"), 5000.0f);
    pagestest::typeIntoSlider(time->slider, "0");
    EXPECT_EQ(plain(p, "portamentoTime"), 0.0f);
    pagestest::typeIntoSlider(time->slider, "33");
    EXPECT_NEAR(plain(p, "portamentoTime"), 5000.0f / 9.0f, 1.0f);

    // The next echo from the processor into the same sliders is not the user's.
    edtest::automate(p, "dxe15", 1.0f);
    // If this echo were taken for an edit, key mode 1 would turn Mono / Legato on and 99 would set
    // 5000 ms. Both stay as the user's last edits left them, although the sliders follow.
    edtest::automate(p, "dxe22", 99.0f);
    EXPECT_EQ(keyMode->slider.getValue(), 1.0);
    EXPECT_EQ(plain(p, "monoLegato"), 0.0f);
    EXPECT_NEAR(plain(p, "portamentoTime"), 5000.0f / 9.0f, 1.0f);
}

TEST(PagesCoupling, SwitchingMonoLegatoWritesTheMonoBitOfAnExtendedVoice)
{
    // A starting key mode and the values expected after Mono / Legato is switched on and then off
    // again.
    struct Case
    {
        int profile;
        bool extended;
        float keyMode;
        float keyModeWhenOn, keyModeWhenOff;
    };
    // On sets bit 0 and off clears it, leaving the unison bit alone: 2 becomes 3 and then 2, while
    // 1 stays 1 and then becomes 0. A plain voice, or a four-operator profile, keeps its key mode
    // untouched.
    for (const Case c : std::vector<Case>{{1, true, 2.0f, 3.0f, 2.0f},
                                          {1, true, 1.0f, 1.0f, 0.0f},
                                          {1, false, 2.0f, 2.0f, 2.0f},
                                          {0, true, 2.0f, 2.0f, 2.0f}})
        for (bool accessibilityToggle : {false, true})
        {
            SCOPED_TRACE("profile " + std::to_string(c.profile) + (c.extended ? " extended" : " plain") + " key mode "
                         + std::to_string(c.keyMode) + (accessibilityToggle ? " toggle action" : " click"));
            PagesWindow w;
            auto& p = w.p();
            auto voice = unisonVoice();
            voice.extended = c.extended;
            p.loadDXPatch(voice);
            // Automation doesn't couple, so these two lines can set the starting values
            // independently of each other.
            edtest::automate(p, "dxe15", c.keyMode);
            edtest::automate(p, "monoLegato", 0.0f);
            w.show({c.profile, 0, -1});
            auto& toggle = w.inspect().monoLegatoToggle();
            const auto click = [&] {
                if (accessibilityToggle)
                    toggle.setToggleState(!toggle.getToggleState(), juce::sendNotification);
                else
                    pagestest::clickToggle(toggle);
            };
            click();
            EXPECT_EQ(plain(p, "monoLegato"), 1.0f);
            EXPECT_EQ(plain(p, "dxe15"), c.keyModeWhenOn);
            // Starts from the key mode the first click left, so the 2 expected at the end of the
            // first case comes from clearing the bit in 3.
            click();
            EXPECT_EQ(plain(p, "monoLegato"), 0.0f);
            EXPECT_EQ(plain(p, "dxe15"), c.keyModeWhenOff);
        }
}

TEST(PagesCoupling, SwitchingTheExtensionsOnBringsTheMonoBitIntoMonoLegato)
{
    PagesWindow w;
    auto& p = w.p();
    auto voice = unisonVoice();
    voice.extended = false;
    // The mono bit is set in a voice whose extensions are off, so loading it leaves Mono / Legato
    // at 0, as checked below.
    voice.extra[15] = 3;
    p.loadDXPatch(voice);
    w.show({1, 2, -1, 1});
    EXPECT_EQ(plain(p, "monoLegato"), 0.0f);
    auto& toggle = w.inspect().dxExtendedToggle();
    pagestest::clickToggle(toggle);
    EXPECT_EQ(plain(p, "dxExtended"), 1.0f);
    EXPECT_EQ(plain(p, "monoLegato"), 1.0f);
    EXPECT_EQ(w.fields().size(), 20u); // the page is built again

    // Switching them off writes nothing else.
    const auto before = pagestest::allParameters(p);
    pagestest::clickToggle(toggle);
    // Naming the single difference also proves that Mono / Legato stays at 1 when the extensions
    // go off.
    EXPECT_EQ(pagestest::joined(pagestest::differences(before, pagestest::allParameters(p))), "dxExtended");
}
