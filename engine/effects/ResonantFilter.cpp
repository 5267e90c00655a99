/*
 * Filters both sides with shared coefficients and blends the result with the input. set only moves
 * targets; process glides towards them, refreshes the coefficients at intervals, updates two
 * integrators per side and then applies the on/off share.
 */
#include "effects/ResonantFilter.h"
#include "effects/AudioGuard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vr {

namespace {

constexpr double lowestLogCutoff = 2.995732273553991; // ln 20
constexpr double highestCutoff = 20000.0;
constexpr double butterworthQ = 0.7071067811865476;
constexpr double resonantQRatio = 16.97056274847714; // Q 12 at 100 % over Q 0.7071 at 0 %
constexpr double runawayLimit = 1e10;

void setCoefficients(ResonantFilter& f, double cutoff, double k)
{
    // Cutoffs stay at or below 0.45 of the rate, where the tangent is about 6.3; at half the rate
    // it would blow up.
    const double g = std::tan(std::numbers::pi * cutoff / f.sampleRate);
    f.a1 = 1.0 / (1.0 + g * (g + k));
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
}

} // namespace

void ResonantFilter::prepare(double rate)
{
    // A rate that is not finite or not positive would leave the filter stuck (NaN or frozen).
    if (!std::isfinite(rate) || rate <= 0.0)
        rate = 48000.0;
    sampleRate = rate;
    smoothing = smoothingCoefficient(rate);
    const double cutoff = std::min(0.45 * rate, highestCutoff);
    logCutoff = targetLogCutoff = std::log(cutoff);
    resonance = targetResonance = 0.0;
    mix = targetMix = 0.0;
    // Only the integrators and counter are cleared, so the coefficients still have to be set
    // afterwards.
    reset();
    setCoefficients(*this, cutoff, 1.414213562373095);
}

void ResonantFilter::set(bool enabled, float cutoffHz, float resonancePercent)
{
    const double cutoff = std::isfinite(cutoffHz) ? cutoffHz : highestCutoff;
    const double res = std::isfinite(resonancePercent) ? resonancePercent : 0.0;
    // Testing against 20 first also keeps zero and negative cutoffs away from the logarithm.
    targetLogCutoff = cutoff < 20.0 ? lowestLogCutoff
                                    : std::log(std::min({cutoff, 0.45 * sampleRate, highestCutoff}));
    targetResonance = std::clamp(res, 0.0, 100.0);
    targetMix = enabled ? 1.0 : 0.0;
}

void ResonantFilter::reset()
{
    ic1eq[0] = ic1eq[1] = 0.0;
    ic2eq[0] = ic2eq[1] = 0.0;
    counter = 0;
}

void ResonantFilter::coefficients()
{
    // Q grows exponentially with resonance: 0.71 at 0 %, about 2.9 at 50 % and 12 at 100 %.
    const double q = butterworthQ * std::pow(resonantQRatio, resonance / 100.0);
    setCoefficients(*this, std::exp(logCutoff), 1.0 / q);
}

std::array<float, 2> ResonantFilter::process(std::array<float, 2> frame)
{
    logCutoff += (targetLogCutoff - logCutoff) * smoothing;
    resonance += (targetResonance - resonance) * smoothing;
    mix += (targetMix - mix) * smoothing;
    // The glide only creeps towards 0, so it is snapped there to reach the exact test below.
    if (mix < 1e-7 && targetMix == 0.0)
        mix = 0.0;

    // The tangent, exponential and power are costly, so they run once per 16 frames; after a reset
    // the next frame recomputes them.
    if (counter == 0)
        coefficients();
    counter = (counter + 1) % 16;

    double low[2];
    for (int c = 0; c < 2; ++c) {
        const double x = frame[c];
        const double d = x - ic2eq[c];
        const double band = a1 * ic1eq[c] + a2 * d;
        low[c] = ic2eq[c] + a2 * ic1eq[c] + a3 * d;
        ic1eq[c] = 2.0 * band - ic1eq[c];
        ic2eq[c] = 2.0 * low[c] - ic2eq[c];
        // Clearing the integrators lets a side recover, since a non-finite state would feed itself
        // on every later frame.
        if (!std::isfinite(low[c]) || std::abs(low[c]) > runawayLimit) {
            ic1eq[c] = ic2eq[c] = 0.0;
            low[c] = 0.0;
        }
    }

    if (mix == 0.0)
        return frame;
    return {static_cast<float>((low[0] - frame[0]) * mix + frame[0]),
            static_cast<float>((low[1] - frame[1]) * mix + frame[1])};
}

} // namespace vr
