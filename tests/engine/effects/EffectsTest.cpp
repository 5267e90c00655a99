/*
 * Checks an effects unit that mixes its input with delays, reverbs and gates, by feeding it noise,
 * silence and impulses and reading both its output and its internal fields. Model 1 runs at an
 * internal 50 kHz and model 0 hands over to a legacy unit, so several tests look at both. Mix,
 * level and delay glide to their targets, which is why the signal tests first run the unit with
 * settle before they send an impulse or compare levels. The echo tests mostly use a 50 kHz host
 * rate, where one frame equals one internal sample and times turn directly into indices.
 */
#include "effects/Effects.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace vireo_test;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Compares by value, so a negative zero counts as cleared while a NaN left in the line does not.
bool allZero(const std::array<float, vr::Effects::lineSize>& line)
{
    return std::all_of(line.begin(), line.end(), [](float v) { return v == 0.0f; });
}

TEST(Effects, MaximumTime)
{
    // Indexed by program number: the reverbs 1, 2, 3 and 7 stop at 36, the delays 4, 5, 6 and 8 at
    // 75, and the gates 9 and 10 at 27. Program 0 has no time of its own and takes the whole range
    // up to 99.
    const int expected[vr::Effects::programCount] = {99, 36, 36, 36, 75, 75, 75, 36, 75, 27, 27};
    for (int program = 0; program < vr::Effects::programCount; ++program)
        EXPECT_EQ(vr::Effects::maximumTime(program), expected[program]) << program;
}

