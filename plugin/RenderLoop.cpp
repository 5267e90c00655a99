// The audio callback: turns the parameters into engine, filter and effect settings once per
// block, serves the message thread's requests, and renders the block frame by frame with each
// MIDI event handed to the active engine at its own sample position.
#include "VrProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// +6 dB: the master gain's full scale.
constexpr float gainScale = 1.9952623f;

bool on(const std::atomic<float>* value) { return value->load() > 0.5f; }
int rounded(const std::atomic<float>* value) { return static_cast<int>(std::lround(value->load())); }
float finite(float x) { return std::isfinite(x) ? x : 0.0f; }
} // namespace

vr::GlobalTone VrProcessor::globalTone() const
{
    return {allAttack->load(), allDecay->load(), allSustain->load(), allRelease->load(), allVelocity->load() / 100.0f};
}

void VrProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    if (!buffer.hasBeenCleared()) buffer.clear();
    const int n = buffer.getNumSamples();

    if (const int profile = engineIndex(); profile != activeEngine)
    {
        fourOpEngine.panic();
        dxEngine.panic();
        rackEngine->panic();
        keyboardState.reset();
        activeEngine = profile;
    }

    if (fourOpEngine.multiPart)
    {
        fourOpEngine.panic();
        fourOpEngine.multiPart = false;
    }

    if (const bool hzMode = activeEngine >= 3; fourOpEngine.lfoHzMode != hzMode)
    {
        fourOpEngine.lfoHzMode = hzMode;
        fourOpEngine.updateLFO(0);
    }

    const bool legato = on(monoLegato);
    const bool glide = on(portamentoEnabled);
    const float glideTime = portamentoTime->load();
    const vr::GlobalTone tone = globalTone();
    if (activeEngine == 2)
    {
        rackEngine->setRack(txRack());
        rackEngine->setPerformance(legato, glide, glideTime);
        rackEngine->setGlobalTone(tone);
    }

    dxEngine.setPerformance(legato, glide, glideTime);
    dxEngine.setGlobalTone(tone);
    dxEngine.setPatch(dxPatch());

    fourOpEngine.setPerformance(legato, glide, glideTime);
    fourOpEngine.setGlobalTone(tone);
    fourOpEngine.setPatch(0, patch(slotOfProfile(activeEngine)));

    filter.set(on(filterEnabled), filterCutoff->load(), filterResonance->load());
    effects.setModel(rounded(fxModel));
    effects.setWetLevel(fxVolume->load());
    effects.set(rounded(fxProgram), rounded(fxTime), rounded(fxBalance), on(bypass));
    masterGain.setTargetValue(gain->load());

    if (panicRequested.exchange(false))
    {
        fourOpEngine.panic();
        dxEngine.panic();
        rackEngine->panic();
        keyboardState.allNotesOff(0);
        pitchWheelPosition.exchange(8192);
        modWheelPosition.exchange(0);
    }

    keyboardState.processNextMidiBuffer(midi, 0, n, true);

    float peak = 0.0f;
    switch (activeEngine)
    {
        case 1: peak = render(dxEngine, buffer, midi, n); break;
        case 2: peak = render(*rackEngine, buffer, midi, n); break;
        default: peak = render(fourOpEngine, buffer, midi, n); break;
    }
    outputLevel.exchange(peak);
    midi.clear();
}

template <typename Engine>
float VrProcessor::render(Engine& target, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int n)
{
    const int pendingPitch = pendingPitchBend.exchange(-1);
    const int pendingMod = pendingModWheel.exchange(-1);
    if (pendingPitch >= 0)
    {
        target.pitchBend(lastChannel.load(), pendingPitch);
        pitchWheelPosition.exchange(pendingPitch);
    }
    if (pendingMod >= 0)
    {
        target.controller(lastChannel.load(), 1, pendingMod);
        modWheelPosition.exchange(pendingMod);
    }
    if (n <= 0) return 0.0f;

    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer(0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer(1) : nullptr;
    const bool mono = channels == 1;
    float peak = 0.0f;
    auto event = midi.cbegin();
    const auto end = midi.cend();

    for (int i = 0; i < n; ++i)
    {
        for (; event != end && (*event).samplePosition <= i; ++event)
        {
            const auto metadata = *event;
            if (metadata.numBytes >= 4) continue;
            const juce::MidiMessage message(metadata.data, metadata.numBytes, metadata.samplePosition);
            const int c = message.getChannel();
            if (message.isNoteOn())
            {
                lastChannel.exchange(c);
                target.noteOn(c, message.getNoteNumber(), message.getVelocity());
            }
            else if (message.isNoteOff(true))
                target.noteOff(c, message.getNoteNumber());
            else if (message.isController())
            {
                const int number = message.getControllerNumber();
                const int value = message.getControllerValue();
                target.controller(c, number, value);
                if (number == 1)
                {
                    modWheelPosition.exchange(value);
                    lastChannel.exchange(c);
                }
                else if (number == 121)
                {
                    pitchWheelPosition.exchange(8192);
                    modWheelPosition.exchange(0);
                }
            }
            else if (message.isPitchWheel())
            {
                const int value = message.getPitchWheelValue();
                target.pitchBend(c, value);
                lastChannel.exchange(c);
                pitchWheelPosition.exchange(value);
            }
            else if (message.isChannelPressure())
                target.pressure(c, message.getChannelPressureValue());
        }

        auto frame = target.next();
        frame = filter.process(frame);
        frame = effects.process(frame[0], frame[1]);
        const float g = masterGain.getNextValue() * gainScale;
        const float outL = finite(frame[0] * g);
        const float outR = finite(frame[1] * g);
        if (mono)
            left[i] = (outL + outR) * 0.5f;
        else if (left != nullptr)
        {
            left[i] = outL;
            if (right != nullptr) right[i] = outR;
        }
        peak = std::max({peak, std::abs(outL), std::abs(outR)});
    }
    return peak;
}
