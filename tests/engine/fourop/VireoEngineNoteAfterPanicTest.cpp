// A note struck at the same moment as a panic or an all-sound-off (controller 120), when every
// voice was sounding (poly: eight notes, so that no channel is at rest; mono: its one voice): it
// takes a voice that was silenced a moment ago and starts as on a free voice. The chip takes only
// the last key write of a frame, and an attack resumes from the level it finds, so the old note's
// key off must reach the chip first (a frame at least) and, for an attack below full rate, the
// channel must have come to rest; a full-rate attack jumps to full level from anywhere and starts
// at once after that. With a channel at rest the note takes that one and waits for nothing.
#include "VireoEngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vr::test {
namespace {

struct Struck {
    std::uint64_t keyOffFrame = 0; // chip frame count when the stop keyed the channel off
    long keyOnFrame = -1;          // chip frame count when the new note's key on was written
    bool restedFirst = false;      // the channel was idle on the chip at that key on
};

class VireoEngineNoteAfterPanic : public VireoEngineTest {
protected:
    // Plays middle C (poly: and the seven keys above it) for 0.1 s, then the stop and E above
    // middle C at the same sample (and, with `releaseAtOnce`, E's note-off too), and renders up to
    // 20 ms on. At a host rate of 50 kHz every sample generates one chip frame, and a key write
    // made while rendering a sample comes after that frame.
    Struck strike(bool mono, bool slowAttack, bool allSoundOff, bool releaseAtOnce = false) {
        SetUp();
        engine->prepare(50000.0);
        usePatch([&](Patch& p) {
            for (int k = 0; k < 4; ++k) p.data[Patch::opBlockSize * k] = slowAttack ? 12 : 31;
        });
        engine->setPerformance(mono, false, 0.0f);
        for (int n = 0; n < (mono ? 1 : VireoEngine::numVoices); ++n) engine->noteOn(1, 60 + n, 100);
        for (int i = 0; i < 5000; ++i) engine->next();
        writes.clear();
        Struck s;
        s.keyOffFrame = engine->chipFrames;
        if (allSoundOff) engine->controller(1, 120, 0);
        else engine->panic();
        engine->noteOn(1, 64, 100);
        if (releaseAtOnce) engine->noteOff(1, 64);
        const auto keyedOn = [&] {
            const auto events = keyEvents(0);
            if (std::find(events.begin(), events.end(), true) == events.end()) return false;
            s.keyOnFrame = static_cast<long>(engine->chipFrames);
            s.restedFirst = engine->chip.idle(0);
            return true;
        };
        for (int i = 0; i < 1000 && !keyedOn(); ++i) engine->next();
        return s;
    }
};

TEST_F(VireoEngineNoteAfterPanic, KeysOnOnlyOnceTheOldNoteIsGone) {
    for (bool mono : {false, true}) {
        for (bool allSoundOff : {false, true}) {
            for (bool slowAttack : {false, true}) {
                SCOPED_TRACE(std::string(mono ? "mono, " : "poly, ") + (allSoundOff ? "controller 120, " : "panic, ") +
                             (slowAttack ? "slow attack" : "full-rate attack"));
                const Struck s = strike(mono, slowAttack, allSoundOff);
                ASSERT_GE(s.keyOnFrame, 0) << "the new note never started";
                EXPECT_EQ(keyEvents(0).front(), false);
                const long keyedOff = s.keyOnFrame - static_cast<long>(s.keyOffFrame);
                EXPECT_GE(keyedOff, 1);
                if (slowAttack) EXPECT_TRUE(s.restedFirst);
                else EXPECT_LE(keyedOff, 3); // a full-rate attack starts at once
                EXPECT_EQ(engine->voices[0].note, 64);
                EXPECT_EQ(engine->heldVoices(), 1);
            }
        }
    }
}

// Released before it has started, the note still sounds, as long as it was held, and ends.
TEST_F(VireoEngineNoteAfterPanic, ReleasedWhileWaitingSoundsAndEnds) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "poly");
        const Struck s = strike(mono, true, false, true);
        ASSERT_GE(s.keyOnFrame, 0);
        for (int i = 0; i < 50000 && (keyEvents(0).size() < 3 || !engine->chip.idle(0)); ++i) engine->next();
        EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(engine->heldVoices(), 0);
        EXPECT_TRUE(engine->chip.idle(0));
    }
}

// With channels at rest, a note struck with the stop takes one of them and sounds as on an engine
// that has played nothing: the same onset and the same level over its first 5 ms, for attacks from
// full rate to one first heard some 2 ms after its key on (on the voice just silenced it would wait
// for that channel to come to rest, up to 7.7 ms). The fresh engine renders as long before its
// note, so that the chip's envelope clock and LFO stand alike.
TEST(VireoEngineNoteAfterPanicWithIdleChannels, StartsAsOnAFreshEngine) {
    constexpr double rate = 48000.0;
    constexpr int before = 4800;  // 0.1 s of the old note
    constexpr int measured = 240; // the first 5 ms of the new one
    const auto onsetAndLevel = [&](VireoEngine& engine) {
        std::vector<float> out(measured);
        for (auto& x : out) x = engine.next()[0];
        double sum = 0.0;
        for (float x : out) sum += double(x) * x;
        const auto onset = std::ranges::find_if(out, [](float x) { return std::abs(x) > 1e-4f; }) - out.begin();
        return std::pair{static_cast<int>(onset), std::sqrt(sum / measured)};
    };
    for (const int attack : {31, 26, 22, 20}) {
        Patch patch;
        patch.init();
        for (int k = 0; k < 4; ++k) patch.data[Patch::opBlockSize * k] = static_cast<std::uint8_t>(attack);
        const auto prepared = [&] {
            auto engine = std::make_unique<VireoEngine>();
            engine->prepare(rate);
            engine->setPatch(0, patch);
            return engine;
        };
        auto fresh = prepared();
        for (int i = 0; i < before; ++i) fresh->next();
        fresh->noteOn(1, 64, 100);
        const auto [freshOnset, freshLevel] = onsetAndLevel(*fresh);
        ASSERT_GT(freshLevel, 1e-3);
        for (const bool allSoundOff : {false, true}) {
            SCOPED_TRACE("attack rate " + std::to_string(attack) + (allSoundOff ? ", controller 120" : ", panic"));
            auto engine = prepared();
            engine->noteOn(1, 60, 100);
            for (int i = 0; i < before; ++i) engine->next();
            if (allSoundOff) engine->controller(1, 120, 0);
            else engine->panic();
            engine->noteOn(1, 64, 100);
            const auto [onset, level] = onsetAndLevel(*engine);
            EXPECT_EQ(onset, freshOnset);
            EXPECT_NEAR(20.0 * std::log10(level / freshLevel), 0.0, 0.5);
        }
    }
}

} // namespace
} // namespace vr::test
