// dx7::Engine: pitch at the host rate, voice allocation, unison, mono stack and glide, global
// tone, random pitch, controllers and the release of silent voices.
#include "SixopTestSupport.h"

#include "sixop/Engine.h"
#include "sixop/FactoryVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using sixoptest::extendedSineVoice;
using sixoptest::sineVoice;

// googletest builds a new fixture for each test, so no engine state passes from one test to
// another. Within a test it does: loops over cases call panic, change the voice or put controllers
// back where the next case needs a known start.
class SixOpEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<dx7::Engine>();
        engine->prepare(44100.0);
        engine->setPatch(sineVoice());
    }

    // Advances the engine by one output frame per sample and keeps only the first channel. Many
    // tests call it just to let time pass and drop the result.
    std::vector<float> render(int samples)
    {
        std::vector<float> out(static_cast<std::size_t>(samples));
        for (float& s : out) s = engine->next()[0];
        return out;
    }

    // Whole internal blocks at 44.1 kHz.
    void blocks(int n) { render(64 * n); }

    void setVoice(const dx7::Patch& p) { engine->setPatch(p); }

    // Sums in double so that long renders lose little precision. The input must not be empty,
    // since 0/0 would give NaN.
    static double rms(const std::vector<float>& x)
    {
        double sum = 0.0;
        for (float s : x) sum += double{s} * s;
        return std::sqrt(sum / static_cast<double>(x.size()));
    }

    std::unique_ptr<dx7::Engine> engine;
};

TEST_F(SixOpEngine, StartsWithTheFirstFactoryVoice)
{
    // SetUp has already replaced the voice of the shared engine, so the initial one can only be
    // seen on a new engine.
    auto fresh = std::make_unique<dx7::Engine>();
    EXPECT_EQ(fresh->effectivePatch().data, dx7::factoryPatches()[0].data);
    EXPECT_EQ(fresh->effectivePatch().label, dx7::factoryPatches()[0].label);
}

TEST_F(SixOpEngine, MiddleCSoundsAt261HzAtEveryHostRate)
{
    // A twentieth of a second is skipped and a full second measured, both scaled with the rate, so
    // each rate is judged over the same length of time. The level check keeps a nearly silent
    // output from passing on a chance frequency reading.
    for (double rate : {44100.0, 48000.0, 96000.0, 22050.0}) {
        engine->prepare(rate);
        engine->noteOn(1, 60, 100);
        render(static_cast<int>(rate / 20)); // past the onset
        const std::vector<float> x = render(static_cast<int>(rate));
        const double f = sixoptest::measureFrequency(x, rate);
        EXPECT_LT(std::fabs(sixoptest::cents(f, 261.6256)), 3.0) << rate << " Hz: " << f;
        EXPECT_GT(rms(x), 0.005) << rate;
    }
}

TEST_F(SixOpEngine, HostRateIsLimitedTo8000Through384000)
{
    struct Case { double requested; double used; };
    // The measurement assumes the limited rate, not the requested one. For 1000 Hz it skips 400
    // samples, measures 4000 and reads them as 8000 Hz audio; the pitch comes out right only if
    // the engine runs at 8000 as well. NaN falls back to 44100.
    for (const Case c : {Case{1000.0, 8000.0}, Case{1e6, 384000.0}, Case{NAN, 44100.0}}) {
        engine->prepare(c.requested);
        engine->noteOn(1, 60, 100);
        render(static_cast<int>(c.used / 20));
        const double f = sixoptest::measureFrequency(render(static_cast<int>(c.used / 2)), c.used);
        EXPECT_LT(std::fabs(sixoptest::cents(f, 261.6256)), 3.0) << c.requested;
    }
}

TEST_F(SixOpEngine, ResamplerKeepsTheLevelAcrossHostRates)
{
    double reference = 0.0;
    for (double rate : {44100.0, 48000.0, 96000.0, 22050.0}) {
        engine->prepare(rate);
        engine->noteOn(1, 60, 100);
        render(static_cast<int>(rate / 20));
        const double level = rms(render(static_cast<int>(rate / 2)));
        // The first rate, 44100, sets the reference; zero marks that it has not been taken yet.
        // The other rates must agree with it within one percent.
        if (reference == 0.0) reference = level;
        EXPECT_NEAR(level / reference, 1.0, 0.01) << rate;
    }
}

TEST_F(SixOpEngine, MasterTuneIsLimitedToAHundredCentsAndNaNIsNoDetune)
{
    struct Case { float cents; double expected; };
    // Values beyond the limit are held at it rather than ignored: -250 sounds 100 cents flat. NaN
    // has to be caught separately, because it passes through many ways of clamping.
    for (const Case c : {Case{30.0f, 30.0}, Case{-250.0f, -100.0}, Case{250.0f, 100.0}, Case{NAN, 0.0}}) {
        engine->panic();
        engine->setMasterTune(c.cents);
        engine->noteOn(1, 60, 100);
        render(2205); // past the onset
        const double f = sixoptest::measureFrequency(render(44100), 44100.0);
        EXPECT_NEAR(sixoptest::cents(f, 261.6256), c.expected, 3.0) << c.cents;
    }
}

TEST_F(SixOpEngine, SeventeenthKeyStealsReleasedAndSustainedVoicesFirstThenTheOldest)
{
    struct Case {
        const char* what;
        int released;   // key (40 + slot) released before the 17th, -1 for none
        bool pedal;     // released under the sustain pedal
        int stolen;     // slot that takes the 17th key
    };
    const Case cases[] = {
        {"all held: the oldest", -1, false, 0},
        {"a released voice first", 45, false, 5},
        {"a sustained voice first", 49, true, 9},
    };
    // Keys 40 to 55 fill slots 0 to 15 in order, so a slot's key is 40 plus its number. With key
    // 45 released, slot 5 takes key 80 although slot 0 is older. The pedal is lifted at the end of
    // each pass so that the next starts without it.
    for (const Case& c : cases) {
        engine->panic();
        if (c.pedal) engine->controller(1, 64, 127);
        for (int k = 0; k < 16; ++k) engine->noteOn(1, 40 + k, 100);
        if (c.released >= 0) engine->noteOff(1, c.released);
        blocks(1);
        engine->noteOn(1, 80, 100);
        for (int v = 0; v < 16; ++v) {
            EXPECT_TRUE(engine->voice(v).active) << c.what;
            EXPECT_EQ(engine->voice(v).note, v == c.stolen ? 80 : 40 + v) << c.what << " slot " << v;
        }
        // The slot must take on the state of its new key completely. A sustained flag left over
        // from the old key would make the next pedal-up act on a key that is still down.
        EXPECT_TRUE(engine->voice(c.stolen).held);
        EXPECT_FALSE(engine->voice(c.stolen).sustained) << c.what;
        engine->controller(1, 64, 0);
    }
}

