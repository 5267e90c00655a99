// The bridge between parameters and voice records: builders that read the parameters into a
// four-operator voice, a six-operator voice or a TX816 rack, and loaders that write a record's
// parameters with host notification, each as one batch that the audio thread takes whole.
#include "VrProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A raw parameter value as a record byte: nearest integer, halves away from zero, low 8 bits.
std::uint8_t byteOf(const std::atomic<float>* value)
{
    // The value wraps rather than clamps: 2.5 gives 3, -7 gives 249 and 256 gives 0.
    return static_cast<std::uint8_t>(std::lround(value->load()) & 0xFF);
}

// Writes a plain value as a change gesture of its own, with host notification.
void write(juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    // The framework takes a normalised value from 0 to 1 here, so the plain value first goes
    // through the parameter's own range.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    parameter.endChangeGesture();
}

// A raw value rounded to a number of decimals, in single precision.
float rounded(const std::atomic<float>* value, float scale) { return std::round(value->load() * scale) / scale; }

// Global tone, filter and performance settings that go back to their defaults when a voice of
// the playing model is loaded.
constexpr std::array<const char*, 11> extensionIds{
    "allAttack",    "allDecay",       "allSustain",      "allRelease", "allVelocity",      "filterEnabled",
    "filterCutoff", "filterResonance", "monoLegato", "portamentoEnabled", "portamentoTime"};
} // namespace

void VrProcessor::setValue(const juce::String& parameterId, float value)
{
    // An ID that names no parameter is passed over without a write.
    if (auto* parameter = parameters.getParameter(parameterId)) write(*parameter, value);
}

vr::Patch VrProcessor::patch(int slot) const
{
    // An out-of-range slot reads the nearest end, so -3 reads slot 0 and 12 reads slot 10, whereas
    // loadPatch refuses such a slot.
    const auto& values = slotValues[static_cast<size_t>(std::clamp(slot, 0, 10))];
    vr::Patch voice;
    for (size_t i = 0; i < values.size(); ++i) voice.data[i] = byteOf(values[i].value);
    // The effect bytes come from one set of parameters shared by all slots, so the slot argument
    // has no bearing on them.
    voice.data[vr::Patch::effectProgram] = byteOf(fxProgram);
    voice.data[vr::Patch::effectTime] = byteOf(fxTime);
    voice.data[vr::Patch::effectBalance] = byteOf(fxBalance);
    return voice;
}

dx7::Patch VrProcessor::dxPatch() const
{
    dx7::Patch voice;
    for (size_t i = 0; i < dxValues.size(); ++i) voice.data[i] = byteOf(dxValues[i].value);
    for (size_t i = 0; i < dxeValues.size(); ++i) voice.extra[i] = byteOf(dxeValues[i].value);
    for (size_t i = 0; i < dxfValues.size(); ++i) voice.fractional[i] = byteOf(dxfValues[i].value);
    voice.extended = dxExtended->load() > 0.5f;
    voice.hasFractional = dxHasFractional->load() > 0.5f;
    return voice;
}

tx816::Rack VrProcessor::txRack() const
{
    tx816::Rack rack;
    for (size_t m = 0; m < rack.layers.size(); ++m)
    {
        auto& layer = rack.layers[m];
        const auto& values = txValues[m];
        for (size_t i = 0; i < layer.voice.data.size(); ++i) layer.voice.data[i] = byteOf(values[i].value);
        // Level keeps three decimals, pan two and detune one: a level of 0.12345 becomes 123.45,
        // then 123, then 0.123.
        layer.level = rounded(values[txLevel].value, 1000.0f);
        layer.pan = rounded(values[txPan].value, 100.0f);
        layer.detune = rounded(values[txTune].value, 10.0f);
        layer.on = values[txOn].value->load() > 0.5f;
    }
    for (size_t i = 0; i < rack.nameChars.size(); ++i) rack.nameChars[i] = byteOf(txNameValues[i].value);
    return rack;
}

// The framework gives defaults normalised while write() takes plain values, so each is converted
// back first. When a loader calls this, the batch opened here nests inside the loader's own.
void VrProcessor::resetGlobalTone()
{
    const WriteBatch batch(*this);
    for (const char* parameterId : extensionIds)
        if (auto* parameter = parameters.getParameter(parameterId))
            write(*parameter, parameter->convertFrom0to1(parameter->getDefaultValue()));
}

