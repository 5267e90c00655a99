// Every four-operator factory voice on voices that have played before, measured as a listener
// hears it. A short note (1 ms, the length of a one-tick drum note in a MIDI file, and 2.5 ms) on
// an engine whose eight voices have all played and rung out sounds as on an engine that has played
// nothing: the same peak within 1 dB, and an onset no later. A note that steals a sounding voice
// (at a 50 kHz host rate, one chip frame per sample) is the old note faded out plus the new note as
// it starts on a free voice, and its onset is no sharper than that free onset, for every voice,
// slow attacks and feedback 7 among them.
#include "FourOpVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using fourop::allVoices;
using fourop::engineFor;
using fourop::measureAll;
using fourop::models;
using fourop::preparedEngine;
using fourop::Voice;

float left(vr::VireoEngine& engine) { return engine.next()[0]; }

// ---------------------------------------------------------------------------------------------
// Short notes

constexpr double shortRate = 48000.0;
constexpr std::array<int, 2> shortLengths{48, 120}; // 1 ms and 2.5 ms at 48 kHz

struct ShortNote {
    double peak = 0; // largest sample from the note-on to 30 ms after its note-off
    int onset = -1;  // samples from the note-on until the note first reaches a tenth of the reference peak
};

// Middle C for `length` samples and 30 ms after, from the engine's current state.
std::vector<float> shortNote(vr::VireoEngine& engine, int length) {
    std::vector<float> x(static_cast<std::size_t>(length + 0.03 * shortRate));
    engine.noteOn(1, 60, 100);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i == static_cast<std::size_t>(length)) engine.noteOff(1, 60);
        x[i] = left(engine);
    }
    return x;
}

ShortNote measureShort(const std::vector<float>& x, double reference) {
    ShortNote r;
    for (std::size_t i = 0; i < x.size(); ++i) {
        r.peak = std::max(r.peak, double(std::abs(x[i])));
        if (r.onset < 0 && std::abs(x[i]) >= 0.1 * reference) r.onset = static_cast<int>(i);
    }
    return r;
}

// The voice that plays the eight earlier notes: the initial voice with the fastest release, so
// that they ring out within 10 ms whatever the voice under test (whose own release can take
// seconds).
vr::Patch quickVoice() {
    vr::Patch p;
    p.init();
    for (int k = 0; k < 4; ++k) p.data[vr::Patch::opBlockSize * k + 3] = 15;
    return p;
}

struct ShortRow {
    std::array<ShortNote, 2> fresh, used; // per length
    bool rangOut = false;
};

ShortRow shortNotes(const Voice& v) {
    // Eight notes on all eight voices, let go and left to ring out until every chip channel is
    // idle; then the voice under test comes in.
    static const vr::Patch earlier = quickVoice();
    auto used = preparedEngine(shortRate);
    used->lfoHzMode = v.model != 0;
    used->setPatch(0, earlier);
    for (int k = 0; k < 8; ++k) used->noteOn(1, 48 + 2 * k, 100);
    long samples = 0;
    for (; samples < long(0.01 * shortRate); ++samples) left(*used);
    for (int k = 0; k < 8; ++k) used->noteOff(1, 48 + 2 * k);
    const auto idle = [&] {
        for (int c = 0; c < 8; ++c)
            if (!used->chip.idle(c)) return false;
        return true;
    };
    while (samples < long(0.1 * shortRate) && !idle())
        for (int i = 0; i < 48; ++i, ++samples) left(*used);
    ShortRow row;
    row.rangOut = idle();

    // An engine that has played nothing for as long, so that the chip's envelope clock and LFO
    // stand where they stand on the used one.
    auto fresh = preparedEngine(shortRate);
    fresh->lfoHzMode = v.model != 0;
    fresh->setPatch(0, earlier);
    for (long i = 0; i < samples; ++i) left(*fresh);
    used->setPatch(0, *v.patch);
    fresh->setPatch(0, *v.patch);
    // The output's high-pass still carries the earlier notes' offset as it fades; the fresh engine
    // takes it over, so that what differs is the chip's voices alone.
    fresh->dcBlocker = used->dcBlocker;

    for (std::size_t n = 0; n < shortLengths.size(); ++n) {
        auto freshCopy = std::make_unique<vr::VireoEngine>(*fresh);
        auto usedCopy = std::make_unique<vr::VireoEngine>(*used);
        const auto freshNote = shortNote(*freshCopy, shortLengths[n]);
        const auto usedNote = shortNote(*usedCopy, shortLengths[n]);
        row.fresh[n] = measureShort(freshNote, measureShort(freshNote, 0).peak);
        row.used[n] = measureShort(usedNote, row.fresh[n].peak);
    }
    return row;
}

