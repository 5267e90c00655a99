// opz::Chip: an emulation of the Yamaha YM2414 (OPZ) four-operator FM chip, eight channels.
// The four-operator engine drives it only through reset, register writes (address, then data)
// and one output frame per generate call. It is a plain value: no allocation anywhere.
#pragma once

#include <cstdint>

namespace opz {

class Chip {
public:
    // Observer of register writes, for tests and examination tools; never set on the audio path.
    using WriteObserver = void (*)(void* context, std::uint8_t address, std::uint8_t data);

    Chip();

    void reset();
    void write_address(std::uint8_t address);
    void write_data(std::uint8_t data);
    // One output frame (left, right) at clock / 64.
    void generate(std::int32_t out[2]);

    void observeWrites(WriteObserver observer, void* context);
    // Last value written to a register address (for tests).
    std::uint8_t reg(std::uint8_t address) const;
    // True while the channel is idle: keyed off with all four operators fully attenuated, as of
    // the last frame generated. An idle channel outputs exactly 0, its feedback history is 0, and
    // it stays so until its next key on; the chip skips it when generating frames.
    bool idle(int channel) const { return (idle_ >> (channel & 7) & 1) != 0; }
    // True when both outputs of the channel's O1 that its feedback remembers are 0, as on a
    // channel that never sounded: a key on from here starts O1 without a trace of the note before.
    bool feedbackClear(int channel) const {
        const Channel& ch = channels_[channel & 7];
        return ch.history[0] == 0 && ch.history[1] == 0;
    }

private:
    enum Stage : std::uint8_t { Attack, Decay1, Decay2, Release, Reverb, StageCount };
    static constexpr std::int32_t kMuted = 1 << 20; // level of an operator that outputs exactly 0

    // One operator: running state plus the settings derived from its registers.
    struct Operator {
        std::uint32_t phase = 0;
        std::uint32_t step = 0;           // phase step in use
        std::int32_t level = kMuted;      // 4 x ((attenuation >> EG shift) + TL x 8), or kMuted
        std::int32_t amMask = 0;          // -1 when the LFO amplitude modulation applies
        // Log-to-linear table from the entry of the operator's level plus LFO attenuation (limited
        // to the audible range): indexed by a waveform entry, it gives the signed output.
        const std::int16_t* linear = nullptr;
        const std::uint16_t* wave = nullptr; // the operator's waveform in the constant wave table
        std::int32_t attenuation = 1023;  // 0 loudest .. 1023 silent
        Stage stage = Release;
        bool keyOn = false;

        std::uint8_t rates[StageCount] = {}; // effective rate 0..63 per stage
        std::int16_t sustain = 0;         // attenuation that ends the first decay
        std::int16_t totalLevel = 0;      // TL x 8
        std::uint8_t egShift = 0;
        bool fixed = false;               // fixed-frequency operator: step independent of pitch
        std::int8_t block = 0;            // block and semitone index before pitch modulation
        std::int16_t index = 0;
        std::int16_t detune = 0;          // DT1 step offset
        std::uint16_t multiple = 0;       // MUL x 16 (8 for 0) or fine
    };

    // One channel: routing, LFO sensitivities, feedback history.
    struct Channel {
        std::int32_t history[2] = {};     // O1's outputs of the last two frames
        std::int32_t modulators[3][3] = {}; // -1 where O1..O3 (column) modulates O2..O4 (row)
        std::int32_t carriers[3] = {};    // -1 where O1..O3 is a carrier (O4 always is)
        std::uint8_t feedbackShift = 10;  // O1's feedback: history sum >> shift, masked
        std::int32_t feedbackMask = 0;    // 0 without feedback
        std::int32_t leftMask = 0;        // -1 when the channel goes to output 0 (left)
        std::int32_t rightMask = 0;       // -1 when the channel goes to output 1 (right)
        std::uint8_t algorithm = 0;       // 0..7, as in the masks above
        std::uint8_t pms[2] = {};         // pitch sensitivity per LFO
        std::uint8_t ams[2] = {};         // amplitude sensitivity per LFO
        bool keyRequest = false;          // key state of the last gated key write
        std::int32_t pitchTerm = 0;       // pitch modulation the steps were computed for
        std::int32_t amOffset = 0;        // LFO attenuation x 4 of the operators that take it
    };

    struct Lfo {
        std::uint32_t counter = 0;
        std::uint32_t increment = 16;     // counter step per frame at the rate written
        std::uint8_t amDepth = 0;
        std::uint8_t pmDepth = 0;
        std::uint8_t waveform = 0;
        std::uint8_t position = 0;        // last waveform position, for the noise latch
        std::uint8_t noise = 0;           // latched noise value
        std::int32_t am = 0;              // depth-scaled outputs of the current frame
        std::int32_t pm = 0;