TEST(Effects, TimeSeconds)
{
    struct Case { int program; int time; double seconds; };
    // Reverb times grow in widening steps: 0.1 s up to index 17 (2.0 s), then 0.2 s up to 27 (4.0
    // s), 0.5 s up to 33 (7.0 s) and 1 s up to 36 (10 s). Delays take 4 ms per index, except that
    // index 0 gives 0.1 ms, and gates 0.5 s plus 0.1 s per index. Indices outside the range act
    // like the nearest end: -4 gives the 0.3 s of index 0.
    const Case cases[] = {
        {0, 50, 0.0},   {0, 0, 0.0},    {1, 0, 0.3},    {1, 16, 1.9},   {1, 17, 2.0},  {1, 26, 3.8},
        {2, 27, 4.0},   {3, 32, 6.5},   {7, 33, 7.0},   {1, 36, 10.0},  {1, 99, 10.0}, {1, -4, 0.3},
        {4, 0, 0.0001}, {4, 1, 0.004},  {5, 50, 0.2},   {6, 75, 0.3},   {8, 99, 0.3},  {4, -1, 0.0001},
        {9, 0, 0.5},    {9, 27, 3.2},   {10, 27, 3.2},  {10, 99, 3.2},  {10, 13, 1.8},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(vr::Effects::timeSeconds(c.program, c.time), c.seconds, 1e-12) << c.program << "/" << c.time;
    // Every program's largest time index is where its time stops growing.
    for (int program = 1; program < vr::Effects::programCount; ++program) {
        // Ties the two functions together: the time must still rise on the step to this index and
        // be exactly equal one past it. The loop leaves out program 0, whose time is 0 at both
        // indices tried above and so has no rising step.
        const int top = vr::Effects::maximumTime(program);
        EXPECT_GT(vr::Effects::timeSeconds(program, top), vr::Effects::timeSeconds(program, top - 1)) << program;
        EXPECT_EQ(vr::Effects::timeSeconds(program, top), vr::Effects::timeSeconds(program, top + 1)) << program;
    }
}

TEST(Effects, PrepareFallsBackToFortyEightKilohertz)
{
    auto effects = std::make_unique<vr::Effects>();
    // Absurdly high rates would size the legacy lines beyond any memory.
    for (const double rate : {4000.0, 7999.0, 0.0, -44100.0, double(nan), double(inf), 1e12, 1e300}) {
        // The same object is prepared again for each rate, so a rejected rate must also replace
        // whatever the previous call left behind.
        effects->prepare(rate);
        EXPECT_EQ(effects->sampleRate, 48000.0) << rate;
        EXPECT_EQ(effects->legacy.sampleRate, 48000.0) << rate;
        // The line length belongs to 48 kHz, which shows that the memory is sized from the
        // fallback and not from the rate passed in.
        EXPECT_EQ(effects->legacy.lines[0].size(), 120064u) << rate;
    }
    // 8000 is the lowest rate accepted, the counterpart of 7999 above.
    for (const double rate : {8000.0, 44100.0, 192000.0}) {
        effects->prepare(rate);
        EXPECT_EQ(effects->sampleRate, rate);
        EXPECT_EQ(effects->legacy.sampleRate, rate);
        // One-pole coefficient for a 12 ms time constant in host frames. At 44100 Hz that is 529.2
        // frames, so each frame covers about 0.19 % of the remaining distance.
        EXPECT_FLOAT_EQ(effects->smoothing, static_cast<float>(1.0 - std::exp(-1.0 / (0.012 * rate))));
    }
}

TEST(Effects, InternalClockRunsAtFiftyKilohertz)
{
    for (const double rate : {8000.0, 44100.0, 48000.0, 50000.0, 96000.0}) {
        auto effects = makeEffects(rate, 1, 4, 10, 50);
        const int frames = 4000;
        settle(*effects, frames);
        const double expected = frames * 50000.0 / rate;
        // The write position counts internal samples (it wraps at 16384).
        const int counted = effects->writePosition;
        // At 8000 Hz, 4000 frames make 25000 internal samples, which wrap to 8616. The tolerance
        // of 1 covers rates such as 44100 Hz, where the exact count, 4535.1, is not whole.
        EXPECT_NEAR(counted, std::fmod(expected, 16384.0), 1.0) << rate;
        if (rate == 50000.0) {
            EXPECT_EQ(counted, frames);
        }
    }
}

// With program 0, bypass or balance 0 the output is the guarded input, bit for bit, on both models.
TEST(Effects, DryPathsReturnTheLimitedInput)
{
    struct Case { int model; int program; int balance; bool bypass; };
    const Case cases[] = {
        {1, 0, 99, false}, {1, 1, 99, true}, {1, 9, 0, false}, {1, 6, 0, true},
        {0, 0, 99, false}, {0, 4, 99, true}, {0, 10, 60, true},
    };
    // Covers values beyond the limit of 4, non-finite values, which become 0, and a tiny value and
    // a negative zero, which must pass unchanged. So {5, -9} gives {4, -4} and {-inf, inf} gives
    // {0, 0}.
    const float inputs[][2] = {{0.3f, -0.7f}, {5.0f, -9.0f}, {nan, 0.25f}, {-inf, inf}, {1e30f, -1e-30f}, {-0.0f, 4.0f}};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const Case& c : cases) {
        auto effects = makeEffects(48000.0, c.model, c.program, 20, c.balance);
        // Set again because makeEffects takes no bypass argument.
        effects->set(c.program, 20, c.balance, c.bypass);
        // The noise stays within the limit, so it must come back exactly. It also gives the unit a
        // running history before the odd inputs arrive.
        for (int i = 0; i < 2000; ++i) {
            const float l = noise(random), r = noise(random);
            const auto out = effects->process(l, r);
            ASSERT_EQ(out[0], l);
            ASSERT_EQ(out[1], r);
        }
        for (const auto& in : inputs) {
            const auto out = effects->process(in[0], in[1]);
            for (int side = 0; side < 2; ++side) {
                const float expected = std::isfinite(in[side]) ? std::clamp(in[side], -4.0f, 4.0f) : 0.0f;
                // Compares the bytes because == would accept 0.0 where -0.0 is expected.
                EXPECT_EQ(std::memcmp(&out[side], &expected, sizeof expected), 0)
                    << c.model << "/" << c.program << " in " << in[side] << " out " << out[side];
            }
        }
    }
}

// Peak positions of impulse responses at a 50 kHz host rate, in internal samples.
class DelayEchoes : public ::testing::Test {
protected:
    // Equal to the internal rate, so a peak index is the delay in internal samples plus the filter
    // latency.
    static constexpr double rate = 50000.0;