TEST_F(SixOpEngine, StolenSustainedVoiceIsNotReleasedByThePedal)
{
    engine->controller(1, 64, 127);
    for (int k = 0; k < 16; ++k) engine->noteOn(1, 40 + k, 100);
    // Key 40 is up but kept sounding by the pedal, which makes slot 0 the preferred one to steal
    // although the other fifteen keys are held.
    engine->noteOff(1, 40);
    engine->noteOn(1, 80, 100); // takes slot 0, the sustained one
    engine->controller(1, 64, 0);
    EXPECT_TRUE(engine->voice(0).held);
    // Stage 3 is the release, so any lower stage shows that the pedal left the new note alone.
    // Index 5 is OP1, the carrier of the sine voice; operators are stored in descending order.
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].stage < 3, true);
}

TEST_F(SixOpEngine, NoteOffReleasesEveryMatchingVoiceAndVelocityZeroIsANoteOff)
{
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 60, 100);
    engine->noteOn(2, 60, 100);
    EXPECT_EQ(engine->heldVoices(), 3);
    blocks(1); // the notes have sounded: a key-up reaches the envelopes at once
    // Velocity 0 must let go of both strikes of key 60 on channel 1, slots 0 and 1, and leave the
    // same key on channel 2 in slot 2.
    engine->noteOn(1, 60, 0);
    EXPECT_EQ(engine->heldVoices(), 1);
    EXPECT_TRUE(engine->voice(2).held);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].stage, 3);
}

TEST_F(SixOpEngine, OutOfRangeNotesAndChannelsAreIgnored)
{
    // Channels count from 1 to 16 and keys from 0 to 127; these four calls lie just outside each
    // end.
    engine->noteOn(0, 60, 100);
    engine->noteOn(17, 60, 100);
    engine->noteOn(1, -1, 100);
    engine->noteOn(1, 128, 100);
    EXPECT_EQ(engine->heldVoices(), 0);
    // An excessive velocity is limited, not refused, unlike a key or channel out of range.
    engine->noteOn(1, 60, 300);
    EXPECT_EQ(engine->voice(0).velocity, 127);
    // Controller 123 is all notes off. If channel 17 wrapped round to channel 1, the note held
    // there would be let go and the count below would fall to 0.
    engine->controller(17, 123, 0);
    engine->pitchBend(0, 0);
    engine->pressure(99, 0);
    EXPECT_EQ(engine->heldVoices(), 1);
}

// With byte 15 at 2 each key sounds four voices. Byte 47 is the detune, which the slot's factor
// multiplies to give cents.
dx7::Patch unisonVoice(int detune)
{
    dx7::Patch p = extendedSineVoice();
    p.extra[15] = 2;
    p.extra[47] = static_cast<std::uint8_t>(detune);
    return p;
}

TEST_F(SixOpEngine, UnisonDetuneFollowsTheSlotNumber)
{
    setVoice(unisonVoice(5));
    for (int ch = 1; ch <= 4; ++ch) engine->noteOn(ch, 60, 100); // four notes fill the 16 slots
    // The factor depends on the slot modulo 4, not on the order in which voices start. At detune
    // 5, slot 6 has remainder 2 and gets +5 cents, slot 7 gets +15. The four factors add up to
    // zero, so the group stays centred on the key.
    const float factors[4] = {-3.0f, -1.0f, 1.0f, 3.0f};
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(engine->voice(v).channel, 1 + v / 4);
        EXPECT_FLOAT_EQ(engine->voice(v).unisonCents, factors[v % 4] * 5.0f) << v;
    }
    // A note that takes over slots 4..7 gets their detunes.
    engine->noteOff(2, 60);
    // All 16 slots are in use, so the new note has to steal, and the released group of channel 2
    // goes first. Key 62 shows that the whole group was taken, not just a part of it.
    engine->noteOn(5, 62, 100);
    for (int v = 4; v < 8; ++v) {
        EXPECT_EQ(engine->voice(v).note, 62);
        EXPECT_FLOAT_EQ(engine->voice(v).unisonCents, factors[v % 4] * 5.0f) << v;
    }
    // Without unison there is no detune.
    setVoice(extendedSineVoice());
    // Leaving unison changes the voice structure, which silences all voices; that is why a single
    // held voice remains although earlier keys were never released.
    engine->noteOn(1, 60, 100);
    EXPECT_EQ(engine->heldVoices(), 1);
    EXPECT_EQ(engine->voice(0).unisonCents, 0.0f);
}

TEST_F(SixOpEngine, UnisonHalvesEachVoiceSoFourVoicesSoundTwiceAsLoud)
{
    setVoice(extendedSineVoice());
    engine->noteOn(1, 60, 100);
    render(2205);
    const double single = rms(render(22050));
    // Detune 0 keeps the four voices at one pitch, so their amplitudes add up: four times a half
    // is 2. With a detune they would drift in and out of phase and the ratio would not be steady.
    setVoice(unisonVoice(0));
    engine->noteOn(1, 60, 100);
    render(2205);
    const double unison = rms(render(22050));
    EXPECT_NEAR(unison / single, 2.0, 0.05);
}

