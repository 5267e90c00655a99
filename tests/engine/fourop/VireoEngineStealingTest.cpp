// Stolen voices of the four-operator engine, judged by their sound: the onset of a note that
// steals a sounding voice must be no sharper (largest sample-to-sample step) than the same note's
// onset on a free voice, and may come at most 3 ms late (these voices attack at full rate; a slower
// attack waits until its channel is at rest, up to 9 ms). Measured on every model's LFO speed scale
// and at two host rates, with the stolen voice alone audible: the other held voices play on a
// second part whose volume is 0, so they keep their voices but add nothing to the output.
#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vr {
namespace {

constexpr int quietChannel = 2; // MIDI channel of the part whose volume is 0

struct Event {
    double seconds;
    int channel;
    int note;
    bool on;
};

struct RenderSetup {
    bool lfoHzMode;
    double rate;
    Patch patch;
};

// Renders the events (sorted by time) for `seconds` of audio; left output only (the outputs are equal).
std::vector<float> render(const RenderSetup& setup, const std::vector<Event>& events, double seconds) {
    auto engine = std::make_unique<VireoEngine>();
    engine->lfoHzMode = setup.lfoHzMode;
    engine->multiPart = true;
    engine->prepare(setup.rate);
    engine->setPatch(0, setup.patch);
    engine->setPatch(quietChannel - 1, setup.patch);
    engine->controller(quietChannel, 7, 0);
    std::vector<float> out(static_cast<std::size_t>(seconds * setup.rate));
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (; next < events.size() && events[next].seconds * setup.rate <= static_cast<double>(i); ++next) {
            const Event& e = events[next];
            if (e.on)
                engine->noteOn(e.channel, e.note, 100);
            else
                engine->noteOff(e.channel, e.note);
        }
        out[i] = engine->next()[0];
    }
    return out;
}

float largestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The delays (in samples, 0..maxDelay each) by which the notes of `free` starting at the
// `onsets` sound later in `stolen`: the delays that make the two renders agree best over the
// window [from, from + count), the free render shifted note by note. Each note is taken from a
// render of it alone (`alone`), so that shifting one leaves the others in place.
struct Alignment {
    std::vector<int> delays;
    double residual = 0.0; // rms difference left, relative to the rms of the stolen render
};

Alignment align(const std::vector<float>& stolen, const std::vector<std::vector<float>>& alone,
                std::size_t from, std::size_t count, int maxDelay) {
    Alignment best;
    best.residual = 1e9;
    std::vector<int> delays(alone.size(), 0);
    // Exhaustive over every combination of delays (at most two notes here).
    const auto combinations = static_cast<std::size_t>(std::pow(maxDelay + 1, alone.size()));
    for (std::size_t c = 0; c < combinations; ++c) {
        std::size_t rest = c;
        for (auto& d : delays) {
            d = static_cast<int>(rest % (maxDelay + 1));
            rest /= maxDelay + 1;
        }
        double sum = 0.0;
        for (std::size_t i = from; i < from + count; ++i) {
            double expected = 0.0;
            for (std::size_t n = 0; n < alone.size(); ++n) expected += alone[n][i - delays[n]];
            sum += (stolen[i] - expected) * (stolen[i] - expected);
        }
        if (sum < best.residual) {
            best.residual = sum;
            best.delays = delays;
        }
    }
    best.residual = std::sqrt(best.residual / static_cast<double>(count)) / rms(stolen, from, count);
    return best;
}

Patch sineVoice() {
    Patch p;
    p.init();
    return p;
}

// A bright voice: four operators in a chain, the first with strong feedback.
Patch brightVoice() {
    Patch p;
    p.init();
    p.data[52] = 0; // algorithm: a chain of four operators
    p.data[53] = 6; // feedback
    for (int k = 0; k < 4; ++k) p.data[Patch::opBlockSize * k + 10] = k == 3 ? 90 : 60;
    return p;
}

