// vr::DcBlocker: the AC coupling of the four-operator engine's output, as the instruments' own
// output stage has. The chip's one-sided waveforms give a carrier a DC component of more than half
// its RMS level; a one-pole, one-zero high-pass per side takes it out, with its corner so low that
// the level from 20 Hz up changes by less than 0.3 dB. It runs at the host rate, on the engine's
// output frame. Plain value: no allocation, a few operations per frame.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace vr {

class DcBlocker {
public:
    // The -3 dB point of the high-pass.
    static constexpr double cornerHz = 4.8;

    // Sets the pole for a sample rate (a positive, finite rate) and starts at rest.
    void prepare(double sampleRate) {
        // y[n] = x[n] - x[n-1] + p y[n-1] has |H|^2 = (2 - 2 cos w) / (1 - 2 p cos w + p^2); the
        // pole that makes that 1/2 at the corner.
        const double c = std::cos(2.0 * std::numbers::pi * cornerHz / sampleRate);
        pole = static_cast<float>(c - std::sqrt((1.0 - c) * (3.0 - c)));
        clear();
    }

    // At rest: the output is 0 until the input moves. Only for moments when the input falls
    // silent at once (a panic) or starts from nothing (a preparation): anywhere else the step
    // from the state it had to rest would be heard as a click.
    void clear() { input = output = {}; }

    std::array<float, 2> process(std::array<float, 2> x) {
        for (int side = 0; side < 2; ++side) {
            const float y = x[side] - input[side] + pole * output[side];
            input[side] = x[side];
            // Fading towards 0 after the input has stopped, the state would end in subnormal
            // numbers, which are slow on many processors; far below hearing it is 0.
            output[side] = std::abs(y) < 1e-20f ? 0.0f : y;
        }
        return output;
    }

    float pole = 0.0f;
    std::array<float, 2> input{};  // last input per side
    std::array<float, 2> output{}; // last output per side
};

} // namespace vr
