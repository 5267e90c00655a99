// Playing behaviour of the four-operator engine: voice allocation and stealing, sustain pedal,
// controllers, mono legato with portamento and re-trigger, panic, and the host-rate guard.
#include "VireoEngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vr::test {
namespace {

std::vector<int> notesOfVoices(const VireoEngine& e) {
    std::vector<int> notes;
    for (const auto& v : e.voices) notes.push_back(v.note);
    return notes;
}

TEST_F(VireoEngineTest, NinthHeldNoteStealsTheOldestVoice) {
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
    EXPECT_EQ(notesOfVoices(*engine), (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67}));
    writes.clear();
    engine->noteOn(1, 72, 100);
    EXPECT_EQ(engine->voices[0].note, 72);
    // The old note fades out before its channel is keyed off and on again with the new note.
    EXPECT_TRUE(keyEvents(0).empty());
    int samples = 0;
    for (; samples < 144 && keyEvents(0).size() < 2; ++samples) engine->next(); // 3 ms at 48 kHz
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    EXPECT_GT(samples, 48); // not before a 1 ms fade
    for (int c = 1; c < 8; ++c) EXPECT_TRUE(keyEvents(c).empty()) << c;
    writes.clear();
    engine->noteOff(1, 60); // the stolen note is gone
    EXPECT_TRUE(writes.empty());
}

TEST_F(VireoEngineTest, StealingAReleasedVoiceFadesItOutFirstToo) {
    // A released note may still ring, so it goes the same way as a held one.
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
    engine->noteOff(1, 60);
    writes.clear();
    engine->noteOn(1, 72, 100);
    EXPECT_TRUE(keyEvents(0).empty());
    for (int samples = 0; samples < 144 && keyEvents(0).size() < 2; ++samples) engine->next();
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
}

// Chip frames from the key on of chip channel 0 to its next key off, counted while rendering at a
// host rate of 50 kHz (one chip frame per sample); -1 when it does not key on and off in time.
int keyedFrames(VireoEngine& engine, const std::vector<Write>& writes, int channel, int limit) {
    int on = -1;
    std::size_t seen = writes.size();
    for (int frame = 0; frame < limit; ++frame) {
        engine.next();
        for (; seen < writes.size(); ++seen) {
            if (writes[seen].address != 0x20 + channel) continue;
            const bool keyOn = (writes[seen].data & 0x40) != 0;
            if (keyOn && on < 0) on = frame;
            if (!keyOn && on >= 0) return frame - on;
        }
    }
    return -1;
}

TEST_F(VireoEngineTest, NoteReleasedBeforeItsStolenVoiceIsReadyStillSoundsForItsLength) {
    // Released with its note-on, it keys on when its voice is ready and off after one chip frame;
    // released later, it keeps its key for as many frames as it lasted.
    for (const int held : {0, 30}) {
        SCOPED_TRACE(held);
        engine->prepare(50000.0);
        for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
        chipFrame();
        engine->noteOn(1, 72, 100);
        for (int frame = 0; frame < held; ++frame) engine->next();
        writes.clear();
        engine->noteOff(1, 72);
        EXPECT_TRUE(engine->stealing(0));
        EXPECT_EQ(keyedFrames(*engine, writes, 0, 400), std::max(held, 1));
        EXPECT_EQ(engine->voices[0].note, 72); // kept as a released voice
        EXPECT_FALSE(engine->voices[0].gate);
    }
}