constexpr double audible = 0.001; // -60 dBFS

TEST(FourOpVoiceReuse, ShortNotesOnUsedVoicesSoundAsOnAFreshEngine) {
    const auto voices = allVoices();
    const auto rows = measureAll<ShortRow>(voices, shortNotes);

    struct Count {
        int voices = 0, audible = 0, same = 0, notLater = 0;
    };
    std::printf("%-9s %6s | %-27s | %-27s\n", "", "", "1 ms note", "2.5 ms note");
    std::printf("%-9s %6s | %8s %9s %8s | %8s %9s %8s\n", "model", "voices", "audible", "same peak", "in time",
                "audible", "same peak", "in time");
    std::array<Count, 2> total{};
    for (int model : models) {
        std::array<Count, 2> count{};
        for (std::size_t k = 0; k < voices.size(); ++k) {
            if (voices[k].model != model) continue;
            const ShortRow& r = rows[k];
            EXPECT_TRUE(r.rangOut) << voices[k].who << ": the eight notes did not ring out";
            for (std::size_t n = 0; n < shortLengths.size(); ++n) {
                const ShortNote& fresh = r.fresh[n];
                const ShortNote& used = r.used[n];
                ++count[n].voices;
                if (fresh.peak < audible) continue;
                ++count[n].audible;
                const double db = audition::dbfs(used.peak) - audition::dbfs(fresh.peak);
                const bool same = std::abs(db) <= 1.0;
                const bool inTime = used.onset >= 0 && used.onset <= fresh.onset;
                count[n].same += same;
                count[n].notLater += inTime;
                EXPECT_TRUE(same) << voices[k].who << ", " << shortLengths[n] << " samples: " << db << " dB";
                EXPECT_TRUE(inTime) << voices[k].who << ", " << shortLengths[n] << " samples: onset " << used.onset
                                    << ", fresh " << fresh.onset;
            }
        }
        std::printf("%-9s %6d | %8d %9d %8d | %8d %9d %8d\n", vr::modelName(model), count[0].voices, count[0].audible,
                    count[0].same, count[0].notLater, count[1].audible, count[1].same, count[1].notLater);
        for (std::size_t n = 0; n < 2; ++n) {
            total[n].voices += count[n].voices;
            total[n].audible += count[n].audible;
            total[n].same += count[n].same;
            total[n].notLater += count[n].notLater;
        }
    }
    std::printf("%-9s %6d | %8d %9d %8d | %8d %9d %8d\n", "all", total[0].voices, total[0].audible, total[0].same,
                total[0].notLater, total[1].audible, total[1].same, total[1].notLater);
    // Nearly every voice is heard in a millisecond.
    EXPECT_GT(total[0].audible, total[0].voices * 3 / 5);
}

// ---------------------------------------------------------------------------------------------
// Stolen onsets

constexpr double stealRate = 50000.0; // one chip frame per sample
constexpr int stealAt = 2500;         // samples: 50 ms into the old note
constexpr int quietChannel = 2;       // MIDI channel of a part whose volume is 0
constexpr int window = 1000;          // samples compared after the new note's key on (20 ms)

// The engine of a steal: the old note plays on voice 0 of the audible part and seven held notes on
// a part whose volume is 0 (they keep the other voices busy but add nothing), so that the new
// note, on the audible part, steals voice 0.
std::unique_ptr<vr::VireoEngine> busyEngine(const Voice& v) {
    auto engine = engineFor(v, stealRate);
    engine->multiPart = true;
    engine->setPatch(quietChannel - 1, *v.patch);
    engine->controller(quietChannel, 7, 0);
    return engine;
}