TEST_F(SixOpEngine, ChangingTheVoiceStructureSilencesButAnEqualVoiceChangesNothing)
{
    engine->noteOn(1, 60, 100);
    blocks(3);
    // No block is rendered between this reading and the comparison, so any difference in level
    // would come from setting the patch.
    const std::int32_t level = engine->voice(0).dx7Note.envelopes[5].level;
    // Only the label differs, and the label does not count as a change of voice.
    dx7::Patch same = sineVoice();
    same.label = "another bank";
    setVoice(same);
    EXPECT_TRUE(engine->voice(0).active);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].level, level);

    dx7::Patch louder = sineVoice();
    louder.data[21 * 5 + 16] = 90; // a new voice plays in place
    setVoice(louder);
    EXPECT_TRUE(engine->voice(0).active);
    // The new output level reaches the running note without a new key-on. The scaled level for 90
    // is 90 + 28 = 118.
    EXPECT_EQ(engine->voice(0).dx7Note.scaledLevel[5], 90 + 28);

    // Going from a plain to an extended voice, and from single voices to unison, are both
    // structural changes. Either one must free the running voices at once, with no block rendered
    // in between.
    setVoice(extendedSineVoice());
    EXPECT_FALSE(engine->voice(0).active);
    engine->noteOn(1, 60, 100);
    setVoice(unisonVoice(0));
    EXPECT_FALSE(engine->voice(0).active);
}

TEST_F(SixOpEngine, MonoStackMovesRepeatedKeysUpAndDropsTheOldestBeyond128)
{
    engine->setPerformance(true, false, 0.0f);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 62, 100);
    // Striking 60 again moves it to the top instead of adding a third entry: the stack goes from
    // 60, 62 to 62, 60. Releasing 60 then returns to 62, not to an older entry for 60.
    engine->noteOn(1, 60, 100);
    EXPECT_EQ(engine->monoStackSize(), 2);
    engine->noteOff(1, 60);
    EXPECT_EQ(engine->voice(0).note, 62);
    EXPECT_TRUE(engine->voice(0).held);
    engine->noteOff(1, 62);
    EXPECT_EQ(engine->monoStackSize(), 0);
    EXPECT_FALSE(engine->voice(0).held);

    for (int n = 0; n < 128; ++n) engine->noteOn(1, n, 100);
    // Channel and key together identify an entry, so key 64 on channel 2 is distinct from key 64
    // on channel 1. The stack is full at 128, and the oldest entry, key 0, makes room.
    engine->noteOn(2, 64, 100); // the 129th distinct key
    EXPECT_EQ(engine->monoStackSize(), 128);
    engine->noteOff(2, 64);
    // Releasing from the top down leaves key 1 as the only one. Key 0 was never released, so if it
    // had not been dropped the final counts would not reach zero.
    for (int n = 127; n >= 2; --n) engine->noteOff(1, n);
    EXPECT_EQ(engine->voice(0).note, 1);
    EXPECT_EQ(engine->monoStackSize(), 1); // note 0 was dropped
    engine->noteOff(1, 1);
    EXPECT_EQ(engine->monoStackSize(), 0);
    EXPECT_EQ(engine->heldVoices(), 0);
}

TEST_F(SixOpEngine, MonoLegatoKeepsTheEnvelopesAndReturnsToTheHeldKey)
{
    engine->setPerformance(true, false, 0.0f);
    engine->noteOn(1, 60, 100);
    blocks(2);
    // The level is read again right after each key event without rendering, so it stays equal only
    // if the envelope was not restarted. A retrigger would put it at 0.
    const std::int32_t level = engine->voice(0).dx7Note.envelopes[5].level;
    ASSERT_GT(level, 0);
    engine->noteOn(1, 67, 100);
    EXPECT_EQ(engine->voice(0).note, 67);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].level, level);
    EXPECT_EQ(engine->soundingPitch(), 67.0f);
    engine->noteOff(1, 67);
    EXPECT_EQ(engine->voice(0).note, 60);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].level, level);
    EXPECT_EQ(engine->soundingPitch(), 60.0f);
}

TEST_F(SixOpEngine, MonoGlideLength)
{
    struct Case { float ms; int samples; };
    // The length is the time in samples at 44.1 kHz: 100 ms gives 4410. Times above 5 seconds are
    // held at 5, so 9000 ms also gives 220500. A tiny but nonzero time, here 0.441 of a sample,
    // still counts as one sample.
    const Case cases[] = {{100.0f, 4410}, {0.0f, 0}, {5000.0f, 220500}, {9000.0f, 220500}, {0.01f, 1}};
    for (const Case& c : cases) {
        engine->setPerformance(false, false, 0.0f);
        engine->setPerformance(true, true, c.ms);
        engine->noteOn(1, 60, 100);
        engine->noteOn(1, 72, 100);
        EXPECT_EQ(engine->glideRemaining(), c.samples) << c.ms;
        if (c.samples == 0) {
            EXPECT_EQ(engine->soundingPitch(), 72.0f);
        }
    }
    // 100 ms: 68 full blocks and a part block, then exactly on the target.
    engine->setPerformance(false, false, 0.0f);
    // Mono is switched off and on again so that 60 begins anew and only 72 glides. The pitch check
    // after the first block depends on the glide starting exactly at 60: 12 semitones times
    // 64/4410 is about 0.174.
    engine->setPerformance(true, true, 100.0f);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 72, 100);
    blocks(1);
    EXPECT_NEAR(engine->soundingPitch(), 60.0f + 12.0f * 64.0f / 4410.0f, 1e-4);
    blocks(67);
    EXPECT_EQ(engine->glideRemaining(), 4410 - 68 * 64);
    EXPECT_LT(engine->soundingPitch(), 72.0f);
    // After 68 blocks 4352 samples are done and 58 remain, less than a block. The last step must
    // stop at the target instead of running the full 64 samples past it.
    blocks(1);
    EXPECT_EQ(engine->glideRemaining(), 0);
    EXPECT_EQ(engine->soundingPitch(), 72.0f);
}

