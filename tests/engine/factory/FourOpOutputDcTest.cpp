// The four-operator output carries no DC, as the instruments' AC-coupled outputs carry none: every
// factory voice of every model, a three-note chord held for 2 s, has a mean over its last second
// below -40 dBFS on both sides (the chip's one-sided waveforms give a carrier on them an offset of
// more than half its level; what is left after the output's high-pass is the slow tremolo of a few
// voices).
#include "FourOpVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double rate = 44100.0;
constexpr double limit = -40.0; // dBFS

struct Row {
    double mean[2] = {}; // of the last second, per side
    double rms = 0;      // of both seconds, left
};

Row chord(const fourop::Voice& v) {
    auto engine = fourop::engineFor(v, rate);
    for (int note : {60, 64, 67}) engine->noteOn(1, note, 100);
    const int second = static_cast<int>(rate);
    Row row;
    double sum[2] = {}, square = 0;
    for (int i = 0; i < 2 * second; ++i) {
        const auto frame = engine->next();
        square += double(frame[0]) * frame[0];
        if (i < second) continue;
        sum[0] += frame[0];
        sum[1] += frame[1];
    }
    row.mean[0] = sum[0] / second;
    row.mean[1] = sum[1] / second;
    row.rms = std::sqrt(square / (2 * second));
    return row;
}

TEST(FourOpOutputDc, EveryFactoryVoiceHeldAsAChordHasNoOffset) {
    const auto voices = fourop::allVoices();
    const auto rows = fourop::measureAll<Row>(voices, chord);
    std::printf("%-9s %6s %10s %12s  %s\n", "model", "voices", "above -40", "worst dBFS", "worst voice");
    int sounding = 0;
    for (int model : fourop::models) {
        int count = 0, above = 0;
        double worst = -300;
        std::string worstVoice;
        for (std::size_t k = 0; k < voices.size(); ++k) {
            if (voices[k].model != model) continue;
            ++count;
            const Row& r = rows[k];
            sounding += r.rms > 1e-3;
            const double db = audition::dbfs(std::max(std::abs(r.mean[0]), std::abs(r.mean[1])));
            above += db >= limit;
            if (db > worst) {
                worst = db;
                worstVoice = voices[k].who;
            }
            EXPECT_LT(db, limit) << voices[k].who << ": mean " << r.mean[0] << " / " << r.mean[1] << ", rms " << r.rms;
        }
        std::printf("%-9s %6d %10d %12.1f  %s\n", vr::modelName(model), count, above, worst, worstVoice.c_str());
    }
    // The chords are heard: the offset is not gone with the sound.
    EXPECT_GT(sounding, static_cast<int>(voices.size()) * 9 / 10);
}

} // namespace