        void setRate(std::uint8_t rate) { increment = static_cast<std::uint32_t>(16 + (rate & 15)) << (rate >> 4); }
    };

    // LFO outputs of one frame, by sensitivity: pitch in 1/64 semitone, attenuation in EG units.
    struct LfoOutputs {
        std::int32_t pitch[2][8];
        std::int32_t am[2][4];
    };

    // Envelope step index (0..7, -1 for no step) of tick t per rate shift (rate >> 2): shifts
    // up to 11 step only on every 2^(11 - shift)-th tick.
    static int tickStep(std::uint32_t t, int shift) {
        const int wait = shift < 11 ? 11 - shift : 0;
        return (t & ((1u << wait) - 1)) ? -1 : static_cast<int>((t >> wait) & 7);
    }
    // The step indexes of one tick worked out for all shifts at once, for many operators...
    struct TickSteps {
        std::int8_t index[16];
        int at(int shift) const { return index[shift]; }
    };
    // ... or for each operator on its own, for few.
    struct TickCount {
        std::uint32_t t;
        int at(int shift) const { return tickStep(t, shift); }
    };

    void refresh();
    void refreshOperator(int slot);
    void applyKeys();
    // Advances both LFOs by a frame; true when their outputs changed.
    bool advanceLfos();
    // Steps the noise register through the frames it has fallen behind.
    void catchUpNoise();
    void reloadStores(int channel);
    void restartSyncedLfos();
    static std::uint32_t phaseStep(const Operator& op, int pitchTerm);
    static void updateLevel(Operator& op);
    template <class Steps>
    static void stepEnvelope(Operator& op, const Steps& steps);
    // True when every operator of the channel is fully attenuated. Once keyed off as well, the
    // channel is idle: it outputs 0 and nothing about it changes until its next key on.
    bool channelSilent(int channel) const;
    // Advances one channel's pitch modulation, envelopes and phases by a frame (tick is null on
    // frames without an envelope tick).
    template <class Steps>
    void advanceChannel(int channel, const Steps* tick);
    // Advances all eight channels by a frame and mixes their outputs into the left and right sums.
    void renderAllChannels(const TickSteps* tick, std::int32_t sums[2]);
    // Advances one channel by a frame; its output before the output enables.
    template <class Steps>
    std::int32_t renderChannel(int channel, const Steps* tick);

    std::uint8_t address_ = 0;
    std::uint8_t regs_[256] = {};         // last byte written to each address
    std::uint8_t live_[256] = {};         // registers as the chip uses them
    std::uint8_t alt40_[32] = {};         // alternate 0x40 registers (waveform, fine)
    std::uint8_t altC0_[32] = {};         // alternate 0xC0 registers (EG shift, reverb)
    std::uint8_t storeE_[32] = {};        // hidden copies of 0xE0, reloaded by 0x08 writes
    std::uint8_t storeC_[32] = {};        // hidden copies of the alternate 0xC0
    bool armed_[32] = {};                 // capture into the stores is armed
    std::uint8_t channelLfo_[8][2] = {};  // 0x38 registers for LFO 1 and LFO 2

    alignas(64) Operator ops_[8][4];      // per channel, in the order O1, O2, O3, O4 (a cache line each)
    Channel channels_[8];
    Lfo lfos_[2];
    LfoOutputs lfoOutputs_ = {};          // the LFOs' current outputs by sensitivity
    bool lfoSettingsChanged_ = true;      // depth or waveform written since the last frame
    std::uint32_t noise_ = 1;             // noise shift register feeding the noise LFO, as of
    std::uint32_t noiseLag_ = 0;          // this many frames ago (it is brought up to date when read)
    std::uint32_t egDivider_ = 0;
    std::uint32_t egTick_ = 0;
    std::uint32_t refreshCountdown_ = 0;
    std::uint8_t stale_ = 0xFF;           // channels whose settings are recomputed at the next frame
    std::uint8_t termsStale_ = 0xFF;      // channels whose LFO terms and lookup levels are recomputed next frame
    bool keysPending_ = false;
    std::uint8_t keyed_ = 0;              // channels whose operators are keyed on
    std::uint8_t idle_ = 0xFF;            // channels keyed off and silent (see channelSilent)

    WriteObserver observer_ = nullptr;
    void* observerContext_ = nullptr;
};

} // namespace opz
