/*
 * Measures a stereo resonant low-pass filter from outside, by its response to tones and noise, and
 * from inside, by reading its smoothed values, coefficients and integrator states. Most tests call
 * prepare, then set, which moves only targets, and then run the filter until the smoothed cutoff,
 * resonance and share have caught up. Gain readings depend on that settling, since a tone measured
 * during the glide would see a moving cutoff. The remaining tests cover limits on the settings,
 * the exact dry path when off, the fade between the two and recovery from bad samples.
 */
#include "effects/ResonantFilter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using vireo_test::sineAmplitude;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Lets the smoothed cutoff, resonance and share reach their targets.
void settleFilter(vr::ResonantFilter& filter)
{
    // Half a second is about 42 time constants of the 12 ms smoothing. The count uses the rate the
    // filter reports, so it also fits when prepare replaced an unusable rate.
    for (int i = 0; i < static_cast<int>(0.5 * filter.sampleRate); ++i)
        filter.process({0.0f, 0.0f});
}

// Steady-state gain in dB of the filter at one frequency (left channel).
double gainDb(vr::ResonantFilter& filter, double hz)
{
    const double rate = filter.sampleRate;
    // One filter is measured at several frequencies in a row, so each reading starts with a reset
    // to keep the previous tone out of it.
    filter.reset();
    // The start-up ringing must die away before samples count. At 200 Hz and Q 12 it decays with a
    // time constant of Q / (pi x f), about 19 ms, so 0.2 s leaves under 0.01 % of it.
    const auto warmup = static_cast<std::size_t>(0.2 * rate);
    // The lowest tone measured is 10 Hz (0.1 x 100 Hz), and 0.2 s still holds two whole periods of
    // it.
    const auto length = static_cast<std::size_t>(0.2 * rate);
    std::vector<double> out;
    for (std::size_t i = 0; i < warmup + length; ++i) {
        const auto x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        const auto y = filter.process({x, x});
        if (i >= warmup)
            out.push_back(y[0]);
    }
    // The filter shifts the phase, but this combines sine and cosine parts, so only the amplitude
    // matters. An output of 0.25 would read as 20 log10(0.25 / 0.5) = -6.02 dB.
    const double amplitude = sineAmplitude(out, hz, rate);
    return 20.0 * std::log10(amplitude / 0.5);
}

TEST(ResonantFilter, PrepareOpensToTheHighestCutoff)
{
    // The expected ceiling is the smaller of 20 kHz and 0.45 times the rate: 0.45 x 44100 = 19845
    // and 0.45 x 32000 = 14400, while 0.45 x 48000 = 21600 is cut to 20000.
    struct Case { double rate; double cutoff; };
    for (const Case c : {Case{44100.0, 19845.0}, Case{48000.0, 20000.0}, Case{96000.0, 20000.0}, Case{32000.0, 14400.0}}) {
        vr::ResonantFilter filter;
        filter.prepare(c.rate);
        EXPECT_NEAR(std::exp(filter.logCutoff), c.cutoff, 1e-6) << c.rate;
        EXPECT_EQ(filter.logCutoff, filter.targetLogCutoff);
        EXPECT_EQ(filter.mix, 0.0);
        EXPECT_EQ(filter.targetMix, 0.0);
        EXPECT_NEAR(filter.smoothing, 1.0 - std::exp(-1.0 / (0.012 * c.rate)), 1e-15);
        // Butterworth coefficients for exactly that cutoff.
        const double g = std::tan(std::numbers::pi * c.cutoff / c.rate);
        // These comparisons are exact, so computing the coefficients in another order of
        // operations can fail here through rounding alone. The constant is 1/Q for Q = 0.7071.
        EXPECT_EQ(filter.a1, 1.0 / (1.0 + g * (g + 1.414213562373095))) << c.rate;
        EXPECT_EQ(filter.a2, g * filter.a1) << c.rate;
        EXPECT_EQ(filter.a3, g * filter.a2) << c.rate;
    }
}

TEST(ResonantFilter, UnusableRateRunsAtFortyEightKilohertz)
{
    for (const double rate : {0.0, -48000.0, double(nan), double(inf)}) {
        vr::ResonantFilter filter;
        filter.prepare(rate);
        // The helpers below read this field for their lengths and phases, so it has to hold the
        // replacement rate and not the value passed in.
        EXPECT_EQ(filter.sampleRate, 48000.0) << rate;
        filter.set(true, 1000.0f, 0.0f);
        settleFilter(filter);
        EXPECT_NEAR(gainDb(filter, 1000.0), -3.0, 0.5) << rate;
    }
}