    // Balance 99 makes the output almost entirely wet. The 20000 frames of settling are about 33
    // time constants of 600 frames, so the glides have ended before the impulse.
    static Frames response(int program, int time, std::size_t length)
    {
        auto effects = makeEffects(rate, 1, program, time, 99);
        settle(*effects, 20000);
        return impulseResponse(*effects, length, 0.05f);
    }

    // Filter latency: the peak of the 5-sample delay of program 4 at time 0, less those 5 samples.
    static std::size_t latency()
    {
        return peakIndex(response(4, 0, 200), 0, 0, 200) - 5;
    }
};

TEST_F(DelayEchoes, FirstEchoAtTheEffectTime)
{
    const std::size_t base = latency();
    EXPECT_LT(base, 8u);
    for (const int program : {4, 8}) {
        for (const int time : {1, 7, 25, 50, 75}) {
            // Rounded because the product may fall just beside a whole number: time 7 is 0.028 s,
            // or 1400 frames.
            const auto echo = static_cast<std::size_t>(std::lround(vr::Effects::timeSeconds(program, time) * rate));
            const auto frames = response(program, time, echo + 100);
            // The search starts at index 1 to skip the small dry leak of the impulse itself at
            // index 0.
            EXPECT_NEAR(double(peakIndex(frames, 0, 1, frames.size())), double(base + echo), 1.0) << program << "/" << time;
            EXPECT_NEAR(double(peakIndex(frames, 1, 1, frames.size())), double(base + echo), 1.0) << program << "/" << time;
        }
    }
}

TEST_F(DelayEchoes, SingleRepeatAndFeedback)
{
    const std::size_t base = latency();
    const std::size_t echo = 15000; // time 75: 0.3 s
    // Largest magnitude in the seven frames around the expected echo, so a peak that lands a frame
    // early or late is still found.
    const auto window = [&](const Frames& f, std::size_t at, int side) {
        return std::abs(f[peakIndex(f, side, at + base - 3, at + base + 4)][side]);
    };
    // Program 4 repeats once; program 8 repeats on with feedback 0.4.
    const auto single = response(4, 75, 2 * echo + 100);
    EXPECT_GT(window(single, echo, 0), 0.01f);
    // A second repeat would fall near frame 30000, inside this range, which starts 200 frames
    // after the echo to leave out its filter tail.
    EXPECT_LT(energy(single, echo + 200, 2 * echo + 100), 1e-12);
    const auto repeated = response(8, 75, 2 * echo + 100);
    EXPECT_NEAR(window(repeated, 2 * echo, 0) / window(repeated, echo, 0), 0.4, 0.02);
}

TEST_F(DelayEchoes, StereoTimes)
{
    const std::size_t base = latency();
    // Delay L/R at 0.2 s: left at 0.1 s, right at 0.2 s, no feedback.
    const auto lr = response(5, 50, 20100);
    EXPECT_NEAR(double(peakIndex(lr, 0, 1, lr.size())), double(base + 5000), 1.0);
    EXPECT_NEAR(double(peakIndex(lr, 1, 1, lr.size())), double(base + 10000), 1.0);
    // Starts 100 frames after the right echo, when the filters have died away, so any feedback
    // would show as energy here.
    EXPECT_LT(energy(lr, base + 10100, lr.size()), 1e-12);
    // Stereo Echo at 0.2 s: left every 0.2 s, right every 0.175 s, each with feedback 0.4.
    const auto echo = response(6, 50, 20100);
    // The left side is split at 15000 and the right at 12000, so that each search range holds one
    // echo: 10000 and 20000 on the left, 8750 and 17500 on the right.
    EXPECT_NEAR(double(peakIndex(echo, 0, 1, 15000)), double(base + 10000), 1.0);
    EXPECT_NEAR(double(peakIndex(echo, 0, 15000, echo.size())), double(base + 20000), 1.0);
    EXPECT_NEAR(double(peakIndex(echo, 1, 1, 12000)), double(base + 8750), 1.0);
    EXPECT_NEAR(double(peakIndex(echo, 1, 12000, echo.size())), double(base + 17500), 1.0);
    EXPECT_NEAR(echo[base + 20000][0] / echo[base + 10000][0], 0.4, 0.02);
    EXPECT_NEAR(echo[base + 17500][1] / echo[base + 8750][1], 0.4, 0.02);
}

