// The audio callback: turns the parameters into engine, filter and effect settings once per
// block, serves the message thread's requests, and renders the block frame by frame with each
// MIDI event handed to the active engine at its own sample position.
#include "VrProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// +6 dB: the master gain's full scale.
constexpr float gainScale = 1.9952623f;

// The host's leeway in calling blocks: how much later than its audio's length a block may come.
constexpr std::int64_t blockLeewayNanos = 2'000'000;

// What the audio thread tells the batches it stores without a lock.
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::thread::id>::is_always_lock_free);

std::int64_t steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool on(const std::atomic<float>* value) { return value->load() > 0.5f; }
int rounded(const std::atomic<float>* value) { return static_cast<int>(std::lround(value->load())); }
float finite(float x) { return std::isfinite(x) ? x : 0.0f; }

// Only whole short messages are taken, each exactly as long as its status byte says (the framework's
// table of MIDI message lengths): nothing then reads bytes a message does not have. A data byte
// starts no message, and SysEx (with its end byte) is left out, as every longer event is.
bool taken(const juce::MidiMessageMetadata& event)
{
    if (event.numBytes <= 0) return false;
    const auto status = event.data[0];
    return status >= 0x80 && status != 0xF0 && status != 0xF7
           && event.numBytes == juce::MidiMessage::getMessageLengthFromFirstByte(status);
}
} // namespace

// What a block takes from the parameters. The records live here on the stack, with empty labels.
struct VrProcessor::BlockSettings
{
    Profile profile = Profile::vireo;
    bool legato = false, glide = false;
    float glideTime = 0.0f;
    vr::GlobalTone tone;
    tx816::Rack rack; // read on the TX816 profile only
    dx7::Patch sixOperatorVoice;
    vr::Patch fourOperatorVoice;
    bool filterOn = false;
    float cutoff = 0.0f, resonance = 0.0f;
    int effectModel = 0, effectProgram = 0, effectTime = 0, effectBalance = 0;
    float effectVolume = 0.0f;
    bool effectBypass = false;
    float gainTarget = 0.0f;
    bool panic = false; // a panic requested before the values were read
};

vr::GlobalTone VrProcessor::globalTone() const
{
    return {allAttack->load(), allDecay->load(), allSustain->load(), allRelease->load(), allVelocity->load() / 100.0f};
}

VrProcessor::WriteBatch::WriteBatch(VrProcessor& owner) : owner(owner)
{
    // While a batch is open no block takes the settings, so batches that follow each other without
    // a pause would hold every other change back: the first batch after another lets one block
    // read whole first. A batch within a batch does not wait.
    if (owner.openBatches.load() == 0) owner.awaitWholeRead();
    owner.openBatches.fetch_add(1);
    owner.batchEdges.fetch_add(1);
}

VrProcessor::WriteBatch::~WriteBatch()
{
    owner.batchEdges.fetch_add(1);
    owner.openBatches.fetch_sub(1);
}

void VrProcessor::awaitWholeRead() const
{
    const std::int64_t begin = steadyNanos();
    while (wholeReadEdges.load() != batchEdges.load())
    {
        // Blocks rendered on this thread cannot come while it waits, and blocks that no longer come
        // (the host has stopped calling, or never prepared) are not waited for.
        if (renderingThread.load() == std::this_thread::get_id()) return;
        const std::int64_t now = steadyNanos();
        const std::int64_t lastBlock = blockStartNanos.load();
        const std::int64_t period = blockNanos.load() + blockLeewayNanos;
        if (lastBlock == 0 || now - lastBlock > 2 * period || now - begin > 4 * period) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Reads every setting of the block and tells whether they are whole: no batch of writes was open
// when the reading began, and none opened or closed while it went on. A batch that opens after
// the first check and writes a value read here has counted an edge before that write, so the
// second check sees it. The panic request is taken between the two checks in the same way: a
// panic requested inside a batch is taken only by a whole read, which began after that batch
// closed and so has its values too; a read that is not whole gives the request back.
bool VrProcessor::readSettings(BlockSettings& s)
{
    const unsigned edges = batchEdges.load();
    const bool open = openBatches.load() != 0;

    s.profile = profile();
    s.legato = on(monoLegato);
    s.glide = on(portamentoEnabled);
    s.glideTime = portamentoTime->load();
    s.tone = globalTone();
    if (s.profile == Profile::tx816) s.rack = txRack();
    s.sixOperatorVoice = dxPatch();
    s.fourOperatorVoice = patch(slotOfProfile(s.profile));
    s.filterOn = on(filterEnabled);
    s.cutoff = filterCutoff->load();
    s.resonance = filterResonance->load();
    s.effectModel = rounded(fxModel);
    s.effectVolume = fxVolume->load();
    s.effectProgram = rounded(fxProgram);
    s.effectTime = rounded(fxTime);
    s.effectBalance = rounded(fxBalance);
    s.effectBypass = on(bypass);
    s.gainTarget = gain->load();
    s.panic = panicRequested.exchange(false);

    const bool whole = !open && batchEdges.load() == edges;
    if (whole)
        wholeReadEdges.exchange(edges);
    else if (s.panic)
        panicRequested.exchange(true);
    return whole;
}

void VrProcessor::apply(const BlockSettings& s)
{
    if (activeEngine == Profile::tx816)
    {
        rackEngine->setRack(s.rack);
        rackEngine->setPerformance(s.legato, s.glide, s.glideTime);
        rackEngine->setGlobalTone(s.tone);
    }

    dxEngine.setPerformance(s.legato, s.glide, s.glideTime);
    dxEngine.setGlobalTone(s.tone);
    dxEngine.setPatch(s.sixOperatorVoice);

    fourOpEngine.setPerformance(s.legato, s.glide, s.glideTime);
    fourOpEngine.setGlobalTone(s.tone);
    fourOpEngine.setPatch(0, s.fourOperatorVoice);

    filter.set(s.filterOn, s.cutoff, s.resonance);
    effects.setModel(s.effectModel);
    effects.setWetLevel(s.effectVolume);
    effects.set(s.effectProgram, s.effectTime, s.effectBalance, s.effectBypass);
    masterGain.setTargetValue(s.gainTarget);
}

// Releases every key of the on-screen keyboard's state under its own lock and drops its queued
// events. Nothing is added to any buffer, so nothing grows.
void VrProcessor::releaseKeyboard(int n) { keyboardState.processNextMidiBuffer(releaseAllKeys, 0, n, false); }

void VrProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock(buffer, midi, false);
}

void VrProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Playing on keeps the engines where they would be without the bypass: a note or a pedal
    // released meanwhile has ended when it is lifted, a key still held sounds on. The output's
    // timing is that of every other block, so the latency the host compensates stays the same.
    renderBlock(buffer, midi, true);
}

