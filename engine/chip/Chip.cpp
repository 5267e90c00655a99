// The OPZ emulator: register map with the hidden stores, key events, phase and envelope
// generators, waveforms, algorithms, LFOs and the output stage.
#include "chip/Chip.h"

#include "chip/ChipTables.h"

#include <algorithm>
#include <array>
#include <bit>

namespace opz {

namespace {

constexpr int kFrameRate = 50000;       // output frames per second at the engine's 3.2 MHz clock
constexpr int kRefreshInterval = 4097;  // frames between forced recomputations of the settings
constexpr int kSilent = 896;            // operators above this attenuation output exactly 0
constexpr int kReverbEntry = 192;       // release attenuation where the reverb stage takes over
constexpr std::uint16_t kNegative = 0x8000;

// Log-domain value x (magnitude + 4 x attenuation) to linear: 0 from 3328 on.
constexpr int kAudibleLimit = 3328;
// Largest log-domain magnitude of a waveform entry.
constexpr int kMaxMagnitude = tables::logSine[0];
// Negative waveform entries are stored as magnitude + kNegativeBase, so that one table lookup at
// entry + level gives the signed linear output: the table's upper half holds the negated values.
constexpr int kNegativeBase = kMaxMagnitude + kAudibleLimit + 1;

// Waveforms 0..7, 1024 entries each: log-domain magnitude, plus kNegativeBase where negative.
// Each is stored twice over (2048 entries), so that a phase index 0..1023 plus a modulation
// 0..1023 needs no wrapping.
constexpr std::array<std::uint16_t, 8 * 2048> makeWaves() {
    std::array<std::uint16_t, 8 * 2048> w{};
    auto sine = [](int i) -> std::uint16_t {
        int q = i & 511;
        int j = (q & 256) ? 511 - q : q;
        return static_cast<std::uint16_t>(tables::logSine[j] | ((i & 512) ? kNegative : 0));
    };
    auto doubled = [&](int i) -> std::uint16_t {
        std::uint16_t v = sine(i);
        int mag = std::min(2 * (v & 0x7FFF), static_cast<int>(tables::logSine[0]));
        return static_cast<std::uint16_t>(mag | (v & kNegative));
    };
    const std::uint16_t zero = sine(0);
    for (int i = 0; i < 1024; ++i) {
        bool first = i < 512;
        const std::uint16_t entries[8] = {
            sine(i),
            doubled(i),
            first ? sine(i) : zero,
            first ? doubled(i) : zero,
            first ? sine(2 * i) : zero,
            first ? doubled(2 * i) : zero,
            first ? sine((2 * i) & 511) : zero,
            first ? doubled((2 * i) & 511) : zero,
        };
        for (int k = 0; k < 8; ++k) w[k * 2048 + i] = w[k * 2048 + 1024 + i] = entries[k];
    }
    for (auto& v : w) v = static_cast<std::uint16_t>((v & 0x7FFF) + ((v & kNegative) ? kNegativeBase : 0));
    return w;
}
constexpr auto kWaves = makeWaves();

// Waveform entry + attenuation (limited to kAudibleLimit) to the signed linear output; from
// kHalves on, the same outputs halved (arithmetic shift), as a single modulation source passes
// them on, and wrapped to a phase offset 0..1023.
constexpr int kHalves = 2 * kNegativeBase;
constexpr std::array<std::int16_t, 2 * kHalves> makeLinear() {
    std::array<std::int16_t, 2 * kHalves> t{};
    for (int x = 0; x < kAudibleLimit; ++x) {
        const auto v = static_cast<std::int16_t>((4 * tables::power[255 - (x & 255)]) >> (x >> 8));
        t[x] = v;
        t[kNegativeBase + x] = static_cast<std::int16_t>(-v);
    }
    for (int i = 0; i < kHalves; ++i) t[kHalves + i] = static_cast<std::int16_t>((t[i] >> 1) & 1023);
    return t;
}
constexpr auto kLinear = makeLinear();

// Envelope increment per effective rate 0..63 and step index 0..7.
constexpr std::array<std::array<std::uint8_t, 8>, 64> makeIncrements() {
    std::array<std::array<std::uint8_t, 8>, 64> t{};
    constexpr std::array<std::uint8_t, 8> a{0, 1, 0, 1, 0, 1, 0, 1};
    constexpr std::array<std::uint8_t, 8> b{0, 1, 0, 1, 1, 1, 0, 1};
    constexpr std::array<std::uint8_t, 8> c{0, 1, 1, 1, 0, 1, 1, 1};
    constexpr std::array<std::uint8_t, 8> d{0, 1, 1, 1, 1, 1, 1, 1};
    for (int r = 2; r < 48; ++r) {
        if (r < 6) t[r] = a;
        else if (r < 8) t[r] = c;
        else t[r] = std::array{a, b, c, d}[r & 3];
    }
    // From rate 48 on, each group of four doubles the previous one's increments.
    constexpr std::array<std::array<std::uint8_t, 8>, 4> top{{
        {1, 1, 1, 1, 1, 1, 1, 1},
        {1, 1, 1, 2, 1, 1, 1, 2},
        {1, 2, 1, 2, 1, 2, 1, 2},
        {1, 2, 2, 2, 1, 2, 2, 2},
    }};
    for (int r = 48; r < 60; ++r)
        for (int i = 0; i < 8; ++i) t[r][i] = static_cast<std::uint8_t>(top[r & 3][i] << ((r - 48) >> 2));
    for (int r = 60; r < 64; ++r) t[r].fill(8);
    return t;
}
constexpr auto kIncrements = makeIncrements();

// DT1 step offsets per 5-bit key code, for DT1 & 3 = 1, 2, 3.
constexpr std::uint8_t kDetune[32][3] = {
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 2}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3},
    {1, 2, 4}, {1, 3, 4}, {1, 3, 4}, {1, 3, 5}, {2, 4, 5}, {2, 4, 6}, {2, 4, 6}, {2, 5, 7},
    {2, 5, 8}, {3, 6, 8}, {3, 6, 9}, {3, 7, 10}, {4, 8, 11}, {4, 8, 12}, {4, 9, 13}, {5, 10, 14},
    {5, 11, 16}, {6, 12, 17}, {6, 13, 19}, {7, 14, 20}, {8, 16, 22}, {8, 16, 22}, {8, 16, 22}, {8, 16, 22},
};

