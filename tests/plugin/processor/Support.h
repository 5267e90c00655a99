// Helpers shared by the processor tests: parameter access by ID and rendering with MIDI.
#pragma once

#include "VrProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test
{
inline juce::RangedAudioParameter& parameter(VrProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter(id);
    if (found == nullptr) throw std::runtime_error(("no parameter " + id).toStdString());
    return *found;
}

// The plain value of a parameter, as the audio thread reads it.
inline float value(VrProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue(id)->load(); }

inline std::vector<juce::RangedAudioParameter*> all(VrProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* q : p.getParameters()) list.push_back(dynamic_cast<juce::RangedAudioParameter*>(q));
    return list;
}

// Every parameter's plain value, in host order.
inline std::vector<float> values(VrProcessor& p)
{
    std::vector<float> list;
    for (auto* q : all(p)) list.push_back(q->convertFrom0to1(q->getValue()));
    return list;
}

struct Event
{
    int sample;
    juce::MidiMessage message;
};

// Renders one block of n frames on the given number of channels with the given MIDI events, or,
// bypassed, as the framework's wrapper does while the host's bypass is on.
inline juce::AudioBuffer<float> block(VrProcessor& p, int n, std::vector<Event> events = {}, int channels = 2,
                                      bool bypassed = false)
{
    juce::AudioBuffer<float> buffer(channels, n);
    juce::MidiBuffer midi;
    for (const auto& e : events) midi.addEvent(e.message, e.sample);
    if (bypassed)
        p.processBlockBypassed(buffer, midi);
    else
        p.processBlock(buffer, midi);
    EXPECT_TRUE(midi.isEmpty());
    return buffer;
}

// Renders a number of frames in blocks of 512 and returns the largest absolute sample.
inline float peakOver(VrProcessor& p, int frames, std::vector<Event> firstEvents = {})
{
    float peak = 0.0f;
    for (int done = 0; done < frames; done += 512)
    {
        const auto b = block(p, 512, done == 0 ? firstEvents : std::vector<Event>{});
        peak = std::max(peak, b.getMagnitude(0, 512));
    }
    return peak;
}

// Gives the voices of a profile the fastest release, so that a released note ends quickly, and
// takes the effect unit out, so that no reverb tail hides the end.
inline void quickRelease(VrProcessor& p, int profile)
{
    p.setValue("bypass", 1);
    if (profile == 1)
        for (int op = 0; op < 6; ++op) p.setValue("dx" + juce::String(21 * op + 3), 99);
    else if (profile == 2)
        for (int m = 0; m < 8; ++m)
            for (int op = 0; op < 6; ++op) p.setValue(VrProcessor::txId(m, "v" + juce::String(21 * op + 3)), 99);
    else
        for (int op = 0; op < 4; ++op) p.setValue(VrProcessor::id(p.fourModelIndex(), 'v', 13 * op + 3), 15);
}

// A processor on a profile with the quick release, prepared at 48 kHz.
inline std::unique_ptr<VrProcessor> preparedOn(int profile)
{
    auto p = std::make_unique<VrProcessor>();
    p->selectEngine(profile);
    quickRelease(*p, profile);
    p->prepareToPlay(48000.0, 512);
    return p;
}

// Voices of the active profile's engine whose key is down or held by the pedal.
inline int heldVoices(const VrProcessor& p)
{
    switch (p.engineIndex())
    {
        case 1: return p.sixOperatorEngine().heldVoices();
        case 2:
        {
            int held = 0;
            for (int m = 0; m < 8; ++m) held += p.tx816Engine().module(m).heldVoices();
            return held;
        }
        default: return p.fourOperatorEngine().heldVoices();
    }
}
} // namespace test