TEST_F(VireoEngineTest, StolenSlowAttackKeysOnOnceItsChannelIsAtRestWhereverTheEnvelopeClockStands) {
    // Operator 1 attacks below full rate, so the new note's attack must start from the bottom.
    // The old notes hold all four operators at full level, the longest way down for the fastest
    // release; the steal comes at each phase of the chip's three-frame envelope clock.
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        engine->prepare(50000.0);
        usePatch([](Patch& p) { p.data[0] = 30; });
        for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
        for (int frame = 0; frame < 5000 + phase; ++frame) engine->next();
        engine->noteOn(1, 72, 100);
        writes.clear();
        bool wasIdle = false;
        int frame = 0;
        for (; frame < VireoEngine::stealFadeFrames + VireoEngine::stealRestFrames && keyEvents(0).size() < 2; ++frame) {
            wasIdle = engine->chip.idle(0);
            engine->next();
        }
        ASSERT_EQ(keyEvents(0), (std::vector<bool>{false, true})) << "after " << frame << " frames";
        EXPECT_TRUE(engine->chip.idle(0)) << "keyed on after " << frame << " frames, before the channel came to rest";
        EXPECT_FALSE(wasIdle) << "keyed on after " << frame << " frames, later than the channel came to rest";
    }
}

TEST_F(VireoEngineTest, NoteReleasedAsSoonAsItIsKeyedOnKeepsItsKeyForAFrame) {
    // A free voice: its key on reaches the chip with the next frame, and the key off after it.
    engine->prepare(50000.0);
    writes.clear();
    engine->noteOn(1, 60, 100);
    engine->noteOff(1, 60);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    engine->next();
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true, false}));

    // A stolen voice keyed on within a rendered sample, and released right after that sample.
    engine->prepare(50000.0);
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 40 + n, 100);
    chipFrame();
    engine->noteOn(1, 72, 100);
    writes.clear();
    while (engine->stealing(0)) engine->next();
    ASSERT_EQ(keyEvents(0).back(), true);
    engine->noteOff(1, 72);
    EXPECT_EQ(keyEvents(0).back(), true);
    engine->next();
    EXPECT_EQ(keyEvents(0).back(), false);
}

TEST_F(VireoEngineTest, VoiceWhoseNoteHasEndedIsFreeAgain) {
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
    chipFrame();
    for (int n = 0; n < 8; ++n) engine->noteOff(1, 60 + n);
    for (int c = 0; c < 8; ++c) EXPECT_FALSE(engine->voiceFree(c)) << c; // still ringing
    const auto idle = [&] {
        for (int c = 0; c < 8; ++c)
            if (!engine->chip.idle(c)) return false;
        return true;
    };
    for (int samples = 0; samples < 48000 * 4 && !idle(); ++samples) engine->next();
    ASSERT_TRUE(idle());
    writes.clear();
    engine->noteOn(1, 72, 100); // the first voice, at once, without a fade
    EXPECT_EQ(engine->voices[0].note, 72);
    EXPECT_FALSE(engine->stealing(0));
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    engine->noteOn(1, 73, 100);
    EXPECT_EQ(engine->voices[1].note, 73);
    EXPECT_FALSE(engine->stealing(1));
}

TEST_F(VireoEngineTest, PanicDuringAStealSilencesAtOnceAndTheNextNotePlaysNormally) {
    for (int n = 0; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
    engine->noteOn(1, 72, 100);
    for (int samples = 0; samples < 20; ++samples) engine->next();
    engine->panic();
    for (int samples = 0; samples < 480; ++samples) ASSERT_EQ(engine->next()[0], 0.0f);
    writes.clear();
    engine->noteOn(1, 60, 100); // a free voice: keyed on at once, on both outputs
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    ASSERT_TRUE(last(0x30).has_value());
    EXPECT_EQ(*last(0x30) & 1, 1);
}

TEST_F(VireoEngineTest, FreeVoicesFirstThenOldestReleasedThenOldestHeld) {
    engine->noteOn(1, 60, 100);
    engine->noteOff(1, 60);
    for (int n = 61; n <= 67; ++n) engine->noteOn(1, n, 100);
    EXPECT_EQ(notesOfVoices(*engine), (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67}));
    engine->noteOff(1, 64); // voice 4 released after voice 3, but started later
    engine->noteOff(1, 63);
    engine->noteOn(1, 70, 100);
    EXPECT_EQ(engine->voices[0].note, 70);
    engine->noteOn(1, 71, 100);
    EXPECT_EQ(engine->voices[3].note, 71);
    engine->noteOn(1, 72, 100);
    EXPECT_EQ(engine->voices[4].note, 72);
    engine->noteOn(1, 73, 100); // none released: the oldest held (voice 1)
    EXPECT_EQ(engine->voices[1].note, 73);
}

