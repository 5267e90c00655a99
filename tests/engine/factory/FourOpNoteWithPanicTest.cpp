// A note struck at the same moment as an all-sound-off (controller 120) or a panic (a voice load
// makes one) on a voice that is sounding starts as it does on a free voice: for every factory voice
// of every model, its first 0.2 s are within 3 dB of the same note on an engine that has played
// nothing. The chip takes only the last key write of a frame, so a key on written together with
// the panic's key off would carry the old note's envelope on instead of starting the new note.
#include "FourOpVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double rate = 48000.0;
constexpr int before = 24000; // samples of the old note (0.5 s)
constexpr int measured = 9600; // samples of the new note compared (0.2 s)
constexpr double tolerance = 3.0; // dB
constexpr double audible = 1e-3;  // rms of a fresh note below this is not compared

enum Stop { allSoundOff, panic, stops };
constexpr const char* stopNames[stops] = {"controller 120", "panic"};

struct Row {
    double fresh = 0;          // rms of the new note on an engine that has played nothing
    double struck[stops] = {}; // rms of the new note struck with the stop
};

double rmsOf(vr::VireoEngine& engine) {
    double sum = 0;
    for (int i = 0; i < measured; ++i) {
        const float x = engine.next()[0];
        sum += double(x) * x;
    }
    return std::sqrt(sum / measured);
}

Row strike(const fourop::Voice& v) {
    Row row;
    // The fresh engine waits as long, so that the chip's LFO and envelope clock stand as on the other.
    auto fresh = fourop::engineFor(v, rate);
    for (int i = 0; i < before; ++i) fresh->next();
    fresh->noteOn(1, 60, 100);
    row.fresh = rmsOf(*fresh);

    auto sounding = fourop::engineFor(v, rate);
    sounding->noteOn(1, 60, 100);
    for (int i = 0; i < before; ++i) sounding->next();
    for (int stop = 0; stop < stops; ++stop) {
        auto engine = std::make_unique<vr::VireoEngine>(*sounding);
        if (stop == allSoundOff) engine->controller(1, 120, 0);
        else engine->panic();
        engine->noteOn(1, 60, 100);
        row.struck[stop] = rmsOf(*engine);
    }
    return row;
}

TEST(FourOpNoteWithPanic, StartsAsOnAFreeVoiceForEveryFactoryVoice) {
    const auto voices = fourop::allVoices();
    const auto rows = fourop::measureAll<Row>(voices, strike);
    std::printf("%-9s %6s %8s", "model", "voices", "audible");
    for (const char* name : stopNames) std::printf(" | %-14s %-9s", name, "within 3");
    std::printf("\n");
    int compared = 0;
    for (int model : fourop::models) {
        int count = 0, audibleCount = 0, within[stops] = {};
        double worst[stops] = {};
        for (std::size_t k = 0; k < voices.size(); ++k) {
            if (voices[k].model != model) continue;
            ++count;
            const Row& r = rows[k];
            if (r.fresh < audible) continue;
            ++audibleCount;
            for (int stop = 0; stop < stops; ++stop) {
                const double db = 20.0 * std::log10(std::max(r.struck[stop], 1e-9) / r.fresh);
                if (std::abs(db) > std::abs(worst[stop])) worst[stop] = db;
                within[stop] += std::abs(db) <= tolerance;
                EXPECT_LE(std::abs(db), tolerance) << voices[k].who << ", " << stopNames[stop] << ": " << db << " dB";
            }
        }
        compared += audibleCount;
        std::printf("%-9s %6d %8d", vr::modelName(model), count, audibleCount);
        for (int stop = 0; stop < stops; ++stop) std::printf(" | %+8.1f dB %9d", worst[stop], within[stop]);
        std::printf("\n");
    }
    EXPECT_GT(compared, static_cast<int>(voices.size()) * 9 / 10);
}

} // namespace
