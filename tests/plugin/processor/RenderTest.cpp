// The render loop: every profile plays over MIDI, events land at their sample positions, profile
// changes and panics silence, mono mixing and the guard against non-finite output.
#include "Support.h"

namespace
{
constexpr double rate = 48000.0;

// The cast chooses JUCE's overload with a MIDI velocity from 0 to 127; the other takes a float
// from 0 to 1, and a plain int would be ambiguous between them.
juce::MidiMessage on(int note, int channel = 1) { return juce::MidiMessage::noteOn(channel, note, (juce::uint8) 100); }
juce::MidiMessage off(int note, int channel = 1) { return juce::MidiMessage::noteOff(channel, note); }

using test::preparedOn;
using test::quickRelease;
} // namespace

class RenderProfileTest : public ::testing::TestWithParam<int>
{
};

TEST_P(RenderProfileTest, PlaysANoteAndStopsAfterNoteOff)
{
    auto p = preparedOn(GetParam());
    // With nothing played yet, the output has to be exactly zero, not merely quiet.
    EXPECT_EQ(test::peakOver(*p, 2048), 0.0f);
    const float sounding = test::peakOver(*p, 9600, {{0, on(60)}});
    EXPECT_GT(sounding, 1e-3f);
    EXPECT_GT(p->outputLevel.load(), 0.0f);
    test::peakOver(*p, 96000, {{0, off(60)}});
    // The limit is relative, 60 dB below the sounding note, because the profiles need not be
    // equally loud.
    EXPECT_LT(test::peakOver(*p, 4800), sounding * 1e-3f);
}

// Range leaves out its end, so this runs profiles 0 to 10.
INSTANTIATE_TEST_SUITE_P(AllProfiles, RenderProfileTest, ::testing::Range(0, 11));

TEST(RenderTest, EventsLandAtTheirSamplePositions)
{
    for (int profile : {0, 1, 2})
    {
        auto p = preparedOn(profile);
        // The first block after preparing silences everything, so it is spent before the timing is
        // measured.
        test::block(*p, 512);
        const auto b = test::block(*p, 512, {{100, on(69)}});
        // Frames 0 to 99 have to be exactly zero and the remaining 412 must hold sound, which pins
        // the note's start to sample 100 or later within this block.
        for (int i = 0; i < 100; ++i) ASSERT_EQ(b.getSample(0, i), 0.0f) << profile << " at " << i;
        EXPECT_GT(b.getMagnitude(0, 100, 412), 0.0f) << profile;

        // An event past the block's end reaches the engine before the block's last frame.
        auto q = preparedOn(profile);
        test::block(*q, 512);
        const auto late = test::block(*q, 512, {{600, on(69)}});
        // Position 600 lies beyond the 512 frames, so the note may touch only frame 511, which is
        // left unchecked. The longer run afterwards shows that the event was not dropped.
        for (int i = 0; i < 511; ++i) ASSERT_EQ(late.getSample(0, i), 0.0f) << profile << " at " << i;
        EXPECT_GT(test::peakOver(*q, 4096), 1e-3f) << profile;
    }
}

TEST(RenderTest, ProfileChangeAndPanicSilence)
{
    auto p = preparedOn(0);
    EXPECT_GT(test::peakOver(*p, 4096, {{0, on(60)}, {0, on(64)}}), 1e-3f);
    p->selectEngine(1);
    // Selecting only changes parameters and asks for a panic; the next block carries it out. No
    // note-off is sent for the two notes.
    test::block(*p, 512);
    EXPECT_LT(test::peakOver(*p, 2048), 1e-4f);

    p->selectEngine(0);
    test::block(*p, 512);
    // Playing again after two switches shows that the silenced engine is still usable.
    EXPECT_GT(test::peakOver(*p, 4096, {{0, on(60)}}), 1e-3f);
    p->panicRequested = true;
    test::block(*p, 512);
    EXPECT_LT(test::peakOver(*p, 2048), 1e-4f);
    // The block takes the request and clears it, so later blocks do not silence again.
    EXPECT_FALSE(p->panicRequested.load());
}

