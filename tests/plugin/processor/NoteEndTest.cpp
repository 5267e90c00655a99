// Every note the player ends does end: released while the host bypasses the instrument, or by an
// event at a block's edge (in a block of length 0, at or beyond the block's end), from the host
// or the on-screen keyboard, on a four-operator, the DX7 and the TX816 profile.
#include "SanitizerBuild.h"
#include "Support.h"

#include <optional>

namespace
{
constexpr int note = 69;
constexpr int blockSize = 512;

juce::MidiMessage pedal(int value) { return juce::MidiMessage::controllerEvent(1, 64, value); }
juce::MidiMessage noteOn(int velocity) { return juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity); }

// One way of ending a sounding note: what starts it (host events, or a key of the on-screen
// keyboard) and what ends it (a host event, or the key let go).
struct Ending
{
    const char* what;
    std::vector<juce::MidiMessage> start;
    std::optional<juce::MidiMessage> end; // none: the on-screen key is let go
};

std::vector<Ending> endings(bool withOnScreenKey)
{
    const auto off = juce::MidiMessage::noteOff(1, note);
    std::vector<Ending> all{
        {"note-off", {noteOn(100)}, off},
        {"pedal-up", {noteOn(100), pedal(127), off}, pedal(0)},
        {"note-on with velocity 0", {noteOn(100)}, noteOn(0)},
        {"all-notes-off", {noteOn(100)}, juce::MidiMessage::allNotesOff(1)},
        {"all-sound-off", {noteOn(100)}, juce::MidiMessage::allSoundOff(1)},
        {"reset controllers with the pedal down", {noteOn(100), pedal(127), off},
         juce::MidiMessage::controllerEvent(1, 121, 0)},
    };
    // The sanitizer builds run many times slower: a key and a pedal there.
    if (testbuild::sanitized) all.resize(2);
    if (withOnScreenKey) all.push_back({"on-screen key-up", {}, std::nullopt});
    return all;
}

// Starts the ending's note and lets it sound for a while; returns its peak.
float startNote(VrProcessor& p, const Ending& ending)
{
    test::block(p, blockSize); // the first block after preparing silences everything
    std::vector<test::Event> events;
    for (const auto& m : ending.start) events.push_back({0, m});
    if (ending.start.empty()) p.keyboardState.noteOn(1, note, 0.8f);
    return test::peakOver(p, 9600, events);
}

// The events that end the note at a sample position; an on-screen key is let go now.
std::vector<test::Event> endNote(VrProcessor& p, const Ending& ending, int sample)
{
    if (!ending.end) p.keyboardState.noteOff(1, note, 0.0f);
    return ending.end ? std::vector<test::Event>{{sample, *ending.end}} : std::vector<test::Event>{};
}

// After the release time: no voice is held and nothing is heard (-100 dBFS at most; a note left
// sounding is far louder, down to -62 dBFS for the Vireo profile's first voice after seconds).
// With the fastest release that voice fades for 1.4 s, the six-operator voices for a few ms.
void expectEnded(VrProcessor& p, const std::string& what)
{
    test::peakOver(p, p.engineIndex() == 0 ? 72000 : 9600);
    EXPECT_EQ(test::heldVoices(p), 0) << what;
    EXPECT_LT(test::peakOver(p, 4800), 1e-5f) << what;
}

const int profiles[] = {0, 1, 2}; // Vireo (four operators), DX7, TX816
} // namespace

// The host's bypass mutes while the instrument plays on: what is released meanwhile has ended
// when the bypass ends, and a key still held sounds on.
TEST(NoteEndTest, ReleasedWhileBypassed)
{
    for (int profile : profiles)
        for (const auto& ending : endings(true))
        {
            const std::string what = std::to_string(profile) + ", " + ending.what;
            auto p = test::preparedOn(profile);
            ASSERT_GT(startNote(*p, ending), 1e-3f) << what;

            float heard = 0.0f, shown = 0.0f; // while bypassed: the output and the level meter
            for (int b = 0; b < 8; ++b)
            {
                const auto events = b == 2 ? endNote(*p, ending, 100) : std::vector<test::Event>{};
                const auto out = test::block(*p, blockSize, events, 2, true);
                heard = std::max({heard, out.getMagnitude(0, blockSize), out.getMagnitude(1, blockSize)});
                shown = std::max(shown, p->outputLevel.load());
            }
            EXPECT_EQ(heard, 0.0f) << what;
            EXPECT_EQ(shown, 0.0f) << what;
            expectEnded(*p, what);
        }
}

TEST(NoteEndTest, AKeyHeldThroughTheBypassSoundsOn)
{
    for (int profile : profiles)
    {
        auto p = test::preparedOn(profile);
        const Ending held{"held", {noteOn(100)}, std::nullopt};
        startNote(*p, held);
        for (int b = 0; b < 8; ++b) test::block(*p, blockSize, {}, 2, true);
        EXPECT_GT(test::peakOver(*p, 4800), 1e-4f) << profile;
        EXPECT_GT(test::heldVoices(*p), 0) << profile;
    }
}

// Events in a block of length 0 are applied with no frame rendered; events at or beyond the
// block's end before its last frame.
TEST(NoteEndTest, EndedAtABlocksEdge)
{
    struct Edge
    {
        const char* what;
        int length;   // of the block that carries the ending
        int position; // of the ending in it
    };
    std::vector<Edge> edges{{"block of length 0", 0, 0}, {"at sample n+100", 300, 400}, {"at sample n", 300, 300}};
    if (testbuild::sanitized) edges.pop_back(); // the same path as n+100
    for (int profile : profiles)
        for (const auto& ending : endings(false))
            for (const auto& edge : edges)
            {
                const std::string what = std::to_string(profile) + ", " + ending.what + ", " + edge.what;
                auto p = test::preparedOn(profile);
                ASSERT_GT(startNote(*p, ending), 1e-3f) << what;
                test::block(*p, edge.length, endNote(*p, ending, edge.position));
                expectEnded(*p, what);
            }
}

// The on-screen keyboard's key-up, taken by a block of length 0, is not lost.
TEST(NoteEndTest, OnScreenKeyUpTakenByABlockOfLengthZero)
{
    for (int profile : profiles)
    {
        auto p = test::preparedOn(profile);
        const Ending key{"on-screen key-up", {}, std::nullopt};
        ASSERT_GT(startNote(*p, key), 1e-3f) << profile;
        endNote(*p, key, 0);
        test::block(*p, 0);
        EXPECT_FALSE(p->keyboardState.isNoteOnForChannels(0xffff, note)) << profile;
        expectEnded(*p, std::to_string(profile));
    }
}