TEST(ResonantFilter, SetLimitsCutoffAndResonance)
{
    struct Case { double rate; float cutoff; float resonance; double expectedCutoff; double expectedResonance; };
    // Finite cutoffs are clamped to 20 Hz and the ceiling for the rate, but a non-finite one opens
    // the filter fully: -100 gives 20 Hz, whereas -inf gives 20000 Hz. Resonance is clamped to
    // 0..100, and NaN counts as 0.
    const Case cases[] = {
        {48000.0, 1000.0f, 50.0f, 1000.0, 50.0},
        {48000.0, 5.0f, 0.0f, 20.0, 0.0},
        {48000.0, -100.0f, 0.0f, 20.0, 0.0},
        {48000.0, 20.0f, 0.0f, 20.0, 0.0},
        {48000.0, 30000.0f, 0.0f, 20000.0, 0.0},
        {32000.0, 30000.0f, 0.0f, 14400.0, 0.0},
        {48000.0, nan, nan, 20000.0, 0.0},
        {48000.0, inf, -inf, 20000.0, 0.0},
        {48000.0, -inf, 100.0f, 20000.0, 100.0},
        {48000.0, 440.0f, -20.0f, 440.0, 0.0},
        {48000.0, 440.0f, 250.0f, 440.0, 100.0},
    };
    for (const Case& c : cases) {
        vr::ResonantFilter filter;
        filter.prepare(c.rate);
        filter.set(true, c.cutoff, c.resonance);
        EXPECT_NEAR(std::exp(filter.targetLogCutoff), c.expectedCutoff, 1e-6 * c.expectedCutoff) << c.cutoff;
        EXPECT_EQ(filter.targetResonance, c.expectedResonance) << c.resonance;
        EXPECT_EQ(filter.targetMix, 1.0);
    }
}

TEST(ResonantFilter, ResonanceSpansButterworthToQTwelve)
{
    // Q grows geometrically with resonance, from 0.7071 by a factor of 12 / 0.7071 = 16.97 over
    // the whole range. Halfway the factor is its square root, 4.12, which gives Q 2.91.
    for (const auto& [resonance, q] : {std::pair{0.0, 0.7071067811865476}, std::pair{100.0, 12.0},
                                       std::pair{50.0, 0.7071067811865476 * std::sqrt(16.97056274847714)}}) {
        vr::ResonantFilter filter;
        filter.prepare(48000.0);
        // Writing the smoothed values directly and calling coefficients() skips the settling time,
        // so the result is exact for these two inputs.
        filter.logCutoff = std::log(1000.0);
        filter.resonance = resonance;
        filter.coefficients();
        const double g = std::tan(std::numbers::pi * 1000.0 / 48000.0);
        // Solves a1 = 1 / (1 + g (g + k)) for the damping k, which is 1/Q.
        const double k = (1.0 / filter.a1 - 1.0) / g - g;
        EXPECT_NEAR(1.0 / k, q, 1e-9) << resonance;
        EXPECT_NEAR(filter.a2, g * filter.a1, 1e-15);
        EXPECT_NEAR(filter.a3, g * filter.a2, 1e-15);
    }
}

TEST(ResonantFilter, MinusThreeDecibelsAtTheCutoff)
{
    for (const double rate : {44100.0, 48000.0}) {
        for (const float cutoff : {100.0f, 1000.0f, 5000.0f}) {
            vr::ResonantFilter filter;
            filter.prepare(rate);
            filter.set(true, cutoff, 0.0f);
            settleFilter(filter);
            // At Q 0.7071 the gain at the cutoff is 1 / sqrt(2), which is -3.0103 dB.
            EXPECT_NEAR(gainDb(filter, cutoff), -3.0103, 0.05) << rate << " " << cutoff;
            // The -3 dB point lies between 0.95 and 1.05 times the cutoff.
            EXPECT_GT(gainDb(filter, 0.95 * cutoff), -3.0103) << cutoff;
            EXPECT_LT(gainDb(filter, 1.05 * cutoff), -3.0103) << cutoff;
            EXPECT_NEAR(gainDb(filter, 0.1 * cutoff), 0.0, 0.01) << cutoff;
        }
    }
}

TEST(ResonantFilter, FullResonancePeaksAtTheCutoff)
{
    for (const float cutoff : {200.0f, 2000.0f}) {
        vr::ResonantFilter filter;
        filter.prepare(48000.0);
        filter.set(true, cutoff, 100.0f);
        settleFilter(filter);
        double bestGain = -1e9, bestHz = 0.0;
        // Steps of 1 % of the cutoff set how finely the peak can be located, so the 2 % tolerance
        // below is two steps wide.
        for (double ratio = 0.8; ratio <= 1.2; ratio += 0.01) {
            const double gain = gainDb(filter, ratio * cutoff);
            if (gain > bestGain) {
                bestGain = gain;
                bestHz = ratio * cutoff;
            }
        }
        EXPECT_NEAR(bestHz, cutoff, 0.02 * cutoff);
        // 20 log10(12) is 21.6 dB. At this Q the true peak lies only about 0.2 % below the cutoff.
        EXPECT_NEAR(bestGain, 20.0 * std::log10(12.0), 0.5); // Q 12
    }
}