// DT2 offsets of the semitone index in 1/64 semitones.
constexpr std::int16_t kCoarseDetune[4] = {0, 384, 500, 608};

// Modulation sources of O2, O3 and O4 per algorithm (bit 0 = O1, bit 1 = O2, bit 2 = O3), and the
// carriers (bit 0 = O1 .. bit 3 = O4).
struct Routing {
    std::uint8_t o2, o3, o4, carriers;
};
constexpr Routing kRouting[8] = {
    {1, 2, 4, 8}, {0, 3, 4, 8}, {0, 2, 5, 8}, {1, 0, 6, 8},
    {1, 0, 4, 10}, {1, 1, 1, 14}, {1, 0, 0, 14}, {0, 0, 0, 15},
};

// Position in computation order (O1, O2, O3, O4) of the operator of each register group; the
// mapping is its own inverse, so it also gives the group of each position.
constexpr int kOrderOf[4] = {0, 2, 1, 3};

// The DAC's floating-point format: 9 significant bits, two's complement truncation.
constexpr std::int32_t toDac(std::int32_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    // The bits below the 9 significant ones of v (of -v - 1 when negative) are cleared; 511
    // stands in for magnitudes of 9 bits or fewer, which keep all their bits.
    const auto magnitude = static_cast<std::uint32_t>(v ^ (v >> 31)) | 511u;
    return v & static_cast<std::int32_t>(~0u << (std::bit_width(magnitude) - 9));
}

