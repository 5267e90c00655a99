// vr::ResonantFilter: the stereo resonant low-pass that runs on every engine's output before the
// effect unit. A two-pole state-variable filter in trapezoidal form, computed in double precision,
// with cutoff (on a log scale), resonance and on/off share smoothed per sample. While it is off it
// keeps filtering in the background, so switching it on starts from the recent signal; once fully
// off it passes its input through bit for bit.
#pragma once

#include <array>

namespace vr {

class ResonantFilter {
public:
    // Clears the filter and opens it to min(0.45 x rate, 20 kHz), switched off.
    void prepare(double sampleRate);
    // Targets only; the filter approaches them with a 12 ms time constant.
    void set(bool enabled, float cutoffHz, float resonancePercent);
    std::array<float, 2> process(std::array<float, 2> frame);
    // Clears the integrator states and restarts the coefficient counter.
    void reset();
    // a1, a2, a3 from the current cutoff and resonance.
    void coefficients();

    double sampleRate = 48000.0;
    double smoothing = 0.002;
    double logCutoff = 9.903487552536127;       // ln 20000
    double targetLogCutoff = 9.903487552536127; // ln 20000
    double resonance = 0.0;
    double targetResonance = 0.0;
    double mix = 0.0;
    double targetMix = 0.0;
    double a1 = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double ic1eq[2] = {0.0, 0.0};
    double ic2eq[2] = {0.0, 0.0};
    int counter = 0;
};

} // namespace vr