TEST(ResonantFilter, OffPassesTheInputBitForBit)
{
    vr::ResonantFilter filter;
    filter.prepare(48000.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Fresh: off from the start.
    for (int i = 0; i < 1000; ++i) {
        const std::array<float, 2> x = {noise(random), noise(random)};
        const auto y = filter.process(x);
        // Comparing bytes also tells -0.0 from 0.0, which a float comparison treats as equal.
        ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << i;
    }
    // On for a while, then off: once the share has faded out the output is the input again.
    filter.set(true, 300.0f, 80.0f);
    for (int i = 0; i < 4800; ++i)
        filter.process({noise(random), noise(random)});
    filter.set(false, 300.0f, 80.0f);
    for (int i = 0; i < 24000; ++i)
        filter.process({noise(random), noise(random)});
    // An exponential fade alone would still leave about 1e-18 after 24000 samples, so an exact
    // zero requires the share to snap to its target.
    ASSERT_EQ(filter.mix, 0.0);
    for (const float v : {0.25f, -1.0f, 3.5f, 1e-30f, -0.0f}) {
        const std::array<float, 2> x = {v, -v};
        const auto y = filter.process(x);
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << v;
    }
}

TEST(ResonantFilter, SwitchingOnFadesInOverTwelveMilliseconds)
{
    constexpr double rate = 48000.0;
    vr::ResonantFilter filter;
    filter.prepare(rate);
    // The cutoff is set while the filter is off and given time to settle, so that after switching
    // on only the share is meant to move.
    filter.set(false, 100.0f, 0.0f);
    settleFilter(filter);
    // A 6 kHz tone: the filtered signal is practically silent, so the output follows 1 - mix.
    filter.set(true, 100.0f, 0.0f);
    const int twelveMs = static_cast<int>(0.012 * rate);
    float previous = 0.0f;
    double largestStep = 0.0;
    std::vector<double> around;
    for (int i = 0; i < 3 * twelveMs; ++i) {
        const auto x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 6000.0 * i / rate));
        const float y = filter.process({x, x})[0];
        largestStep = std::max(largestStep, static_cast<double>(std::abs(y - previous)));
        previous = y;
        if (i == twelveMs) {
            EXPECT_NEAR(filter.mix, 1.0 - std::exp(-1.0), 0.01);
        }
        // 96 samples centred on the 12 ms point hold 12 whole periods of the tone, at 8 samples
        // each.
        if (i >= twelveMs - 48 && i < twelveMs + 48)
            around.push_back(y);
    }
    // The tone is at about e^-1 of its level 12 ms after the switch, and no step jumps.
    EXPECT_NEAR(sineAmplitude(around, 6000.0, rate), 0.5 * std::exp(-1.0), 0.03);
    // Neighbouring samples of a sine of amplitude 0.5 differ by at most 2 x 0.5 x sin(pi x 6000 /
    // 48000) = 0.383. A click at the switch would exceed that.
    EXPECT_LT(largestStep, 2.0 * 0.5 * std::sin(std::numbers::pi * 6000.0 / rate) + 0.01);
}

TEST(ResonantFilter, BadSampleClearsOnlyItsChannel)
{
    // 1e30 is finite but is handled like NaN and the infinities, so a check for finite input alone
    // would not pass.
    for (const float bad : {nan, inf, -inf, 1e30f}) {
        vr::ResonantFilter filter, reference;
        for (auto* f : {&filter, &reference}) {
            f->prepare(48000.0);
            f->set(true, 2000.0f, 60.0f);
        }
        for (int i = 0; i < 2000; ++i) {
            const auto x = static_cast<float>(std::sin(i * 0.05));
            filter.process({x, x});
            reference.process({x, x});
        }
        const auto y = filter.process({bad, 0.5f});
        // The twin gets 0 on the left and the same right sample. Exact equality on the right shows
        // that the bad left sample did not reach the other channel.
        const auto expectedRight = reference.process({0.0f, 0.5f})[1];
        EXPECT_EQ(y[1], expectedRight) << bad;
        EXPECT_EQ(filter.ic1eq[0], 0.0) << bad;
        EXPECT_EQ(filter.ic2eq[0], 0.0) << bad;
        // The next samples filter normally from the cleared state.
        for (int i = 0; i < 100; ++i) {
            const auto out = filter.process({0.25f, 0.25f});
            ASSERT_TRUE(std::isfinite(out[0]) && std::abs(out[0]) < 10.0f) << bad;
        }
        // A state that has moved away from zero shows that the channel is filtering again and was
        // not left cleared.
        EXPECT_NE(filter.ic2eq[0], 0.0);
    }
}

} // namespace