struct Case {
    std::string name;
    Patch patch;
    std::vector<Event> oldNotes;  // the notes that get stolen, on the audible part
    std::vector<Event> newNotes;  // the stealing notes (on the audible part)
};

TEST(VireoEngineStealing, StolenOnsetIsNoSharperThanAFreeOneAndAtMostThreeMillisecondsLate) {
    const double stealAt = 1.2;

    const std::vector<Case> cases = {
        // The case: a held sine note, stolen by a note eight semitones up.
        {"held sine", sineVoice(), {{0.0, 1, 48, true}}, {{stealAt, 1, 56, true}}},
        // A released note still ringing when it is stolen.
        {"released sine", sineVoice(), {{0.0, 1, 50, true}, {stealAt - 0.02, 1, 50, false}}, {{stealAt, 1, 58, true}}},
        {"held bright", brightVoice(), {{0.0, 1, 48, true}}, {{stealAt, 1, 56, true}}},
        // Two voices stolen 0.5 ms apart: the second waits for the first fade to end.
        {"two steals", sineVoice(), {{0.0, 1, 48, true}, {0.0, 1, 52, true}}, {{stealAt, 1, 56, true}, {stealAt + 0.0005, 1, 59, true}}},
    };

    // The Vireo model's LFO speed scale and the scale in Hz of every other model.
    for (const bool lfoHzMode : {false, true}) {
        for (const double rate : {44100.0, 48000.0}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name + (lfoHzMode ? ", LFO in Hz" : ", Vireo LFO") + ", " + std::to_string(rate));
                const RenderSetup setup{lfoHzMode, rate, c.patch};
                // Held notes on the silent part fill the voices the old notes leave, after them.
                const auto oldVoices = std::count_if(c.oldNotes.begin(), c.oldNotes.end(), [](const Event& e) { return e.on; });
                std::vector<Event> quietNotes;
                for (int n = 0; n < 8 - oldVoices; ++n) quietNotes.push_back({0.15 * (n + 1), quietChannel, 60 + n, true});
                auto merged = [](std::vector<Event> a, const std::vector<Event>& b) {
                    a.insert(a.end(), b.begin(), b.end());
                    std::stable_sort(a.begin(), a.end(), [](const Event& x, const Event& y) { return x.seconds < y.seconds; });
                    return a;
                };
                const std::vector<Event> stolenEvents = merged(merged(c.oldNotes, quietNotes), c.newNotes);
                // With the old notes left out, the new notes find free voices.
                const std::vector<Event> freeEvents = merged(quietNotes, c.newNotes);
                const double seconds = stealAt + 0.15;
                const auto stolen = render(setup, stolenEvents, seconds);
                const auto free = render(setup, freeEvents, seconds);
                std::vector<std::vector<float>> alone;
                for (const Event& e : c.newNotes) alone.push_back(render(setup, merged(quietNotes, {e}), seconds));

                const auto onset = static_cast<std::size_t>(stealAt * rate);
                const auto window = static_cast<std::size_t>(0.1 * rate);
                const int threeMs = static_cast<int>(0.003 * rate);

                // Largest step from just before the steal to 0.1 s on: long enough for the steady
                // notes to show their largest steps whatever the sub-sample timing of their start.
                const float freeStep = largestStep(free, onset - window / 10, onset + window);
                const float stolenStep = largestStep(stolen, onset - window / 10, onset + window);
                ASSERT_GT(freeStep, 0.0f);
                EXPECT_LE(stolenStep, freeStep * 1.02f) << "free onset " << freeStep;

                // The stolen render is the free notes, each a little late.
                const Alignment a = align(stolen, alone, onset + threeMs + 50, window / 5, threeMs + 20);
                for (std::size_t n = 0; n < a.delays.size(); ++n) EXPECT_LE(a.delays[n], threeMs) << "note " << n;
                EXPECT_LT(a.residual, 0.1); // and otherwise sound as they do on free voices
            }
        }
    }
}

} // namespace
} // namespace vr