// Output of one operator at its phase plus a modulation.
template <class Op>
inline std::int32_t operatorOutput(const Op& op, std::int32_t modulation) {
    const std::uint32_t index = ((op.phase >> 10) + static_cast<std::uint32_t>(modulation)) & 1023;
    return op.linear[op.wave[index]];
}

// An operator's output and the modulation it gives as the only source (half, wrapped to 0..1023).
struct Output {
    std::int32_t full;
    std::ptrdiff_t half; // pointer-sized, as it goes straight into an address
};
template <class Op>
inline Output operatorOutputs(const Op& op, std::int32_t modulation) {
    const int entry = op.wave[((op.phase >> 10) + static_cast<std::uint32_t>(modulation)) & 1023];
    return {op.linear[entry], op.linear[kHalves + entry]};
}
// The same for a modulation of 0..1023, which the doubled waveform takes without wrapping.
template <class Op>
inline Output operatorOutputsAfter(const Op& op, std::ptrdiff_t half) {
    const int entry = op.wave[static_cast<std::ptrdiff_t>((op.phase >> 10) & 1023) + half];
    return {op.linear[entry], op.linear[kHalves + entry]};
}

} // namespace

Chip::Chip() { reset(); }

void Chip::reset() {
    std::fill(std::begin(regs_), std::end(regs_), 0);
    std::fill(std::begin(live_), std::end(live_), 0);
    for (int c = 0; c < 8; ++c) regs_[0x30 + c] = live_[0x30 + c] = 0x01;
    std::fill(std::begin(alt40_), std::end(alt40_), 0);
    std::fill(std::begin(altC0_), std::end(altC0_), 0);
    std::fill(std::begin(storeE_), std::end(storeE_), 0);
    std::fill(std::begin(storeC_), std::end(storeC_), 0);
    std::fill(std::begin(armed_), std::end(armed_), false);
    for (auto& pair : channelLfo_) pair[0] = pair[1] = 0;
    for (auto& channel : ops_)
        for (auto& op : channel) {
            op = Operator{};
            op.linear = &kLinear[kAudibleLimit];
        }
    for (auto& ch : channels_) ch = Channel{};
    for (auto& lfo : lfos_) {
        // The counters and the noise latch run on across a reset.
        Lfo kept{};
        kept.counter = lfo.counter;
        kept.position = lfo.position;
        kept.noise = lfo.noise;
        lfo = kept;
    }
    address_ = 0;
    keysPending_ = false;
    lfoSettingsChanged_ = true;
    stale_ = 0xFF;
    keyed_ = 0;
    idle_ = 0xFF;
}

void Chip::write_address(std::uint8_t address) { address_ = address; }

void Chip::write_data(std::uint8_t data) {
    const std::uint8_t a = address_;
    regs_[a] = data;
    // Channel and operator registers carry the channel in their low three bits; of the system
    // registers only 0x08 (through its reload) changes a channel's settings.
    if (a >= 0x20) stale_ |= static_cast<std::uint8_t>(1 << (a & 7));
    else if (a == 0x08) stale_ |= static_cast<std::uint8_t>(1 << (data & 7));
    if (a < 0x20) {
        switch (a) {
        case 0x08:
            live_[a] = data;
            reloadStores(data & 7);
            break;
        case 0x16: lfos_[1].setRate(data); break;
        case 0x18: lfos_[0].setRate(data); break;
        case 0x17:
        case 0x19: {
            Lfo& lfo = lfos_[a == 0x19 ? 0 : 1];
            if (data & 0x80) lfo.pmDepth = data & 0x7F;
            else lfo.amDepth = data & 0x7F;
            lfoSettingsChanged_ = true;
            break;
        }
        case 0x1B:
            live_[a] = data;
            lfos_[0].waveform = data & 3;
            lfos_[1].waveform = (data >> 2) & 3;
            lfoSettingsChanged_ = true;
            break;
        default: live_[a] = data; break;
        }
    } else if (a < 0x28) {
        live_[a] = data;
        const int c = a & 7;
        if ((live_[0x08] & 7) == c) {
            channels_[c].keyRequest = (data & 0x40) != 0;
            keysPending_ = true;
            if (data & 0x40) restartSyncedLfos();
        }
    } else if (a >= 0x38 && a < 0x40) {
        channelLfo_[a & 7][(data & 0x80) ? 1 : 0] = data & 0x7F;
    } else if (a >= 0x40 && a < 0x60 && (data & 0x80)) {
        alt40_[a & 31] = data;
        armed_[a & 31] = true;
    } else if (a >= 0xC0 && a < 0xE0 && (data & 0x20)) {
        altC0_[a & 31] = data;
        if (armed_[a & 31]) storeC_[a & 31] = data;
    } else {
        live_[a] = data;
        if (a >= 0xE0 && armed_[a & 31]) {
            storeE_[a & 31] = data;
            armed_[a & 31] = false;
        }
    }
    if (observer_) observer_(observerContext_, a, data);
}

