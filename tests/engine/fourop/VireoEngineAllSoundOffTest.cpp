// An all-sound-off (controller 120) on a chord whose waveforms carry DC: the output falls silent
// at once (exactly 0 from the next sample), as after a panic, on every kind of four-operator
// profile. The chip's one-sided
// waveforms give the chord an offset that the output's high-pass takes out; were the high-pass (or
// the resampler's memory) left as it was when the voices fall silent, it would swing to minus that
// offset and fall back over some 50 ms, a thump as loud as the chord. Where voices of another part
// still sound (multi-part mode), their sound goes on untouched.
#include "fourop/FactoryVoices.h"
#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vr {
namespace {

constexpr double rate = 48000.0;
constexpr int held = 24000;    // samples the chord is held (0.5 s)
constexpr int after = 4800;    // samples rendered after the stop (0.1 s)
constexpr int settled = 48;    // 1 ms: a chord that is cut leaves the output within that time

std::vector<float> render(VireoEngine& engine, int samples) {
    std::vector<float> out(static_cast<std::size_t>(samples));
    for (auto& s : out) s = engine.next()[0];
    return out;
}

double rms(std::span<const float> x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

float peak(std::span<const float> x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::abs(v));
    return p;
}

const Patch& factoryVoice(int model, const std::string& name) {
    for (const Patch& p : modelFactoryPatches(model))
        if (p.name().starts_with(name)) return p;
    throw std::invalid_argument("no factory voice " + name);
}

// Profiles differ in the engine by their LFO speed scale (the Vireo model's own, the table in Hz
// of every other model) and by their voices (Yamaha voices, Korg voices converted); each row is a
// voice of its model whose chord carries a strong offset.
struct Profile {
    const char* what;
    int model;
    const char* voice;
};
constexpr Profile profiles[] = {
    {"Vireo", 0, "DARK PAD"},       {"DX11", 1, "SOLO LEAD"},  {"TX81Z", 2, "DARK PAD"},
    {"V50", 3, "DARK PAD"},         {"DX21", 8, "SYNC POLY"},  {"DX27/DX100", 9, "SPACE PAD"},
    {"Korg 707", 4, "SAW LEAD"},    {"Korg DS-8", 5, "LEAD 1"},
};

enum class Stop { allSoundOff, panic, monoAllSoundOff };

TEST(VireoEngineAllSoundOff, ChordWithAnOffsetFallsSilentAtOnceOnEveryProfile) {
    const std::pair<Stop, const char*> stops[] = {
        {Stop::allSoundOff, "controller 120"}, {Stop::panic, "panic"}, {Stop::monoAllSoundOff, "mono, controller 120"}};
    for (const Profile& profile : profiles) {
        for (const auto& [stop, stopName] : stops) {
            SCOPED_TRACE(std::string(profile.what) + " " + profile.voice + ", " + stopName);
            auto engine = std::make_unique<VireoEngine>();
            engine->lfoHzMode = profile.model != 0;
            engine->prepare(rate);
            engine->setPatch(0, factoryVoice(profile.model, profile.voice));
            engine->setPerformance(stop == Stop::monoAllSoundOff, false, 0.0f);
            for (int note : {60, 64, 67}) engine->noteOn(1, note, 100);
            const auto chord = render(*engine, held);
            ASSERT_GT(rms(std::span(chord).last(4800)), 0.01); // about -30 dBFS or more

            if (stop == Stop::panic) engine->panic();
            else engine->controller(1, 120, 0);
            const auto tail = render(*engine, after);
            EXPECT_EQ(peak(tail), 0.0f); // from the first sample on, as after a panic
            EXPECT_EQ(engine->heldVoices(), 0);
        }
    }
}

// Multi-part mode: an all-sound-off of part 1 while part 2 holds a note. That note sounds on as
// it does on an engine that never played part 1's chord (the chips sum their channels, and the
// resampler and the high-pass are linear, so part 1's share is all that may differ: a sine chord,
// gone within a millisecond and with almost no offset of its own), to within -26 dB.
TEST(VireoEngineAllSoundOff, OtherPartsSoundOnUntouched) {
    Patch sine;
    sine.init();
    const Patch& offsetVoice = factoryVoice(1, "SOLO LEAD");
    const auto start = [&](bool withChord) {
        auto engine = std::make_unique<VireoEngine>();
        engine->lfoHzMode = true;
        engine->multiPart = true;
        engine->prepare(rate);
        engine->setPatch(0, sine);
        engine->setPatch(1, offsetVoice);
        if (withChord)
            for (int note : {60, 64, 67}) engine->noteOn(1, note, 100);
        engine->noteOn(2, 48, 100);
        return engine;
    };
    auto both = start(true);
    auto alone = start(false);
    render(*both, held);
    const auto aloneHeld = render(*alone, held);
    both->controller(1, 120, 0);
    const auto bothTail = render(*both, after);
    const auto aloneTail = render(*alone, after);

    EXPECT_EQ(both->heldVoices(), 1);
    EXPECT_EQ(both->voices[3].note, 48);
    EXPECT_TRUE(both->voices[3].gate);
    std::vector<float> difference(bothTail.size());
    for (std::size_t i = 0; i < difference.size(); ++i) difference[i] = bothTail[i] - aloneTail[i];
    const double level = rms(aloneTail);
    ASSERT_GT(level, 0.01);
    // What is left is the sine chord's own small offset (-70 dBFS) leaving the high-pass; a
    // high-pass set to rest under part 2's note would leave part 2's offset, 15 dB below it.
    EXPECT_LT(rms(std::span(difference).subspan(settled)), level * 0.05) << "part 2 at " << level;
}

} // namespace
} // namespace vr
