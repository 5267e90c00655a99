// Channel messages cut short, with fewer bytes than their status byte calls for, reach neither the
// engine nor the on-screen keyboard's state on any of the three engines: a processor given one
// plays, shows and holds exactly what a processor never given it does. Each cut-short message
// follows a complete polyphonic-pressure message (which nothing acts on) whose data bytes, were
// the missing bytes read from what lies behind the short one, would make it start or end a note,
// move a wheel or change the pressure. It is the last byte of its buffer's memory, so that a read
// past it in the host's buffer is an error under the address sanitizer.
#include "Support.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int hostBlock = 512;
constexpr int blocks = 8;
constexpr int shortAt = 100; // sample of the first block
constexpr int releaseBlock = 3;

struct Case
{
    const char* what;
    std::vector<std::uint8_t> message;
    std::array<std::uint8_t, 2> behind; // data bytes of the pressure message before it
};

// A key is held from the first sample to the start of the release block: note 60 on channel 1.
constexpr std::uint8_t heldKey = 60;

const std::vector<Case> cases = {
    {"note-on, status only", {0x90}, {64, 100}},
    {"note-on without velocity", {0x90, 64}, {64, 100}},
    {"note-off, status only", {0x80}, {heldKey, 0}},
    {"note-off without velocity", {0x80, heldKey}, {heldKey, 0}},
    {"polyphonic pressure, status only", {0xA0}, {heldKey, 127}},
    {"polyphonic pressure without value", {0xA0, heldKey}, {heldKey, 127}},
    {"controller, status only", {0xB0}, {1, 127}},
    {"modulation wheel without value", {0xB0, 1}, {1, 127}},
    {"sustain pedal without value", {0xB0, 64}, {64, 127}},
    {"program change, status only", {0xC0}, {5, 5}},
    {"channel pressure, status only", {0xD0}, {127, 127}},
    {"pitch bend, status only", {0xE0}, {0, 16}},
    {"pitch bend without its high byte", {0xE0, 0}, {0, 16}},
    {"note-on on channel 16 without velocity", {0x9F, 64}, {64, 100}},
};

struct Played
{
    std::vector<float> left;
    std::vector<bool> keys; // the keyboard state, channel by channel
    int heldVoices = 0;
    int pitchWheel = 0;
    int modWheel = 0;
};

Played play(int profile, const Case& c, bool withShort)
{
    auto p = std::make_unique<VrProcessor>();
    p->selectEngine(profile);
    p->setValue("bypass", 1);
    // Settings under which pressure is heard: on the six-operator engine the LFO's pitch
    // modulation, which the wheel and pressure deepen, from the key-down on; on the four-operator
    // engine the level bias of aftertouch.
    if (profile == 1)
    {
        p->setValue("dx138", 0);
        p->setValue("dx143", 7);
    }
    if (profile == 0) p->setValue(VrProcessor::id(0, 'a', 3), 99);
    p->prepareToPlay(48000.0, hostBlock);

    Played out;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer(2, hostBlock);
        juce::MidiBuffer midi;
        if (b == 0)
        {
            const std::uint8_t on[] = {0x90, heldKey, 100};
            midi.addEvent(on, 3, 0);
            const std::uint8_t pressure[] = {0xA0, c.behind[0], c.behind[1]};
            midi.addEvent(pressure, 3, shortAt);
            if (withShort)
            {
                midi.addEvent(c.message.data(), static_cast<int>(c.message.size()), shortAt);
                midi.data.minimiseStorageOverheads();
            }
        }
        if (b == releaseBlock)
        {
            const std::uint8_t off[] = {0x80, heldKey, 0};
            midi.addEvent(off, 3, 0);
        }
        p->processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + hostBlock);
    }
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note) out.keys.push_back(p->keyboardState.isNoteOn(channel, note));
    out.heldVoices = test::heldVoices(*p);
    out.pitchWheel = p->pitchWheelPosition.load();
    out.modWheel = p->modWheelPosition.load();
    return out;
}
} // namespace

TEST(CutShortMessages, AreIgnoredByEveryEngineAndTheKeyboardState)
{
    for (const int profile : {0, 1, 2})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "profile " << profile << ", " << c.what);
            const Played without = play(profile, c, false);
            const Played with = play(profile, c, true);
            EXPECT_EQ(with.heldVoices, without.heldVoices);
            EXPECT_EQ(with.keys, without.keys);
            EXPECT_EQ(with.pitchWheel, without.pitchWheel);
            EXPECT_EQ(with.modWheel, without.modWheel);
            EXPECT_EQ(with.left, without.left);
        }
}