void Chip::reloadStores(int channel) {
    for (int g = 0; g < 4; ++g) {
        const int s = channel + 8 * g;
        live_[0xE0 + s] = storeE_[s];
        altC0_[s] = storeC_[s];
    }
}

void Chip::restartSyncedLfos() {
    const std::uint8_t sync = live_[0x1B];
    if (sync & 0x10) lfos_[0].counter = 0;
    if (sync & 0x20) lfos_[1].counter = 0;
}

void Chip::refreshOperator(int s) {
    Operator& op = ops_[s & 7][kOrderOf[s >> 3]];
    const int c = s & 7;
    const int group = s >> 3;
    const int word = (live_[0x28 + c] & 0x7F) * 64 + (live_[0x30 + c] >> 2);
    const int block = word >> 10;
    const int note = (word >> 6) & 15;
    const int keyCode = block * 4 + (note >> 2);

    const std::uint8_t r40 = live_[0x40 + s];
    const int dt1 = (r40 >> 4) & 7;
    const int mul = r40 & 15;
    const int fine = alt40_[s] & 15;
    const int multiple = (mul ? mul * 16 : 8) | fine;
    op.wave = &kWaves[((alt40_[s] >> 4) & 7) * 2048];
    op.fixed = (live_[0x80 + s] & 0x20) != 0;
    op.multiple = static_cast<std::uint16_t>(multiple);
    op.block = static_cast<std::int8_t>(block);
    op.index = static_cast<std::int16_t>((note - (note >> 2)) * 64 + (word & 63) + kCoarseDetune[live_[0xC0 + s] >> 6]);
    const int offset = (dt1 & 3) ? kDetune[keyCode][(dt1 & 3) - 1] : 0;
    op.detune = static_cast<std::int16_t>((dt1 & 4) ? -offset : offset);
    if (op.fixed) {
        // The documented frequency in Hz: F = (fixed frequency x 16, 8 for 0) OR fine, << range.
        const std::uint64_t hz = static_cast<std::uint64_t>(multiple) << dt1;
        op.step = static_cast<std::uint32_t>((hz * (1u << 20) + kFrameRate / 2) / kFrameRate);
    }

    const int scaling = keyCode >> (3 - (live_[0x80 + s] >> 6));
    auto effective = [scaling](int raw) { return raw ? std::min(raw + scaling, 63) : 0; };
    const std::uint8_t rE0 = live_[0xE0 + s];
    op.rates[Attack] = static_cast<std::uint8_t>(effective(2 * (live_[0x80 + s] & 31)));
    op.rates[Decay1] = static_cast<std::uint8_t>(effective(2 * (live_[0xA0 + s] & 31)));
    op.rates[Decay2] = static_cast<std::uint8_t>(effective(2 * (live_[0xC0 + s] & 31)));
    op.rates[Release] = static_cast<std::uint8_t>(effective(4 * (rE0 & 15) + 2));
    const int reverb = altC0_[s] & 7;
    op.rates[Reverb] = reverb ? std::min<std::uint8_t>(static_cast<std::uint8_t>(effective(4 * reverb + 2)), op.rates[Release])
                              : op.rates[Release];
    const int sl = rE0 >> 4;
    op.sustain = static_cast<std::int16_t>(sl == 15 ? 992 : sl * 32);
    op.totalLevel = static_cast<std::int16_t>((live_[0x60 + s] & 0x7F) * 8);
    op.egShift = group == 0 ? 0 : static_cast<std::uint8_t>(altC0_[s] >> 6);
    op.amMask = (live_[0xA0 + s] & 0x80) ? -1 : 0;
    updateLevel(op);
}

