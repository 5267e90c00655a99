// Helpers shared by the processor tests: parameter access by ID and rendering with MIDI.
#pragma once

#include "VrProcessor.h"

#include <gtest/gtest.h>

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

// Renders one block of n frames on the given number of channels with the given MIDI events.
inline juce::AudioBuffer<float> block(VrProcessor& p, int n, std::vector<Event> events = {}, int channels = 2)
{
    juce::AudioBuffer<float> buffer(channels, n);
    juce::MidiBuffer midi;
    for (const auto& e : events) midi.addEvent(e.message, e.sample);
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
} // namespace test
