// The processor's frame: construction, preparation, the fixed answers to the host, and the
// factory function the framework's wrapper calls.
#include "VrProcessor.h"
#include "VrEditor.h"

#include "effects/AudioGuard.h"

#include <cmath>
#include <cstdint>

namespace
{
// Room for 4,096 short events in one block (each stored with its position and length), far more
// than a host sends, so that gathering a block's events takes no heap on the audio thread.
constexpr size_t blockEventRoom = 4096 * (sizeof(std::int32_t) + sizeof(std::uint16_t) + 3);
} // namespace

VrProcessor::VrProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "VireoState", layout())
{
    for (int s = 0; s < 11; ++s)
    {
        int k = 0;
        for (int i = 0; i < 93; ++i) slotValues[s][k++] = bind(id(s, 'v', i));
        for (int i = 0; i < 23; ++i) slotValues[s][k++] = bind(id(s, 'e', i));
        for (int i = 0; i < 10; ++i) slotValues[s][k++] = bind(id(s, 'a', i));
    }
    engine = raw("engine");
    for (int i = 0; i < 155; ++i) dxValues[i] = bind("dx" + juce::String(i));
    for (int i = 0; i < 49; ++i) dxeValues[i] = bind("dxe" + juce::String(i));
    for (int i = 0; i < 246; ++i) dxfValues[i] = bind("dxf" + juce::String(i));
    dxExtended = raw("dxExtended");
    dxHasFractional = raw("dxHasFractional");
    txMode = raw("txMode");
    fourModel = raw("fourModel");
    korgModel = raw("korgModel");
    classicModel = raw("classicModel");
    for (int m = 0; m < 8; ++m)
    {
        for (int i = 0; i < 155; ++i) txValues[m][i] = bind(txId(m, "v" + juce::String(i)));
        txValues[m][txLevel] = bind(txId(m, "level"));
        txValues[m][txPan] = bind(txId(m, "pan"));
        txValues[m][txTune] = bind(txId(m, "tune"));
        txValues[m][txOn] = bind(txId(m, "on"));
    }
    for (int i = 0; i < 20; ++i) txNameValues[i] = bind("txName" + juce::String(i));
    for (int channel = 1; channel <= 16; ++channel) releaseAllKeys.addEvent(juce::MidiMessage::allNotesOff(channel), 0);
    rackEngine = std::make_unique<tx816::Engine>();

    gain = raw("gain");
    fxProgram = raw("fxProgram");
    fxTime = raw("fxTime");
    fxBalance = raw("fxBalance");
    fxVolume = raw("fxVolume");
    fxModel = raw("fxModel");
    bypass = raw("bypass");
    allAttack = raw("allAttack");
    allDecay = raw("allDecay");
    allSustain = raw("allSustain");
    allRelease = raw("allRelease");
    allVelocity = raw("allVelocity");
    filterEnabled = raw("filterEnabled");
    filterCutoff = raw("filterCutoff");
    filterResonance = raw("filterResonance");
    monoLegato = raw("monoLegato");
    portamentoEnabled = raw("portamentoEnabled");
    portamentoTime = raw("portamentoTime");
}

VrProcessor::~VrProcessor() = default;

VrProcessor::RawValue VrProcessor::raw(const juce::String& parameterId) const
{
    auto* value = parameters.getRawParameterValue(parameterId);
    jassert(value != nullptr);
    return value;
}

VrProcessor::Bound VrProcessor::bind(const juce::String& parameterId) const
{
    return {raw(parameterId), parameters.getParameter(parameterId)};
}

const juce::String VrProcessor::getName() const { return "Vireo"; }

void VrProcessor::prepareToPlay(double sampleRate, int)
{
    // Each engine guards the host's rate itself; the gain ramp and the latency, which become
    // whole numbers of frames, use the rate the effect units run at (48 kHz for a rate that is
    // not finite, not positive or beyond what hosts offer).
    const double rate = vr::usableSampleRate(sampleRate);
    fourOpEngine.prepare(sampleRate);
    dxEngine.prepare(sampleRate);
    rackEngine->prepare(sampleRate);
    activeEngine = Profile::none;
    effects.prepare(sampleRate);
    filter.prepare(sampleRate);
    masterGain.reset(rate, 0.02);
    masterGain.setCurrentAndTargetValue(gain->load());
    releaseKeyboard(0);
    blockEvents.ensureSize(blockEventRoom);
    pitchWheelPosition.exchange(8192);
    modWheelPosition.exchange(0);
    setLatencySamples(static_cast<int>(std::ceil(16.0 * rate / 44100.0)));
}

void VrProcessor::releaseResources() {}

double VrProcessor::getTailLengthSeconds() const { return 8.0; }
bool VrProcessor::acceptsMidi() const { return true; }
bool VrProcessor::producesMidi() const { return false; }
bool VrProcessor::isMidiEffect() const { return false; }

// The plug-in window: the front panel with its pages, built on the processor it edits.
juce::AudioProcessorEditor* VrProcessor::createEditor() { return new VrEditor(*this); }
bool VrProcessor::hasEditor() const { return true; }

int VrProcessor::getNumPrograms() { return 1; }
int VrProcessor::getCurrentProgram() { return 0; }
void VrProcessor::setCurrentProgram(int) {}
const juce::String VrProcessor::getProgramName(int) { return "Current"; }
void VrProcessor::changeProgramName(int, const juce::String&) {}

bool VrProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    return input.size() == 0
           && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VrProcessor(); }
