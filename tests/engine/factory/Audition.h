// Plays one voice at middle C through an engine and measures what a listener would notice:
// loudness, clipping, DC offset and whether it falls silent after the key is let go.
#pragma once

#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace audition {

inline constexpr double rate = 44100.0;

// Under the sanitizers the engines run many times slower: the audition then plays a sample of
// the voices instead of every one.
inline constexpr int stride = testbuild::sanitized ? 9 : 1;

struct Result {
    double peak = 0;        // largest absolute sample while held and released
    double dc = 0;          // mean of the held part
    double releaseTime = 0; // seconds from key up until a 50 ms window stays below -60 dBFS
    bool silent = false;    // reached that within the allowed time
};

// Engine needs prepare(rate), noteOn(channel, note, velocity), noteOff(channel, note), next().
template <typename Engine>
Result play(Engine& engine, double holdSeconds = 0.5, double maxReleaseSeconds = 4.0) {
    Result r;
    const int hold = int(holdSeconds * rate);
    engine.noteOn(1, 60, 100);
    double sum = 0;
    for (int i = 0; i < hold; ++i) {
        const auto frame = engine.next();
        const double x = 0.5 * (double(frame[0]) + double(frame[1]));
        sum += x;
        r.peak = std::max({r.peak, std::abs(double(frame[0])), std::abs(double(frame[1]))});
    }
    r.dc = sum / hold;
    engine.noteOff(1, 60);
    const int window = int(0.05 * rate);
    const double quiet = std::pow(10.0, -60.0 / 20.0);
    for (int w = 0; w * window < int(maxReleaseSeconds * rate); ++w) {
        double windowPeak = 0;
        for (int i = 0; i < window; ++i) {
            const auto frame = engine.next();
            windowPeak = std::max({windowPeak, std::abs(double(frame[0])), std::abs(double(frame[1]))});
        }
        r.peak = std::max(r.peak, windowPeak);
        if (windowPeak < quiet) {
            r.silent = true;
            r.releaseTime = w * 0.05;
            break;
        }
    }
    return r;
}

inline double dbfs(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

// What every factory voice must do: peak above -30 dBFS and below full scale, a mean below a
// fifth of the peak (FM with a modulator at the carrier's own frequency puts part of its energy at
// 0 Hz, as on the instruments, so a small offset is part of those voices), silence after release.
inline void expectSounds(const Result& r, const std::string& who) {
    EXPECT_GT(dbfs(r.peak), -30.0) << who;
    EXPECT_LT(r.peak, 0.99) << who;
    EXPECT_LT(std::abs(r.dc), 0.2 * r.peak + 1e-4) << who << " dc " << r.dc;
    EXPECT_TRUE(r.silent) << who;
}

} // namespace audition