TEST(Effects, EchoTimeAtFortyEightKilohertz)
{
    constexpr double rate = 48000.0;
    // The caller subtracts the peak of time 0 from that of time 50, which cancels the latency
    // common to both. What remains is 0.1999 s, or 9595.2 host frames.
    auto peakAt = [&](int time) {
        auto effects = makeEffects(rate, 1, 4, time, 99);
        settle(*effects, 20000);
        const auto frames = impulseResponse(*effects, 10000, 0.05f);
        return static_cast<double>(peakIndex(frames, 0, 0, frames.size()));
    };
    // 0.2 s after the 0.1 ms echo of time 0: within one internal sample (1.04 host samples).
    EXPECT_NEAR(peakAt(50) - peakAt(0), (0.2 - 0.0001) * rate, 1.04);
}

TEST(Effects, ReverbsDecayWithinTheirTime)
{
    constexpr double rate = 50000.0;
    const std::size_t window = 2500; // 50 ms
    for (const int program : {1, 2, 3, 7}) {
        auto effects = makeEffects(rate, 1, program, 0, 99);
        settle(*effects, 20000);
        const auto frames = impulseResponse(*effects, 20000, 0.05f);
        const double start = energy(frames, 0, window);
        // Time 0 means 0.3 s, or 15000 frames, by which the lines should have lost 60 dB. The
        // limit of -40 dB leaves room for the way the reflections build up.
        const double late = energy(frames, 15000, 15000 + window); // after 0.3 s
        ASSERT_GT(start, 0.0) << program;
        EXPECT_LT(10.0 * std::log10(late / start), -40.0) << program;
    }
    // At its longest time the hall is still ringing well after 0.3 s.
    auto effects = makeEffects(rate, 1, 1, 36, 99);
    settle(*effects, 20000);
    const auto frames = impulseResponse(*effects, 20000, 0.05f);
    // At 10 s the lines lose only about 1.8 dB in 0.3 s, far from the -20 dB limit.
    EXPECT_GT(10.0 * std::log10(energy(frames, 15000, 15000 + window) / energy(frames, 0, window)), -20.0);
}

TEST(Effects, GatedReverbsEndWithTheirSpan)
{
    constexpr double rate = 50000.0;
    // At time 0 the taps span 2..95 ms; nothing follows them.
    for (const int program : {9, 10}) {
        auto effects = makeEffects(rate, 1, program, 0, 99);
        settle(*effects, 20000);
        const auto frames = impulseResponse(*effects, 10000, 0.05f);
        const double total = energy(frames, 0, frames.size());
        ASSERT_GT(total, 0.0);
        // The earliest tap lies 2 ms, or 100 frames, after the impulse.
        EXPECT_LT(energy(frames, 0, 90), 1e-10) << program; // only the dry leak of a share just below 1
        EXPECT_LT(energy(frames, 5000, frames.size()) / total, 1e-10) << program;
        // Two windows of equal length, 0 to 32 ms and 64 to 96 ms, so their energies compare
        // directly.
        const double early = energy(frames, 0, 1600), late = energy(frames, 3200, 4800);
        if (program == 9) {
            EXPECT_GT(early, late);
        } else {
            EXPECT_GT(late, 3.0 * early); // the reverse gate swells
        }
    }
}

