// vr::VoiceEngine: the operations through which a four-operator engine is played: preparation for
// a host rate, the voice of a patch slot, MIDI notes, controllers, pitch bend and pressure, panic,
// and one stereo output frame per host sample.
#pragma once

#include "fourop/Patch.h"

#include <array>

namespace vr {

class VoiceEngine {
public:
    virtual ~VoiceEngine() = default;

    // Sets the engine up for a host sample rate and silences it.
    virtual void prepare(double sampleRate) = 0;
    // Stores a voice into a patch slot; the voices playing that slot take it over.
    virtual void setPatch(int slot, const Patch& patch) = 0;
    // MIDI channels are 1..16; velocity 0 is a note off.
    virtual void noteOn(int channel, int note, int velocity) = 0;
    virtual void noteOff(int channel, int note) = 0;
    virtual void controller(int channel, int number, int value) = 0;
    // value 0..16383, 8192 = centre.
    virtual void pitchBend(int channel, int value) = 0;
    // Channel pressure 0..127.
    virtual void pressure(int channel, int value) = 0;
    // Silences everything at once and forgets all keys.
    virtual void panic() = 0;
    // One stereo frame (left, right) at the host rate.
    virtual std::array<float, 2> next() = 0;
};

} // namespace vr
