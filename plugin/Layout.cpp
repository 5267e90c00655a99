// The parameter layout: every setting of the instrument as a host parameter, in the fixed host
// order that the saved-state schemas grew in.
#include "VrProcessor.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addInt(Layout& layout, const juce::String& id, const juce::String& name, int min, int max, int def)
{
    // The 1 is the framework's version hint for the parameter, the same for everything added in
    // this layout.
    layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{id, 1}, name, min, max, def));
}

void addFloat(Layout& layout, const juce::String& id, const juce::String& name, float start, float end,
              float interval, float skew, float def)
{
    // A skew below 1 gives the low end of the range more of the control's travel; the final false
    // measures the skew from the start of the range, not from its centre.
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, 1}, name, juce::NormalisableRange<float>(start, end, interval, skew, false), def));
}

void addSwitch(Layout& layout, const juce::String& id, const juce::String& name)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{id, 1}, name, false));
}

// The 126 parameters of one voice slot: voice bytes, additional operator bytes, aftertouch bytes.
void addVoiceSlot(Layout& layout, int slot, const juce::String& prefix, const vr::Patch& voice, bool attackMinimum)
{
    // The three loops walk voice.data without a gap: 93 voice bytes from 0, 23 additional bytes
    // from 93 and 10 aftertouch bytes from 116.
    for (int i = 0; i < 93; ++i)
    {
        // These limits remain for bytes 87..92, which none of the branches below touches.
        int min = 0, max = 99;
        if (i < 52)
        {
            // Bytes 0..51 are four blocks of 13 with the same limits: byte 29 is offset 3 of the
            // third block, so its minimum is 1.
            const int j = i % 13;
            max = vr::opMax[static_cast<size_t>(j)];
            // Offset 3 starts at 1 in every slot, offset 0 only where the caller asks for it.
            if (j == 3 || (j == 0 && attackMinimum)) min = 1;
        }
        else if (i < 77)
            max = vr::voiceMax[static_cast<size_t>(i - 52)];
        else if (i < 87)
        {
            min = 32;
            max = 127;
        }
        addInt(layout, VrProcessor::id(slot, 'v', i), prefix + "Voice " + juce::String(i), min, max, voice.data[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < 23; ++i)
    {
        // The first 20 bytes repeat a pattern of five limits, so byte 12 takes extraMax[2]; byte
        // 20 goes to 7, bytes 21 and 22 to 99.
        const int max = i < 20 ? vr::extraMax[static_cast<size_t>(i % 5)] : (i == 20 ? 7 : 99);
        addInt(layout, VrProcessor::id(slot, 'e', i), prefix + "Extended " + juce::String(i), 0, max,
               voice.data[static_cast<size_t>(93 + i)]);
    }
    for (int i = 0; i < 10; ++i)
        addInt(layout, VrProcessor::id(slot, 'a', i), prefix + "Aftertouch " + juce::String(i), 0, i == 2 ? 100 : 99,
               voice.data[static_cast<size_t>(116 + i)]);
}

// The 155 voice bytes of a six-operator voice, as the DX7 voice or a rack module's voice.
void addSixOpVoice(Layout& layout, const juce::String& idPrefix, const juce::String& namePrefix, const dx7::Patch& voice)
{
    // Bytes 145..154 are the name characters, hence their minimum of 32; the upper limits come
    // from dx7::maximum.
    for (int i = 0; i < 155; ++i)
        addInt(layout, idPrefix + juce::String(i), namePrefix + juce::String(i), i >= 145 ? 32 : 0, dx7::maximum(i),
               voice.data[static_cast<size_t>(i)]);
}
} // namespace

juce::String VrProcessor::id(int slot, char letter, int index)
{
    // Slot 2, letter v, index 17 gives "p2_v17"; the slot counts from 0 here, while the displayed
    // part names count from 1.
    return "p" + juce::String(slot) + "_" + juce::String::charToString(letter) + juce::String(index);
}

// With key "v" the result serves as a prefix: module 0 gets "tx0_v", and addSixOpVoice appends the
// byte number.
juce::String VrProcessor::txId(int module, const juce::String& key) { return "tx" + juce::String(module) + "_" + key; }

juce::AudioProcessorValueTreeState::ParameterLayout VrProcessor::layout()
{
    Layout layout;
    const vr::Patch& first = vr::factoryPatches().at(0);

    for (int slot = 0; slot < 8; ++slot)
    {
        // Slots 1..5 start from the first factory voice of their own model. Slots 0, 6 and 7 share
        // the first voice of the main set, and with it the minimum of 1 at operator offset 0.
        const bool ownModel = slot >= 1 && slot <= 5;
        const vr::Patch& voice = ownModel ? vr::modelFactoryPatches(slot).at(0) : first;
        addVoiceSlot(layout, slot, "Part " + juce::String(slot + 1) + " ", voice, !ownModel);
    }

    // The three effect defaults come from the same voice that fills slot 0, so the initial sound
    // and its effect belong together.
    addInt(layout, "fxProgram", "Effect", 0, 10, first.data[vr::Patch::effectProgram]);
    addInt(layout, "fxTime", "Effect time", 0, 99, first.data[vr::Patch::effectTime]);
    addInt(layout, "fxBalance", "Effect balance", 0, 99, first.data[vr::Patch::effectBalance]);
    addFloat(layout, "gain", "Master level", 0.0f, 1.0f, 0.001f, 1.0f, 0.7f);
    addSwitch(layout, "bypass", "Effect bypass");
    addSwitch(layout, "multi", "Eight MIDI parts");
    addFloat(layout, "allAttack", "ALL Attack time", 0.25f, 4.0f, 0.01f, 0.5f, 1.0f);
    addFloat(layout, "allDecay", "ALL Decay time", 0.25f, 4.0f, 0.01f, 0.5f, 1.0f);
    addFloat(layout, "allSustain", "ALL Sustain offset", -15.0f, 15.0f, 1.0f, 1.0f, 0.0f);
    addFloat(layout, "allRelease", "ALL Release time", 0.25f, 4.0f, 0.01f, 0.5f, 1.0f);
    addFloat(layout, "allVelocity", "ALL Velocity sensitivity", -100.0f, 100.0f, 1.0f, 1.0f, 0.0f);
    addSwitch(layout, "filterEnabled", "Resonant filter enabled");
    // With skew 0.25 the middle of the control is 20 + 19980 * 0.5^4, about 1269 Hz; the default
    // of 20000 is the top of the range.
    addFloat(layout, "filterCutoff", "Filter cutoff Hz", 20.0f, 20000.0f, 1.0f, 0.25f, 20000.0f);
    addFloat(layout, "filterResonance", "Filter resonance percent", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addSwitch(layout, "monoLegato", "Mono Legato");
    addSwitch(layout, "portamentoEnabled", "Portamento enabled");
    addFloat(layout, "portamentoTime", "Portamento milliseconds", 0.0f, 5000.0f, 1.0f, 0.4f, 120.0f);
    addFloat(layout, "fxVolume", "Effect output volume", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f);
    addInt(layout, "engine", "Audio engine", 0, 1, 0);

    addSixOpVoice(layout, "dx", "DX7 Voice ", dx7::factoryPatches().at(0));
    addSwitch(layout, "dxExtended", "DX7S / II extensions");
    addSwitch(layout, "dxHasFractional", "DX7 fractional curves present");
    const auto extra = dx7::defaultExtra();
    for (int i = 0; i < 49; ++i)
        addInt(layout, "dxe" + juce::String(i), "DX7S / II additional " + juce::String(i), 0, dx7::extraMaximum(i),
               extra[static_cast<size_t>(i)]);
    // The defaults repeat those of dx7::Patch: each 41-byte block begins with a level offset of 0,
    // at 0, 41, 82 and so on, and its 40 zone levels are 255.
    for (int i = 0; i < 246; ++i)
        addInt(layout, "dxf" + juce::String(i), "DX7 fractional " + juce::String(i), 0, 255, i % 41 == 0 ? 0 : 255);

    addSwitch(layout, "txMode", "TX816 rack mode");
    // The first factory rack supplies the module voices and the rack name; level, pan, detune and
    // enabled start from the constants below.
    const tx816::Rack& rack = tx816::factoryRacks().at(0);
    for (int m = 0; m < 8; ++m)
    {
        const auto& layer = rack.layers[static_cast<size_t>(m)];
        const juce::String module = "TX816 module " + juce::String(m + 1) + " ";
        addSixOpVoice(layout, txId(m, "v"), module + "voice ", layer.voice);
        // Eight modules at 0.125 add up to 1.0.
        addFloat(layout, txId(m, "level"), module + "level", 0.0f, 1.0f, 0.001f, 1.0f, 0.125f);
        addFloat(layout, txId(m, "pan"), module + "pan", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f);
        addFloat(layout, txId(m, "tune"), module + "detune cents", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
        addInt(layout, txId(m, "on"), module + "enabled", 0, 1, 1);
    }
    for (int i = 0; i < 20; ++i)
        addInt(layout, "txName" + juce::String(i), "TX816 rack name " + juce::String(i), 32, 126,
               rack.nameChars[static_cast<size_t>(i)]);

    addInt(layout, "fourModel", "Four operator model", 0, 3, 0);
    // A bit mask for slots 1..3, bit 0 for slot 1. The default 7 marks all three as seeded, which
    // holds because the loop above gave them their model's first voice. selectEngine seeds a slot
    // whose bit is clear.
    addInt(layout, "modelInit", "Initialized model voices", 0, 7, 7);
    addInt(layout, "fxModel", "Effect rendering model", 0, 1, 1);
    addInt(layout, "korgModel", "Korg four-operator model", 0, 2, 0);
    // The same kind of mask with two bits, for slots 4 and 5.
    addInt(layout, "korgInit", "Initialized Korg voices", 0, 3, 3);

    // These slots stand apart from the loop over slots 0..7 because the order of the add calls is
    // the host order; moving them up would shift the parameters between.
    for (int slot = 8; slot <= 10; ++slot)
        addVoiceSlot(layout, slot, juce::String(vr::modelName(slot)) + " ", vr::modelFactoryPatches(slot).at(0), false);

    addInt(layout, "classicModel", "Classic DX four-operator model", 0, 3, 0);
    // The mask for slots 8..10, bit 0 for slot 8.
    addInt(layout, "classicInit", "Initialized classic DX voices", 0, 7, 7);
    return layout;
}
