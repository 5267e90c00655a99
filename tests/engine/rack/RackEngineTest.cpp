// tx816::Engine: eight modules that all hear every event, mixed by level, pan and on switch,
// detuned per module.
#include "engine/sixop/SixopTestSupport.h"
#include "rack/Engine.h"
#include "rack/FactoryBanks.h"
#include "sixop/Engine.h"
#include "sixop/FactoryVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using sixoptest::sineVoice;

// Gives all eight layers the same voice at full level but switched off, with pan and detune left
// at their defaults. Each test then switches on just the modules it wants to hear.
tx816::Rack rackOf(const dx7::Patch& voice)
{
    tx816::Rack rack;
    for (tx816::Layer& layer : rack.layers) {
        layer.voice = voice;
        layer.on = false;
        layer.level = 1.0f;
    }
    rack.setName("TEST");
    return rack;
}

// A six-operator engine at the rack's rate playing the test voice, to compare one module with.
std::unique_ptr<dx7::Engine> referenceEngine()
{
    auto engine = std::make_unique<dx7::Engine>();
    engine->prepare(48000.0);
    engine->setPatch(sineVoice());
    return engine;
}

// Each test gets its own engine, prepared at 48000 Hz like the reference engine, so that samples
// of the two can be compared one by one.
class RackEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        rack = std::make_unique<tx816::Engine>();
        rack->prepare(48000.0);
    }

    std::unique_ptr<tx816::Engine> rack;
};

TEST_F(RackEngine, PrepareLoadsFactoryRackZero)
{
    const tx816::Rack& first = tx816::factoryRacks()[0];
    for (int m = 0; m < 8; ++m) EXPECT_EQ(rack->module(m).effectivePatch().data, first.layers[m].voice.data) << m;
}

// Only module 2 is on, yet all eight must hold the note. Controller 64 is the sustain pedal: with
// it down, the note-off leaves voice 0 sounding as sustained, and panic then frees it.
TEST_F(RackEngine, ANoteReachesEveryModuleOnOrOff)
{
    tx816::Rack r = rackOf(sineVoice());
    r.layers[2].on = true;
    rack->setRack(r);
    rack->noteOn(1, 60, 100);
    for (int m = 0; m < 8; ++m) EXPECT_EQ(rack->module(m).heldVoices(), 1) << m;
    rack->controller(1, 64, 127);
    rack->noteOff(1, 60);
    for (int m = 0; m < 8; ++m) EXPECT_TRUE(rack->module(m).voice(0).sustained) << m;
    rack->panic();
    for (int m = 0; m < 8; ++m) EXPECT_FALSE(rack->module(m).voice(0).active) << m;
}

TEST_F(RackEngine, ModulesOffAreSilentButKeepRendering)
{
    rack->setRack(rackOf(sineVoice()));
    rack->noteOn(1, 60, 100);
    for (int n = 0; n < 4800; ++n) {
        const auto frame = rack->next();
        ASSERT_EQ(frame[0], 0.0f);
        ASSERT_EQ(frame[1], 0.0f);
    }
    // A module switched on later continues in step with a reference engine that ran all along.
    auto reference = referenceEngine();
    reference->noteOn(1, 60, 100);
    for (int n = 0; n < 4800; ++n) reference->next();
    tx816::Rack r = rackOf(sineVoice());
    r.layers[5].on = true;
    // Setting a rack with the same voices must not restart the held note. Both engines have run
    // 4800 samples by now, and the exact comparison would fail if the phase or envelope of module
    // 5 began again.
    rack->setRack(r);
    for (int n = 0; n < 480; ++n) ASSERT_EQ(rack->next()[0], reference->next()[0]) << n;
}

// The side the pan points to keeps the full level, and the other side gets level * (1 - |pan|).
// For pan -0.25 and level 0.6 the left gain is 0.6 and the right gain is 0.6 * 0.75 = 0.45.
TEST_F(RackEngine, LinearPanAttenuatesOnlyTheFarSide)
{
    struct Case { float pan; float level; float left; float right; };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f, 0.5f},  {0.5f, 0.8f, 0.4f, 0.8f}, {1.0f, 1.0f, 0.0f, 1.0f},
        {-1.0f, 1.0f, 1.0f, 0.0f}, {-0.25f, 0.6f, 0.6f, 0.45f},
    };
    for (const Case& c : cases) {
        // Ends the note of the previous case. The reference engine is new in each round, so the
        // comparison also needs the modules to start the next note as a fresh engine does.
        rack->panic();
        tx816::Rack r = rackOf(sineVoice());
        r.layers[0].on = true;
        r.layers[0].pan = c.pan;
        r.layers[0].level = c.level;
        rack->setRack(r);
        auto reference = referenceEngine();
        rack->noteOn(1, 60, 100);
        reference->noteOn(1, 60, 100);
        for (int n = 0; n < 2400; ++n) {
            const auto frame = rack->next();
            const float s = reference->next()[0];
            ASSERT_FLOAT_EQ(frame[0], s * c.left) << c.pan << " " << n;
            ASSERT_FLOAT_EQ(frame[1], s * c.right) << c.pan << " " << n;
        }
    }
}