TEST_F(SixOpEngine, MonoSustainedKeyRestartsTheNextNote)
{
    engine->setPerformance(true, true, 100.0f);
    engine->controller(1, 64, 127);
    engine->noteOn(1, 60, 100);
    blocks(2);
    // The pedal keeps the note sounding, but the key stack is now empty. Legato needs a key that
    // is down, so the next key counts as a new start even though the voice is still active.
    engine->noteOff(1, 60);
    EXPECT_TRUE(engine->voice(0).sustained);
    EXPECT_FALSE(engine->voice(0).held);
    EXPECT_TRUE(engine->voice(0).active);
    engine->noteOn(1, 64, 100);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].level, 0); // retriggered, no legato
    EXPECT_EQ(engine->glideRemaining(), 0);                     // and no glide
    EXPECT_EQ(engine->soundingPitch(), 64.0f);
    // Lifting the pedal ends sustained notes only. Key 64 is down by now, so the voice it took
    // over must stay held.
    engine->controller(1, 64, 0);
    EXPECT_TRUE(engine->voice(0).held);
}

TEST_F(SixOpEngine, MonoPedalReleaseLetsTheVoiceDieAway)
{
    engine->setPerformance(true, false, 0.0f);
    engine->controller(1, 7, 0); // silent, so that the release ends at once
    engine->controller(1, 64, 127);
    engine->noteOn(1, 60, 100);
    blocks(1);
    engine->noteOff(1, 60);
    engine->controller(1, 64, 0);
    EXPECT_FALSE(engine->voice(0).held);
    EXPECT_FALSE(engine->voice(0).sustained);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].stage, 3);
    // A released voice is freed on its 65th silent block. With volume at 0 the counting starts
    // with the first block after the release.
    blocks(65);
    EXPECT_FALSE(engine->voice(0).active);
}

TEST_F(SixOpEngine, FullTimePortamentoGlidesOnEveryMonoNote)
{
    dx7::Patch p = extendedSineVoice();
    // Byte 20 at 1 selects full-time portamento: a note also glides when the key before it is
    // already up. The other mono tests glide only while an earlier key is held. The envelopes
    // still restart, as the level of 0 shows.
    p.extra[20] = 1;
    setVoice(p);
    engine->setPerformance(true, true, 100.0f);
    engine->noteOn(1, 60, 100);
    EXPECT_EQ(engine->glideRemaining(), 0); // the first note after a reset does not glide
    engine->noteOff(1, 60);
    engine->noteOn(1, 64, 100);
    EXPECT_EQ(engine->glideRemaining(), 4410);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].level, 0);
}

TEST_F(SixOpEngine, PortamentoStepMovesInWholeSemitoneSteps)
{
    dx7::Patch p = extendedSineVoice();
    // Byte 21 sets the size of the pitch step, here 3 semitones.
    p.extra[21] = 3;
    setVoice(p);
    engine->setPerformance(true, true, 1000.0f);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 72, 100);
    const std::int32_t base = engine->voice(0).dx7Note.basePitch[5];
    for (int b = 0; b < 50; ++b) {
        blocks(1);
        // Pitch is held on a logarithmic scale with 2^24 units to the octave, so a semitone is
        // 2^24 / 12, or 1398101.33. Each reading must lie on a multiple of 3 semitones. A smooth
        // glide would be 12 * 64 / 44100 = 0.017 semitones up after one block and fail at once.
        const double semitones = (engine->voice(0).dx7Note.basePitch[5] - base) / 1398101.3333;
        EXPECT_NEAR(semitones, 3.0 * std::round(semitones / 3.0), 1e-3) << b;
    }
}

TEST_F(SixOpEngine, GlobalToneOffsetsRatesLevelsAndSensitivity)
{
    dx7::Patch p = sineVoice();
    // All six operators get the same middle values, which leaves room to move both ways and lets
    // one expectation serve for all of them. Bytes 0 to 3 are the rates, byte 6 the third level
    // and byte 15 the velocity sensitivity.
    for (int k = 0; k < 6; ++k) {
        std::uint8_t* op = p.data.data() + 21 * k;
        op[0] = op[1] = op[2] = op[3] = 50;
        op[6] = 50;
        op[15] = 3;
    }
    setVoice(p);
    struct Case { vr::GlobalTone tone; int r1, r2, r3, r4, l3, kvs; };
    // Times work as factors, and each doubling lowers a rate by 8: attack 4 gives 50 - 16 = 34,
    // and 100 is held at 4. A factor of 0.1 is held at a quarter and gives 66. Decay moves the
    // second and third rates together. Sustain shifts the third level, which stops at 0, and NaN
    // in a field means no change.
    const Case cases[] = {
        {{1, 1, 0, 1, 0}, 50, 50, 50, 50, 50, 3},
        {{4, 1, 0, 1, 0}, 34, 50, 50, 50, 50, 3},
        {{100, 1, 0, 1, 0}, 34, 50, 50, 50, 50, 3},
        {{0.1f, 1, 0, 1, 0}, 66, 50, 50, 50, 50, 3},
        {{2, 0.5f, 0, 1, 0}, 42, 58, 58, 50, 50, 3},
        {{1, 1, 1.9f, 1, 0}, 50, 50, 50, 50, 53, 3},
        {{1, 1, -1.5f, 1, 0}, 50, 50, 50, 50, 47, 3},
        {{1, 1, -40, 1, 0}, 50, 50, 50, 50, 0, 3},
        {{1, 1, 0, 4, 0.5f}, 50, 50, 50, 34, 50, 7},
        {{1, 1, 0, 1, -0.2f}, 50, 50, 50, 50, 50, 2},
        {{1, 1, 0, 1, -1}, 50, 50, 50, 50, 50, 0},
        {{NAN, NAN, NAN, NAN, NAN}, 50, 50, 50, 50, 50, 3},
    };
    for (const Case& c : cases) {
        // Each tone is applied to the voice as it was set, not to the result of the previous case.
        // If the changes piled up, the third case would already be below 34.
        engine->setGlobalTone(c.tone);
        const auto& d = engine->effectivePatch().data;
        for (int k = 0; k < 6; ++k) {
            const int o = 21 * k;
            EXPECT_EQ(d[o + 0], c.r1) << c.tone.attack;
            EXPECT_EQ(d[o + 1], c.r2) << c.tone.decay;
            EXPECT_EQ(d[o + 2], c.r3) << c.tone.decay;
            EXPECT_EQ(d[o + 3], c.r4) << c.tone.release;
            EXPECT_EQ(d[o + 6], c.l3) << c.tone.sustain;
            EXPECT_EQ(d[o + 15], c.kvs) << c.tone.velocity;
        }
    }
}