void VrProcessor::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool muted)
{
    juce::ScopedNoDenormals noDenormals;
    if (!buffer.hasBeenCleared()) buffer.clear();
    const int n = buffer.getNumSamples();
    blockStartNanos.exchange(steadyNanos());
    blockNanos.exchange(static_cast<std::int64_t>(n * 1.0e9 / fourOpEngine.hostRate)); // the rate prepared
    renderingThread.exchange(std::this_thread::get_id());

    // A block that finds a loader, a restore or a profile switch half done plays on with what it
    // took last, and leaves a panic that one requested for the block that takes its values.
    BlockSettings settings;
    const bool whole = readSettings(settings);

    if (whole && settings.profile != activeEngine)
    {
        fourOpEngine.panic();
        dxEngine.panic();
        rackEngine->panic();
        releaseKeyboard(n);
        activeEngine = settings.profile;
    }

    if (fourOpEngine.multiPart)
    {
        fourOpEngine.panic();
        fourOpEngine.multiPart = false;
    }

    if (const bool hzMode = activeEngine >= Profile::dx11; fourOpEngine.lfoHzMode != hzMode)
    {
        fourOpEngine.lfoHzMode = hzMode;
        fourOpEngine.updateLFO(0);
    }

    if (whole)
    {
        apply(settings);
        if (settings.panic)
        {
            fourOpEngine.panic();
            dxEngine.panic();
            rackEngine->panic();
            releaseKeyboard(n);
            pitchWheelPosition.exchange(8192);
            modWheelPosition.exchange(0);
        }
    }

    gatherEvents(midi, n);

    float peak = 0.0f;
    switch (activeEngine)
    {
        case Profile::dx7: peak = render(dxEngine, buffer, n); break;
        case Profile::tx816: peak = render(*rackEngine, buffer, n); break;
        default: peak = render(fourOpEngine, buffer, n); break;
    }
    if (muted)
    {
        buffer.clear();
        peak = 0.0f;
    }
    outputLevel.exchange(peak);
    midi.clear();
}

// Copies the host's short events (the engines ignore longer ones, such as SysEx) and lets the
// on-screen keyboard's state follow them and add its queued keys. The state builds a message
// object of every event it is given, which for an event of more than eight bytes takes the heap,
// so it never sees the long ones; nor, like the engines, a message cut short. A block of length 0
// gets the keyboard's keys at position 0.
void VrProcessor::gatherEvents(const juce::MidiBuffer& midi, int n)
{
    blockEvents.clear();
    for (const auto event : midi)
        if (taken(event)) blockEvents.addEvent(event.data, event.numBytes, event.samplePosition);
    keyboardState.processNextMidiBuffer(blockEvents, 0, std::max(n, 1), true);
}

template <typename Engine>
void VrProcessor::dispatch(Engine& target, const juce::MidiMessageMetadata& event)
{
    const juce::MidiMessage message(event.data, event.numBytes, event.samplePosition);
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

// Every event of the block reaches the engine: each before the frame at its position, those at or
// beyond the block's end before its last frame, and those of a block of length 0 with no frame
// rendered, so that no note-off or pedal-up is lost.
template <typename Engine>
float VrProcessor::render(Engine& target, juce::AudioBuffer<float>& buffer, int n)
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

    auto event = blockEvents.cbegin();
    const auto end = blockEvents.cend();
    const auto dispatchUpTo = [&](int position) {
        for (; event != end && (*event).samplePosition <= position; ++event) dispatch(target, *event);
    };
    constexpr int rest = std::numeric_limits<int>::max();
    if (n <= 0)
    {
        dispatchUpTo(rest);
        return 0.0f;
    }

    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer(0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer(1) : nullptr;
    const bool mono = channels == 1;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        dispatchUpTo(i + 1 < n ? i : rest);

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
