#include "effects/Effects.h"
#include "effects/AudioGuard.h"

#include <algorithm>
#include <cmath>

namespace vr {

int Effects::maximumTime(int program)
{
    if (program == 0)
        return 99;
    if (program > 8)
        return 27;
    if (program < 4 || program == 7)
        return 36;
    return 75;
}

double Effects::timeSeconds(int program, int time)
{
    switch (program) {
    case 0:
        return 0.0;
    case 9:
    case 10:
        return (std::clamp(time, 0, 27) + 5) / 10.0;
    case 1:
    case 2:
    case 3:
    case 7: {
        const int t = std::clamp(time, 0, 36);
        if (t <= 16)
            return (t + 3) / 10.0;
        if (t <= 26)
            return (2 * t - 14) / 10.0;
        if (t <= 32)
            return (5 * t - 95) / 10.0;
        return (10 * t - 260) / 10.0;
    }
    default: {
        const int t = std::clamp(time, 0, 75);
        return t == 0 ? 0.0001 : 0.004 * t;
    }
    }
}

void Effects::prepare(double rate)
{
    rate = usableSampleRate(rate);
    sampleRate = rate;
    clockStep = internalRate / rate;
    legacy.prepare(rate);
    smoothing = static_cast<float>(smoothingCoefficient(rate));
    // 12 kHz, or 0.44 x rate where that is lower (lowpass keeps every cutoff below it).
    for (auto& filter : inputFilters)
        filter.lowpass(rate, 12000.0);
    // The same 12 kHz Butterworth low-pass, designed for the internal 50 kHz rate.
    for (auto& filter : outputFilters) {
        filter.b0 = filter.b2 = 0.2747268510356349;
        filter.b1 = 0.5494537020712698;
        filter.a1 = -0.07362384638497853;
        filter.a2 = 0.17253125052751803;
        filter.z1 = filter.z2 = 0.0;
    }
    reset();
}

void Effects::reset()
{
    legacy.reset();
    clearNetwork();
    phase = 0.0;
    previousInput = 0.0f;
    share = 0.0f;
    wetLevel = wetTarget = 1.0;
    previousWet = currentWet = fadeWet = {0.0f, 0.0f};
    fade = 0.0f;
    configure();
    jumpToTargets();
}

void Effects::clearNetwork()
{
    lineLeft.fill(0.0f);
    lineRight.fill(0.0f);
    writePosition = 0;
    for (auto& line : networkLines)
        line.fill(0.0f);
    networkPositions.fill(0);
    networkStates.fill(0.0f);
    for (auto& buffer : allpassBuffers)
        buffer.fill(0.0f);
    allpassPositions.fill(0);
    drivePrevious = 0.0f;
    gateBlockNext = gateBlockLength = 0;
    for (auto& filter : inputFilters)
        filter.z1 = filter.z2 = 0.0;
    for (auto& filter : outputFilters)
        filter.z1 = filter.z2 = 0.0;
}

void Effects::jumpToTargets()
{
    networkGains = networkGainTargets;
    delay = delayTarget;
    delaySettled = true;
}

void Effects::setModel(int model)
{
    const int m = model > 0 ? 1 : 0;
    if (m == modelled)
        return;
    modelled = m;
    reset();
}

void Effects::setWetLevel(float level)
{
    wetTarget = std::isfinite(level) ? std::clamp(static_cast<double>(level), 0.0, 1.0) : 1.0;
    legacy.setWetLevel(level);
}

void Effects::set(int newProgram, int newTime, int newBalance, bool newBypass)
{
    legacy.set(newProgram, newTime, newBalance, newBypass);
    balance = std::clamp(newBalance, 0, 99);
    bypass = newBypass;
    newProgram = std::clamp(newProgram, 0, programCount - 1);
    newTime = std::clamp(newTime, 0, 99);
    shareTarget = (bypass || newProgram == 0) ? 0.0f : static_cast<float>(balance) / 99.0f;

    if (newProgram == program) {
        if (newTime != time) {
            // The lines keep their contents; decay and delay time glide to the new values.
            time = newTime;
            configure();
        }
        return;
    }

    // The old program's last wet frame fades out while the new program starts from silence.
    fadeWet = currentWet;
    fade = 1.0f;
    clearNetwork();
    previousWet = currentWet = {0.0f, 0.0f};
    program = newProgram;
    time = newTime;
    configure();
    jumpToTargets();
}

std::array<float, 2> Effects::process(float left, float right)
{
    // The unit's guards hold for both models: nothing non-finite or beyond +-4 gets in or out.
    left = limitAudio(left);
    right = limitAudio(right);
    // Used before prepare there are no lines to work with: pass the input on.
    if (legacy.lines[0].empty())
        return {left, right};
    if (modelled == 0) {
        const auto out = legacy.process(left, right);
        return {limitAudio(out[0]), limitAudio(out[1])};
    }

    if (wetLevel != wetTarget) {
        wetLevel += (wetTarget - wetLevel) * smoothing;
        if (std::abs(wetTarget - wetLevel) < 1e-9)
            wetLevel = wetTarget;
    }
    share += (shareTarget - share) * smoothing;

    const float u = inputFilters[1].next(inputFilters[0].next((left + right) * 0.5f));

    // Every 50 kHz sample that falls before this host sample, with its input interpolated at
    // the internal sample's position between the previous and this host sample.
    phase += clockStep;
    while (phase >= 1.0) {
        const double a = std::clamp(1.0 - (phase - 1.0) / clockStep, 0.0, 1.0);
        previousWet = currentWet;
        currentWet = native(static_cast<float>(previousInput + (u - previousInput) * a));
        phase -= 1.0;
    }
    previousInput = u;
    if (fade != 0.0f)
        fade *= 1.0f - smoothing;

    // Bypass, program 0 and balance 0 (the only cases without a wet share) give the dry input.
    if (shareTarget == 0.0f)
        return {left, right};

    const float inputs[2] = {left, right};
    std::array<float, 2> out;
    for (int side = 0; side < 2; ++side) {
        const float wet = static_cast<float>(previousWet[side] + (currentWet[side] - previousWet[side]) * phase);
        // Once the crossfade has died away the wet signal is all there is.
        const float mixed = fade == 0.0f ? wet : (1.0f - fade) * wet + fade * fadeWet[side];
        out[side] = static_cast<float>(inputs[side] * (1.0f - share) + wetLevel * (share * mixed));
    }
    return out;
}

} // namespace vr