TEST_F(SixOpEngine, GlobalToneReachesSoundingVoices)
{
    engine->noteOn(1, 60, 100);
    blocks(1);
    engine->setGlobalTone({1, 1, 0, 4, 0});
    EXPECT_TRUE(engine->voice(0).active);
    // A release factor of 4 takes 16 off the voice's rate of 60. The running envelope must have
    // the new rate before any further block is rendered, or a key released right away would use
    // the old one.
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].rates[3], 60 - 16);
}

TEST_F(SixOpEngine, RandomPitchStaysWithinItsDepth)
{
    struct Case { bool extended; int depth; float limit; };
    // The depth byte matters only in an extended voice; the last case sets the full depth on a
    // plain voice and expects exactly no shift.
    for (const Case c : {Case{true, 7, 45.4f}, Case{true, 3, 10.5f}, Case{true, 0, 0.0f}, Case{false, 7, 0.0f}}) {
        dx7::Patch p = c.extended ? extendedSineVoice() : sineVoice();
        p.extra[19] = static_cast<std::uint8_t>(c.depth);
        setVoice(p);
        engine->panic();
        float lowest = 0.0f;
        float highest = 0.0f;
        // Staying inside the limit would also be true of a shift that is always 0. The extremes
        // over 200 notes must therefore pass half the limit on both sides, which shows that the
        // draws are spread out and signed.
        for (int n = 0; n < 200; ++n) {
            engine->noteOn(1, 30 + n % 60, 100);
            const float r = engine->voice(0).randomCents;
            EXPECT_LE(std::fabs(r), c.limit);
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            // Controller 120 frees the voice at once, so the next note lands in slot 0 again,
            // where the loop reads it.
            engine->controller(1, 120, 0);
            blocks(1);
        }
        if (c.limit > 0.0f) {
            EXPECT_LT(lowest, -0.5f * c.limit);
            EXPECT_GT(highest, 0.5f * c.limit);
        } else {
            EXPECT_EQ(lowest, 0.0f);
            EXPECT_EQ(highest, 0.0f);
        }
    }
}

// A note is first heard in the next block the engine renders. Released before that block, by any
// of the ways a key goes up, it sounds exactly as the same note released right after the block:
// its envelopes release from where the block left them, not from silence.
TEST_F(SixOpEngine, NoteReleasedBeforeItsFirstBlockSoundsAsOneHeldForThatBlock)
{
    struct Case {
        const char* what;
        bool mono;
        bool unison;
        void (*press)(dx7::Engine&);   // before the first block
        void (*lift)(dx7::Engine&);    // before it, or right after it
    };
    using Step = void (*)(dx7::Engine&);
    // Lambdas without captures convert to plain function pointers, which lets the table hold them
    // next to named steps. Each takes the engine as an argument because it cannot capture it.
    const Step strike = [](dx7::Engine& e) { e.noteOn(1, 60, 100); };
    const Step release = [](dx7::Engine& e) { e.noteOff(1, 60); };
    const Step pedalledNote = [](dx7::Engine& e) {
        e.controller(1, 64, 127);
        e.noteOn(1, 60, 100);
        e.noteOff(1, 60);
    };
    const Step pedalUp = [](dx7::Engine& e) { e.controller(1, 64, 0); };
    const Case cases[] = {
        {"note-off", false, false, strike, release},
        {"velocity 0", false, false, strike, [](dx7::Engine& e) { e.noteOn(1, 60, 0); }},
        {"one note-off for a key struck twice", false, false,
         [](dx7::Engine& e) {
             e.noteOn(1, 60, 100);
             e.noteOn(1, 60, 90);
         },
         release},
        {"all notes off", false, false,
         [](dx7::Engine& e) {
             e.noteOn(1, 60, 100);
             e.noteOn(1, 67, 100);
         },
         [](dx7::Engine& e) { e.controller(1, 123, 0); }},
        {"pedal up", false, false, pedalledNote, pedalUp},
        {"unison", false, true, strike, release},
        {"mono", true, false, strike, release},
        {"mono, back to the held key and up", true, false,
         [](dx7::Engine& e) {
             e.noteOn(1, 60, 100);
             e.noteOn(1, 64, 100);
             e.noteOff(1, 64);
         },
         release},
        {"mono pedal up", true, false, pedalledNote, pedalUp},
        {"mono unison", true, true, strike, release},
    };
    constexpr int length = 64 * 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plays the same notes twice with one difference: whether the lift comes before or after
        // the first 64 samples. The outputs are compared sample for sample, so both runs must
        // start from the same engine state, including any phase and random state that can be
        // heard.
        const auto play = [&](bool releaseEarly) {
            engine->setPerformance(c.mono, false, 0.0f);
            setVoice(c.unison ? unisonVoice(3) : sineVoice());
            engine->panic();
            render(100); // the note starts within a block
            c.press(*engine);
            if (releaseEarly) c.lift(*engine);
            // At 44.1 kHz 64 output samples use up exactly one internal block, so the note's first
            // block is rendered within this call, wherever in a block the note began.
            std::vector<float> out = render(64);
            if (!releaseEarly) c.lift(*engine);
            const std::vector<float> rest = render(length);
            out.insert(out.end(), rest.begin(), rest.end());
            // Every lift must let go of all keys its press put down. A key left held would make
            // the two runs equal for the wrong reason, since neither would release.
            EXPECT_EQ(engine->heldVoices(), 0);
            return out;
        };
        const std::vector<float> early = play(true);
        const std::vector<float> afterOneBlock = play(false);
        // Two silent renders would also be equal, so the output has to be audible before the
        // comparison means anything.
        EXPECT_GT(rms(early), 1e-3);
        EXPECT_EQ(early, afterOneBlock);
    }
}