TEST(Effects, ProgramChangeFadesTheOldWetOut)
{
    constexpr double rate = 50000.0;
    auto effects = makeEffects(rate, 1, 1, 20, 99);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int i = 0; i < 25000; ++i)
        effects->process(noise(random), noise(random));
    const auto last = effects->currentWet;
    // The wet value must not be near zero, because it is the divisor below and a fade from silence
    // would prove nothing.
    ASSERT_GT(std::abs(last[0]), 1e-4f);

    // A new program clears the lines and network at once. The last wet frame is held and faded
    // instead, which keeps the output from jumping.
    effects->set(4, 75, 99, false); // a 0.3 s delay: its wet stays silent for 0.3 s
    EXPECT_EQ(effects->fade, 1.0f);
    EXPECT_TRUE(allZero(effects->lineLeft));
    EXPECT_EQ(effects->networkStates, (std::array<float, 8>{}));
    EXPECT_EQ(effects->currentWet, (std::array<float, 2>{}));

    const float keep = 1.0f - effects->smoothing;
    float fade = 1.0f;
    const int twelveMs = 600;
    // Stops at 10000 frames, before the new delay gives its first echo at 15000, so all the wet
    // sound here comes from the old program.
    for (int i = 0; i < 10000; ++i) {
        const float in[2] = {noise(random), noise(random)};
        const auto out = effects->process(in[0], in[1]);
        fade *= keep;
        // Takes the dry part off the output and compares the rest with the held frame, scaled by
        // the fade and the wet share.
        for (int side = 0; side < 2; ++side) // the dry part is the tiny leak of a share just below 1
            ASSERT_NEAR(out[side] - in[side] * (1.0f - effects->share), effects->share * fade * last[side], 1e-7) << i;
        if (i == twelveMs) {
            EXPECT_NEAR(out[0] / last[0], std::exp(-1.0), 0.01);
        }
    }
}

TEST(Effects, TimeChangeGlidesWithoutClearing)
{
    constexpr double rate = 50000.0;
    auto effects = makeEffects(rate, 1, 4, 50, 99);
    settle(*effects, 20000);
    effects->process(0.05f, 0.05f);
    settle(*effects, 2000);
    effects->set(4, 75, 99, false);
    EXPECT_FALSE(allZero(effects->lineLeft)); // the impulse is still in the line
    // Only the target moves when the time changes; the delay itself starts from its old value and
    // is moved by process.
    EXPECT_EQ(effects->delay, 10000.0f);
    EXPECT_EQ(effects->delayTarget, 15000.0f);
    settle(*effects, 500); // 500 internal samples: one time constant of the glide
    EXPECT_NEAR(effects->delay, 10000.0 + 5000.0 * (1.0 - std::exp(-1.0)), 20.0);
    // The echo still comes, later than 0.2 s after the impulse as the delay grows.
    Frames rest(14000);
    for (auto& frame : rest)
        frame = effects->process(0.0f, 0.0f);
    const std::size_t peak = peakIndex(rest, 0, 0, rest.size());
    EXPECT_GT(std::abs(rest[peak][0]), 0.01f);
    // The impulse frame, 2000 and 500 settling frames put the start of rest 2501 frames after the
    // impulse. The echo must come more than 2000 frames later than the old 10000.
    EXPECT_GT(peak + 2501, 10000u + 2000u);
    // Same program and time again: nothing changes.
    const float delay = effects->delay;
    effects->set(4, 75, 99, false);
    EXPECT_EQ(effects->delay, delay);
}

TEST(Effects, WetLevel)
{
    struct Case { float level; double target; };
    // Finite levels are limited to 0..1, while NaN and infinity fall back to full level.
    for (const Case c : {Case{0.5f, 0.5}, Case{nan, 1.0}, Case{inf, 1.0}, Case{2.0f, 1.0}, Case{-1.0f, 0.0}, Case{0.0f, 0.0}}) {
        auto effects = std::make_unique<vr::Effects>();
        effects->prepare(48000.0);
        effects->setWetLevel(c.level);
        EXPECT_EQ(effects->wetTarget, c.target) << c.level;
        EXPECT_EQ(effects->legacy.wetTarget, c.target) << c.level;
    }
    // The wet part of the output scales with the level once it has glided there.
    auto full = makeEffects(50000.0, 1, 4, 0, 99);
    auto quarter = makeEffects(50000.0, 1, 4, 0, 99);
    quarter->setWetLevel(0.25f);
    settle(*full, 20000);
    settle(*quarter, 20000);
    EXPECT_EQ(quarter->wetLevel, 0.25);
    // Both units must have the same share, since the dry part subtracted below is computed from
    // one of them.
    ASSERT_EQ(quarter->share, full->share);
    const float dry = 1.0f - full->share;
    for (int i = 0; i < 200; ++i) {
        const auto x = static_cast<float>(0.3 * std::sin(i * 0.1));
        const auto a = full->process(x, x);
        const auto b = quarter->process(x, x);
        // With the dry part removed, the two wet signals may differ only by the factor 0.25. Time
        // 0 delays by 5 samples, so the sine reaches the wet path early in the 200 frames.
        EXPECT_NEAR(b[0] - dry * x, 0.25f * (a[0] - dry * x), 1e-7f);
    }
}