TEST(RenderTest, OnScreenKeyboardPlaysAndIsForgottenOnProfileChange)
{
    auto p = preparedOn(0);
    test::block(*p, 512);
    p->keyboardState.noteOn(1, 60, 0.8f);
    EXPECT_GT(test::peakOver(*p, 4096), 1e-3f);
    // The key is still down when the profile changes, and its release never comes from the
    // keyboard itself.
    p->selectEngine(3);
    test::block(*p, 512);
    EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, 60));

    // A panic releases held on-screen keys after the engines were silenced.
    test::block(*p, 512);
    p->keyboardState.noteOn(1, 62, 0.8f);
    EXPECT_GT(test::peakOver(*p, 4096), 1e-3f);
    p->panicRequested = true;
    test::block(*p, 512);
    EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, 62));
    EXPECT_LT(test::peakOver(*p, 2048), 1e-4f);
}

TEST(RenderTest, PanicReleasesEveryKeyAndTellsTheKeyboardsListeners)
{
    // The on-screen keyboard's display learns of released keys through the state's listeners.
    struct Releases : juce::MidiKeyboardState::Listener
    {
        int count = 0;
        void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override {}
        void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override { ++count; }
    } releases;

    auto p = preparedOn(0);
    test::block(*p, 512);
    test::block(*p, 512, {{0, on(48, 3)}}); // a key held by the host, which the state follows
    p->keyboardState.addListener(&releases);
    // Keys pressed just before the panic, not yet heard by any block, are dropped with it
    // instead of sounding after it.
    p->keyboardState.noteOn(1, 60, 0.8f);
    p->keyboardState.noteOn(2, 67, 0.8f);
    // Set to zero just before the request, so that only releases caused by the panic are counted.
    releases.count = 0;
    p->panicRequested = true;
    test::block(*p, 512);
    // Three releases: note 48 held by the host on channel 3, and the on-screen keys 60 and 67 on
    // channels 1 and 2.
    EXPECT_EQ(releases.count, 3);
    EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, 48));
    EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, 60));
    EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, 67));
    EXPECT_LT(test::peakOver(*p, 2048), 1e-4f);
    p->keyboardState.removeListener(&releases);
}

TEST(RenderTest, MonoOutputIsTheAverage)
{
    auto stereo = preparedOn(2);
    auto mono = preparedOn(2);
    // Panning one module hard to the left makes the two channels differ. With equal channels,
    // copying one of them would pass as an average.
    stereo->setValue(VrProcessor::txId(0, "pan"), -1.0f);
    mono->setValue(VrProcessor::txId(0, "pan"), -1.0f);
    for (int k = 0; k < 4; ++k)
    {
        std::vector<test::Event> events;
        if (k == 0) events = {{0, on(57)}, {0, on(64)}};
        const auto s = test::block(*stereo, 512, events, 2);
        const auto m = test::block(*mono, 512, events, 1);
        // The comparison is exact, so both processors have to render identical frames and the mono
        // one has to average them with this same arithmetic.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(m.getSample(0, i), (s.getSample(0, i) + s.getSample(1, i)) * 0.5f) << i;
        EXPECT_EQ(mono->outputLevel.load(), stereo->outputLevel.load());
    }
}

TEST(RenderTest, NonFiniteOutputBecomesZero)
{
    auto p = preparedOn(0);
    test::block(*p, 512, {{0, on(60)}});
    // Written straight into the parameter's atomic value, past the conversion to its range, so
    // that the render loop itself meets the NaN.
    p->parameters.getRawParameterValue("gain")->store(std::numeric_limits<float>::quiet_NaN());
    for (int k = 0; k < 4; ++k)
    {
        // The gain stays NaN, so each block has to be zeroed again, and the level meter must not
        // show NaN either.
        const auto b = test::block(*p, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i) ASSERT_EQ(b.getSample(c, i), 0.0f);
        EXPECT_EQ(p->outputLevel.load(), 0.0f);
    }
}