TEST_F(SixOpEngine, ReleasedSilentVoiceIsFreedOnThe65thSilentBlock)
{
    engine->controller(1, 7, 0); // silent from the start
    engine->noteOn(1, 60, 100);
    blocks(3);
    // Four blocks have now been silent with the key down. They must not count: the voice is still
    // there 64 blocks after the release and goes with the next one, so counting starts at the
    // release.
    EXPECT_EQ(rms(render(64)), 0.0);
    engine->noteOff(1, 60);
    blocks(64);
    EXPECT_TRUE(engine->voice(0).active);
    blocks(1);
    EXPECT_FALSE(engine->voice(0).active);
}

// Voices whose releases end at the envelope floor, where fractional level scaling keeps their
// output above the silence test's bound, end there; a voice whose release level lies above the
// floor sounds on.
TEST_F(SixOpEngine, ReleaseEndingAtTheFloorFreesTheVoiceAndADroneSoundsOn)
{
    // OP1 at output level 80, its level lifted by fractional scaling (127.5 on every key).
    dx7::Patch lifted = extendedSineVoice();
    // The fractional table has 41 entries per operator, and OP1 is the last of the six. The fill
    // covers its entries after the first. Values are in half steps, so 255 is the 127.5 named
    // above.
    lifted.hasFractional = true;
    lifted.extra[5] = 1;
    std::fill(lifted.fractional.begin() + 41 * 5 + 1, lifted.fractional.begin() + 41 * 6, 255);
    lifted.data[21 * 5 + 16] = 80;
    // OP1 released to level 30 instead of 0.
    dx7::Patch drone = sineVoice();
    drone.data[21 * 5 + 7] = 30;

    // Looks a voice up by its index and checks the name too, so a reordered bank shows up as a
    // failed name instead of a puzzling release result. The voice is returned by value, and an
    // index out of range throws.
    const auto factory = [](int index, const char* name) {
        const dx7::Patch& p = dx7::extendedFactoryPatches().at(static_cast<std::size_t>(index));
        EXPECT_EQ(p.name(), name);
        return p;
    };
    const struct {
        const char* what;
        dx7::Patch voice;
        int key;
        bool ends;
    } cases[] = {
        {"PIPE ORGAN, key 36", factory(10, "PIPE ORGAN"), 36, true},
        {"WARM PAD, key 84", factory(21, "WARM PAD"), 84, true},
        {"UFO, key 48", factory(63, "UFO"), 48, true},
        {"HI-HAT, key 36", factory(187, "HI-HAT"), 36, true},
        {"crafted: floor lifted by fractional scaling", lifted, 60, true},
        {"crafted: release level 30", drone, 60, false},
    };
    for (const auto& c : cases) {
        engine->panic();
        setVoice(c.voice);
        engine->noteOn(1, c.key, 100);
        render(4410);
        engine->noteOff(1, c.key);
        // Twenty seconds give slow releases time to reach their end. The drone must get through
        // the same wait, which shows that voices are freed for having ended and not for their age.
        render(20 * 44100);
        const std::vector<float> after = render(4410);
        EXPECT_EQ(engine->voice(0).active, !c.ends) << c.what;
        if (c.ends) {
            // A freed voice adds nothing, so the output is exactly zero and no tolerance is
            // needed.
            EXPECT_EQ(rms(after), 0.0) << c.what;
        } else {
            EXPECT_GT(rms(after), 1e-5) << c.what;
        }
    }
}

TEST_F(SixOpEngine, HeldAndSustainedVoicesAreNeverFreedBySilence)
{
    engine->controller(1, 11, 0);
    engine->controller(1, 64, 127);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 62, 100);
    engine->noteOff(1, 62);
    // This is about three times the 65 silent blocks that would free a released voice. Slot 0 is
    // held by its key and slot 1 only by the pedal; both must stay, so that raising the expression
    // again would bring them back.
    blocks(200);
    EXPECT_TRUE(engine->voice(0).active);
    EXPECT_TRUE(engine->voice(1).active);
    EXPECT_TRUE(engine->voice(1).sustained);
}

TEST_F(SixOpEngine, ControllerResetTurnsSustainOffAndReleases)
{
    engine->controller(1, 64, 127);
    engine->controller(1, 1, 90);
    engine->noteOn(1, 60, 100);
    blocks(1);
    engine->noteOff(1, 60);
    ASSERT_TRUE(engine->voice(0).sustained);
    // Resetting the controllers counts as lifting the pedal: the flag is cleared and the note it
    // was holding goes into its release.
    engine->controller(1, 121, 0);
    EXPECT_FALSE(engine->voice(0).sustained);
    EXPECT_EQ(engine->voice(0).dx7Note.envelopes[5].stage, 3);
    // Sustain on one channel does not hold another's notes.
    engine->controller(2, 64, 127);
    // The note in slot 0 is still dying away, so this one takes slot 1. The pedal is down on
    // channel 2 only, and a key-up on channel 1 must release as usual.
    engine->noteOn(1, 64, 100);
    engine->noteOff(1, 64);
    EXPECT_FALSE(engine->voice(1).sustained);
}

TEST_F(SixOpEngine, AllSoundOffFreesTheChannelAndAllNotesOffReleasesIt)
{
    engine->noteOn(1, 60, 100);
    engine->noteOn(2, 62, 100);
    engine->noteOn(1, 64, 100);
    // All notes off lets go of slots 0 and 2 but leaves them sounding through their release, so
    // slot 0 is still active. Controller 120 then frees both without a block being rendered. Slot
    // 1 belongs to channel 2 and is untouched by either.
    engine->controller(1, 123, 0);
    EXPECT_EQ(engine->heldVoices(), 1);
    EXPECT_TRUE(engine->voice(0).active);
    engine->controller(1, 120, 0);
    EXPECT_FALSE(engine->voice(0).active);
    EXPECT_TRUE(engine->voice(1).active);
    EXPECT_FALSE(engine->voice(2).active);
}

