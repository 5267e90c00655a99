// The bridge between parameters and records: loaders, record builders and their refusals.
#include "Support.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <functional>

namespace
{
// Watches the host's side of parameter writes: gestures, notified changes, and whether a panic
// was already requested when the first change arrived.
struct HostWatch : juce::AudioProcessorListener
{
    // The processor keeps a pointer to this listener until the destructor removes it, so a
    // HostWatch must go out of scope before its processor.
    explicit HostWatch(VrProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostWatch() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // Only the first change samples the flag; a panic requested later in the same load would
        // not count.
        if (changes++ == 0) panicBeforeFirstChange = processor.panicRequested.load();
        // Once false, open stays false, so a single write outside its own gesture marks the whole
        // run.
        open = open && gestureOn == index;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        // A gesture that begins while another is open fails too, so gestures may not be nested or
        // overlap.
        open = open && gestureOn < 0;
        gestureOn = index;
        ++gestures;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        open = open && gestureOn == index;
        gestureOn = -1;
    }

    VrProcessor& processor;
    // gestureOn is the index of the parameter whose gesture is open. Index 0 is a real parameter,
    // so -1 stands for none.
    int changes = 0, gestures = 0, gestureOn = -1;
    bool open = true; // every change inside a gesture of its own parameter
    bool panicBeforeFirstChange = false;
};

// Compares the flags as well as the bytes: a plain and an extended voice with equal data are
// different.
bool sameVoice(const dx7::Patch& a, const dx7::Patch& b)
{
    return a.data == b.data && a.extra == b.extra && a.fractional == b.fractional && a.extended == b.extended
           && a.hasFractional == b.hasFractional;
}
} // namespace

TEST(VoiceBridgeTest, FourOperatorVoiceRoundTrip)
{
    VrProcessor p;
    for (int slot : {0, 2, 7, 10})
    {
        // Slot 7 is loaded with a voice from list 3; the other slots use the list of their own
        // number.
        const vr::Patch& voice = vr::modelFactoryPatches(slot == 7 ? 3 : slot).at(1);
        p.loadPatch(slot, voice);
        EXPECT_EQ(p.patch(slot), voice) << slot;
    }
    // Reading bounds the slot to 0..10, so 15 gives slot 10 and -2 gives slot 0. Loading does not:
    // a slot out of range is refused there.
    EXPECT_EQ(p.patch(15), p.patch(10));
    EXPECT_EQ(p.patch(-2), p.patch(0));
}

TEST(VoiceBridgeTest, LoadingIntoSlotsAndProfiles)
{
    VrProcessor p;
    // Slot 0 switches to the primary profile and resets the global tone.
    p.selectEngine(1);
    // Moved away from 1.0 so that a reset can be seen.
    p.setValue("allDecay", 3.0f);
    p.loadPatch(0, vr::factoryPatches().at(2));
    EXPECT_EQ(p.engineIndex(), 0);
    EXPECT_EQ(test::value(p, "allDecay"), 1.0f);

    // Another model's slot leaves the profile and the tone alone, but takes the effect bytes.
    p.selectEngine(3);
    p.setValue("allDecay", 3.0f);
    // A copy, since the factory voice's effect bytes are replaced below. Bytes 126, 127 and 128
    // arrive in fxProgram, fxTime and fxBalance.
    vr::Patch voice = vr::modelFactoryPatches(2).at(0);
    voice.data[126] = 4;
    voice.data[127] = 9;
    voice.data[128] = 60;
    p.loadPatch(2, voice);
    EXPECT_EQ(p.engineIndex(), 3);
    EXPECT_EQ(test::value(p, "allDecay"), 3.0f);
    EXPECT_EQ(test::value(p, "fxProgram"), 4);
    EXPECT_EQ(test::value(p, "fxTime"), 9);
    EXPECT_EQ(test::value(p, "fxBalance"), 60);

    // The playing slot resets the tone.
    p.loadPatch(1, vr::modelFactoryPatches(1).at(2));
    // Profile 3 is still selected and slot 1 is the one it plays, so the 3.0 set above returns to
    // 1.0.
    EXPECT_EQ(test::value(p, "allDecay"), 1.0f);
}

