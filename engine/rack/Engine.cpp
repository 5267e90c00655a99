/*
 * Plays a rack of DX7 modules as one instrument. Every note, controller and performance setting
 * goes to all modules alike, while setRack gives each its own voice, tuning, level, pan and on
 * switch. next() then mixes one frame from the modules using those stored values.
 */
#include "rack/Engine.h"

#include "rack/FactoryBanks.h"

#include <algorithm>

namespace tx816 {

void Engine::prepare(double hostRate)
{
    // Modules are prepared before they receive voices. Calling prepare again puts the first
    // factory rack back in place of the current one.
    for (dx7::Engine& m : modules) m.prepare(hostRate);
    const std::vector<Rack>& racks = factoryRacks();
    if (!racks.empty()) setRack(racks.front());
}

void Engine::setRack(const Rack& rack)
{
    for (int i = 0; i < kModules; ++i) {
        const Layer& layer = rack.layers[i];
        modules[i].setPatch(layer.voice);
        modules[i].setMasterTune(layer.detune);
        level[i] = layer.level;
        pan[i] = layer.pan;
        on[i] = layer.on;
    }
}

void Engine::setGlobalTone(vr::GlobalTone tone)
{
    for (dx7::Engine& m : modules) m.setGlobalTone(tone);
}

void Engine::setPerformance(bool mono, bool portamento, float portamentoMs)
{
    for (dx7::Engine& m : modules) m.setPerformance(mono, portamento, portamentoMs);
}

void Engine::noteOn(int channel, int note, int velocity)
{
    for (dx7::Engine& m : modules) m.noteOn(channel, note, velocity);
}

void Engine::noteOff(int channel, int note)
{
    for (dx7::Engine& m : modules) m.noteOff(channel, note);
}

void Engine::controller(int channel, int number, int value)
{
    for (dx7::Engine& m : modules) m.controller(channel, number, value);
}

void Engine::pitchBend(int channel, int value)
{
    for (dx7::Engine& m : modules) m.pitchBend(channel, value);
}

void Engine::pressure(int channel, int value)
{
    for (dx7::Engine& m : modules) m.pressure(channel, value);
}

void Engine::panic()
{
    for (dx7::Engine& m : modules) m.panic();
}

std::array<float, 2> Engine::next()
{
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < kModules; ++i) {
        // Called before the on test, so a module that is off is still clocked with the others.
        // Only its first channel is used.
        const float s = modules[i].next()[0];
        if (!on[i]) continue;
        const float out = s * level[i];
        // Pan only lowers the opposite side: 0.5 gives left 0.5 and right 1, and 0 leaves both at
        // full level.
        left += out * (1.0f - std::max(pan[i], 0.0f));
        right += out * (1.0f + std::min(pan[i], 0.0f));
    }
    return {left, right};
}

} // namespace tx816
