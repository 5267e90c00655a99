/*
 * Turns a readable voice description into the byte record of a four-operator model. toPatch()
 * starts from an initialised patch, writes the four operators into their slots, then the
 * voice-wide bytes, and checks the finished record last. Frequencies and LFO speeds are found by
 * search: the helpers try the settings a model can store and keep the one nearest to the wanted
 * value. The model's flags decide which frequency settings are tried, which LFO scale applies and
 * whether the OPZ and effect bytes are filled from the description.
 */
#include "FourOpVoice.h"
#include "Nearest.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace voicegen {

namespace {

struct Step {
    int multiplier;
    int detune2;
    double ratio;
};

constexpr std::array<double, 4> detune2Factor{1.0, 1.41421356237, 1.570560241, 1.731535};

// The 64 coarse steps of the four-operator engine, in the engine's (ascending) order.
const std::vector<Step>& coarseSteps() {
    // Built on the first call and then kept. The position after sorting is the coarse number
    // stored in the record: multiplier 1 follows 0.5, 0.707, 0.785 and 0.866, so ratio 1.0 is
    // coarse 4.
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;
        for (int m = 0; m < 16; ++m)
            for (int d = 0; d < 4; ++d) s.push_back({m, d, (m == 0 ? 0.5 : double(m)) * detune2Factor[std::size_t(d)]});
        std::sort(s.begin(), s.end(), [](const Step& a, const Step& b) { return a.ratio < b.ratio; });
        return s;
    }();
    return steps;
}

struct Frequency {
    int coarse = 4, fine = 0, fixed = 0, range = 0;
};

Frequency ratioFrequency(double ratio, bool opz) {
    Nearest<Frequency> nearest(ratio);
    const auto& steps = coarseSteps();
    for (int c = 0; c < 64; ++c)
        for (int fine = 0; fine < (opz ? 16 : 1); ++fine) {
            const Step& s = steps[std::size_t(c)];
            // Fine counts sixteenths: multiplier 3 with fine 8 gives 56 / 16 = 3.5. Multiplier 0
            // starts from 8, a bit the OR cannot add twice, so fine 8..15 repeat the ratios of
            // 0..7.
            const int m16 = (s.multiplier == 0 ? 8 : s.multiplier * 16) | fine;
            nearest.offer(m16 / 16.0 * detune2Factor[std::size_t(s.detune2)], {c, fine, 0, 0});
        }
    return nearest.best();
}

Frequency fixedFrequency(double hz) {
    Nearest<Frequency> nearest(hz);
    for (int range = 0; range < 8; ++range)
        for (int c4 = 0; c4 < 16; ++c4)
            for (int fine = 0; fine < 16; ++fine)
                nearest.offer(((c4 == 0 ? 8 : c4 * 16) | fine) << range, {c4 << 2, fine, 1, range});
    return nearest.best();
}

constexpr std::array<int, 4> slotOfOperator{3, 1, 2, 0}; // OP1..OP4 -> record slot

std::uint8_t byteOf(int v) { return static_cast<std::uint8_t>(v); }

double linearLfoHz(int speed) {
    // The chip's LFO advances (16 + low nibble) << high nibble of its rate register per 50 kHz
    // frame on a 2^30 cycle; speed 0..99 covers the register 0..255 in even steps.
    const int rate = int(std::lround(speed * 255.0 / 99.0));
    return std::ldexp((16 + rate % 16) * 50000.0, rate / 16 - 30);
}

} // namespace

int lfoSpeedFor(double hz, const FourOpModel& model) {
    int best = 0;
    double bestDistance = 0;
    for (int speed = 0; speed < 100; ++speed) {
        const double rate = model.linearLfo ? linearLfoHz(speed) : vr::fourOpLfoHz[std::size_t(speed)];
        // The logarithm compares by ratio: 5 Hz and 20 Hz are equally far from 10 Hz. On a tie the
        // lower speed stays.
        const double distance = std::abs(std::log(rate / hz));
        if (speed == 0 || distance < bestDistance) {
            best = speed;
            bestDistance = distance;
        }
    }
    return best;
}

vr::Patch toPatch(const Voice4& v, const FourOpModel& model) {
    vr::Patch p;
    p.init();
    auto& d = p.data;
    for (int i = 0; i < 4; ++i) {
        const Op4& op = v.op[std::size_t(i)];
        // OP1 goes to slot 3, so its main bytes start at 39 and its OPZ bytes at 108.
        const int k = slotOfOperator[std::size_t(i)];
        const std::size_t o = std::size_t(13 * k);
        const std::size_t x = std::size_t(93 + 5 * k);
        const Frequency f = (model.opz && op.fixedHz > 0) ? fixedFrequency(op.fixedHz) : ratioFrequency(op.ratio, model.opz);
        d[o + 0] = byteOf(op.ar);
        d[o + 1] = byteOf(op.d1r);
        d[o + 2] = byteOf(op.d2r);
        d[o + 3] = byteOf(op.rr);
        d[o + 4] = byteOf(op.d1l);
        d[o + 5] = byteOf(op.keyLevel);
        d[o + 6] = byteOf(op.rateScale);
        d[o + 7] = 0;
        d[o + 8] = byteOf(op.am);
        d[o + 9] = byteOf(op.vel);
        d[o + 10] = byteOf(op.out);
        d[o + 11] = byteOf(f.coarse);
        d[o + 12] = byteOf(op.detune);
        if (model.opz) {
            d[x + 0] = byteOf(f.fixed);
            d[x + 1] = byteOf(f.range);
            d[x + 2] = byteOf(f.fine);
            d[x + 3] = byteOf(op.wave);
            d[x + 4] = byteOf(op.egShift);
        }
    }
    d[52] = byteOf(v.alg - 1);
    d[53] = byteOf(v.feedback);
    d[54] = byteOf(lfoSpeedFor(v.lfoHz, model));
    d[55] = byteOf(v.lfoDelay);
    d[56] = byteOf(v.pitchDepth);
    d[57] = byteOf(v.ampDepth);
    d[58] = byteOf(v.lfoSync);
    d[59] = byteOf(v.lfoWave);
    d[60] = byteOf(v.pitchSens);
    d[61] = byteOf(v.ampSens);
    d[62] = byteOf(v.transpose);
    d[63] = byteOf(v.bendRange);
    d[64] = byteOf(v.mono);
    d[66] = byteOf(v.portamentoTime);
    d[67] = 1; // foot switch sustains
    d[70] = 0;
    d[71] = byteOf(v.wheelPitch);
    d[72] = byteOf(v.wheelAmp);
    d[73] = byteOf(v.breathPitch);
    d[74] = byteOf(v.breathAmp);
    d[75] = 50;
    for (int i = 87; i < 90; ++i) d[std::size_t(i)] = 99;
    for (int i = 90; i < 93; ++i) d[std::size_t(i)] = 50;
    if (model.opz) d[113] = byteOf(v.reverb);
    d[116] = byteOf(v.pressurePitch);
    d[117] = byteOf(v.pressureAmp);
    d[118] = 50;
    d[119] = byteOf(v.pressureEgBias);
    // Without effects the description's settings are ignored and the defaults of Voice4 are
    // written.
    d[126] = byteOf(model.effects ? v.effect : 0);
    d[127] = byteOf(model.effects ? v.effectTime : 20);
    d[128] = byteOf(model.effects ? v.effectBalance : 0);
    p.setName(v.name);
    if (!p.valid()) throw std::logic_error("invalid four-operator voice " + v.name);
    return p;
}

} // namespace voicegen