void Chip::refresh() {
    for (int c = 0; c < 8; ++c) {
        if (!(stale_ & (1 << c))) continue;
        for (int g = 0; g < 4; ++g) refreshOperator(c + 8 * g);
        Channel& ch = channels_[c];
        const std::uint8_t r20 = live_[0x20 + c];
        const bool both = (live_[0x30 + c] & 1) != 0;
        ch.algorithm = static_cast<std::uint8_t>(r20 & 7);
        const Routing& route = kRouting[ch.algorithm];
        const std::uint8_t sources[3] = {route.o2, route.o3, route.o4};
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) ch.modulators[k][j] = (sources[k] >> j) & 1 ? -1 : 0;
            ch.carriers[k] = (route.carriers >> k) & 1 ? -1 : 0;
        }
        const int feedback = (r20 >> 3) & 7;
        ch.feedbackShift = static_cast<std::uint8_t>(10 - feedback);
        ch.feedbackMask = feedback ? -1 : 0;
        ch.leftMask = both ? -1 : 0;
        ch.rightMask = (both || (r20 & 0x80)) ? -1 : 0;
        for (int l = 0; l < 2; ++l) {
            ch.pms[l] = (channelLfo_[c][l] >> 4) & 7;
            ch.ams[l] = channelLfo_[c][l] & 3;
        }
        for (Operator& op : ops_[c])
            if (!op.fixed) op.step = phaseStep(op, ch.pitchTerm);
    }
    termsStale_ |= stale_;
    stale_ = 0;
    refreshCountdown_ = kRefreshInterval;
}

std::uint32_t Chip::phaseStep(const Operator& op, int pitchTerm) {
    int block = op.block;
    int index = op.index + pitchTerm;
    while (index < 0) {
        index += 768;
        --block;
    }
    while (index >= 768) {
        index -= 768;
        ++block;
    }
    int step;
    if (block < 0) step = static_cast<int>(tables::octaveSteps[0] >> 7);
    else if (block > 7) step = static_cast<int>(tables::octaveSteps[767]);
    else step = static_cast<int>(tables::octaveSteps[index] >> (7 - block));
    step = std::max(step + op.detune, 0);
    return static_cast<std::uint32_t>(step * op.multiple) >> 4;
}

void Chip::applyKeys() {
    for (int c = 0; c < 8; ++c) {
        const bool on = channels_[c].keyRequest;
        // The four operators always share the channel's key state.
        const auto bit = static_cast<std::uint8_t>(1 << c);
        if (on) {
            keyed_ |= bit;
            idle_ &= static_cast<std::uint8_t>(~bit);
        } else {
            keyed_ &= static_cast<std::uint8_t>(~bit);
        }
        for (Operator& op : ops_[c]) {
            if (op.keyOn == on) continue;
            op.keyOn = on;
            if (on) {
                op.stage = Attack;
                op.phase = 0;
                if (op.rates[Attack] >= 62) {
                    op.attenuation = 0;
                    updateLevel(op);
                }
            } else if (op.stage != Release && op.stage != Reverb) {
                op.stage = Release;
            }
        }
    }
    keysPending_ = false;
    termsStale_ = 0xFF;
}

bool Chip::channelSilent(int c) const {
    bool silent = true;
    for (const Operator& op : ops_[c]) silent &= op.attenuation == 1023;
    return silent;
}

inline void Chip::updateLevel(Operator& op) {
    op.level = op.attenuation > kSilent ? kMuted : 4 * ((op.attenuation >> op.egShift) + op.totalLevel);
}

