// Every four-operator factory voice sounds at middle C through the four-operator engine: loud
// enough, never clipping, without DC offset, and silent within a few seconds of key up. On each
// model's own LFO speed scale, the vibrato, tremolo or sweep a voice is meant to have runs at the
// rate its description intends, and the modulation wheel brings in vibrato where a player would
// reach for it.
#include "Audition.h"
#include "Modulation.h"

#include "../../../tools/voicegen/FourOpBanks.h"
#include "../../../tools/voicegen/KorgVoices.h"

#include "fourop/FactoryVoices.h"
#include "fourop/VireoEngine.h"
#include "korg/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace {

constexpr std::array<int, 8> models{0, 1, 2, 3, 4, 5, 8, 9}; // 9: the list the DX27 and DX100 share

TEST(FourOpAudition, EveryVoiceSounds) {
    auto engine = std::make_unique<vr::VireoEngine>();
    for (int model : models) {
        const auto& list = vr::modelFactoryPatches(model);
        for (std::size_t i = 0; i < list.size(); i += audition::stride) {
            engine->prepare(audition::rate);
            engine->setPatch(0, list[i]);
            const auto r = audition::play(*engine);
            const std::string who = std::string(vr::modelName(model)) + " #" + std::to_string(i + 1) + " " + list[i].name();
            audition::expectSounds(r, who);
        }
    }
}

using voicegen::Motion;

// What a voice's description says about its LFO.
struct Intent {
    Motion motion = Motion::none;
    double hz = 0;      // intended LFO rate
    bool wheel = false; // the wheel is meant to bring in vibrato
};

std::vector<Intent> intents(int model) {
    std::vector<Intent> list;
    if (model == 4 || model == 5) {
        // A Korg voice plays its vibrato at full pitch sensitivity already, so the wheel has no
        // room left to deepen it.
        for (const auto& k : model == 4 ? voicegen::korg707Voices() : voicegen::korgDS8Voices()) {
            Intent i;
            i.hz = korgfm::lfoHz[std::size_t(k.lfoFreq)];
            if (k.lfoWave == 3 && (k.pitchDepth > 0 || k.ampDepth > 0)) {
                i.motion = Motion::random;
            } else if (k.pitchDepth >= 20) {
                i.motion = Motion::sweep;
            } else if (k.pitchDepth > 0) {
                i.motion = Motion::vibrato;
            } else if (k.ampDepth > 0) {
                i.motion = i.hz < 2.0 ? Motion::swell : Motion::tremolo;
            }
            list.push_back(i);
        }
        return list;
    }
    for (const auto& v : voicegen::fourOpModelVoices(model)) list.push_back({v.motion, v.lfoHz, v.wheelVibrato});
    return list;
}

const char* motionName(Motion m) {
    switch (m) {
    case Motion::vibrato: return "vibrato";
    case Motion::tremolo: return "tremolo";
    case Motion::sweep: return "sweep";
    case Motion::swell: return "swell";
    case Motion::random: return "random";
    default: return "wheel";
    }
}

// One voice with LFO depth: what its description intends and what the audio shows.
struct Row {
    int model = 0;
    std::size_t index = 0;
    std::string name;
    Intent intent;
    modulation::Wobble motion;      // the rate check: the resting motion, or the wheel's vibrato
    const char* unit = "c";
    modulation::Wobble rest, wheel; // pitch wobble with the wheel down and at 127 (wheel voices)
};

// Middle C held for `seconds` on a new engine, so that the free-running LFO always starts from
// the same phase and every measurement repeats exactly.
std::vector<float> render(int model, const vr::Patch& patch, int wheel, double seconds) {
    auto engine = std::make_unique<vr::VireoEngine>();
    engine->lfoHzMode = model != 0;
    engine->prepare(audition::rate);
    engine->setPatch(0, patch);
    engine->controller(1, 1, wheel);
    engine->noteOn(1, 60, 100);
    std::vector<float> x(std::size_t(seconds * audition::rate));
    for (float& s : x) {
        const auto frame = engine->next();
        s = 0.5f * (frame[0] + frame[1]);
    }
    return x;
}

constexpr double settle = 0.3; // seconds of attack left out of every measurement

modulation::Wobble pitchWobble(const std::vector<float>& x, double lowest = 2.0) {
    // A vibrato moves every partial by the same number of cents; a low one stays within reach
    // of the tracker for the widest ones.
    const double partial = modulation::strongestPartial(x, std::size_t(settle * audition::rate), audition::rate, 1100.0);
    const auto level = modulation::levelDb(x, audition::rate);
    return modulation::wobble(modulation::audible(modulation::pitchCents(x, partial, audition::rate), level, settle), lowest);
}

bool near(double measured, double intended) { return std::abs(measured / intended - 1.0) <= 0.2; }

