/*
 * Checks the phase step an operator takes per frame, seen only through the sound: the signs of the
 * samples must match a sine of the expected step, or the rising zero crossings in one second must
 * match the frequency. Each render uses a new chip with one audible operator, so its phase starts
 * at 0 as the sign check requires.
 */
#include "ChipRig.h"

#include <gtest/gtest.h>

using namespace opzrig;

namespace {

std::vector<std::int32_t> renderSingle(const OpSettings& o1, int frames, int keyCode = 0x4A, int fraction = 0) {
    opz::Chip chip;
    playSingle(chip, o1, keyCode, fraction);
    return render(chip, frames).left;
}

TEST(ChipPhase, KeyCode4AStepsBy8248At393Hz) {
    const auto samples = renderSingle({}, 50000);
    EXPECT_TRUE(signsFollowStep(samples, 8248));
    // One unit of error per frame adds up to 50000 phase units, about 6 frames' worth of movement,
    // so the neighbouring steps must fail.
    EXPECT_FALSE(signsFollowStep(samples, 8247));
    EXPECT_FALSE(signsFollowStep(samples, 8249));
    // 8248 x 50000 / 2^20 = 393.3 cycles in one second.
    EXPECT_NEAR(risingCrossings(samples), 393, 1);
}

TEST(ChipPhase, MultiplierDetunesAndFractionGiveTheTableSteps) {
    struct Case {
        const char* what;
        OpSettings op;
        int keyCode, fraction;
        std::uint64_t step;
    };
    // Changes one copy of the default settings, so a row names only what differs from a plain MUL
    // 1 sine.
    auto with = [](auto change) {
        OpSettings s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"MUL 0 halves", with([](OpSettings& s) { s.mul = 0; }), 0x4A, 0, 4124},
        {"MUL 0, fine 12", with([](OpSettings& s) { s.mul = 0, s.fine = 12; }), 0x4A, 0, 8248 * 12 / 16},
        {"MUL 3", with([](OpSettings& s) { s.mul = 3; }), 0x4A, 0, 8248 * 3},
        {"MUL 1, fine 5", with([](OpSettings& s) { s.fine = 5; }), 0x4A, 0, 8248 * 21 / 16},
        // key code 0x4A has rate key code 18: DT1 offsets 3, 6, 9
        {"DT1 1", with([](OpSettings& s) { s.dt1 = 1; }), 0x4A, 0, 8251},
        {"DT1 3", with([](OpSettings& s) { s.dt1 = 3; }), 0x4A, 0, 8257},
        {"DT1 4 adds nothing", with([](OpSettings& s) { s.dt1 = 4; }), 0x4A, 0, 8248},
        {"DT1 6", with([](OpSettings& s) { s.dt1 = 6; }), 0x4A, 0, 8242},
        {"DT1 7", with([](OpSettings& s) { s.dt1 = 7; }), 0x4A, 0, 8239},
        // the multiplier scales the detuned step
        {"DT1 3, MUL 3", with([](OpSettings& s) { s.dt1 = 3, s.mul = 3; }), 0x4A, 0, 8257 * 3},
        // DT2 600, 781, 950 cents: 41568 x 2^(i/768) rounded to 32 for i = 128, 244, 352, one block up
        {"DT2 1", with([](OpSettings& s) { s.dt2 = 1; }), 0x4A, 0, 46656 >> 2},
        {"DT2 2", with([](OpSettings& s) { s.dt2 = 2; }), 0x4A, 0, 51808 >> 2},
        {"DT2 3", with([](OpSettings& s) { s.dt2 = 3; }), 0x4A, 0, 57120 >> 2},
        {"fraction 32", {}, 0x4A, 32, 67904 >> 3},
        {"lowest key", {}, 0x00, 0, 41568 >> 7},
        {"highest key", {}, 0x7E, 63, 83072},
        {"note code 15 wraps to the next block", {}, 0x3F, 0, 41568 >> 3},
        // 704 + 608 passes the top of block 7: the highest step, unshifted
        {"DT2 above block 7", with([](OpSettings& s) { s.dt2 = 3; }), 0x7E, 0, 83072},
    };
    // DT2 1 adds 384 to index 512; 896 wraps to 128 in block 5, hence the shift by 2 and a step of
    // 11664. With MUL 1 and fine 5 the factor is 21 sixteenths, and 10825.5 is cut to 10825.
    for (const Case& c : cases) {
        const auto samples = renderSingle(c.op, 20000, c.keyCode, c.fraction);
        EXPECT_TRUE(signsFollowStep(samples, c.step)) << c.what;
        EXPECT_FALSE(signsFollowStep(samples, c.step + 1)) << c.what;
    }
}

TEST(ChipPhase, FixedModeSoundsAtTheDocumentedFrequency) {
    struct Case {
        int frequency, fine, range, hz;
    };
    // The base is frequency x 16 + fine, or 8 + fine at frequency 0, shifted left by the range: 4,
    // 0, 2 gives 64 << 2 = 256, and 0, 5, 3 gives 13 << 3 = 104.
    const Case cases[] = {{4, 0, 2, 256}, {0, 0, 0, 8}, {0, 5, 3, 104}, {15, 15, 0, 255}, {10, 3, 4, 2608}};
    for (const Case& c : cases) {
        OpSettings s;
        s.fixed = 1;
        s.mul = c.frequency;
        s.fine = c.fine;
        // Fixed mode reads the DT1 bits as the range and the MUL bits as the frequency.
        s.dt1 = c.range;
        s.dt2 = 3; // ignored in fixed mode, as are the key code and LFO
        const auto samples = renderSingle(s, 50000, 0x12, 40);
        // 50000 frames are one second, so crossings count Hz; the tolerance covers the start at
        // phase 0, which is no crossing.
        EXPECT_NEAR(risingCrossings(samples), c.hz, 1) << c.hz;
    }
}

} // namespace