void VrProcessor::loadPatch(int slot, const vr::Patch& voice)
{
    // The cast turns a negative slot into a huge number, so one comparison refuses both -1 and 11.
    // The test comes before the batch, so a refused voice changes nothing.
    if (static_cast<unsigned>(slot) > 10u || !voice.valid()) return;
    const WriteBatch batch(*this);
    panicRequested.exchange(true);
    // Slot 0 also switches the engine. Another slot resets the global tone only if it is the
    // current four-operator model, so filling a slot that is not playing leaves those settings
    // alone.
    if (slot == 0)
    {
        selectEngine(0);
        resetGlobalTone();
    }
    else if (slot == fourModelIndex())
        resetGlobalTone();

    const auto& values = slotValues[static_cast<size_t>(slot)];
    for (size_t i = 0; i < values.size(); ++i) write(*values[i].parameter, voice.data[i]);
    setValue("fxProgram", voice.data[vr::Patch::effectProgram]);
    setValue("fxTime", voice.data[vr::Patch::effectTime]);
    setValue("fxBalance", voice.data[vr::Patch::effectBalance]);
}

void VrProcessor::loadDXPatch(const dx7::Patch& voice)
{
    if (!voice.valid()) return;
    const WriteBatch batch(*this);
    panicRequested.exchange(true);
    // The reset must come before the extended voice's settings below: it writes monoLegato and
    // portamentoTime too, and run later it would put their defaults back over the voice's values.
    resetGlobalTone();
    selectEngine(1);
    for (size_t i = 0; i < dxValues.size(); ++i) write(*dxValues[i].parameter, voice.data[i]);
    for (size_t i = 0; i < dxeValues.size(); ++i) write(*dxeValues[i].parameter, voice.extra[i]);
    for (size_t i = 0; i < dxfValues.size(); ++i) write(*dxfValues[i].parameter, voice.fractional[i]);
    setValue("dxExtended", voice.extended ? 1.0f : 0.0f);
    setValue("dxHasFractional", voice.hasFractional ? 1.0f : 0.0f);
    if (voice.extended)
    {
        setValue("monoLegato", static_cast<float>(voice.extra[15] & 1));
        // Zero keeps the default time that the reset has just written. Other values follow a
        // square curve: 50 gives (50/99) squared times 5000, about 1275, and 99 gives 5000.
        if (const int b = voice.extra[22]; b != 0)
        {
            const double t = static_cast<float>(b) / 99.0f;
            setValue("portamentoTime", static_cast<float>(t * t * 5000.0));
        }
    }
    // Portamento ends up off whatever its default is, even when a time was set above.
    setValue("portamentoEnabled", 0.0f);
}

void VrProcessor::loadTXVoice(int module, const dx7::Patch& voice)
{
    // A module has parameters for the plain voice bytes only, so a voice with extended or
    // fractional data is refused whole rather than cut down.
    if (static_cast<unsigned>(module) > 7u || !voice.valid() || voice.extended || voice.hasFractional) return;
    const WriteBatch batch(*this);
    panicRequested.exchange(true);
    const auto& values = txValues[static_cast<size_t>(module)];
    // The loop is bounded by the voice, not by the module's array, which also holds level, pan,
    // tune and on; loading a voice leaves those four as they were.
    for (size_t i = 0; i < voice.data.size(); ++i) write(*values[i].parameter, voice.data[i]);
}

void VrProcessor::loadTXRack(const tx816::Rack& rack)
{
    if (!rack.valid()) return;
    const WriteBatch batch(*this);
    panicRequested.exchange(true);
    resetGlobalTone();
    selectEngine(2);
    for (int m = 0; m < 8; ++m)
    {
        const auto& layer = rack.layers[static_cast<size_t>(m)];
        const auto& values = txValues[static_cast<size_t>(m)];
        loadTXVoice(m, layer.voice);
        write(*values[txLevel].parameter, layer.level);
        write(*values[txPan].parameter, layer.pan);
        write(*values[txTune].parameter, layer.detune);
        write(*values[txOn].parameter, layer.on ? 1.0f : 0.0f);
    }
    // Renaming inside the open batch lets the name arrive together with the voices.
    renameTXRack(juce::String(rack.name()));
}

void VrProcessor::renameTXRack(const juce::String& name)
{
    const WriteBatch batch(*this);
    // This temporary rack only turns the text into character codes; its layers are not written, so
    // a rename leaves the voices untouched.
    tx816::Rack named;
    named.setName(name.toStdString());
    for (size_t i = 0; i < named.nameChars.size(); ++i) write(*txNameValues[i].parameter, named.nameChars[i]);
}
