// Shared helpers of the six-operator core and engine tests: the core tables filled through the
// engine's once-only path, a simple voice to play, and a frequency measurement.
#pragma once

#include "sixop/Engine.h"
#include "sixop/Patch.h"

#include <cmath>
#include <memory>
#include <vector>

namespace sixoptest {

// Fills the core's shared tables the way the product does: by constructing an engine.
inline void useCoreTables()
{
    static const auto engine = std::make_unique<dx7::Engine>();
}

// A plain voice: algorithm 32 with only OP1 sounding (ratio 1, no detune), instant attack, full
// sustain, a medium release, pitch envelope flat, no LFO modulation, no transpose.
inline dx7::Patch sineVoice()
{
    dx7::Patch p;
    for (int k = 0; k < 6; ++k) {
        std::uint8_t* op = p.data.data() + 21 * k;
        op[0] = 99; op[1] = 99; op[2] = 99; op[3] = 60; // rates
        op[4] = 99; op[5] = 99; op[6] = 99; op[7] = 0;  // levels
        op[8] = 39;                                     // break point
        op[16] = k == 5 ? 99 : 0;                        // only OP1 audible
        op[17] = 0; op[18] = 1; op[19] = 0; op[20] = 7;
    }
    for (int i = 126; i < 130; ++i) p.data[i] = 99;
    for (int i = 130; i < 134; ++i) p.data[i] = 50;
    p.data[134] = 31;  // algorithm 32
    p.data[135] = 0;   // no feedback
    p.data[136] = 1;   // oscillator key sync
    p.data[137] = 35;  // LFO speed
    p.data[143] = 0;   // no pitch modulation
    p.data[144] = 24;  // no transpose
    p.setName("SINE");
    return p;
}

// The same voice with the DX7S / DX7 II additional block in force (neutral settings).
inline dx7::Patch extendedSineVoice()
{
    dx7::Patch p = sineVoice();
    p.extended = true;
    p.extra = dx7::defaultExtra();
    return p;
}

// Frequency of a signal from its rising zero crossings, interpolated between samples.
inline double measureFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            else ++crossings;
            last = t;
        }
    }
    if (crossings == 0) return 0.0;
    return crossings * rate / (last - first);
}

inline double cents(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}

} // namespace sixoptest