TEST(RenderTest, WheelsAndChannels)
{
    auto p = preparedOn(0);
    test::block(*p, 64, {{0, juce::MidiMessage::controllerEvent(5, 1, 90)}});
    EXPECT_EQ(p->modWheelPosition.load(), 90);
    EXPECT_EQ(p->lastChannel.load(), 5);
    // Other controllers, note-offs and channel pressure leave the last channel at 5; only the
    // wheel messages in this test move it.
    test::block(*p, 64, {{3, juce::MidiMessage::controllerEvent(2, 7, 10)}, {4, off(60, 9)},
                         {5, juce::MidiMessage::channelPressureChange(11, 40)}});
    EXPECT_EQ(p->lastChannel.load(), 5);
    test::block(*p, 64, {{0, juce::MidiMessage::pitchWheel(3, 1000)}});
    EXPECT_EQ(p->pitchWheelPosition.load(), 1000);
    EXPECT_EQ(p->lastChannel.load(), 3);
    // Controller 121 resets the controllers, which centres the pitch wheel and lowers the
    // modulation wheel to 0.
    test::block(*p, 64, {{0, juce::MidiMessage::controllerEvent(3, 121, 0)}});
    EXPECT_EQ(p->pitchWheelPosition.load(), 8192);
    EXPECT_EQ(p->modWheelPosition.load(), 0);

    p->pendingPitchBend = 4000;
    p->pendingModWheel = 33;
    // A block of length 0 still takes the waiting wheel values and puts both back to -1, so that
    // they are applied once.
    test::block(*p, 0);
    EXPECT_EQ(p->pitchWheelPosition.load(), 4000);
    EXPECT_EQ(p->modWheelPosition.load(), 33);
    EXPECT_EQ(p->pendingPitchBend.load(), -1);
    EXPECT_EQ(p->pendingModWheel.load(), -1);
    EXPECT_EQ(p->outputLevel.load(), 0.0f);

    p->panicRequested = true;
    test::block(*p, 16);
    EXPECT_EQ(p->pitchWheelPosition.load(), 8192);
    EXPECT_EQ(p->modWheelPosition.load(), 0);
}

TEST(RenderTest, SystemExclusiveIsSkipped)
{
    auto p = preparedOn(0);
    const juce::uint8 sysex[] = {0xF0, 0x43, 0x10, 0x00, 0xF7};
    // The note comes one sample after the exclusive message, so it sounds only if the message is
    // passed over without losing what follows.
    const auto b = test::block(*p, 512, {{0, juce::MidiMessage(sysex, 5)}, {1, on(60)}});
    EXPECT_GT(test::peakOver(*p, 4096), 1e-3f);
}

TEST(RenderTest, MasterGainIsSetAtOnceByPreparationAndRampsAfterwards)
{
    auto reference = preparedOn(1);
    // Built step by step because the gain has to be set before preparation. 0.35 is half the
    // default of 0.7 that the reference keeps, hence the factor 0.5 below.
    auto quieter = std::make_unique<VrProcessor>();
    quieter->selectEngine(1);
    quickRelease(*quieter, 1);
    quieter->setValue("gain", 0.35f);
    quieter->prepareToPlay(rate, 512);

    const auto a = test::block(*reference, 512, {{0, on(60)}});
    const auto b = test::block(*quieter, 512, {{0, on(60)}});
    // Without a sounding reference, the comparisons with a tolerance would pass on silence.
    ASSERT_GT(a.getMagnitude(0, 512), 1e-3f);
    for (int i = 0; i < 512; ++i) ASSERT_NEAR(b.getSample(0, i), a.getSample(0, i) * 0.5f, 1e-6f) << i;

    // A later change ramps linearly over 20 ms (960 frames at 48 kHz).
    quieter->setValue("gain", 0.7f);
    // Two blocks make 1024 frames, so the ramp of 960 runs across a block boundary and ends within
    // the second block.
    for (int k = 0; k < 2; ++k)
    {
        const auto x = test::block(*reference, 512);
        const auto y = test::block(*quieter, 512);
        for (int i = 0; i < 512; ++i)
        {
            const int frame = 512 * k + i;
            // The first frame already takes one step: frame 0 has the ratio (0.35 + 0.35 / 960) /
            // 0.7, about 0.5005, and frame 959 reaches 1.
            const float ratio = frame < 960 ? (0.35f + 0.35f * static_cast<float>(frame + 1) / 960.0f) / 0.7f : 1.0f;
            ASSERT_NEAR(y.getSample(0, i), x.getSample(0, i) * ratio, 1e-5f) << frame;
        }
    }
    const auto x = test::block(*reference, 512);
    const auto y = test::block(*quieter, 512);
    // Once the ramp is over, the gain has to be exactly its target, with no rounding left from the
    // steps, so the frames are compared without a tolerance.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(y.getSample(0, i), x.getSample(0, i));
}