TEST_F(VireoEngineTest, SameNoteTwiceTakesTwoVoicesAndReleasesTheOlderFirst) {
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 60, 100);
    engine->noteOn(2, 60, 100); // another channel is another key
    chipFrame();
    writes.clear();
    engine->noteOff(1, 60);
    EXPECT_FALSE(engine->voices[0].gate);
    EXPECT_TRUE(engine->voices[1].gate);
    EXPECT_TRUE(engine->voices[2].gate);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_TRUE(keyEvents(1).empty());
    engine->noteOff(1, 60);
    EXPECT_EQ(keyEvents(1), std::vector<bool>{false});
    EXPECT_EQ(engine->heldVoices(), 1);
}

TEST_F(VireoEngineTest, VelocityLimitsAndVelocityZeroReleases) {
    engine->noteOn(1, 60, 300);
    EXPECT_EQ(engine->voices[0].velocity, 127);
    chipFrame();
    writes.clear();
    engine->noteOn(1, 60, 0);
    EXPECT_FALSE(engine->voices[0].gate);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_EQ(engine->voices[1].note, -1);
    engine->noteOn(1, 62, -5); // not a note off: limited to the softest note
    EXPECT_EQ(engine->voices[1].velocity, 1);
}

TEST_F(VireoEngineTest, SustainPedalHoldsAndReleases) {
    engine->controller(1, 64, 64);
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 62, 100);
    chipFrame();
    writes.clear();
    engine->noteOff(1, 60);
    EXPECT_TRUE(writes.empty()); // keeps sounding
    EXPECT_TRUE(engine->voices[0].sustained);
    EXPECT_EQ(engine->heldVoices(), 2);

    engine->controller(1, 64, 63); // 63 counts as off
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_TRUE(keyEvents(1).empty()); // a held key is not released by the pedal
    EXPECT_FALSE(engine->voices[0].sustained);
    EXPECT_EQ(engine->voices[0].note, 60); // released, not freed
    EXPECT_EQ(engine->heldVoices(), 1);

    writes.clear();
    engine->noteOff(1, 62);
    EXPECT_EQ(keyEvents(1), std::vector<bool>{false});
}

TEST_F(VireoEngineTest, AllNotesOffResetAndSoundOffControllers) {
    engine->controller(1, 64, 127);
    engine->noteOn(1, 60, 100);
    engine->noteOff(1, 60);
    engine->noteOn(1, 62, 100);
    chipFrame();

    // 121: controllers back to their defaults; the pedal's notes are released.
    engine->controller(1, 7, 20);
    engine->controller(1, 1, 90);
    engine->pitchBend(1, 0);
    engine->pressure(1, 50);
    writes.clear();
    engine->controller(1, 121, 0);
    EXPECT_EQ(engine->volume[0], 127);
    EXPECT_EQ(engine->modWheel[0], 0);
    EXPECT_EQ(engine->bend[0], 8192);
    EXPECT_EQ(engine->aftertouch[0], 0);
    EXPECT_FALSE(engine->sustain[0]);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, false})); // key off, then re-programmed off
    EXPECT_EQ(keyEvents(1), std::vector<bool>{true});           // re-programmed, still held
    EXPECT_EQ(last(0x61 + 24), 7);                              // full volume again
    EXPECT_EQ(last(0x29), 0x42);                                // bend centre again

    // 123: every note of the part fades, sustained ones too.
    engine->controller(1, 64, 127);
    engine->noteOff(1, 62);
    engine->noteOn(1, 64, 100);
    chipFrame();
    writes.clear();
    engine->controller(1, 123, 0);
    EXPECT_EQ(engine->heldVoices(), 0);
    EXPECT_EQ(keyEvents(1), std::vector<bool>{false});
    EXPECT_EQ(keyEvents(2), std::vector<bool>{false});
    EXPECT_EQ(engine->voices[2].note, 64);

    // 120: the voices are silenced and freed.
    writes.clear();
    engine->controller(1, 120, 0);
    EXPECT_EQ(notesOfVoices(*engine), std::vector<int>(8, -1));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(last(0x62 + 8 * k), 127);
}