template <class Steps>
inline void Chip::stepEnvelope(Operator& op, const Steps& steps) {
    if (op.stage == Attack && op.attenuation == 0) op.stage = Decay1;
    if (op.stage == Decay1 && op.attenuation >= op.sustain) op.stage = Decay2;
    const int rate = op.rates[op.stage];
    const int index = steps.at(rate >> 2);
    if (index < 0) return;
    const int increment = kIncrements[rate][index];
    if (op.stage == Attack) {
        if (rate < 62 && increment)
            op.attenuation = std::max(op.attenuation - (((op.attenuation + 1) * increment + 15) >> 4), 0);
    } else {
        op.attenuation = std::min(op.attenuation + increment, 1023);
        if (op.stage == Release && op.attenuation >= kReverbEntry) op.stage = Reverb;
    }
    updateLevel(op);
}

void Chip::catchUpNoise() {
    // 17 bits, taps 0 and 3, one step per frame. The bits that the next 14 steps shift in are
    // all worked out from bits still in the register, so 14 steps go at once.
    for (; noiseLag_ >= 14; noiseLag_ -= 14)
        noise_ = (noise_ >> 14) | (((noise_ ^ (noise_ >> 3)) & 0x3FFF) << 3);
    for (; noiseLag_ > 0; --noiseLag_) noise_ = (noise_ >> 1) | (((noise_ ^ (noise_ >> 3)) & 1) << 16);
}

[[gnu::always_inline]] inline bool Chip::advanceLfos() {
    // Noise shift register, one step per frame (17 bits, taps 0 and 3).
    ++noiseLag_;
    // The outputs depend only on the waveform position (and the noise latched when it moves),
    // the waveform and the depths: while none of these changes, they stay as they are.
    lfos_[0].counter += lfos_[0].increment;
    lfos_[1].counter += lfos_[1].increment;
    auto position = [](const Lfo& lfo) { return static_cast<std::uint8_t>(lfo.counter >> 22); };
    if (!lfoSettingsChanged_ && position(lfos_[0]) == lfos_[0].position && position(lfos_[1]) == lfos_[1].position)
        return false;
    bool changed = lfoSettingsChanged_;
    for (Lfo& lfo : lfos_) {
        const int p = position(lfo);
        if (p == lfo.position && !lfoSettingsChanged_) continue;
        if (p != lfo.position) {
            lfo.position = static_cast<std::uint8_t>(p);
            catchUpNoise();
            lfo.noise = static_cast<std::uint8_t>(noise_);
        }
        int am, pm;
        switch (lfo.waveform) {
        case 0:
            am = 255 - p;
            pm = static_cast<std::int8_t>(p);
            break;
        case 1:
            am = p < 128 ? 255 : 0;
            pm = p < 128 ? 127 : -128;
            break;
        case 2:
            am = p < 128 ? (2 * (255 - p)) & 255 : (2 * p) & 255;
            if (p < 64) pm = 2 * p + 1;
            else if (p < 128) pm = 2 * (127 - p);
            else if (p < 192) pm = -(2 * (p - 128) + 1);
            else pm = -128 + 2 * (p - 192);
            break;
        default:
            am = lfo.noise;
            pm = static_cast<std::int8_t>(lfo.noise);
            break;
        }
        am = (am * lfo.amDepth) >> 7;
        pm = (pm * lfo.pmDepth) >> 7;
        if (am != lfo.am || pm != lfo.pm) changed = true;
        lfo.am = am;
        lfo.pm = pm;
    }
    lfoSettingsChanged_ = false;
    return changed;
}

