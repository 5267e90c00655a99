/*
 * Derives what one six-operator voice needs from its voice bytes and renders it in 64-sample
 * blocks. init sets envelopes, levels and pitches, configureExtended then replaces the parts the
 * extension governs, and compute combines that state with LFO and controllers into a gain and a
 * frequency per operator for the FM core. Levels and pitches are logarithms in Q24, where 1 << 24
 * is one doubling, so modulation and bend are plain additions. The Freqlut and Exp2 tables must
 * have been filled before a block is rendered.
 */
#include "sixop/Dx7Note.h"

#include "sixop/CoreTables.h"
#include "sixop/Exp2.h"
#include "sixop/Freqlut.h"
#include "sixop/KeyScaling.h"

#include <algorithm>
#include <cmath>

namespace {

// Amplitude-modulation sensitivity 0..7 as a depth factor.
constexpr float ams[8] = {0, 1, 2, 8, 12, 16, 24, 32};
// Pitch-envelope range 0..3 (8, 2, 1, 1/2 octaves) as a scale of the envelope.
constexpr float ranges[4] = {1, 0.25f, 0.125f, 0.0625f};


// floor(s * depth * delay / 2^39), exact although the product can exceed 64 bits.
std::int32_t scaledPitchModulation(std::int64_t s, std::int64_t depth, std::int64_t delay)
{
    // With a voice depth of 99, s comes close to 2^31, depth reaches 636 and delay 2^24, together
    // more than 2^64. Splitting the first product at bit 15 keeps each partial product in range,
    // and the right shifts round towards minus infinity, so the result is still the exact floor.
    const std::int64_t a = s * depth;
    const std::int64_t high = a >> 15;
    const std::int64_t low = a & 0x7FFF;
    return static_cast<std::int32_t>((high * delay + ((low * delay) >> 15)) >> 24);
}

std::int32_t operatorPitch(const std::uint8_t* op, int note)
{
    return osc_freq(note, op[17], op[18], op[19], op[20]);
}

} // namespace

void Dx7Note::init(const std::uint8_t* voice, int note, int velocity, bool retrigger)
{
    extended = false;
    pitchEnvScale = 1.0f;
    std::fill(std::begin(levelOffset), std::end(levelOffset), 0);
    for (int k = 0; k < 6; ++k) {
        // Each operator takes 21 bytes, so the six end at byte 126, where the pitch envelope
        // starts.
        const std::uint8_t* op = voice + 21 * k;
        std::int32_t rates[4];
        std::int32_t levels[4];
        for (int i = 0; i < 4; ++i) {
            rates[i] = op[i];
            levels[i] = op[4 + i];
        }
        std::int32_t level = Env::scaleoutlevel(op[16]) + ScaleLevel(note, op[8], op[9], op[10], op[11], op[12]);
        level = std::min(level, 127);
        // Kept without the velocity part, because configureExtended later exchanges only this
        // keyboard-scaled level for a fractional one.
        scaledLevel[k] = level;
        // One level step is 32 units here, and 127 gives 4064. Velocity can pull a quiet operator
        // below zero, hence the lower limit.
        const std::int32_t outputLevel = std::max(0, (level << 5) + ScaleVelocity(velocity, op[15]));
        const std::int32_t rateScaling = ScaleRate(note, op[13]);
        if (retrigger) envelopes[k].init(rates, levels, outputLevel, rateScaling);
        else envelopes[k].update(rates, levels, outputLevel, rateScaling);
        ampModSens[k] = op[14];
        basePitch[k] = operatorPitch(op, note);
        if (retrigger) {
            // compute passes this on as the previous gain of the first block. Without key sync the
            // phase is left alone, for unsync to set.
            params[k].gain = 0;
            if (voice[136]) params[k].phase = 0;
        }
    }
    std::int32_t rates[4];
    std::int32_t levels[4];
    for (int i = 0; i < 4; ++i) {
        rates[i] = voice[126 + i];
        levels[i] = voice[130 + i];
    }
    if (retrigger) {
        pitchEnvelope.set(rates, levels);
        feedbackBuffer[0] = feedbackBuffer[1] = 0;
    } else {
        // Only the rates are handed over, so changed pitch-envelope levels wait for the next
        // retrigger.
        pitchEnvelope.updateRates(rates);
    }
    ampModDepth = voice[140];
    algorithm = voice[134] & 31;
    const std::int32_t feedback = std::min<std::int32_t>(voice[135], 7);
    // Feedback 7 gives shift 1 and feedback 1 gives shift 7; zero gets the separate value 16.
    feedbackShift = feedback ? 8 - feedback : 16;
    // Maps 0..99 to 0..255: 99 * 165 >> 6 is 255.
    pitchModDepth = (voice[139] * 165) >> 6;
    pitchModSens = pitchmodsenstab[voice[143] & 7];
}

