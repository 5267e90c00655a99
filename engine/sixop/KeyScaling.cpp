/*
 * Turns notes and operator settings into integer log frequencies and scaling offsets. Pitch is
 * summed in the log domain, so ratios become additions. The level functions share ScaleCurve,
 * which ScaleLevel calls with a distance counted in groups of three notes.
 */
#include "sixop/KeyScaling.h"

#include "sixop/CoreTables.h"

#include <algorithm>
#include <cmath>

std::int32_t midinote_to_logfreq(std::int32_t note)
{
    // An octave is 2^24, so a semitone is about 1398101; note 69 gives 147326746, which is log2 of
    // 440 in Q24.
    return note * 1398101 + 50857777;
}

std::int32_t osc_freq(std::int32_t note, std::int32_t mode, std::int32_t coarse, std::int32_t fine,
                      std::int32_t detune)
{
    if (mode == 0) {
        std::int32_t logfreq = midinote_to_logfreq(note) + coarsemul[coarse & 31];
        // The factor is 2^24 / ln 2, turning a natural log into Q24 log2; fine 50 adds the log of
        // 1.5.
        if (fine) logfreq += static_cast<std::int32_t>(std::floor(24204406.323123 * std::log(1 + 0.01 * fine) + 0.5));
        return logfreq + 12606 * (detune - 7);
    }
    // A coarse step is 100 fine steps, or 55732700, about log2 of 10: coarse 0 to 3 give 1, 10,
    // 100 and 1000 Hz.
    const std::int64_t hz = (std::int64_t{4458616} * ((coarse & 3) * 100 + fine)) >> 3;
    return static_cast<std::int32_t>(hz) + (detune > 7 ? 13457 * (detune - 7) : 0);
}

std::int32_t ScaleVelocity(std::int32_t velocity, std::int32_t sensitivity)
{
    const std::int32_t v = std::clamp(velocity, 0, 127);
    return ((sensitivity * (velocity_data[v / 2] - 239) + 7) >> 3) << 4;
}

std::int32_t ScaleRate(std::int32_t note, std::int32_t sensitivity)
{
    // Note 60 gives 13, so sensitivity 7 adds 91 >> 3 = 11; notes up to 23 add nothing.
    const std::int32_t x = std::clamp(note / 3 - 7, 0, 31);
    return (sensitivity * x) >> 3;
}

std::int32_t ScaleCurve(std::int32_t group, std::int32_t depth, std::int32_t curve)
{
    std::int32_t scale;
    if (curve == 0 || curve == 3) scale = (group * depth * 329) >> 12;
    else scale = (exp_scale_data[std::clamp(group, 0, 32)] * depth * 329) >> 15;
    return curve < 2 ? -scale : scale;
}

std::int32_t ScaleLevel(std::int32_t note, std::int32_t breakPoint, std::int32_t leftDepth,
                        std::int32_t rightDepth, std::int32_t leftCurve, std::int32_t rightCurve)
{
    // The curves meet 17 notes above breakPoint: with note 60 and breakPoint 39, d is 21 and the
    // right side gets group 1.
    const std::int32_t d = note - breakPoint;
    if (d >= 17) return ScaleCurve((d - 17) / 3, rightDepth, rightCurve);
    return ScaleCurve((17 - d) / 3, leftDepth, leftCurve);
}