TEST_F(VireoEngineTest, OutOfRangeMessagesAreIgnored) {
    engine->noteOn(0, 60, 100);
    engine->noteOn(17, 60, 100);
    engine->noteOn(1, 128, 100);
    engine->noteOn(1, -1, 100);
    engine->controller(0, 7, 0);
    engine->controller(17, 7, 0);
    engine->pitchBend(-3, 0);
    engine->pressure(99, 10);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(notesOfVoices(*engine), std::vector<int>(8, -1));
    EXPECT_EQ(engine->volume[0], 127);
    engine->controller(1, 7, 500);
    EXPECT_EQ(engine->volume[0], 127);
    engine->controller(1, 7, -5);
    EXPECT_EQ(engine->volume[0], 0);
    engine->controller(1, 2, 5); // not handled
    engine->pressure(1, 1000);
    EXPECT_EQ(engine->aftertouch[0], 127);
}

TEST_F(VireoEngineTest, MultiPartChannelsPlayTheirOwnSlots) {
    engine->multiPart = true;
    Patch second;
    second.init();
    second.data[52] = 7;
    engine->setPatch(1, second);
    engine->noteOn(2, 60, 100);
    engine->noteOn(9, 60, 100); // channels 9..16 play nothing
    EXPECT_EQ(engine->voices[0].slot, 1);
    EXPECT_EQ(engine->voices[1].note, -1);
    EXPECT_EQ(last(0x20), 0xC7);

    writes.clear();
    engine->controller(1, 7, 0); // part 0 has no voice
    EXPECT_TRUE(writes.empty());
    engine->controller(2, 7, 0);
    EXPECT_EQ(last(0x78), 127);
    engine->pitchBend(12, 0); // stored for a part without voices
    EXPECT_EQ(engine->bend[11], 0);
    engine->controller(9, 7, 3);
    EXPECT_EQ(engine->volume[8], 127);
}

TEST_F(VireoEngineTest, PanicSilencesFreesAndForgets) {
    engine->controller(1, 64, 127);
    engine->controller(1, 7, 90);
    for (int n = 0; n < 5; ++n) engine->noteOn(1, 60 + n, 100);
    writes.clear();
    engine->panic();
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(keyEvents(c), std::vector<bool>{false}) << c;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(last(0x60 + c + 8 * k), 127);
    }
    EXPECT_EQ(notesOfVoices(*engine), std::vector<int>(8, -1));
    EXPECT_FALSE(engine->sustain[0]);
    EXPECT_EQ(engine->volume[0], 90); // controller values stay
    EXPECT_EQ(engine->keyCodeCache[0], -1);
}