void Dx7Note::configureExtended(const std::uint8_t* extra, const std::uint8_t* fractional,
                                bool hasFractional, int note, int velocity)
{
    extended = true;
    // The product is formed before the division, so small settings keep their effect: a setting of
    // 7 at note 69 gives 7 * 48 / 24 = 14. Notes up to 21 give 0.
    pitchEnvelope.rateScale(extra[38] * std::max(note - 21, 0) / 24);
    pitchEnvScale = ranges[extra[12] & 3] * (extra[14] ? static_cast<float>(velocity) / 127.0f : 1.0f);
    for (int k = 0; k < 6; ++k) {
        ampModSens[k] = extra[6 + k];
        levelOffset[k] = 0;
    }
    if (!hasFractional) return;
    // Byte 0 of a block is an offset and bytes 1..40 are points, one for every three keys from
    // note 13 up: note 60 reads point 17 and note 127 point 40.
    const int point = note < 13 ? 1 : 2 + std::min((note - 13) / 3, 38);
    for (int k = 0; k < 6; ++k) {
        if (!extra[k]) continue;
        const std::uint8_t* block = fractional + 41 * k;
        const int v = std::clamp(static_cast<std::int8_t>(block[0]) + block[point], 0, 255);
        // Stores the difference from the level init used, so the velocity part stays in force. One
        // level unit is 2^21, an eighth of a doubling: v = 200 against a scaled level of 99 adds
        // 2097152.
        levelOffset[k] = static_cast<std::int32_t>((v * 0.5 - scaledLevel[k]) * 2097152);
    }
}

void Dx7Note::compute(std::int32_t* output, std::int32_t lfoValue, std::int32_t lfoDelay,
                      const Controllers* c)
{
    std::int32_t pitch = pitchEnvelope.getsample();
    if (extended) pitch = static_cast<std::int32_t>(pitch * pitchEnvScale);

    const std::int32_t depth = pitchModDepth + (c->extended ? static_cast<std::int32_t>(c->pitchMod * 255)
                                                            : 2 * c->modWheel + c->pressure);
    // Centred on zero, the LFO value times the largest sensitivity, 255, is 2139095040 and just
    // fits 32 bits.
    const std::int32_t s = (lfoValue - (1 << 23)) * pitchModSens;
    pitch += scaledPitchModulation(s, depth, lfoDelay);

    if (c->extended) {
        float bend = static_cast<float>(c->bend - 8192) * static_cast<float>(c->bendRange) * (1.0f / 8192.0f);
        if (c->bendStep > 0) {
            const auto step = static_cast<float>(c->bendStep);
            // Rounds to the nearest multiple of the step: range 7, step 2 and bend 12288 give 3.5
            // semitones, which become 4.
            bend = std::round(bend / step) * step;
        }
        // 1398101.375 is the float nearest to 2^24 / 12, one semitone.
        pitch += static_cast<std::int32_t>(bend * 1398101.375f) +
                 static_cast<std::int32_t>(1398101.375f * c->pitchBias);
    } else {
        // A plain voice has a fixed range: 8192 * 512 is 2^22, a quarter of an octave or three
        // semitones.
        pitch += (c->bend - 8192) * 512;
    }
    pitch += c->pitchOffset;

    // Amplitude modulation only lowers the level, and it is deepest where the LFO value is lowest.
    const std::int32_t lfoDepthFactor = (1 << 24) - lfoValue;
    for (int k = 0; k < 6; ++k) {
        // Saved before the new gain replaces it, so the core receives both ends of the block.
        params[k].previousGain = params[k].gain;
        const std::int32_t e = envelopes[k].getsample();
        const float a = ams[std::clamp(ampModSens[k], 0, 7)];
        std::int64_t m;
        if (c->extended) {
            m = static_cast<std::int64_t>((c->ampMod * 99 + static_cast<float>(ampModDepth)) *
                                          static_cast<float>(lfoDepthFactor) * a / 400) +
                static_cast<std::int64_t>(a * c->egBias * 16777216.0f * 0.5f);
        } else {
            // At depth 99, sensitivity 7 and the lowest LFO value this is 99 * 32 / 400 = 7.92
            // doublings, about 48 dB down.
            m = static_cast<std::int64_t>(a) * ampModDepth * lfoDepthFactor / 400;
        }
        // Summed in 64 bits and then clamped, because large modulation would wrap a 32-bit sum and
        // turn a silent operator loud.
        const std::int64_t x = std::int64_t{e} + levelOffset[k] - m - (std::int64_t{14} << 24);
        params[k].gain = Exp2::lookup(static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)));
        params[k].frequency = Freqlut::lookup(basePitch[k] + pitch);
    }
    core.compute(output, params, algorithm, feedbackBuffer, feedbackShift);
}

void Dx7Note::keyup()
{
    for (Env& env : envelopes) env.keydown(false);
    pitchEnvelope.keydown(false);
}

bool Dx7Note::ended() const
{
    return std::all_of(std::begin(envelopes), std::end(envelopes), [](const Env& e) { return e.finishedAtFloor(); });
}

void Dx7Note::tune(float note, const std::uint8_t* voice)
{
    const float whole = std::floor(note);
    // Rounding down keeps the fraction positive below zero too. Note 60.5 gives whole 60 and a
    // fraction of 699050, half a semitone.
    const auto fraction = static_cast<std::int32_t>((note - whole) * 1398101.3333333333);
    for (int k = 0; k < 6; ++k) {
        const std::uint8_t* op = voice + 21 * k;
        basePitch[k] = operatorPitch(op, static_cast<int>(whole));
        // Ratio operators follow the fraction; fixed-frequency ones do not.
        if (op[17] == 0) basePitch[k] += fraction;
    }
}

void Dx7Note::unsync(std::uint64_t samples)
{
    for (int k = 0; k < 6; ++k) {
        const auto increment = static_cast<std::uint32_t>(Freqlut::lookup(basePitch[k]));
        // The phase is cyclic, so only the low 32 bits of the product matter and its overflow does
        // no harm.
        params[k].phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(increment * samples));
    }
}