// Each call breaks one rule, and the comparison at the end covers them all: a single accepted
// record would change a value or request a panic.
TEST(VoiceBridgeTest, InvalidRecordsChangeNothing)
{
    VrProcessor p;
    vr::Patch bad = vr::factoryPatches().at(1);
    bad.data[3] = 0; // release rate 0
    const auto before = test::values(p);
    p.loadPatch(1, bad);
    // A valid voice with slot 11 or -1, so only the slot can be the reason for the refusal.
    p.loadPatch(11, vr::factoryPatches().at(1));
    p.loadPatch(-1, vr::factoryPatches().at(1));

    dx7::Patch badDx = dx7::factoryPatches().at(1);
    badDx.data[134] = 40; // algorithm out of range
    p.loadDXPatch(badDx);

    dx7::Patch extended = dx7::factoryPatches().at(1);
    // A module of the rack takes neither an extended voice nor one with fractional data, though
    // loadDXPatch takes both.
    extended.extended = true;
    p.loadTXVoice(0, extended);
    dx7::Patch fractional = dx7::factoryPatches().at(1);
    fractional.hasFractional = true;
    p.loadTXVoice(0, fractional);
    // Modules run from 0 to 7; 8 and -1 are the nearest numbers outside.
    p.loadTXVoice(8, dx7::factoryPatches().at(1));
    p.loadTXVoice(-1, dx7::factoryPatches().at(1));

    tx816::Rack badRack = tx816::factoryRacks().at(1);
    // One bad layer refuses the whole rack, so the check must finish before the first layer is
    // written.
    badRack.layers[3].level = 2.0f;
    p.loadTXRack(badRack);

    EXPECT_EQ(test::values(p), before);
    EXPECT_FALSE(p.panicRequested.load());
}

TEST(VoiceBridgeTest, SixOperatorVoiceRoundTripAndPerformance)
{
    VrProcessor p;
    const dx7::Patch& plain = dx7::factoryPatches().at(3);
    // Switched on first, to show that loading a plain voice switches it off again.
    p.setValue("portamentoEnabled", 1);
    p.loadDXPatch(plain);
    EXPECT_TRUE(sameVoice(p.dxPatch(), plain));
    EXPECT_EQ(p.engineIndex(), 1);
    EXPECT_EQ(test::value(p, "portamentoEnabled"), 0.0f);
    EXPECT_EQ(test::value(p, "monoLegato"), 0.0f);
    EXPECT_EQ(test::value(p, "portamentoTime"), 120.0f);
    EXPECT_TRUE(p.panicRequested.load());

    dx7::Patch extended = plain;
    extended.extended = true;
    extended.hasFractional = true;
    extended.extra[15] = 3;
    extended.extra[22] = 50;
    extended.fractional[7] = 12;
    // Stops here if the edited voice is not valid; otherwise the loader's refusal would look like
    // a failed round trip.
    ASSERT_TRUE(extended.valid());
    p.loadDXPatch(extended);
    EXPECT_TRUE(sameVoice(p.dxPatch(), extended));
    EXPECT_EQ(test::value(p, "monoLegato"), 1.0f);
    // extra[22] sets the portamento time, and not in proportion: 50 gives about 1275, while 99
    // below gives 5000.
    EXPECT_NEAR(test::value(p, "portamentoTime"), 1275.0f, 0.51f);

    extended.extra[22] = 99;
    p.loadDXPatch(extended);
    EXPECT_EQ(test::value(p, "portamentoTime"), 5000.0f);
}

TEST(VoiceBridgeTest, RackRoundTripKeepsStoredDecimals)
{
    VrProcessor p;
    tx816::Rack rack = tx816::factoryRacks().at(1);
    // Values with decimals in level, pan and detune. The rack is compared with == below, so they
    // must pass through the parameters without being rounded to steps.
    rack.layers[0].level = 0.333f;
    rack.layers[1].pan = -0.25f;
    rack.layers[2].detune = 12.3f;
    rack.layers[3].on = false;
    rack.layers[5].voice = dx7::factoryPatches().at(4);
    rack.setName("Test rack");
    ASSERT_TRUE(rack.valid());
    p.loadTXRack(rack);
    EXPECT_EQ(p.engineIndex(), 2);
    EXPECT_TRUE(p.txRack() == rack);

    p.loadTXVoice(6, dx7::factoryPatches().at(5));
    EXPECT_EQ(p.txRack().layers[6].voice.data, dx7::factoryPatches().at(5).data);
    // Loading a single voice replaces the module's voice and leaves its level as the rack set it.
    EXPECT_EQ(p.txRack().layers[6].level, rack.layers[6].level);
}

