// Signal helpers shared by the effect and filter tests: rendering through a unit, sine
// amplitudes and energies of stretches of a rendered signal.
#pragma once

#include "effects/Effects.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

namespace vireo_test {

using Frames = std::vector<std::array<float, 2>>;

// A prepared effect unit on the heap (it is too large for a test's stack).
inline std::unique_ptr<vr::Effects> makeEffects(double rate, int model, int program, int time, int balance)
{
    auto effects = std::make_unique<vr::Effects>();
    effects->prepare(rate);
    effects->setModel(model);
    effects->setWetLevel(1.0f);
    effects->set(program, time, balance, false);
    return effects;
}

// Runs `count` frames of silence through a unit (lets smoothed values settle).
template <typename Unit>
void settle(Unit& unit, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        unit.process(0.0f, 0.0f);
}

// The response of a unit to one sample of `height` on both inputs, `length` frames long.
template <typename Unit>
Frames impulseResponse(Unit& unit, std::size_t length, float height = 0.5f)
{
    Frames out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const float x = i == 0 ? height : 0.0f;
        out[i] = unit.process(x, x);
    }
    return out;
}

// Index of the largest magnitude of one side in [from, to).
inline std::size_t peakIndex(const Frames& frames, int side, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < frames.size(); ++i)
        if (std::abs(frames[i][side]) > std::abs(frames[best][side]))
            best = i;
    return best;
}

// Sum of squares of both sides over [from, to).
inline double energy(const Frames& frames, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to && i < frames.size(); ++i)
        sum += double(frames[i][0]) * frames[i][0] + double(frames[i][1]) * frames[i][1];
    return sum;
}

// Amplitude of the component at `hz` in a signal, over a stretch that holds whole periods.
inline double sineAmplitude(const std::vector<double>& signal, double hz, double rate)
{
    const auto periods = std::floor(signal.size() * hz / rate);
    const auto count = static_cast<std::size_t>(periods * rate / hz);
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += signal[i] * std::cos(phase);
        im += signal[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

} // namespace vireo_test
