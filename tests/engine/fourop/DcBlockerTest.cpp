// The four-operator output's high-pass: what it does to the level of a tone from 20 Hz up (at most
// 0.3 dB), where its corner lies (at most 5 Hz), that it takes a constant offset out, and that a
// panic or a preparation that silences an output with an offset leaves silence, not the swing of
// the high-pass back from the offset it was taking out.
#include "fourop/DcBlocker.h"
#include "fourop/FactoryVoices.h"
#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace vr {
namespace {

// Level in dB of a sine of `hz` after the high-pass, measured once it has settled (over the last
// of three seconds), on both sides alike.
double gainDb(double rate, double hz) {
    DcBlocker filter;
    filter.prepare(rate);
    const int second = static_cast<int>(rate);
    double in = 0, out[2] = {};
    for (int i = 0; i < 3 * second; ++i) {
        const auto x = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
        const auto y = filter.process({x, -x});
        if (i < 2 * second) continue;
        in += double(x) * x;
        out[0] += double(y[0]) * y[0];
        out[1] += double(y[1]) * y[1];
    }
    EXPECT_NEAR(out[0], out[1], 1e-6 * out[0]) << hz << " Hz";
    return 10.0 * std::log10(out[0] / in);
}

TEST(DcBlocker, LevelFrom20HzUpKeepsWithinAThirdOfADecibelAndTheCornerIsAtMost5Hz) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        for (double hz : {20.0, 25.0, 31.5, 50.0, 100.0, 1000.0, 10000.0, 0.45 * rate})
            EXPECT_NEAR(gainDb(rate, hz), 0.0, 0.3) << hz << " Hz";
        EXPECT_GE(gainDb(rate, 5.0), -3.0); // the -3 dB point lies below 5 Hz
        EXPECT_LT(gainDb(rate, 1.0), -12.0); // and it does take the lowest frequencies out
    }
}

TEST(DcBlocker, ConstantOffsetIsGoneWithinASecond) {
    DcBlocker filter;
    filter.prepare(48000.0);
    std::array<float, 2> y{};
    for (int i = 0; i < 48000; ++i) y = filter.process({0.5f, -0.25f});
    EXPECT_LT(std::abs(y[0]), 1e-4f);
    EXPECT_LT(std::abs(y[1]), 1e-4f);
    // Left alone, its state comes to exactly 0, never lingering in subnormal numbers.
    for (int i = 0; i < 48000 * 30; ++i) y = filter.process({0.0f, 0.0f});
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
}

// A chord on a voice whose carriers play a one-sided waveform: a large offset, which the output's
// high-pass takes out while the chord is held. A panic (as a profile change or a voice load makes
// one), a change of the mono mode (which panics) or a preparation silences the engine at once:
// from the next sample on the output is exactly 0.
TEST(DcBlocker, SilencingTheEngineLeavesSilenceWithoutASwing) {
    const Patch& pad = factoryPatches()[42]; // WARM PAD
    struct Case {
        const char* what;
        void (*silence)(VireoEngine&);
    };
    const Case cases[] = {
        {"panic", [](VireoEngine& e) { e.panic(); }},
        {"mono mode", [](VireoEngine& e) { e.setPerformance(true, false, 0.0f); }},
        {"prepare", [](VireoEngine& e) { e.prepare(48000.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto engine = std::make_unique<VireoEngine>();
        engine->prepare(48000.0);
        engine->setPatch(0, pad);
        for (int note : {48, 55, 60, 64, 67, 72}) engine->noteOn(1, note, 100);
        double held = 0, sum = 0;
        for (int i = 0; i < 48000; ++i) {
            const float x = engine->next()[0];
            if (i < 24000) continue;
            held = std::max(held, double(std::abs(x)));
            sum += x;
        }
        ASSERT_GT(held, 0.05);
        EXPECT_LT(std::abs(sum / 24000), 0.01); // the offset is out of the held chord (-40 dBFS)
        c.silence(*engine);
        int sounding = 0;
        float largest = 0.0f;
        for (int i = 0; i < 4800; ++i) {
            const auto frame = engine->next();
            sounding += frame[0] != 0.0f || frame[1] != 0.0f;
            largest = std::max({largest, std::abs(frame[0]), std::abs(frame[1])});
        }
        EXPECT_EQ(sounding, 0) << "up to " << largest;
    }
}

} // namespace
} // namespace vr