// Gain of the fade of a stolen note on its n-th chip frame (n = 1 for the frame generated with the
// note-on's sample): a smoothstep from 1 down to 0 over the engine's fade length.
float fadeGain(int n) {
    if (n <= 0) return 1.0f;
    if (n >= vr::VireoEngine::stealFadeFrames) return 0.0f;
    const float t = static_cast<float>(n) / vr::VireoEngine::stealFadeFrames;
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

// The left chip frame that the engine's last output sample generated (at a 50 kHz host rate every
// sample generates exactly one).
float newestFrame(const vr::VireoEngine& engine) {
    return engine.history[(engine.historyPos + vr::VireoEngine::historySize - 1) % vr::VireoEngine::historySize][0];
}

// Chip frames from a stolen note's note-on until its key on at the latest: its fade, then as long as
// the fastest release takes to bring the old note from full level to the bottom.
constexpr int longestWait = vr::VireoEngine::stealFadeFrames + vr::VireoEngine::stealRestFrames;

struct StealRow {
    bool fastAttack = false; // every operator attacks at full rate (its key on jumps to full level)
    int keyOn = -1;          // chip frame count when the new note's key on was written
    int rest = -1;           // chip frame count when the stolen channel was first idle on the chip
    double difference = 1;   // largest |stolen - (faded old + free new)|, relative to the peak
    double stolenStep = 0, freeStep = 0; // largest sample-to-sample steps from the key on
};

// The engine's chip frame count at the first key-on write of chip channel 0 that it sees.
struct KeyOnWatch {
    vr::VireoEngine* engine = nullptr;
    long frame = -1;
};

bool fastAttack(const vr::Patch& p) {
    bool fast = true;
    for (int k = 0; k < 4; ++k) fast &= p.data[vr::Patch::opBlockSize * k] == 31;
    return fast;
}

StealRow steal(const Voice& v) {
    StealRow row;
    row.fastAttack = fastAttack(*v.patch);

    constexpr int oldNote = 60, newNote = 67;
    auto stolen = busyEngine(v);
    stolen->noteOn(1, oldNote, 100);
    for (int k = 0; k < 7; ++k) stolen->noteOn(quietChannel, 50 + 3 * k, 100);
    // The rendered output, and the old note's chip frames: before the steal and, left to play on
    // without it, through its fade.
    std::vector<float> s(stealAt + longestWait + window), old(stealAt + vr::VireoEngine::stealFadeFrames, 0.0f);
    for (int i = 0; i < stealAt; ++i) {
        s[i] = left(*stolen);
        old[i] = newestFrame(*stolen);
    }
    auto alone = std::make_unique<vr::VireoEngine>(*stolen);

    KeyOnWatch watch{stolen.get()};
    stolen->chip.observeWrites(
        [](void* context, std::uint8_t address, std::uint8_t data) {
            auto& w = *static_cast<KeyOnWatch*>(context);
            if (address == 0x20 && (data & 0x40) && w.frame < 0) w.frame = static_cast<long>(w.engine->chipFrames);
        },
        &watch);
    stolen->noteOn(1, newNote, 100);
    for (std::size_t i = stealAt; i < s.size(); ++i) {
        s[i] = left(*stolen);
        if (row.rest < 0 && stolen->chip.idle(0)) row.rest = static_cast<int>(stolen->chipFrames);
    }
    for (std::size_t i = stealAt; i < old.size(); ++i) {
        left(*alone);
        old[i] = newestFrame(*alone);
    }
    if (watch.frame < 0) return row; // the new note never started
    row.keyOn = static_cast<int>(watch.frame);
    if (row.keyOn + window > static_cast<int>(s.size())) return row; // too late to be compared

    // The new note on a free voice of an engine that has played nothing, keyed on at the same frame.
    auto free = engineFor(v, stealRate);
    std::vector<float> f(s.size(), 0.0f);
    for (int i = 0; i < row.keyOn; ++i) f[i] = left(*free);
    free->noteOn(1, newNote, 100);
    for (std::size_t i = row.keyOn; i < f.size(); ++i) f[i] = left(*free);

    // The old note as the engine fades it: each chip frame at its gain, then through the engine's
    // output kernel (at this host rate every sample takes the same row of taps, tap k weighing the
    // frame k samples back) and its high-pass, which the free engine's note passes on its own.
    const float* taps = stolen->sincTable[std::clamp(static_cast<int>(stolen->phase * vr::VireoEngine::sincRows), 0,
                                                     vr::VireoEngine::sincRows - 1)];
    const auto fadedOld = [&](int i) {
        double sum = 0;
        for (int k = 0; k < vr::VireoEngine::sincTaps && k <= i; ++k)
            if (i - k < static_cast<int>(old.size())) sum += taps[k] * fadeGain(i - k - stealAt + 1) * old[i - k];
        return sum;
    };
    const int end = row.keyOn + window;
    std::vector<float> oldHeard(static_cast<std::size_t>(end));
    vr::DcBlocker highPass;
    highPass.prepare(stealRate);
    for (int i = 0; i < end; ++i) oldHeard[i] = highPass.process({float(fadedOld(i)), 0.0f})[0];
    double peak = 0, largest = 0;
    for (int i = stealAt - 50; i < end; ++i) {
        const double expected = oldHeard[i] + f[i];
        peak = std::max(peak, std::abs(expected));
        largest = std::max(largest, std::abs(s[i] - expected));
    }
    row.difference = peak > 0 ? largest / peak : 0;
    for (int i = row.keyOn + 1; i < end; ++i) {
        row.stolenStep = std::max(row.stolenStep, double(std::abs(s[i] - s[i - 1])));
        row.freeStep = std::max(row.freeStep, double(std::abs(f[i] - f[i - 1])));
    }
    return row;
}

// Median and largest of a list of key-on delays, in ms at the 50 kHz host rate ("-" when empty).
std::string lateness(std::vector<int> frames) {
    if (frames.empty()) return "-";
    std::sort(frames.begin(), frames.end());
    char text[32];
    std::snprintf(text, sizeof text, "%.2f / %.2f", frames[frames.size() / 2] / 50.0, frames.back() / 50.0);
    return text;
}

// Every voice, whatever its attack: a voice whose operators all attack at full rate jumps to full
// level at its key on from wherever its envelopes stood, and keys on as soon as operator 1's feedback
// has forgotten the old note; a voice with a slower attack keys on once the old note has released
// to the bottom on the chip, so that its attack starts from silence, as on a free voice. The table
// also gives how late the new notes key on after their note-on (median / worst, ms), by attack.
TEST(FourOpVoiceReuse, StolenNoteIsTheFadedOldNotePlusTheNewNoteAsOnAFreeVoice) {
    // Under the sanitizers: besides the sample, every feedback-7 voice and every third slow attack.
    const auto voices = allVoices([](const vr::Patch& p, std::size_t i) {
        return p.data[53] == 7 || (!fastAttack(p) && i % 3 == 0);
    });
    const auto rows = measureAll<StealRow>(voices, steal);
    std::printf("%-9s %6s %11s %10s %8s %8s %10s | %-13s %-13s\n", "model", "voices", "slow attack", "feedback 7",
                "matching", "worst", "step ratio", "late, fast", "late, slow");
    int all = 0, allSlow = 0, allFeedback7 = 0, allMatching = 0;
    std::vector<int> allFastLate, allSlowLate;
    for (int model : models) {
        int count = 0, slow = 0, feedback7 = 0, matching = 0;
        double worst = 0, worstStep = 0;
        std::vector<int> fastLate, slowLate;
        for (std::size_t k = 0; k < voices.size(); ++k) {
            if (voices[k].model != model) continue;
            const StealRow& r = rows[k];
            const int feedback = voices[k].patch->data[53];
            ++count;
            slow += !r.fastAttack;
            feedback7 += feedback == 7;
            ASSERT_GE(r.keyOn, 0) << voices[k].who << ": the stealing note never started";
            const int late = r.keyOn - stealAt;
            ASSERT_LE(late, longestWait) << voices[k].who << ": keyed on too late to be compared";
            (r.fastAttack ? fastLate : slowLate).push_back(late);
            // A slower attack keys on as soon as the old note has come to rest, no later.
            if (!r.fastAttack) {
                EXPECT_EQ(r.keyOn, r.rest) << voices[k].who << ": keyed on at " << r.keyOn << ", channel idle from "
                                           << r.rest;
            }
            worst = std::max(worst, r.difference);
            if (r.freeStep > 0) worstStep = std::max(worstStep, r.stolenStep / r.freeStep);
            const bool match = r.difference <= 0.005;
            matching += match;
            EXPECT_TRUE(match) << voices[k].who << " (feedback " << feedback << ", "
                               << (r.fastAttack ? "fast" : "slow") << " attack): differs by "
                               << 100 * r.difference << " % of the peak";
            EXPECT_LE(r.stolenStep, r.freeStep * 1.001 + 1e-6)
                << voices[k].who << " (feedback " << feedback << "): onset step " << r.stolenStep << ", free "
                << r.freeStep;
        }
        std::printf("%-9s %6d %11d %10d %8d %7.4f%% %10.3f | %-13s %-13s\n", vr::modelName(model), count, slow,
                    feedback7, matching, 100 * worst, worstStep, lateness(fastLate).c_str(),
                    lateness(slowLate).c_str());
        all += count;
        allSlow += slow;
        allFeedback7 += feedback7;
        allMatching += matching;
        allFastLate.insert(allFastLate.end(), fastLate.begin(), fastLate.end());
        allSlowLate.insert(allSlowLate.end(), slowLate.begin(), slowLate.end());
    }
    std::printf("%-9s %6d %11d %10d %8d %8s %10s | %-13s %-13s\n", "all", all, allSlow, allFeedback7, allMatching, "",
                "", lateness(allFastLate).c_str(), lateness(allSlowLate).c_str());
    EXPECT_GT(allFeedback7, 0);
    EXPECT_GT(allSlow, 0);
}

} // namespace