TEST_F(SixOpEngine, VolumeAndExpressionAtZeroSilence)
{
    for (int number : {7, 11}) {
        engine->panic();
        engine->noteOn(1, 60, 100);
        blocks(2);
        EXPECT_GT(rms(render(640)), 0.001);
        engine->controller(1, number, 0);
        render(64); // the ring still holds a few older samples
        EXPECT_EQ(rms(render(640)), 0.0) << number;
        // Back to full, so that the next pass starts with sound and tests expression alone.
        engine->controller(1, number, 127);
    }
}

// The OP1 carrier's phase increment of the voice in slot v after the last block.
std::int32_t carrier(const dx7::Engine& e, int v) { return e.voice(v).dx7Note.params[5].frequency; }

TEST_F(SixOpEngine, BendModesOfExtendedVoices)
{
    dx7::Patch lowest = extendedSineVoice();
    // Byte 18 chooses how voices follow the bend: 1 bends the lowest key only, 3 fixes the bend at
    // key-on.
    lowest.extra[18] = 1;
    setVoice(lowest);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 64, 100);
    blocks(1);
    const std::int32_t low = carrier(*engine, 0);
    const std::int32_t high = carrier(*engine, 1);
    // 16383 is the wheel fully up and 8192 its centre. The carrier frequency is worked out while a
    // block is rendered, so a block must pass before a change can be read.
    engine->pitchBend(1, 16383);
    blocks(1);
    EXPECT_GT(carrier(*engine, 0), low); // only the lower key bends
    EXPECT_EQ(carrier(*engine, 1), high);

    dx7::Patch atKeyOn = extendedSineVoice();
    atKeyOn.extra[18] = 3;
    setVoice(atKeyOn);
    engine->panic();
    engine->pitchBend(1, 16383);
    engine->noteOn(1, 60, 100);
    blocks(1);
    const std::int32_t bent = carrier(*engine, 0);
    engine->pitchBend(1, 8192);
    // This note starts with the wheel at its centre and sounds a plain 64. It serves as the
    // yardstick: the bent 60 must sound as 62, two semitones lower, a factor of 2^(-2/12) or about
    // 0.891.
    engine->noteOn(1, 64, 100);
    blocks(1);
    EXPECT_EQ(carrier(*engine, 0), bent); // keeps the bend of its key-on
    // Range 2 semitones (the neutral block): 60 bent fully up sounds as 62.
    EXPECT_NEAR(bent, carrier(*engine, 1) * std::pow(2.0, -2.0 / 12.0), bent * 1e-4);
}

TEST_F(SixOpEngine, BreathEgBiasAppliesInFullWithoutBreath)
{
    dx7::Patch p = extendedSineVoice();
    p.extra[11] = 7;  // OP1 amplitude sensitivity 7
    p.extra[32] = 99; // breath EG bias depth
    setVoice(p);
    engine->noteOn(1, 60, 100);
    render(64);
    // At depth 99 and with the breath controller at rest the bias closes OP1, the only operator
    // heard, so the voice is as good as silent. The samples rendered before it are dropped, as
    // they may still hold older output.
    EXPECT_LT(rms(render(4410)), 1e-6);
    engine->controller(1, 2, 127); // a breath controller at full removes the bias
    render(128);
    EXPECT_GT(rms(render(4410)), 0.005);
}

TEST_F(SixOpEngine, ModulationWheelRoutesPitchDepthOfExtendedVoices)
{
    dx7::Patch p = extendedSineVoice();
    p.data[143] = 7;  // pitch modulation sensitivity
    p.data[142] = 3;  // square LFO, always at an extreme
    // Speed 0 keeps the LFO as slow as it goes. The first reading is taken with the wheel at rest,
    // when the depth has no effect, so any difference after moving the wheel comes from the
    // routing.
    p.data[137] = 0;
    p.extra[23] = 99; // wheel pitch depth
    setVoice(p);
    engine->noteOn(1, 60, 100);
    blocks(2);
    const std::int32_t still = carrier(*engine, 0);
    engine->controller(1, 1, 127);
    blocks(1);
    EXPECT_NE(carrier(*engine, 0), still);
}


// The controller sources of extended voices, how to move each, and the first of its three depth
// bytes (pitch, amplitude, EG bias).
struct ControllerSource {
    const char* name;
    int firstDepth;
    bool fromCc13; // additional byte 48: foot controller 1 read from controller 13
    void (*move)(dx7::Engine&, int value);
};

// A source's three depths follow each other: breath has 30 for pitch, 31 for amplitude and 32 for
// EG bias. Bytes between the groups have other uses, such as the volume depths 29, 42 and 46 and
// the pitch biases 33 and 37 tested below.
const ControllerSource kControllerSources[] = {
    {"wheel", 23, false, [](dx7::Engine& e, int v) { e.controller(1, 1, v); }},
    {"foot 1", 26, false, [](dx7::Engine& e, int v) { e.controller(1, 4, v); }},
    {"foot 1 from controller 13", 26, true, [](dx7::Engine& e, int v) { e.controller(1, 13, v); }},
    {"breath", 30, false, [](dx7::Engine& e, int v) { e.controller(1, 2, v); }},
    {"aftertouch", 34, false, [](dx7::Engine& e, int v) { e.pressure(1, v); }},
    {"foot 2", 39, false, [](dx7::Engine& e, int v) { e.controller(1, 7, v); }},
    {"controller 16", 43, false, [](dx7::Engine& e, int v) { e.controller(1, 16, v); }},
};

// Covers both controllers that can feed foot 1, 4 and 13, so a voice that reads the wrong one is
// noticed.
void moveEverySource(dx7::Engine& e, int value)
{
    for (int number : {1, 2, 4, 7, 13, 16}) e.controller(1, number, value);
    e.pressure(1, value);
}