TEST_F(VireoEngineTest, KeyWritesAreAlwaysGatedByTheirChannel) {
    engine->setPerformance(false, true, 30);
    engine->controller(1, 64, 127);
    for (int n = 0; n < 12; ++n) engine->noteOn(1, 50 + n * 3, 20 + n);
    for (int n = 0; n < 12; n += 2) engine->noteOff(1, 50 + n * 3);
    engine->controller(1, 64, 0);
    engine->controller(1, 1, 64);
    engine->pressure(1, 30);
    engine->setGlobalTone({2, 2, 3, 2, 0.5f});
    engine->controller(1, 123, 0);
    engine->setPerformance(true, true, 30);
    engine->noteOn(1, 60, 100);
    for (int i = 0; i < 10; ++i) engine->next();
    engine->noteOn(1, 67, 100);
    engine->noteOff(1, 60);
    engine->noteOff(1, 67);
    engine->noteOn(1, 55, 100);
    for (int i = 0; i < 10; ++i) engine->next();
    engine->controller(1, 120, 0);

    int keyWrites = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].address < 0x20 || writes[i].address > 0x27) continue;
        ++keyWrites;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(writes[i - 1], (Write{0x08, writes[i].address - 0x20})) << "write " << i;
        EXPECT_TRUE(writes[i].data & 0x80) << "output enable, write " << i;
    }
    EXPECT_GT(keyWrites, 40);
}

class VireoEngineMonoTest : public VireoEngineTest {
protected:
    void SetUp() override {
        VireoEngineTest::SetUp();
        engine->setPerformance(true, true, 100.0f);
        writes.clear();
    }
    void render(int samples) {
        for (int i = 0; i < samples; ++i) engine->next();
    }
};

TEST_F(VireoEngineMonoTest, LegatoStepsGlideOverThePortamentoTime) {
    engine->noteOn(1, 60, 100);
    render(2);
    EXPECT_FALSE(engine->retriggerPending);
    writes.clear();

    engine->noteOn(1, 64, 90); // 60 still held: legato
    EXPECT_TRUE(keyEvents(0).empty());
    EXPECT_EQ(engine->voices[0].note, 64);
    EXPECT_EQ(engine->voices[0].velocity, 90);
    EXPECT_EQ(engine->glideSamples, 4800); // ceil(100 ms x 48 kHz)
    render(2400);
    EXPECT_NEAR(engine->glidePitch, 62.0, 1e-6);
    EXPECT_EQ(engine->chip.reg(0x28), 0x42); // halfway: note 62's key code
    render(2399);
    EXPECT_LT(engine->glidePitch, 64.0);
    render(1);
    EXPECT_EQ(engine->glidePitch, 64.0);
    EXPECT_EQ(engine->glideSamples, 0);
    EXPECT_EQ(engine->chip.reg(0x28), 0x45);
    EXPECT_EQ(engine->chip.reg(0x30), 241);
    EXPECT_TRUE(keyEvents(0).empty());

    engine->noteOff(1, 64); // back to the held 60, again gliding
    EXPECT_EQ(engine->voices[0].note, 60);
    EXPECT_TRUE(engine->voices[0].gate);
    EXPECT_EQ(engine->glideSamples, 4800);
    EXPECT_TRUE(keyEvents(0).empty());

    engine->noteOff(1, 60); // last key: the voice fades with its note
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_EQ(engine->voices[0].note, 60);
    EXPECT_FALSE(engine->voices[0].gate);
    EXPECT_EQ(engine->monoKey, -1);
    EXPECT_EQ(engine->glideSamples, 0);
}

TEST_F(VireoEngineMonoTest, KeyAfterSilenceRetriggersForOneChipFrame) {
    engine->prepare(100000.0); // one chip frame every second host sample
    engine->noteOn(1, 60, 100);
    render(2);
    engine->noteOff(1, 60);
    writes.clear();

    engine->noteOn(1, 67, 100);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_EQ(engine->glidePitch, 67.0); // its own pitch despite portamento
    EXPECT_EQ(engine->glideSamples, 0);
    render(1); // no chip frame yet
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    render(1); // the first frame: keyed on right after it
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    render(4);
    EXPECT_EQ(keyEvents(0).size(), 2u);
}

