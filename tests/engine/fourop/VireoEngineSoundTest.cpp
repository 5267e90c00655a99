// Rendered sound of the four-operator engine on the emulated chip: the pitch of middle C at the
// usual host rates, the fade after note off, silence after panic, and the stereo centre.
#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vr {
namespace {

std::vector<float> renderLeft(VireoEngine& engine, int samples, std::vector<float>* right = nullptr) {
    std::vector<float> out(static_cast<std::size_t>(samples));
    for (auto& s : out) {
        const auto frame = engine.next();
        s = frame[0];
        if (right) right->push_back(frame[1]);
    }
    return out;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Frequency from the rising zero crossings, each located by linear interpolation.
double zeroCrossingFrequency(const std::vector<float>& x, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - first);
}

TEST(VireoEngineSound, MiddleCOfTheInitialVoiceIsInTune) {
    constexpr double middleC = 261.6255653;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        auto engine = std::make_unique<VireoEngine>();
        engine->prepare(rate);
        engine->noteOn(1, 60, 127);
        renderLeft(*engine, static_cast<int>(rate * 0.05)); // past the attack and resampler delay
        const auto tone = renderLeft(*engine, static_cast<int>(rate * 0.5));
        ASSERT_GT(rms(tone), 0.01);
        const double hz = zeroCrossingFrequency(tone, rate);
        EXPECT_NEAR(1200.0 * std::log2(hz / middleC), 0.0, 3.0) << hz << " Hz";
    }
}

TEST(VireoEngineSound, StolenHeldVoiceStartsItsEnvelopeAgain) {
    // A percussive voice: the carrier decays to silence while the key is held.
    Patch p;
    p.init();
    p.data[13 * 3 + 1] = 14; // OP1 first decay rate
    p.data[13 * 3 + 4] = 0;  // down to the lowest level
    auto engine = std::make_unique<VireoEngine>();
    engine->prepare(48000.0);
    engine->setPatch(0, p);

    engine->noteOn(1, 60, 100);
    renderLeft(*engine, 240); // resampler delay
    const double fresh = rms(renderLeft(*engine, 960));
    ASSERT_GT(fresh, 0.01);
    for (int n = 1; n < 8; ++n) engine->noteOn(1, 60 + n, 100);
    renderLeft(*engine, 96000);
    ASSERT_LT(rms(renderLeft(*engine, 960)), fresh * 0.05); // all eight held notes have decayed

    engine->noteOn(1, 72, 100); // steals voice 0, whose key is still down
    renderLeft(*engine, 240);
    EXPECT_GT(rms(renderLeft(*engine, 960)), fresh * 0.5);
}

TEST(VireoEngineSound, NoteFadesAfterNoteOffAndStopsAtPanic) {
    auto engine = std::make_unique<VireoEngine>();
    engine->prepare(48000.0);
    engine->noteOn(1, 60, 100);
    std::vector<float> right;
    const auto held = renderLeft(*engine, 9600, &right);
    const double heldLevel = rms(held);
    ASSERT_GT(heldLevel, 0.01);
    EXPECT_EQ(held, right); // both outputs carry every channel: the voice sits in the centre

    engine->noteOff(1, 60);
    const auto fading = renderLeft(*engine, 4800);
    const auto faded = renderLeft(*engine, 48000);
    EXPECT_LT(rms(fading), heldLevel);
    EXPECT_LT(rms({faded.end() - 4800, faded.end()}), heldLevel * 0.001);

    // A held note, then panic: silence from the very next sample.
    engine->noteOn(1, 64, 127);
    engine->noteOn(1, 67, 127);
    ASSERT_GT(rms(renderLeft(*engine, 4800)), 0.01);
    engine->panic();
    for (float s : renderLeft(*engine, 4800)) ASSERT_EQ(s, 0.0f);
}

} // namespace
} // namespace vr
