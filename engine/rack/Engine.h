// tx816::Engine: plays a TX816 rack, eight six-operator modules that all receive every MIDI
// event, each with its own voice, detune, output level, pan and on switch, mixed to stereo.
// Modules that are switched off keep rendering so that they stay in step.
#pragma once

#include "common/GlobalTone.h"
#include "rack/Rack.h"
#include "sixop/Engine.h"

#include <array>

namespace tx816 {

class Engine {
public:
    static constexpr int kModules = 8;

    // Prepares every module and loads factory rack 0.
    void prepare(double hostRate);
    // Hands each module its layer: voice, detune, level, pan and on switch.
    void setRack(const Rack& rack);

    void setGlobalTone(vr::GlobalTone tone);
    void setPerformance(bool mono, bool portamento, float portamentoMs);
    void noteOn(int channel, int note, int velocity);
    void noteOff(int channel, int note);
    void controller(int channel, int number, int value);
    void pitchBend(int channel, int value);
    void pressure(int channel, int value);
    void panic();

    // One stereo host-rate sample.
    std::array<float, 2> next();

    const dx7::Engine& module(int index) const { return modules[index]; }

private:
    std::array<dx7::Engine, kModules> modules;
    float level[kModules] = {};
    float pan[kModules] = {};
    bool on[kModules] = {};
};

} // namespace tx816