TEST(Effects, ModelSwitchClearsBothUnits)
{
    auto effects = makeEffects(48000.0, 1, 1, 20, 60);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int i = 0; i < 5000; ++i)
        effects->process(noise(random), noise(random));
    // Confirms there is something to clear, otherwise the check after the switch would pass on an
    // empty line.
    ASSERT_FALSE(allZero(effects->lineLeft));

    effects->setModel(0);
    EXPECT_EQ(effects->modelled, 0);
    EXPECT_TRUE(allZero(effects->lineLeft));
    // The gains restart at their targets rather than gliding there from old values.
    EXPECT_EQ(effects->networkGains, effects->networkGainTargets);
    for (int i = 0; i < 5000; ++i)
        effects->process(noise(random), noise(random));
    const auto isZero = [](float v) { return v == 0.0f; };
    ASSERT_FALSE(std::all_of(effects->legacy.lines[0].begin(), effects->legacy.lines[0].end(), isZero));

    effects->setModel(-3); // still the legacy model: nothing happens
    EXPECT_FALSE(std::all_of(effects->legacy.lines[0].begin(), effects->legacy.lines[0].end(), isZero));
    // Model numbers are limited to 0 and 1, so 2 is a real switch back from the legacy model and
    // clears, whereas -3 above was not.
    effects->setModel(2);
    EXPECT_EQ(effects->modelled, 1);
    EXPECT_TRUE(std::all_of(effects->legacy.lines[0].begin(), effects->legacy.lines[0].end(), isZero));
    EXPECT_EQ(effects->legacy.mix, 0.0f);
    // Both mixes restart at zero, so the wet signal glides in from a dry output.
    EXPECT_EQ(effects->share, 0.0f);
    // Back on the modelled unit the output starts from silence.
    const auto out = effects->process(0.0f, 0.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(Effects, SetLimitsItsValues)
{
    auto effects = std::make_unique<vr::Effects>();
    effects->prepare(48000.0);
    effects->set(42, 500, 300, true);
    EXPECT_EQ(effects->program, 10);
    // The time is limited to 99 and not to the 27 where program 10 stops growing; the legacy unit
    // limits the same value to 40.
    EXPECT_EQ(effects->time, 99);
    EXPECT_EQ(effects->balance, 99);
    EXPECT_TRUE(effects->bypass);
    EXPECT_EQ(effects->legacy.program, 10);
    EXPECT_EQ(effects->legacy.time, 40);
    effects->set(-2, -2, -2, false);
    EXPECT_EQ(effects->program, 0);
    EXPECT_EQ(effects->time, 0);
    EXPECT_EQ(effects->balance, 0);
    EXPECT_EQ(effects->legacy.time, 0);
}

TEST(Effects, UnpreparedUnitPassesItsInputOn)
{
    auto effects = std::make_unique<vr::Effects>();
    effects->set(1, 20, 99, false);
    // Without prepare the requested reverb stays out of the output, but the limit of 4 still
    // applies, so 7 comes back as 4.
    const auto out = effects->process(0.5f, 7.0f);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 4.0f);
    effects->setModel(0);
    EXPECT_EQ(effects->process(-0.25f, 0.0f)[0], -0.25f);
}

} // namespace