template <class Steps>
[[gnu::always_inline]] inline void Chip::advanceChannel(int c, const Steps* tick) {
    Channel& ch = channels_[c];
    const bool stale = (termsStale_ & (1 << c)) != 0;
    if (stale) {
        const LfoOutputs& lfo = lfoOutputs_;
        const std::int32_t pitch = lfo.pitch[0][ch.pms[0]] + lfo.pitch[1][ch.pms[1]];
        if (pitch != ch.pitchTerm) {
            ch.pitchTerm = pitch;
            for (Operator& op : ops_[c])
                if (!op.fixed) op.step = phaseStep(op, pitch);
        }
        ch.amOffset = 4 * (lfo.am[0][ch.ams[0]] + lfo.am[1][ch.ams[1]]);
    }
    for (Operator& op : ops_[c]) {
        if (tick) stepEnvelope(op, *tick);
        op.phase += op.step;
    }
    // Levels change only on envelope ticks, key events, register changes and LFO changes.
    if (tick || stale)
        for (Operator& op : ops_[c]) op.linear = &kLinear[std::min(op.level + (ch.amOffset & op.amMask), kAudibleLimit)];
}

[[gnu::always_inline]] inline void Chip::renderAllChannels(const TickSteps* tick, std::int32_t sums[2]) {
    std::int32_t feedback[8];
    for (int c = 0; c < 8; ++c) {
        advanceChannel(c, tick);
        const Channel& ch = channels_[c];
        feedback[c] = ((ch.history[0] + ch.history[1]) >> ch.feedbackShift) & ch.feedbackMask;
    }
    // Operator outputs one position (O1, O2, O3, O4) at a time across the channels, so that the
    // channels' modulation chains are worked out side by side; the routing masks pick each
    // operator's modulators. An operator beyond its audible range outputs exactly 0, so a silent
    // operator needs no special case.
    std::int32_t o1[8], o2[8], o3[8], o4[8];
    for (int c = 0; c < 8; ++c) o1[c] = operatorOutput(ops_[c][0], feedback[c]);
    for (int c = 0; c < 8; ++c) {
        const auto& m = channels_[c].modulators;
        o2[c] = operatorOutput(ops_[c][1], (o1[c] & m[0][0]) >> 1);
    }
    for (int c = 0; c < 8; ++c) {
        const auto& m = channels_[c].modulators;
        o3[c] = operatorOutput(ops_[c][2], ((o1[c] & m[1][0]) + (o2[c] & m[1][1])) >> 1);
    }
    for (int c = 0; c < 8; ++c) {
        const auto& m = channels_[c].modulators;
        o4[c] = operatorOutput(ops_[c][3], ((o1[c] & m[2][0]) + (o2[c] & m[2][1]) + (o3[c] & m[2][2])) >> 1);
    }

    std::int32_t left = 0;
    std::int32_t right = 0;
    for (int c = 0; c < 8; ++c) {
        Channel& ch = channels_[c];
        // O4 always carries. The carriers' sum is limited to 16 bits after each addition; four
        // full-level outputs (|v| <= 8168) stay inside that range, so the limit never acts.
        const std::int32_t v = o4[c] + (o1[c] & ch.carriers[0]) + (o2[c] & ch.carriers[1]) + (o3[c] & ch.carriers[2]);
        ch.history[1] = ch.history[0];
        ch.history[0] = o1[c];
        left += v & ch.leftMask;
        right += v & ch.rightMask;
    }
    sums[0] = left;
    sums[1] = right;
}

template <class Steps>
[[gnu::always_inline]] inline std::int32_t Chip::renderChannel(int c, const Steps* tick) {
    advanceChannel(c, tick);
    Channel& ch = channels_[c];
    const Operator* ops = ops_[c];
    auto output = [ops](int k, std::int32_t modulation) { return operatorOutput(ops[k], modulation); };
    auto outputs = [ops](int k, std::int32_t modulation) { return operatorOutputs(ops[k], modulation); };
    // Operators modulated by one other operator, or by none.
    auto after = [ops](int k, std::ptrdiff_t half) { return operatorOutputsAfter(ops[k], half); };
    // The same routing as the masks of renderAllChannels, spelt out per algorithm, so that an
    // operator waits only for the outputs that modulate it. Without feedback O1 need not wait for
    // its outputs of the frames before.
    const std::int32_t feedback = ch.feedbackMask ? (ch.history[0] + ch.history[1]) >> ch.feedbackShift : 0;
    const Output o1 = outputs(0, feedback);
    ch.history[1] = ch.history[0];
    ch.history[0] = o1.full;
    switch (ch.algorithm) {
    case 0: return after(3, after(2, after(1, o1.half).half).half).full;
    case 1: return after(3, outputs(2, (o1.full + after(1, 0).full) >> 1).half).full;
    case 2: return output(3, (o1.full + after(2, after(1, 0).half).full) >> 1);
    case 3: return output(3, (after(1, o1.half).full + after(2, 0).full) >> 1);
    case 4: return after(3, after(2, 0).half).full + after(1, o1.half).full;
    case 5: return after(3, o1.half).full + after(1, o1.half).full + after(2, o1.half).full;
    case 6: return after(3, 0).full + after(1, o1.half).full + after(2, 0).full;
    default: return after(3, 0).full + o1.full + after(1, 0).full + after(2, 0).full;
    }
}