TEST_F(VireoEngineMonoTest, KeyReleasedBeforeItsRetriggerStillSoundsForAFrame) {
    engine->prepare(100000.0); // one chip frame every second host sample
    engine->noteOn(1, 60, 100);
    render(2);
    engine->noteOff(1, 60);
    render(2);
    writes.clear();

    engine->noteOn(1, 67, 100);
    engine->noteOff(1, 67); // before the frame after which it keys on
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    render(2);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    render(2);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(engine->voices[0].gate);
    EXPECT_EQ(engine->monoKey, -1);
    float peak = 0.0f;
    for (int i = 0; i < 1000; ++i) peak = std::max(peak, std::abs(engine->next()[0]));
    EXPECT_GT(peak, 1e-3f); // heard as it releases
}

TEST_F(VireoEngineMonoTest, LegatoStepDuringPendingRetriggerKeepsTheKeyOff) {
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 62, 100); // before any chip frame
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, false}));
    render(1);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, false, true}));
}

TEST_F(VireoEngineMonoTest, KeysKeptOnlyByThePedalAreNotLegato) {
    engine->controller(1, 64, 127);
    engine->noteOn(1, 60, 100);
    render(2);
    engine->noteOff(1, 60);
    EXPECT_TRUE(engine->voices[0].sustained);
    EXPECT_FALSE(engine->voices[0].gate);
    writes.clear();

    engine->noteOn(1, 64, 100);
    EXPECT_TRUE(engine->retriggerPending);
    EXPECT_EQ(engine->glidePitch, 64.0);
    render(2);
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));

    writes.clear();
    engine->controller(1, 64, 0); // 64 is held: it keeps sounding
    EXPECT_TRUE(engine->voices[0].gate);
    EXPECT_FALSE(engine->voices[0].sustained);
    EXPECT_EQ(engine->monoKeys[0].note, -1); // the pedal's key is forgotten
    EXPECT_TRUE(keyEvents(0).empty());
}

TEST_F(VireoEngineMonoTest, PedalReleaseReturnsToTheNewestKeptKey) {
    engine->noteOn(1, 60, 100);
    render(2);
    engine->controller(1, 64, 127);
    engine->noteOn(1, 64, 100);
    render(4800);
    engine->noteOff(1, 64); // the sounding key, kept by the pedal
    EXPECT_FALSE(engine->voices[0].gate);
    EXPECT_TRUE(engine->voices[0].sustained);
    writes.clear();
    engine->controller(1, 64, 0); // back to the held 60 as a legato step
    EXPECT_EQ(engine->voices[0].note, 60);
    EXPECT_TRUE(engine->voices[0].gate);
    EXPECT_EQ(engine->glideSamples, 4800);
    EXPECT_TRUE(keyEvents(0).empty());
}

TEST_F(VireoEngineMonoTest, PortamentoOffOrZeroJumps) {
    engine->noteOn(1, 60, 100);
    render(2);
    engine->noteOn(1, 72, 100);
    render(100);
    ASSERT_GT(engine->glideSamples, 0);

    engine->setPerformance(true, true, 50.0f); // re-planned from where it is
    EXPECT_EQ(engine->glideSamples, 2400);
    const double from = engine->glidePitch;
    EXPECT_NEAR(engine->glideStep, (72.0 - from) / 2400.0, 1e-12);

    engine->setPerformance(true, false, 50.0f);
    EXPECT_EQ(engine->glideSamples, 0);
    EXPECT_EQ(engine->glidePitch, 72.0);
    EXPECT_EQ(engine->chip.reg(0x28), 0x50);

    engine->noteOn(1, 65, 100);
    EXPECT_EQ(engine->glidePitch, 65.0);
    engine->setPerformance(true, true, 0.0f);
    engine->noteOn(1, 62, 100);
    EXPECT_EQ(engine->glidePitch, 62.0);
    EXPECT_EQ(engine->glideSamples, 0);
}

