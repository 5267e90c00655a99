// Preparation of the four-operator engine for a host rate and its output: the chip renders at
// 50 kHz, a 32-tap windowed-sinc kernel (1024 phase rows) resamples its frames to the host rate,
// and a high-pass takes the DC out of the result.
#include "fourop/VireoEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vr {

namespace {

// The chip's clock and its output frame: one frame per 64 clocks.
constexpr double chipClock = 3'200'000.0;
constexpr double chipFrameRate = chipClock / 64.0;

// Host rates outside these limits are no audio rates; a rate that is not a positive finite number
// at all takes the usual default. Below the lower limit a single host sample would need more than
// fifty chip frames (and at rates near zero the resampling loop would never end).
constexpr double defaultHostRate = 48000.0;
constexpr double lowestHostRate = 1000.0;
constexpr double highestHostRate = 1'000'000.0;

double usableHostRate(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return defaultHostRate;
    return std::clamp(sampleRate, lowestHostRate, highestHostRate);
}

} // namespace

void VireoEngine::prepare(double sampleRate) {
    hostRate = usableHostRate(sampleRate);
    chipRate = chipFrameRate;
    chip.reset();
    voices.fill(Voice{});
    steals.fill(Steal::none);
    keyOffsHeldBack = 0;
    keyOnFrame.fill(0);
    fadeFrame = -1;
    chipFrames = 0;
    for (int part = 0; part < numParts; ++part) resetPart(part);
    phase = 0.0;
    updateLFO(0);
    for (auto& frame : history) frame[0] = frame[1] = 0.0f;
    historyPos = 0;
    clearMonoKeys();
    std::fill(std::begin(keyCodeCache), std::end(keyCodeCache), -1);
    std::fill(std::begin(keyFractionCache), std::end(keyFractionCache), -1);
    buildSincTable();
    dcBlocker.prepare(hostRate);
}

void VireoEngine::buildSincTable() {
    const double cutoff = std::min(hostRate / chipRate, 1.0) * 0.94;
    for (int j = 0; j < sincRows; ++j) {
        double sum = 0.0;
        for (int i = 0; i < sincTaps; ++i) {
            const double x = (i - 16) + j / 1024.0;
            const double window =
                std::abs(x) < 16.0 ? 0.5 + 0.5 * std::cos(std::numbers::pi * x / 16.0) : 0.0;
            const double a = std::numbers::pi * x * cutoff;
            const double sinc = std::abs(a) < 1e-10 ? 1.0 : std::sin(a) / a;
            sincTable[j][i] = static_cast<float>(window * sinc * cutoff);
            sum += sincTable[j][i];
        }
        const float divisor = static_cast<float>(sum);
        for (float& tap : sincTable[j]) tap /= divisor;
    }
}

std::array<float, 2> VireoEngine::next() {
    if (mono && glideSamples > 0) {
        glidePitch += glideStep;
        if (--glideSamples == 0) glidePitch = glideTarget;
        updatePitch(0);
    }

    phase += chipRate / hostRate;
    while (phase >= 1.0) {
        std::int32_t out[2];
        chip.generate(out);
        ++chipFrames;
        if (mono && retriggerPending) {
            retriggerPending = false;
            startDeferredNote(0);
        }
        if (keyOffsHeldBack) writeDueKeyOffs();
        float left = static_cast<float>(out[0]) * 0x1p-15f * 0.22f;
        float right = static_cast<float>(out[1]) * 0x1p-15f * 0.22f;
        if (fadeFrame >= 0) left = right = mixFrame(left, right);
        if (fadeFrame >= 0 || std::ranges::any_of(steals, [](Steal s) { return s != Steal::none; }))
            advanceSteals();
        history[historyPos][0] = left;
        history[historyPos][1] = right;
        historyPos = (historyPos + 1) & (historySize - 1);
        phase -= 1.0;
    }

    const int row = std::clamp(static_cast<int>(phase * sincRows), 0, sincRows - 1);
    const float* taps = sincTable[row];
    // Tap 0 weighs the newest frame: walk back from the newest frame to the start of the ring,
    // then on from its end, summing in tap order.
    float left = 0.0f;
    float right = 0.0f;
    const int beforeWrap = std::min(historyPos, sincTaps);
    for (int i = 0; i < beforeWrap; ++i) {
        const float* frame = history[historyPos - 1 - i];
        left += taps[i] * frame[0];
        right += taps[i] * frame[1];
    }
    for (int i = beforeWrap; i < sincTaps; ++i) {
        const float* frame = history[historySize + historyPos - 1 - i];
        left += taps[i] * frame[0];
        right += taps[i] * frame[1];
    }
    return dcBlocker.process({left, right});
}

} // namespace vr