void Chip::generate(std::int32_t out[2]) {
    // Settings follow the registers from the frame after a write, and at least every 4097 frames.
    if (--refreshCountdown_ == 0) stale_ = 0xFF;
    if (stale_) refresh();
    if (keysPending_) applyKeys();

    // Envelope clock: a tick every third frame.
    const bool ticked = ++egDivider_ == 3;
    if (ticked) {
        egDivider_ = 0;
        ++egTick_;
    }
    if (advanceLfos()) {
        termsStale_ = 0xFF;
        // Pitch terms (1/64 semitone) per pitch sensitivity and attenuations per amplitude sensitivity.
        LfoOutputs& lfo = lfoOutputs_;
        for (int l = 0; l < 2; ++l) {
            const std::int32_t pm = lfos_[l].pm;
            lfo.pitch[l][0] = 0;
            for (int pms = 1; pms <= 5; ++pms) lfo.pitch[l][pms] = pm >> (6 - pms);
            lfo.pitch[l][6] = pm * 2;
            lfo.pitch[l][7] = pm * 4;
            lfo.am[l][0] = 0;
            for (int ams = 1; ams <= 3; ++ams) lfo.am[l][ams] = lfos_[l].am << (ams - 1);
        }
    }

    // Only the channels that sound are worked out. An idle channel (every operator keyed off and
    // fully attenuated) outputs exactly 0 and stays as it is until a key on, which resets its
    // phases and recomputes its LFO terms and levels. Its feedback history is already zero: its
    // O1 was muted on the frame it fell idle and the one before (a release step moves at most
    // 8 of the 127 units between 896 and full attenuation). With all eight sounding, their
    // modulation chains are worked out side by side; otherwise one channel after the other.
    std::int32_t sums[2] = {0, 0};
    if (idle_ == 0) {
        TickSteps steps;
        if (ticked)
            for (int shift = 0; shift < 16; ++shift) steps.index[shift] = static_cast<std::int8_t>(tickStep(egTick_, shift));
        renderAllChannels(ticked ? &steps : nullptr, sums);
    } else {
        const TickCount count{egTick_};
        const TickCount* tick = ticked ? &count : nullptr;
        for (unsigned m = ~idle_ & 0xFFu; m; m &= m - 1) {
            const int c = std::countr_zero(m);
            const std::int32_t v = renderChannel(c, tick);
            sums[0] += v & channels_[c].leftMask;
            sums[1] += v & channels_[c].rightMask;
        }
    }
    termsStale_ = 0;
    // Envelopes move only on ticks: a released channel falls idle once its operators reach full
    // attenuation.
    if (ticked)
        for (unsigned m = ~(keyed_ | idle_) & 0xFFu; m; m &= m - 1)
            if (channelSilent(std::countr_zero(m))) idle_ |= static_cast<std::uint8_t>(m & -m);
    out[0] = toDac(sums[0]);
    out[1] = toDac(sums[1]);
}

void Chip::observeWrites(WriteObserver observer, void* context) {
    observer_ = observer;
    observerContext_ = context;
}

std::uint8_t Chip::reg(std::uint8_t address) const { return regs_[address]; }

} // namespace opz
