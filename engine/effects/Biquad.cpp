/*
 * Computes second-order Butterworth low-pass coefficients, normalised by 1 + alpha, and clears the
 * filter's state.
 */
#include "effects/Effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vr {

void Effects::Biquad::lowpass(double sampleRate, double cutoff)
{
    // Keeps the corner below Nyquist: at 48 kHz it is at most 21120 Hz.
    const double fc = std::min(cutoff, 0.44 * sampleRate);
    const double w = 2.0 * std::numbers::pi * fc / sampleRate;
    // sin(w) / (2Q) with Q = 1/sqrt(2).
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double n = 1.0 / (1.0 + alpha);
    const double cosine = std::cos(w);
    b0 = b2 = (1.0 - cosine) / 2.0 * n;
    b1 = (1.0 - cosine) * n;
    a1 = -2.0 * cosine * n;
    a2 = (1.0 - alpha) * n;
    z1 = z2 = 0.0;
}

} // namespace vr