TEST_F(VireoEngineMonoTest, PerformanceSettingsAreLimited) {
    engine->setPerformance(true, true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(engine->portamentoMs, 120.0f);
    engine->setPerformance(true, true, 1e9f);
    EXPECT_EQ(engine->portamentoMs, 5000.0f);
    engine->setPerformance(true, true, -3.0f);
    EXPECT_EQ(engine->portamentoMs, 0.0f);
}

TEST_F(VireoEngineMonoTest, ChangingTheModeSilencesEverything) {
    engine->noteOn(1, 60, 100);
    render(2);
    writes.clear();
    engine->setPerformance(false, true, 100.0f);
    EXPECT_FALSE(engine->mono);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_EQ(last(0x78), 127);
    EXPECT_EQ(engine->monoKey, -1);
    EXPECT_EQ(engine->voices[0].note, -1);

    for (int n = 0; n < 4; ++n) engine->noteOn(1, 60 + n, 100);
    engine->setPerformance(true, true, 100.0f);
    EXPECT_EQ(notesOfVoices(*engine), std::vector<int>(8, -1));
    writes.clear();
    engine->setPerformance(true, true, 100.0f); // unchanged: nothing
    EXPECT_TRUE(writes.empty());
}

TEST_F(VireoEngineMonoTest, ControllersOfTheMonoMode) {
    engine->noteOn(1, 60, 100);
    engine->noteOn(1, 62, 100);
    render(2);
    writes.clear();
    engine->controller(1, 123, 0);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{false});
    EXPECT_EQ(engine->monoKey, -1);
    for (const auto& k : engine->monoKeys) EXPECT_EQ(k.note, -1);

    engine->noteOn(1, 60, 100);
    render(2);
    engine->controller(1, 120, 0); // a full panic
    EXPECT_EQ(engine->voices[0].note, -1);
    EXPECT_EQ(engine->monoKey, -1);
}

TEST_F(VireoEngineMonoTest, FullKeyTableOverwritesTheOldestKey) {
    for (int n = 0; n < 128; ++n) engine->noteOn(1, n, 100);
    engine->noteOn(2, 5, 100);
    EXPECT_EQ(engine->monoKeys[0].note, 5);
    EXPECT_EQ(engine->monoKeys[0].channel, 2);
    EXPECT_EQ(engine->monoKey, 0);
    engine->noteOff(1, 0); // its key was overwritten: nothing
    EXPECT_EQ(engine->monoKey, 0);
    engine->noteOff(2, 5); // back to the newest remaining key, 127
    EXPECT_EQ(engine->voices[0].note, 127);
}

TEST_F(VireoEngineTest, BadHostRatesNeverReachTheRenderLoop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double given, used; } cases[] = {
        {0.0, 48000.0},   {-44100.0, 48000.0}, {nan, 48000.0},  {inf, 48000.0},
        {-inf, 48000.0},  {1e-300, 1000.0},    {1e12, 1e6},     {96000.0, 96000.0},
        {22050.0, 22050.0}};
    for (const auto& c : cases) {
        engine->prepare(c.given);
        EXPECT_EQ(engine->hostRate, c.used) << c.given;
        engine->noteOn(1, 60, 100);
        for (int i = 0; i < 64; ++i) {
            const auto frame = engine->next();
            ASSERT_TRUE(std::isfinite(frame[0]) && std::isfinite(frame[1]));
        }
        for (const auto& row : engine->sincTable)
            for (float tap : row) ASSERT_TRUE(std::isfinite(tap));
    }
}

TEST_F(VireoEngineTest, ResamplingKernelRowsSumToOne) {
    for (double rate : {44100.0, 50000.0, 192000.0}) {
        engine->prepare(rate);
        for (int j = 0; j < VireoEngine::sincRows; j += 97) {
            double sum = 0;
            for (float tap : engine->sincTable[j]) sum += tap;
            EXPECT_NEAR(sum, 1.0, 1e-5) << rate << " row " << j;
        }
    }
}

} // namespace
} // namespace vr::test
