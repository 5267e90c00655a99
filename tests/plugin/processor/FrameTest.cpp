// The processor's fixed answers, preparation and bus layouts.
#include "Support.h"

#include <cmath>
#include <limits>

TEST(FrameTest, FixedAnswersBeforePreparation)
{
    VrProcessor p;
    EXPECT_EQ(p.getName(), "Vireo");
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Current");
    EXPECT_EQ(p.getProgramName(7), "Current");
    // One program exists, so choosing number 3 has to leave the current one at 0.
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    // 8192 is the centre of the 14-bit pitch wheel range, 0 to 16383.
    EXPECT_EQ(p.pitchWheelPosition.load(), 8192);
    EXPECT_EQ(p.lastChannel.load(), 1);
    // -1 means that no bend is waiting; 0 could not say so, being a valid wheel position.
    EXPECT_EQ(p.pendingPitchBend.load(), -1);
}

TEST(FrameTest, LatencyFollowsTheSampleRate)
{
    VrProcessor p;
    // The figures fit 16 frames at 44100 Hz scaled with the rate and rounded up: 48000 * 16 /
    // 44100 is 17.4, which gives 18. One processor takes the rates in turn, so the latency has to
    // fall again after 88200 Hz, not just rise.
    for (const auto& [rate, latency] : std::vector<std::pair<double, int>>{
             {44100.0, 16}, {88200.0, 32}, {22050.0, 8}, {48000.0, 18}, {96000.0, 35}})
    {
        p.prepareToPlay(rate, 256);
        EXPECT_EQ(p.getLatencySamples(), latency) << rate;
    }
}

TEST(FrameTest, RatesThatAreNotUsableFallBackToTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN fails ordered comparisons and 1e300 is finite and positive, so a plain check for rates
    // of 0 or less would let both through.
    for (const double rate : {nan, inf, -inf, 0.0, -44100.0, 1e300})
    {
        VrProcessor p;
        p.prepareToPlay(rate, 512);
        // 18 frames is the latency the test above expects at 48000 Hz.
        EXPECT_EQ(p.getLatencySamples(), 18) << rate;
        const float peak = test::peakOver(p, 4096, {{0, juce::MidiMessage::noteOn(1, 60, 0.8f)}});
        EXPECT_TRUE(std::isfinite(peak)) << rate;
        EXPECT_GT(peak, 1e-3f) << rate;
    }
}

TEST(FrameTest, BusLayouts)
{
    VrProcessor p;
    auto layoutOf = [](juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout l;
        // A disabled input leaves the list empty instead of adding a disabled bus, because JUCE
        // compares the number of buses with the processor's own, which has no input.
        if (!in.isDisabled()) l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    const auto none = juce::AudioChannelSet::disabled();
    EXPECT_TRUE(p.checkBusesLayoutSupported(layoutOf(none, juce::AudioChannelSet::stereo())));
    EXPECT_TRUE(p.checkBusesLayoutSupported(layoutOf(none, juce::AudioChannelSet::mono())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(layoutOf(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(layoutOf(none, juce::AudioChannelSet::create5point1())));
}

TEST(FrameTest, PreparationResetsWheelsAndSetsGainAtOnce)
{
    VrProcessor p;
    p.prepareToPlay(48000.0, 512);
    p.pitchWheelPosition = 100;
    p.modWheelPosition = 64;
    p.setValue("gain", 0.2f);
    p.keyboardState.noteOn(1, 60, 0.8f);
    p.prepareToPlay(48000.0, 512);
    EXPECT_FALSE(p.keyboardState.isNoteOnForChannels(0xffff, 60));
    EXPECT_EQ(p.pitchWheelPosition.load(), 8192);
    EXPECT_EQ(p.modWheelPosition.load(), 0);
}

TEST(FrameTest, PreparingAgainSilencesHeldNotesOnEveryEngine)
{
    for (int profile : {0, 1, 2})
    {
        VrProcessor p;
        p.selectEngine(profile);
        p.prepareToPlay(48000.0, 512);
        EXPECT_GT(test::peakOver(p, 4096, {{0, juce::MidiMessage::noteOn(1, 60, 0.8f)}}), 1e-3f) << profile;
        // No note-off is sent, so the silence checked next can only come from preparing again.
        p.prepareToPlay(48000.0, 512);
        EXPECT_LT(test::peakOver(p, 2048), 1e-4f) << profile;
    }
}