TEST(VoiceBridgeTest, RackNames)
{
    VrProcessor p;
    p.renameTXRack("Brass");
    // The character codes of "Brass". The name has 20 places, one parameter each, and the unused
    // ones are filled with spaces (32).
    const std::array<int, 5> brass{66, 114, 97, 115, 115};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(test::value(p, "txName" + juce::String(i)), i < 5 ? brass[static_cast<size_t>(i)] : 32) << i;
    // A new name does not affect the sound, so no notes are cut.
    EXPECT_FALSE(p.panicRequested.load());
    // 25 letters, of which the first 20, A to T, are kept.
    p.renameTXRack("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(p.txRack().name(), "ABCDEFGHIJKLMNOPQRST");
}

TEST(VoiceBridgeTest, ResetGlobalToneAndSetValue)
{
    VrProcessor p;
    p.setValue("filterCutoff", 440.0f);
    p.setValue("portamentoTime", 900.0f);
    p.setValue("gain", 0.25f);
    // An unknown ID is ignored without an exception, unlike in test::parameter, which throws.
    p.setValue("noSuchParameter", 1.0f);
    EXPECT_EQ(test::value(p, "filterCutoff"), 440.0f);
    p.resetGlobalTone();
    EXPECT_EQ(test::value(p, "filterCutoff"), 20000.0f);
    EXPECT_EQ(test::value(p, "portamentoTime"), 120.0f);
    // The gain is not part of the global tone, so the reset leaves it alone.
    EXPECT_NEAR(test::value(p, "gain"), 0.25f, 1e-6);
    // Values are bounded and snapped by the parameter's range.
    p.setValue("fxTime", 250.0f);
    EXPECT_EQ(test::value(p, "fxTime"), 99.0f);
    p.setValue("fxTime", 12.6f);
    EXPECT_EQ(test::value(p, "fxTime"), 13.0f);
}

TEST(VoiceBridgeTest, EveryWriteIsAGestureOfItsOwnAfterThePanicRequest)
{
    VrProcessor p;
    {
        // The inner scope removes this listener before the loaders run, each with a watch of its
        // own.
        HostWatch host(p);
        p.setValue("noSuchParameter", 1.0f);
        EXPECT_EQ(host.changes, 0);
        EXPECT_EQ(host.gestures, 0);
        p.setValue("fxTime", 12.0f);
        EXPECT_EQ(host.changes, 1);
        EXPECT_EQ(host.gestures, 1);
        EXPECT_TRUE(host.open);
    }
    // Slot 2 is not playing: its 126 parameters and the three effect bytes, nothing else.
    const std::vector<std::pair<const char*, std::function<void()>>> loaders{
        {"loadPatch", [&] { p.loadPatch(2, vr::modelFactoryPatches(2).at(1)); }},
        {"loadDXPatch", [&] { p.loadDXPatch(dx7::factoryPatches().at(2)); }},
        {"loadTXVoice", [&] { p.loadTXVoice(4, dx7::factoryPatches().at(3)); }},
        {"loadTXRack", [&] { p.loadTXRack(tx816::factoryRacks().at(1)); }}};
    for (const auto& [name, load] : loaders)
    {
        // An earlier load leaves the flag set, which would make the check of the panic's order
        // pass without proof.
        p.panicRequested = false;
        HostWatch host(p);
        load();
        EXPECT_TRUE(host.panicBeforeFirstChange) << name;
        EXPECT_TRUE(host.open) << name;
        // Together with open, equal counts mean one change in each gesture.
        EXPECT_EQ(host.changes, host.gestures) << name;
        EXPECT_GT(host.changes, 0) << name;
        // The exact count shows that a load into a slot that is not playing writes neither the
        // global tone nor the profile.
        if (std::string(name) == "loadPatch") EXPECT_EQ(host.changes, 129);
        if (std::string(name) == "loadTXVoice") EXPECT_EQ(host.changes, 155);
    }
}