TEST_F(SixOpEngine, EachControllerSourceModulatesThroughItsOwnDepthBytes)
{
    dx7::Patch p = extendedSineVoice();
    p.data[137] = 0;  // slowest triangle LFO, near its low end for the whole test
    p.data[142] = 0;
    p.data[143] = 7;  // pitch modulation sensitivity
    // OP1's phase increment and gain after two blocks of a fresh note, with the routed source at
    // routedValue and every other source at the opposite extreme.
    const auto play = [&](const ControllerSource& source, int routedValue) {
        setVoice(p);
        engine->panic();
        // The others go to the opposite extreme first and the routed source is set last. If the
        // engine read a wrong source, the effect would appear at the wrong end of the range, so a
        // mix-up cannot pass unseen.
        moveEverySource(*engine, 127 - routedValue);
        source.move(*engine, routedValue);
        engine->noteOn(1, 60, 100);
        blocks(2);
        const FmOpParams& op1 = engine->voice(0).dx7Note.params[5];
        return std::pair{op1.frequency, op1.gain};
    };
    const auto neutral = [&](const ControllerSource& source) {
        // Starting from the defaults each time clears the depth set for the previous role. The
        // amplitude sensitivity is part of the baseline too, so that only the depth byte separates
        // the compared voices.
        p.extra = dx7::defaultExtra();
        p.extra[11] = 7; // OP1 amplitude sensitivity
        p.extra[48] = source.fromCc13 ? 1 : 0;
    };
    const char* roles[3] = {"pitch", "amplitude", "EG bias"};
    for (const ControllerSource& source : kControllerSources) {
        neutral(source);
        // The baseline has all depths at their defaults; each role is measured against its pitch
        // and gain.
        const auto [plainPitch, plainGain] = play(source, 0);
        for (int role = 0; role < 3; ++role) {
            SCOPED_TRACE(std::string(source.name) + ", " + roles[role]);
            neutral(source);
            p.extra[static_cast<std::size_t>(source.firstDepth + role)] = 99;
            const auto [pitchAtZero, gainAtZero] = play(source, 0);
            const auto [pitchAtFull, gainAtFull] = play(source, 127);
            EXPECT_EQ(pitchAtZero, plainPitch);
            // Reads as "the pitch moves if and only if the pitch byte is set". For the amplitude
            // and bias roles it must stay exactly the same.
            EXPECT_EQ(role == 0, pitchAtFull != plainPitch);
            if (role == 1) {
                EXPECT_EQ(gainAtZero, plainGain);
                EXPECT_LT(gainAtFull, plainGain / 2);
            }
            if (role == 2) { // the bias is in full while its source is at 0
                EXPECT_LT(gainAtZero, plainGain / 2);
                EXPECT_EQ(gainAtFull, plainGain);
            }
        }
    }
}

TEST_F(SixOpEngine, VolumeDepthBytesScaleTheOutputByTheirSource)
{
    struct Case {
        int depthByte;
        int number; // the source's controller
    };
    const Case cases[] = {{29, 4}, {42, 7}, {46, 16}};
    for (const Case& c : cases) {
        // Output level with the routed source at 64, the other sources at full.
        const auto level = [&](int depth, int otherVolumeSource) {
            dx7::Patch p = extendedSineVoice();
            p.extra[static_cast<std::size_t>(c.depthByte)] = static_cast<std::uint8_t>(depth);
            setVoice(p);
            engine->panic();
            moveEverySource(*engine, 127);
            engine->controller(1, c.number, 64);
            if (otherVolumeSource > 0) engine->controller(1, otherVolumeSource, 0);
            engine->noteOn(1, 60, 100);
            render(2205);
            return rms(render(2205));
        };
        // At depth 99 a source at 64 of 127 scales the volume by about a half.
        EXPECT_NEAR(level(99, 0) / level(0, 0), 64.0 / 127.0, 0.01) << c.depthByte;
        // The other volume sources have no say while their depth bytes are 0.
        const int other = c.number == 16 ? 4 : 16;
        // The other source is at 0 in both renders. If it could mute the voice, both levels would
        // be 0 and the ratio NaN, which fails the comparison.
        EXPECT_NEAR(level(99, other) / level(0, other), 64.0 / 127.0, 0.01) << c.depthByte;
    }
}

TEST_F(SixOpEngine, PitchBiasBytesShiftByUpToAnOctave)
{
    struct Case {
        int biasByte;
        int bias;    // 50 = none
        bool breath; // otherwise aftertouch
        double octaves;
    };
    // The shift is (bias - 50) / 50 octaves with the source at full: 75 gives +0.5 and 0 gives -1.
    const Case cases[] = {{33, 100, true, 1.0}, {33, 0, true, -1.0}, {37, 100, false, 1.0},
                          {37, 0, false, -1.0}, {37, 75, false, 0.5}};
    for (const Case& c : cases) {
        dx7::Patch p = extendedSineVoice();
        p.extra[static_cast<std::size_t>(c.biasByte)] = static_cast<std::uint8_t>(c.bias);
        setVoice(p);
        engine->panic();
        engine->noteOn(1, 60, 100);
        blocks(1);
        // Both sources must be at rest when this is read; otherwise the shift would already be in
        // the reference and moving the source would change nothing.
        const std::int32_t still = carrier(*engine, 0);
        // The other source at full moves nothing.
        if (c.breath) engine->pressure(1, 127);
        else engine->controller(1, 2, 127);
        blocks(1);
        EXPECT_EQ(carrier(*engine, 0), still) << c.biasByte << " " << c.bias;
        if (c.breath) engine->controller(1, 2, 127);
        else engine->pressure(1, 127);
        blocks(1);
        // The phase increment is proportional to frequency, so the base-2 logarithm of the ratio
        // is the shift in octaves.
        EXPECT_NEAR(std::log2(static_cast<double>(carrier(*engine, 0)) / still), c.octaves, 1e-3) << c.biasByte << " " << c.bias;
    }
}

} // namespace
