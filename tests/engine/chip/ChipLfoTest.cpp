/*
 * Checks the emulator's two LFOs against a model computed here. The model turns a frame number
 * into a waveform position, the position into an amplitude or pitch value, and that value, scaled
 * by depth and sensitivity, into the attenuation or phase step from which the rig predicts a
 * sample. A test programs the LFO and channel 3 before the key on, so the note's phase starts from
 * a known frame. The later tests pull the two clocks apart: the phase restarts with the note,
 * while the LFO counter runs from the chip's construction unless sync restarts it.
 */
#include "ChipRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace opzrig;

namespace {

// Phase step of key code 0x4A without modulation: semitone index 512 gives 65984 in block 7, and
// block 4 shifts that right by 3.
constexpr std::uint64_t kStep4A = 8248;

// Waveform position of an LFO at absolute frame f, its counter having started at frame `start`.
int position(int rate, int f, int start = 0) {
    // Rate 0xF0 gives 16 << 15 = 2^19 per frame, so a position (2^22) lasts 8 frames and the cycle
    // of 256 positions 2048.
    const std::uint32_t increment = static_cast<std::uint32_t>(16 + (rate & 15)) << (rate >> 4);
    // The counter advances before a sample is made, hence the + 1: at rate 0xF0 frame 7 is already
    // at position 1.
    const std::uint32_t counter = static_cast<std::uint32_t>(f - start + 1) * increment;
    // The position ends at bit 29, so overflow of the 32-bit counter drops whole cycles and does
    // no harm.
    return (counter >> 22) & 255;
}

// Amplitude value 0..255, where more means quieter. The triangle falls from 254 at p = 0 to 0 at p
// = 127, stays 0 at p = 128 and rises to 254 again; the modulo turns 2 x 255 = 510 into 254.
int amplitudeWave(int waveform, int p) {
    switch (waveform) {
    case 0: return 255 - p;
    case 1: return p < 128 ? 255 : 0;
    default: return p < 128 ? (2 * (255 - p)) % 256 : (2 * p) % 256;
    }
}

// Signed pitch value -128..127. The triangle climbs 1, 3, ... 127, comes down 126, ... 0, goes on
// with -1, -3, ... -127 and returns through -128, ... -2.
int pitchWave(int waveform, int p) {
    switch (waveform) {
    case 0: return p < 128 ? p : p - 256;
    case 1: return p < 128 ? 127 : -128;
    default:
        if (p < 64) return 2 * p + 1;
        if (p < 128) return 126 - 2 * (p - 64);
        if (p < 192) return -(2 * (p - 128) + 1);
        return -128 + 2 * (p - 192);
    }
}

// LFO registers: rate, amplitude depth, pitch depth, waveforms and sync of one LFO (0 or 1).
void programLfo(opz::Chip& chip, int lfo, int rate, int amDepth, int pmDepth, int waveform, bool sync = false) {
    write(chip, lfo == 0 ? 0x18 : 0x16, rate);
    write(chip, lfo == 0 ? 0x19 : 0x17, amDepth);
    // Both depths share one address and bit 7 of the data selects the pitch depth, so a depth must
    // stay within 0..127.
    write(chip, lfo == 0 ? 0x19 : 0x17, 0x80 | pmDepth);
    const int shift = lfo == 0 ? 0 : 2;
    // 0x1B holds waveform and sync of both LFOs, so this write also puts the other LFO back to
    // waveform 0 without sync.
    write(chip, 0x1B, (sync ? 0x10 << lfo : 0) | waveform << shift);
}

// Channel 3 with an amplitude-modulated full-level O1, sensitivities for one LFO.
void programModulatedChannel(opz::Chip& chip, int lfo, int pms, int ams, int fixedHz = 0, int keyCode = 0x4A) {
    OpSettings o1;
    o1.am = 1;
    if (fixedHz) {
        o1.fixed = 1;
        // At range 0 the MUL bits count steps of 16 Hz, so 64 Hz is stored as 4 and the frequency
        // must be a multiple of 16.
        o1.mul = fixedHz >> 4;
    }
    const OpSettings ops[4] = {o1, silentOperator(), silentOperator(), silentOperator()};
    programChannel(chip, 3, 7, 0, keyCode, 0, ops);
    write(chip, 0x3B, (lfo ? 0x80 : 0) | pms << 4 | ams);
}

TEST(ChipLfo, AmplitudeModulationFollowsRateWaveformDepthAndSensitivity) {
    struct Case {
        int lfo, rate, waveform, depth, ams;
    };
    const Case cases[] = {
        {0, 0xF0, 0, 127, 1}, {0, 0xF0, 1, 127, 3}, {0, 0xF0, 2, 127, 2}, {0, 0xE7, 0, 64, 3},
        {0, 0xC9, 2, 100, 3}, {1, 0xF3, 0, 127, 2}, {1, 0xF0, 2, 90, 1},  {0, 0xF0, 0, 127, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lfo " << c.lfo << " rate " << c.rate << " waveform " << c.waveform);
        opz::Chip chip;
        programLfo(chip, c.lfo, c.rate, c.depth, 0, c.waveform);
        // The other LFO at full depth must not reach this channel.
        programLfo(chip, 1 - c.lfo, 0xF0, 127, 127, 1);
        // Programming the other LFO overwrote the shared 0x1B, so the waveform under test has to
        // be written again; the other LFO keeps its rate and depths.
        programLfo(chip, c.lfo, c.rate, c.depth, 0, c.waveform);
        programModulatedChannel(chip, c.lfo, 0, c.ams);
        key(chip, 3, true);
        const auto out = render(chip, 4000).left;
        for (int f = 0; f < 4000; ++f) {
            const int am = (amplitudeWave(c.waveform, position(c.rate, f)) * c.depth) >> 7;
            // Sensitivity 0 means no modulation, and each step above 1 doubles it. The saw's first
            // value at depth 127 is 255 x 127 >> 7 = 253, which sensitivity 3 turns into 1012.
            const int e = c.ams ? am << (c.ams - 1) : 0;
            ASSERT_EQ(out[f], expectedOutput(0, indexAt(f, kStep4A), e)) << f;
        }
    }
}

TEST(ChipLfo, OperatorsWithoutAmEnableIgnoreTheAmplitudeModulation) {
    opz::Chip chip;
    programLfo(chip, 0, 0xF0, 127, 0, 0);
    programModulatedChannel(chip, 0, 0, 3);
    write(chip, 0xA0 + slotOf(3, 1), 0); // O1's AM enable off
    key(chip, 3, true);
    const auto out = render(chip, 4000).left;
    for (int f = 0; f < 4000; ++f) ASSERT_EQ(out[f], expectedOutput(0, indexAt(f, kStep4A), 0)) << f;
}

// The block-7 step of semitone index i (0..767) by the table's formula.
std::uint32_t octaveStep(int i) { return static_cast<std::uint32_t>(std::lround(41568 * std::exp2(i / 768.0) / 32) * 32); }

TEST(ChipLfo, PitchModulationShiftsTheSemitoneIndex) {
    struct Case {
        int lfo, rate, waveform, depth, pms, keyCode;
    };
    const Case cases[] = {
        {0, 0xF0, 2, 127, 7, 0x4A}, {0, 0xF0, 0, 127, 6, 0x4A}, {0, 0xE4, 1, 80, 5, 0x4A},
        {0, 0xF0, 2, 127, 1, 0x4A}, {1, 0xF0, 0, 127, 7, 0x4A}, {0, 0xF0, 2, 127, 7, 0x40},
        {0, 0xF0, 2, 127, 7, 0x00}, // below block 0: the lowest step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lfo " << c.lfo << " waveform " << c.waveform << " pms " << c.pms);
        opz::Chip chip;
        programLfo(chip, c.lfo, c.rate, 0, c.depth, c.waveform);
        programModulatedChannel(chip, c.lfo, c.pms, 0, 0, c.keyCode);
        key(chip, 3, true);
        const auto out = render(chip, 4000).left;
        std::uint32_t phase = 0;
        // Note codes skip every fourth value, so 10 is semitone 10 - 2 = 8, or index 512 at 64
        // steps a semitone.
        const int note = (c.keyCode & 15) - ((c.keyCode & 15) >> 2);
        for (int f = 0; f < 4000; ++f) {
            const int pm = (pitchWave(c.waveform, position(c.rate, f)) * c.depth) >> 7;
            // Sensitivities 1 to 5 shift the value down by 5 to 1 bits, while 6 and 7 multiply it
            // by 2 and 4; a product avoids shifting a negative number left.
            const int term = c.pms <= 5 ? pm >> (6 - c.pms) : pm * (1 << (c.pms - 5));
            int i = note * 64 + term, block = c.keyCode >> 4;
            // The term stays within -508..504, less than an octave of 768, so one correction is
            // enough. Index 512 + 504 = 1016 becomes 248 one block up.
            if (i < 0) i += 768, --block;
            if (i >= 768) i -= 768, ++block;
            // The step changes from frame to frame, so the phase has to be summed and cannot come
            // from indexAt.
            phase += block < 0 ? octaveStep(0) >> 7 : octaveStep(i) >> (7 - block);
            ASSERT_EQ(out[f], expectedOutput(0, (phase >> 10) & 1023, 0)) << f;
        }
    }
}

TEST(ChipLfo, FixedFrequencyOperatorsIgnorePitchModulation) {
    opz::Chip chip;
    programLfo(chip, 0, 0xF0, 0, 127, 0);
    programModulatedChannel(chip, 0, 7, 0, 64); // fixed frequency 4: 64 Hz
    key(chip, 3, true);
    // 2^20 phase units per cycle at 50000 frames a second; adding half the divisor rounds to the
    // nearest step, here 1342.
    EXPECT_TRUE(signsFollowStep(render(chip, 20000).left, (64 * (1 << 20) + 25000) / 50000));
}

// Channel 3 with saw amplitude modulation on one LFO, synced or not.
void programSyncedSaw(opz::Chip& chip, bool sync, int lfo = 0) {
    programLfo(chip, lfo, 0xF0, 127, 0, 0, sync);
    programModulatedChannel(chip, lfo, 0, 3);
}

TEST(ChipLfo, SyncRestartsTheLfoOnAGatedKeyOn) {
    for (int lfo : {0, 1}) {
        for (bool sync : {true, false}) {
            // One chip idles for 1237 frames before its key on, the other has none. Attack rate 31
            // and a held level hide the different envelope ticks, so only the LFO position can
            // make the renders differ.
            opz::Chip late, early;
            programSyncedSaw(late, sync, lfo);
            render(late, 1237);
            key(late, 3, true);
            programSyncedSaw(early, sync, lfo);
            key(early, 3, true);
            EXPECT_EQ(render(late, 2000).left == render(early, 2000).left, sync) << "lfo " << lfo << " sync " << sync;
        }
    }
}

TEST(ChipLfo, SyncRestartsEvenWhenTheChannelIsAlreadyOn) {
    opz::Chip chip;
    programSyncedSaw(chip, true);
    key(chip, 3, true);
    render(chip, 1000);
    key(chip, 3, true); // no change of key state, but the LFO starts again
    const auto out = render(chip, 3000).left;
    for (int m = 0; m < 3000; ++m) {
        const int f = 1000 + m;
        // The LFO position counts from frame 1000, but the waveform index still counts from the
        // first key on, as the phase was not restarted.
        const int e = ((amplitudeWave(0, position(0xF0, f, 1000)) * 127) >> 7) << 2;
        ASSERT_EQ(out[m], expectedOutput(0, indexAt(f, kStep4A), e)) << f;
    }
    // Key-off writes and ungated key-on writes leave the LFO running.
    opz::Chip other;
    programSyncedSaw(other, true);
    key(other, 3, true);
    render(other, 1000);
    key(other, 3, false);
    write(other, 0x08, 5);
    write(other, 0x23, 0xC7);
    const auto running = render(other, 50).left;
    for (int m = 0; m < 50; ++m) {
        const int f = 1000 + m;
        const int e = ((amplitudeWave(0, position(0xF0, f)) * 127) >> 7) << 2;
        // RR 15 release: attenuation 8 per tick from frame 1000
        int att = 0;
        // Frame 1001 is the first tick, and the 50 frames hold 17 of them, so the release adds at
        // most 136.
        for (int g = 1000; g <= f; ++g) att += isTick(g) ? 8 : 0;
        ASSERT_EQ(running[m], att > 896 ? 0 : expectedOutput(0, indexAt(f, kStep4A), std::min(att + e, 1023))) << f;
    }
}

TEST(ChipLfo, ResetDoesNotRestartTheLfo) {
    opz::Chip chip;
    programSyncedSaw(chip, false);
    render(chip, 777);
    chip.reset();
    // The reset cleared the registers, so everything is programmed again. Sync stays off, because
    // otherwise the key on would restart the LFO and hide what the reset did.
    programSyncedSaw(chip, false);
    key(chip, 3, true);
    const auto out = render(chip, 2000).left;
    for (int m = 0; m < 2000; ++m) {
        // The LFO still counts the 777 frames before the reset, while the phase index below starts
        // at 0 with the new note.
        const int f = 777 + m;
        const int e = ((amplitudeWave(0, position(0xF0, f)) * 127) >> 7) << 2;
        ASSERT_EQ(out[m], expectedOutput(0, indexAt(m, kStep4A), e)) << f;
    }
}

TEST(ChipLfo, NoiseWaveformHoldsARandomValuePerPosition) {
    auto play = [] {
        opz::Chip chip;
        programLfo(chip, 0, 0xF0, 127, 0, 3);
        programModulatedChannel(chip, 0, 0, 3);
        key(chip, 3, true);
        return render(chip, 8000).left;
    };
    const auto a = play();
    // The noise has to be repeatable: two new chips give the same samples.
    EXPECT_EQ(a, play());
    // Recover the attenuation of each frame; it changes only where the position changes
    // (every 8 frames at rate 0xF0) and takes many values.
    std::vector<int> levels;
    int changesInside = 0, previous = -1, previousPosition = -1;
    for (int f = 0; f < 1200; ++f) {
        const int i = indexAt(f, kStep4A);
        std::vector<int> fits;
        // Sensitivity 3 shifts the value left by 2, so only multiples of 4 can occur. The search
        // stops at a second fit, since one is enough to call the frame ambiguous.
        for (int e = 0; e < 1024 && fits.size() < 2; e += 4)
            if (expectedOutput(0, i, e) == a[f]) fits.push_back(e);
        if (fits.size() != 1) continue; // ambiguous near the zero crossings
        const int p = position(0xF0, f);
        // Only frames with a single fit are compared, each with the last such frame at the same
        // position.
        if (p == previousPosition && fits[0] != previous) ++changesInside;
        previous = fits[0];
        previousPosition = p;
        if (std::find(levels.begin(), levels.end(), fits[0]) == levels.end()) levels.push_back(fits[0]);
    }
    EXPECT_EQ(changesInside, 0);
    EXPECT_GT(levels.size(), 50u);
}

} // namespace