// Eight equal modules without detune run in phase, so the mix is eight times one module with no
// scaling down for their number. The small tolerance allows for rounding in the float sum.
TEST_F(RackEngine, EightModulesAddUpUnscaled)
{
    tx816::Rack r = rackOf(sineVoice());
    for (tx816::Layer& layer : r.layers) layer.on = true;
    rack->setRack(r);
    auto reference = referenceEngine();
    rack->noteOn(1, 60, 100);
    reference->noteOn(1, 60, 100);
    for (int n = 0; n < 2400; ++n) {
        const float s = reference->next()[0];
        ASSERT_NEAR(rack->next()[0], 8.0f * s, 1e-6f) << n;
    }
}

TEST_F(RackEngine, DetuneIsLimitedToAHundredCents)
{
    struct Case { float detune; double cents; };
    // The last case asks for 150 cents and must sound at 100, which is one semitone above note 60
    // (261.6256 Hz), or about 277.18 Hz.
    for (const Case c : {Case{0.0f, 0.0}, Case{50.0f, 50.0}, Case{-100.0f, -100.0}, Case{150.0f, 100.0}}) {
        rack->panic();
        tx816::Rack r = rackOf(sineVoice());
        r.layers[3].on = true;
        r.layers[3].detune = c.detune;
        rack->setRack(r);
        rack->noteOn(1, 60, 100);
        // Lets 50 ms pass before the measurement, so that the start of the note stays out of the
        // one second that is analysed.
        for (int n = 0; n < 2400; ++n) rack->next();
        std::vector<float> x(48000);
        for (float& s : x) s = rack->next()[0];
        EXPECT_NEAR(sixoptest::cents(sixoptest::measureFrequency(x, 48000.0), 261.6256), c.cents, 3.0) << c.detune;
    }
}

TEST_F(RackEngine, GlobalToneAndPerformanceReachEveryModule)
{
    rack->setRack(rackOf(sineVoice()));
    rack->setGlobalTone({4.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    for (int m = 0; m < 8; ++m) EXPECT_EQ(rack->module(m).effectivePatch().data[0], 99 - 16) << m;
    rack->setPerformance(true, true, 100.0f);
    rack->noteOn(1, 60, 100);
    rack->noteOn(1, 64, 100);
    // The glide begins with the second note, played while the first is still held. Releasing note
    // 64 must then take voice 0 back to note 60, so both notes share that one voice in every
    // module.
    for (int m = 0; m < 8; ++m) EXPECT_EQ(rack->module(m).glideRemaining(), 4410) << m;
    rack->pitchBend(1, 0);
    rack->pressure(1, 64);
    rack->noteOff(1, 64);
    for (int m = 0; m < 8; ++m) EXPECT_EQ(rack->module(m).voice(0).note, 60) << m;
}

} // namespace

// The modules free their voices as the single engine does: a release that ends at the envelope
// floor ends the note in every module, although fractional level scaling keeps its output above
// the silence bound.
TEST_F(RackEngine, ReleaseEndingAtTheFloorFreesEveryModulesVoice)
{
    const dx7::Patch& organ = dx7::extendedFactoryPatches().at(10);
    // Stops the test if the voice at index 10 is another one, since the check depends on how this
    // organ releases.
    ASSERT_EQ(organ.name(), "PIPE ORGAN");
    tx816::Rack r = rackOf(organ);
    for (tx816::Layer& layer : r.layers) layer.on = true;
    rack->setRack(r);
    rack->noteOn(1, 36, 100);
    for (int i = 0; i < 4800; ++i) rack->next();
    rack->noteOff(1, 36);
    // Gives the release 20 seconds to finish. After that the output must be exactly zero, not
    // merely quiet, and no voice slot in any module may still be active.
    for (int i = 0; i < 20 * 48000; ++i) rack->next();
    float peak = 0.0f;
    for (int i = 0; i < 4800; ++i) peak = std::max(peak, std::abs(rack->next()[0]));
    EXPECT_EQ(peak, 0.0f);
    for (int m = 0; m < 8; ++m)
        for (int v = 0; v < dx7::Engine::kVoices; ++v) EXPECT_FALSE(rack->module(m).voice(v).active) << m << ' ' << v;
}