Row measure(int model, std::size_t index, const vr::Patch& patch, const Intent& intent) {
    Row row;
    row.model = model;
    row.index = index;
    row.name = patch.name();
    row.intent = intent;
    const double cycles = intent.motion == Motion::sweep ? 6.0 : 3.2; // wide sweeps track less cleanly
    const double seconds = settle + std::max(0.7, cycles / std::max(intent.hz, 0.05));
    const auto still = render(model, patch, 0, seconds);
    const auto level = modulation::levelDb(still, audition::rate);
    switch (intent.motion) {
    case Motion::vibrato: row.motion = pitchWobble(still); break;
    case Motion::sweep:
        // The depth as the strongest peak of each frame, which copes with a sweep of several
        // semitones but resolves no finer than some 50 cents; the rate as the repetition of the
        // whole spectrum. A narrower sweep is followed on one partial.
        row.motion = modulation::wobble(modulation::audible(modulation::peakCents(still, audition::rate, 40.0, 8000.0), level, settle));
        if (row.motion.peakToPeak < 200.0) {
            row.motion = pitchWobble(still, 0.0);
        } else {
            row.motion.hz = modulation::sweepRate(still, audition::rate, settle, 4000.0);
            // When the strongest peak hops between partials, one partial followed through the
            // sweep tells its depth, provided it moves at the same rate.
            const auto followed = pitchWobble(still, 0.0);
            if (followed.peakToPeak < 400.0 && near(followed.hz, row.motion.hz)) row.motion.peakToPeak = followed.peakToPeak;
        }
        break;
    case Motion::tremolo:
    case Motion::swell:
        row.motion = modulation::wobble(modulation::audible(level, level, settle), intent.motion == Motion::tremolo ? 2.0 : 0.0);
        row.unit = "dB";
        break;
    default: break;
    }
    if (intent.wheel) {
        row.rest = intent.motion == Motion::vibrato ? row.motion : pitchWobble(still);
        row.wheel = pitchWobble(render(model, patch, 127, seconds));
        if (intent.motion == Motion::none) row.motion = row.wheel;
    }
    return row;
}

// Every model's voices with LFO depth (or meant for the wheel), measured. The renders take long,
// so slices of each list are shared out among a few threads.
std::vector<Row> measureAll() {
    struct Slice {
        int model;
        std::size_t begin, end;
        std::vector<Row> rows;
    };
    std::map<int, std::vector<Intent>> intent;
    std::vector<Slice> slices;
    for (int model : models) {
        const auto& list = vr::modelFactoryPatches(model); // decoded here, before the threads start
        intent[model] = intents(model);
        if (intent[model].size() != list.size()) throw std::logic_error("descriptions do not match the voice list");
        for (std::size_t begin = 0; begin < list.size(); begin += 16)
            slices.push_back({model, begin, std::min(begin + 16, list.size()), {}});
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < slices.size(); k = next++) {
            Slice& s = slices[k];
            const auto& list = vr::modelFactoryPatches(s.model);
            for (std::size_t i = s.begin; i < s.end; ++i) {
                const auto& p = list[i].data;
                const Intent& meant = intent.at(s.model)[i];
                if (i % audition::stride != 0 || (p[56] == 0 && p[57] == 0 && !meant.wheel)) continue;
                s.rows.push_back(measure(s.model, i, list[i], meant));
            }
        }
    };
    std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (auto& t : threads) t = std::thread(work);
    for (auto& t : threads) t.join();
    std::vector<Row> all;
    for (const auto& s : slices) all.insert(all.end(), s.rows.begin(), s.rows.end());
    return all;
}

std::string who(const Row& r) {
    return std::string(vr::modelName(r.model)) + " #" + std::to_string(r.index + 1) + " " + r.name;
}

// Two tables over every model and voice, measured from the audio in one pass (the renders are
// shared). First: each voice with LFO depth moves at the rate its description intends (within
// 20 %), measured from the rendered pitch (vibrato, sweeps; for voices that rest still, the
// vibrato of the wheel at 127) or level (tremolo, swells) on its own model's LFO speed scale;
// random steps have no rate to hear. Second: on the voices meant for it, the wheel at 127 adds at
// least 10 cents of vibrato, peak to peak, at 3-8 Hz.
TEST(FourOpAudition, LfoRatesAndWheelVibrato) {
    const auto rows = measureAll();
    std::printf("%-9s %4s %-10s %-8s %9s %9s %9s\n", "model", "#", "voice", "motion", "intended", "measured", "depth");
    int checked = 0;
    for (const auto& r : rows) {
        std::printf("%-9s %4zu %-10s %-8s %7.2f Hz %6.2f Hz %6.1f %s\n", vr::modelName(r.model), r.index + 1, r.name.c_str(),
                    motionName(r.intent.motion), r.intent.hz, r.motion.hz, r.motion.peakToPeak, r.unit);
        if (r.intent.motion == Motion::random || (r.intent.motion == Motion::none && !r.intent.wheel)) continue;
        ++checked;
        EXPECT_TRUE(near(r.motion.hz, r.intent.hz)) << who(r) << ": " << r.motion.hz << " Hz, meant " << r.intent.hz;
        if (r.intent.motion != Motion::none) {
            EXPECT_GE(r.motion.peakToPeak, std::string(r.unit) == "dB" ? 1.0 : 8.0) << who(r) << " barely moves";
        }
    }
    EXPECT_GT(checked, 500 / audition::stride);

    std::printf("\n%-9s %4s %-10s %9s %9s %9s\n", "model", "#", "voice", "rest", "wheel", "rate");
    checked = 0;
    for (const auto& r : rows) {
        if (!r.intent.wheel) continue;
        ++checked;
        std::printf("%-9s %4zu %-10s %7.1f c %7.1f c %6.2f Hz\n", vr::modelName(r.model), r.index + 1, r.name.c_str(),
                    r.rest.peakToPeak, r.wheel.peakToPeak, r.wheel.hz);
        EXPECT_GE(r.wheel.peakToPeak - r.rest.peakToPeak, 10.0) << who(r);
        EXPECT_TRUE(r.wheel.hz >= 3.0 && r.wheel.hz <= 8.0) << who(r) << ": " << r.wheel.hz << " Hz";
    }
    EXPECT_GT(checked, 400 / audition::stride);
}

} // namespace
