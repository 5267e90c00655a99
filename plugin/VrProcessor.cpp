#include "VrProcessor.h"

VrProcessor::VrProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

VrProcessor::~VrProcessor() = default;

void VrProcessor::prepareToPlay(double sampleRate, int) { setLatencySamples((int) std::ceil(16.0 * sampleRate / 44100.0)); }
void VrProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { buffer.clear(); midi.clear(); }
juce::AudioProcessorEditor* VrProcessor::createEditor() { return new juce::GenericAudioProcessorEditor(*this); }
void VrProcessor::getStateInformation(juce::MemoryBlock&) {}
void VrProcessor::setStateInformation(const void*, int) {}
bool VrProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const { return true; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VrProcessor(); }
