/*
 * Turns a Voice6 description into the bytes of a DX7 voice record. toPatch writes the plain voice
 * data and converts each operator's ratio or fixed frequency into mode, coarse and fine bytes.
 * toExtendedPatch calls it first, then adds the extra parameters and, on request, the zone levels.
 * Both throw std::logic_error when the finished record fails valid().
 */
#include "SixOpVoice.h"
#include "Nearest.h"

#include "sixop/Env.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace voicegen {

namespace {

// The cast wraps and does not clamp: -1 becomes 255. Values must be in range before they get here.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

struct Setting {
    int mode = 0, coarse = 1, fine = 0;
};

// Tries all 3200 coarse and fine pairs, with coarse 0 playing 0.5. On a tie the first pair stays,
// so a ratio of 3 becomes coarse 2, fine 50 (2 * 1.5) and not coarse 3, fine 0. The ratio must be
// above zero because Nearest takes a logarithm.
Setting ratioSetting(double ratio) {
    Nearest<Setting> nearest(ratio);
    for (int c = 0; c < 32; ++c)
        for (int f = 0; f < 100; ++f) nearest.offer((c == 0 ? 0.5 : double(c)) * (1.0 + f / 100.0), {0, c, f});
    return nearest.best();
}

Setting fixedSetting(double hz) {
    // Hundredths of a power of ten: 760 Hz gives 288 units, so coarse 2 and fine 88, which plays
    // about 759 Hz. The clamp limits the range to 1 Hz up to about 9772 Hz.
    const int units = std::clamp(int(std::lround(std::log10(hz) * 100.0)), 0, 399);
    return {1, units / 100, units % 100};
}

constexpr int middleZone = 17; // the zone of note 60

} // namespace

dx7::Patch toPatch(const Voice6& v) {
    dx7::Patch p;
    auto& d = p.data;
    for (int i = 0; i < 6; ++i) {
        const Op6& o = v.op[std::size_t(i)];
        const std::size_t b = std::size_t(21 * (5 - i)); // OP6 is stored first
        for (int j = 0; j < 4; ++j) {
            d[b + std::size_t(j)] = u8(o.rate[std::size_t(j)]);
            d[b + 4 + std::size_t(j)] = u8(o.level[std::size_t(j)]);
        }
        d[b + 8] = u8(o.breakPoint);
        d[b + 9] = u8(o.leftDepth);
        d[b + 10] = u8(o.rightDepth);
        d[b + 11] = u8(o.leftCurve);
        d[b + 12] = u8(o.rightCurve);
        d[b + 13] = u8(o.rateScale);
        d[b + 14] = u8(std::min(o.ams, 3));
        d[b + 15] = u8(o.vel);
        d[b + 16] = u8(o.out);
        // A fixed frequency above zero takes precedence over the ratio.
        const Setting s = o.fixedHz > 0 ? fixedSetting(o.fixedHz) : ratioSetting(o.ratio);
        d[b + 17] = u8(s.mode);
        d[b + 18] = u8(s.coarse);
        d[b + 19] = u8(s.fine);
        d[b + 20] = u8(o.detune);
    }
    for (int j = 0; j < 4; ++j) {
        d[126 + std::size_t(j)] = u8(v.pitchRate[std::size_t(j)]);
        d[130 + std::size_t(j)] = u8(v.pitchLevel[std::size_t(j)]);
    }
    d[134] = u8(v.alg - 1);
    d[135] = u8(v.feedback);
    d[136] = u8(v.oscSync);
    d[137] = u8(v.lfoSpeed);
    d[138] = u8(v.lfoDelay);
    d[139] = u8(v.pitchDepth);
    d[140] = u8(v.ampDepth);
    d[141] = u8(v.lfoSync);
    d[142] = u8(v.lfoWave);
    d[143] = u8(v.pitchSens);
    d[144] = u8(v.transpose);
    p.setName(v.name);
    if (!p.valid()) throw std::logic_error("invalid six-operator voice " + v.name);
    return p;
}

dx7::Patch toExtendedPatch(const Voice6& v, bool fractional) {
    dx7::Patch p = toPatch(v);
    p.extended = true;
    auto& x = p.extra;
    for (int i = 0; i < 6; ++i) {
        const Op6& o = v.op[std::size_t(i)];
        const std::size_t k = std::size_t(5 - i); // OP6 first
        // The plain data holds ams limited to 3; the full value is kept here.
        x[6 + k] = u8(o.ams);
        if (fractional && o.fracMid >= 0) {
            x[k] = 1;
            // Zone levels: a straight line in output level from the lowest zone to the zone of
            // middle C and on to the highest, as the fractional block's doubled internal level.
            auto* block = &p.fractional[41 * k];
            block[0] = 0;
            // Zones count from 1 and both lines meet at middleZone. Levels of 80, 74 and 58 give
            // 80 at zone 1, 77 at zone 9, 74 at zone 17 and 58 at zone 40, before scaling.
            for (int z = 1; z <= 40; ++z) {
                double out;
                if (z <= middleZone)
                    out = o.fracLow + (o.fracMid - o.fracLow) * double(z - 1) / double(middleZone - 1);
                else
                    out = o.fracMid + (o.fracHigh - o.fracMid) * double(z - middleZone) / double(40 - middleZone);
                block[z] = u8(std::clamp(2 * Env::scaleoutlevel(int(std::lround(out))), 0, 255));
            }
        }
    }
    p.hasFractional = fractional;
    x[12] = 0;
    x[13] = u8(v.lfoMulti);
    x[14] = u8(v.pitchEgVelocity);
    x[15] = u8(v.unison ? 2 : 0);
    x[16] = u8(v.bendRange);
    x[19] = u8(v.randomPitch);
    x[22] = u8(v.portamentoTime);
    x[23] = u8(v.wheelPitch);
    x[24] = u8(v.wheelAmp);
    x[34] = u8(v.pressurePitch);
    x[35] = u8(v.pressureAmp);
    x[47] = u8(v.unisonDetune);
    if (!p.valid()) throw std::logic_error("invalid extended six-operator voice " + v.name);
    return p;
}

} // namespace voicegen
