/*
 * Runs delay, reverb and gated reverb programs at the host rate on a mono sum of the input. Both
 * set and prepare go through derive, which turns settings and rate into sample counts, so process
 * works with finished values. On each frame process glides the levels, hands the sum to one of two
 * kernels and mixes the stereo result with the dry input. The kernels share the circular lines,
 * reading through tap before they write through put.
 */
#include "effects/LegacyEffects.h"
#include "effects/AudioGuard.h"

#include <algorithm>
#include <cmath>

namespace vr {

namespace {

constexpr float feedbackDelay = 0.42f;
constexpr double reverbTapSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};

} // namespace

void LegacyEffects::prepare(double rate)
{
    // vr::Effects only passes checked rates; anything else would size the lines from nonsense.
    rate = usableSampleRate(rate);
    sampleRate = rate;
    smoothing = smoothingCoefficient(rate);
    const auto length = static_cast<std::size_t>(2.5 * rate) + 64;
    for (auto& line : lines)
        line.assign(length, 0.0f);
    reset();
    derive();
}

void LegacyEffects::derive()
{
    shareTarget = (bypass || program == 0) ? 0.0f : static_cast<float>(balance) / 99.0f;
    const double t = time / 40.0;
    // Raw time 40 gives 1.225 s here, well inside the 2.5 s lines; time 20 at 48 kHz gives about
    // 30000 samples.
    delayLeft = static_cast<int>(sampleRate * (t * 1.2 + 0.025));
    delayRight = program == 5 ? static_cast<int>(delayLeft * 0.73) : delayLeft;
    const float scale = static_cast<float>(time) / 40.0f * 1.65f + 0.35f;
    for (int k = 0; k < 4; ++k)
        reverbDelays[k] = static_cast<int>(reverbTapSeconds[k] * sampleRate * scale);
    // The 0.06 s floor keeps the window above zero, because reverbPrograms divides by it.
    gateWindow = sampleRate * (t * 0.8 + 0.06);
}

void LegacyEffects::reset()
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    std::fill(std::begin(positions), std::end(positions), std::size_t{0});
    std::fill(std::begin(damping), std::end(damping), 0.0f);
    mix = 0.0f;
    gatePeak = 0.0f;
    gateCounter = 0.0;
    // A level given through setWetLevel is lost here and has to be set again after a reset.
    wetLevel = wetTarget = 1.0;
}

void LegacyEffects::set(int newProgram, int newTime, int newBalance, bool newBypass)
{
    program = std::clamp(newProgram, 0, 10);
    time = std::clamp(newTime, 0, maximumRawTime);
    balance = std::clamp(newBalance, 0, 99);
    bypass = newBypass;
    derive();
}

void LegacyEffects::setWetLevel(float level)
{
    wetTarget = std::isfinite(level) ? std::clamp(static_cast<double>(level), 0.0, 1.0) : 1.0;
}

float LegacyEffects::tap(int line, int delay) const
{
    const auto& samples = lines[line];
    const std::size_t length = samples.size();
    const auto d = static_cast<std::size_t>(std::clamp(delay, 1, static_cast<int>(length) - 1));
    const std::size_t position = positions[line];
    // The position is the next slot to write, so a delay of 1 reads the newest value. In a line of
    // 100 with position 3, a delay of 5 reads index 98.
    return samples[position >= d ? position - d : position + length - d];
}

void LegacyEffects::put(int line, float value)
{
    auto& samples = lines[line];
    // A NaN stored here would come back through the feedback and stay in the line.
    samples[positions[line]] = std::isfinite(value) ? value : 0.0f;
    positions[line] = positions[line] + 1 == samples.size() ? 0 : positions[line] + 1;
}

std::array<float, 2> LegacyEffects::process(float left, float right)
{
    // Used before prepare there is nothing to read from: pass the input on.
    if (lines[0].empty())
        return {left, right};

    wetLevel += (wetTarget - wetLevel) * smoothing;
    if (std::abs(wetTarget - wetLevel) < 1e-9)
        wetLevel = wetTarget;

    mix += (shareTarget - mix) * static_cast<float>(smoothing);

    float in = (left + right) * 0.5f;
    if (program == 7 || program == 8)
        in = std::tanh(7.0f * in) * 0.35f;

    const bool delayProgram = program == 4 || program == 5 || program == 6 || program == 8;
    // The kernel runs even when bypassed, so the lines keep following the input.
    const std::array<float, 2> wet = delayProgram ? delayPrograms(in) : reverbPrograms(in);

    if (program == 0 || bypass)
        return {left, right};
    return {static_cast<float>((1.0f - mix) * left + wetLevel * (wet[0] * mix)),
            static_cast<float>((1.0f - mix) * right + wetLevel * (wet[1] * mix))};
}

std::array<float, 2> LegacyEffects::delayPrograms(float in)
{
    const float a = tap(0, delayLeft);
    const float b = tap(1, delayRight);
    // Stereo Echo crosses the feedback between the lines; the others feed each line into itself.
    const bool crossed = program == 6;
    put(0, (crossed ? b : a) * feedbackDelay + in);
    put(1, (crossed ? a : b) * feedbackDelay + in);
    if (program == 4 || program == 8)
        return {a, a};
    return {a, b};
}

std::array<float, 2> LegacyEffects::reverbPrograms(float in)
{
    float r[4];
    for (int k = 0; k < 4; ++k) {
        r[k] = tap(k, reverbDelays[k]);
        damping[k] += (r[k] - damping[k]) * 0.32f;
    }
    // Half the sum minus a line's own value spreads the signal without changing its energy: 1, 0,
    // 0, 0 becomes -0.5, 0.5, 0.5, 0.5. The decay therefore comes from the feedback factor below 1
    // and the damping.
    const float junction = (damping[0] + damping[1] + damping[2] + damping[3]) * 0.5f;
    const float feedback = program == 2 ? 0.62f : program == 3 ? 0.76f : 0.8f;
    for (int k = 0; k < 4; ++k)
        put(k, (junction - damping[k]) * feedback + 0.25f * in);

    std::array<float, 2> wet = {0.6f * (r[0] + r[1] - r[2]), 0.6f * (r[1] + r[2] - r[3])};

    if (program == 9 || program == 10) {
        const float level = std::abs(in);
        // The level is compared with the peak before that peak takes it in; afterwards no onset
        // could exceed it. With a peak of 0.1, a level above 0.185 restarts the window.
        const double counterValue = level > 1.8f * gatePeak + 0.005f ? 0.0 : gateCounter;
        gatePeak = std::max(gatePeak * 0.9995f, level);
        const double w = counterValue / gateWindow;
        gateCounter = counterValue + 1.0;
        // Full gain holds for 95 % of the window, then falls linearly to 0 at its end.
        double gain = std::clamp((1.0 - w) * 20.0, 0.0, 1.0);
        if (program == 10)
            gain *= std::clamp(1.7 * w, 0.0, 1.0);
        wet[0] = static_cast<float>(wet[0] * gain);
        wet[1] = static_cast<float>(wet[1] * gain);
    }
    return wet;
}

} // namespace vr
