// The operator kernels and the 32-algorithm router of the six-operator core.
#include "SixopTestSupport.h"

#include "sixop/FmCore.h"
#include "sixop/FmOpKernel.h"
#include "sixop/Sin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Block = std::array<std::int32_t, 64>;

class OperatorKernels : public ::testing::Test {
protected:
    // Both Sin::lookup and the kernels work from tables, so the tables are requested before each
    // test body runs.
    void SetUp() override { sixoptest::useCoreTables(); }
};

TEST_F(OperatorKernels, PureOperatorDrawsOneSineCyclePerBlock)
{
    Block out{};
    // 2^24 / 64 per sample: one cycle per block, at full gain throughout.
    FmOpKernel::compute_pure(out.data(), 0, 1 << 18, 1 << 24, 1 << 24, false);
    for (int k = 0; k < 64; ++k) {
        // Phase starts at 0 and the first sample uses it unadvanced, so sample k sees k * 2^18. A
        // gain of 2^24 is unity, so the kernel has to return the bare table value exactly, while
        // the ideal sine is met only to within 3 units of Q24 for rounding.
        EXPECT_EQ(out[k], Sin::lookup(k << 18)) << k;
        EXPECT_NEAR(out[k], std::ldexp(std::sin(2.0 * std::numbers::pi * k / 64.0), 24), 3.0) << k;
    }
}

TEST_F(OperatorKernels, GainRampsAcrossTheBlockStartingOneStepIn)
{
    Block out{};
    // The phase rests at a quarter cycle and the frequency is 0, so each sample is this peak times
    // the gain and the ramp shows by itself.
    const std::int32_t peak = Sin::lookup(1 << 22);
    // From 0 to 65536: a step of (65536 + 32) >> 6 = 1024, the first sample already at 1024.
    FmOpKernel::compute_pure(out.data(), 1 << 22, 0, 0, 65536, false);
    for (int k : {0, 1, 31, 63}) {
        // The gain at sample k is 1024 * (k + 1), so sample 63 lands exactly on the target 65536.
        // The product reaches about 2^24 * 2^16 = 2^40, hence the 64-bit operand before the shift.
        EXPECT_EQ(out[k], static_cast<std::int32_t>((std::int64_t{peak} * 1024 * (k + 1)) >> 24)) << k;
    }
}

TEST_F(OperatorKernels, ModulatedOperatorAddsInputToPhaseAndCanAccumulate)
{
    Block input{};
    input.fill(1 << 22); // a quarter cycle
    Block out{};
    out.fill(1000);
    // With phase and frequency 0 the input alone sets the angle; the last argument asks for
    // adding, so the 1000 already in the block must survive.
    FmOpKernel::compute(out.data(), input.data(), 0, 0, 1 << 24, 1 << 24, true);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(out[k], 1000 + Sin::lookup(1 << 22)) << k;
    // Phase and input now add up to half a cycle. The block still holds the earlier sum, so this
    // also proves that a false flag overwrites.
    FmOpKernel::compute(out.data(), input.data(), 1 << 22, 0, 1 << 24, 1 << 24, false);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(out[k], Sin::lookup(1 << 23)) << k;
}

TEST_F(OperatorKernels, FeedbackOperatorModulatesByItsLastTwoOutputs)
{
    Block out{};
    // The pair holds the older output first and the newer second. Phase and frequency are 0 below,
    // so nothing but feedback moves the angle.
    std::int32_t feedback[2] = {1 << 22, 1 << 22};
    // Shift 1 (feedback 7): m = (y0 + y1) >> 2 = 2^21, an eighth of a cycle.
    FmOpKernel::compute_fb(out.data(), 0, 0, 1 << 24, 1 << 24, feedback, 1, false);
    EXPECT_EQ(out[0], Sin::lookup(1 << 21));
    // The window slides by one sample: the older start value has dropped out, the newer one is
    // added to out[0], and from out[2] on both terms come from this block.
    EXPECT_EQ(out[1], Sin::lookup(((1 << 22) + out[0]) >> 2));
    EXPECT_EQ(out[2], Sin::lookup((out[0] + out[1]) >> 2));
    // The last two outputs are handed back in the same order, so the next block can go on without
    // a break in the loop.
    EXPECT_EQ(feedback[0], out[62]);
    EXPECT_EQ(feedback[1], out[63]);
}

// The routing flags of every algorithm, OP6 first, as the instrument defines them.
constexpr std::int32_t kExpectedFlags[32][6] = {
    {0xc1, 0x11, 0x11, 0x14, 0x01, 0x14}, // 1
    {0x01, 0x11, 0x11, 0x14, 0xc1, 0x14}, // 2
    {0xc1, 0x11, 0x14, 0x01, 0x11, 0x14}, // 3
    {0x41, 0x11, 0x94, 0x01, 0x11, 0x14}, // 4
    {0xc1, 0x14, 0x01, 0x14, 0x01, 0x14}, // 5
    {0x41, 0x94, 0x01, 0x14, 0x01, 0x14}, // 6
    {0xc1, 0x11, 0x05, 0x14, 0x01, 0x14}, // 7
    {0x01, 0x11, 0xc5, 0x14, 0x01, 0x14}, // 8
    {0x01, 0x11, 0x05, 0x14, 0xc1, 0x14}, // 9
    {0x01, 0x05, 0x14, 0xc1, 0x11, 0x14}, // 10
    {0xc1, 0x05, 0x14, 0x01, 0x11, 0x14}, // 11
    {0x01, 0x05, 0x05, 0x14, 0xc1, 0x14}, // 12
    {0xc1, 0x05, 0x05, 0x14, 0x01, 0x14}, // 13
    {0xc1, 0x05, 0x11, 0x14, 0x01, 0x14}, // 14
    {0x01, 0x05, 0x11, 0x14, 0xc1, 0x14}, // 15
    {0xc1, 0x11, 0x02, 0x25, 0x05, 0x14}, // 16
    {0x01, 0x11, 0x02, 0x25, 0xc5, 0x14}, // 17
    {0x01, 0x11, 0x11, 0xc5, 0x05, 0x14}, // 18
    {0xc1, 0x14, 0x14, 0x01, 0x11, 0x14}, // 19
    {0x01, 0x05, 0x14, 0xc1, 0x14, 0x14}, // 20
    {0x01, 0x14, 0x14, 0xc1, 0x14, 0x14}, // 21
    {0xc1, 0x14, 0x14, 0x14, 0x01, 0x14}, // 22
    {0xc1, 0x14, 0x14, 0x01, 0x14, 0x04}, // 23
    {0xc1, 0x14, 0x14, 0x14, 0x04, 0x04}, // 24
    {0xc1, 0x14, 0x14, 0x04, 0x04, 0x04}, // 25
    {0xc1, 0x05, 0x14, 0x01, 0x14, 0x04}, // 26
    {0x01, 0x05, 0x14, 0xc1, 0x14, 0x04}, // 27
    {0x04, 0xc1, 0x11, 0x14, 0x01, 0x14}, // 28
    {0xc1, 0x14, 0x01, 0x14, 0x04, 0x04}, // 29
    {0x04, 0xc1, 0x11, 0x14, 0x04, 0x04}, // 30
    {0xc1, 0x14, 0x04, 0x04, 0x04, 0x04}, // 31
    {0xc4, 0x04, 0x04, 0x04, 0x04, 0x04}, // 32
};

TEST(FmCoreRouting, OperatorFlagsOfAllAlgorithms)
{
    for (int a = 0; a < 32; ++a) {
        for (int op = 0; op < 6; ++op) {
            // Bits 0-1 name the destination (0 is the output, 1 and 2 the buses), bit 2 asks for
            // adding, bits 4-5 name the bus read and bits 6-7 mark feedback. So 0xc1 feeds back
            // and overwrites bus 1, while 0x14 reads bus 1 and adds to the output.
            EXPECT_EQ(FmCore::operatorFlags(a, op), kExpectedFlags[a][op]) << "algorithm " << a + 1 << " entry " << op;
        }
    }
    // Arguments beyond the table give the flags of wrapped ones: 33 acts as 1 (modulo 32), entry 7
    // as 1 (modulo 6) and algorithm -1 as 31.
    EXPECT_EQ(FmCore::operatorFlags(33, 7), FmCore::operatorFlags(1, 1));
    EXPECT_EQ(FmCore::operatorFlags(-1, 0), FmCore::operatorFlags(31, 0));
}

TEST(FmCoreRouting, OnlyTwoOperatorFeedbackLoopsLackAnOperatorWithBothBits)
{
    for (int a = 0; a < 32; ++a) {
        int withBoth = 0;
        for (int op = 0; op < 6; ++op) withBoth += (FmCore::operatorFlags(a, op) & 0xC0) == 0xC0;
        // Indices 3 and 5 are algorithms 4 and 6, which split the bits: OP6 has 0x41, and 0x94
        // sits on OP4 in the one and on OP5 in the other.
        EXPECT_EQ(withBoth, (a == 3 || a == 5) ? 0 : 1) << "algorithm " << a + 1;
    }
}

class FmCoreRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        sixoptest::useCoreTables();
        // The initializer order is previous gain, gain, frequency, phase. Each operator gets its
        // own frequency, from 1000 to 16000, so that taking the wrong operator would change the
        // samples.
        for (int j = 0; j < 6; ++j) params[j] = {0, 0, 1000 + 3000 * j, 0};
    }

    // Equal gains at both ends of the block mean no ramp, here at half of unity.
    void loud(int j) { params[j].previousGain = params[j].gain = 1 << 23; }
    // One below the 1120 from which an operator counts as sounding. Both gains must be below it,
    // since either one reaching it makes the operator run.
    void quiet(int j) { params[j].previousGain = params[j].gain = 1119; }

    Block render(int algorithm, int feedbackShift)
    {
        // Carriers add to the output, so it has to start at zero. The phases in params, the
        // feedback pair and the core itself carry over from one call to the next.
        Block out{};
        core.compute(out.data(), params.data(), algorithm, feedback, feedbackShift);
        return out;
    }

    FmCore core;
    std::array<FmOpParams, 6> params{};
    std::int32_t feedback[2] = {0, 0};
};

TEST_F(FmCoreRender, SilentOperatorEmptiesItsBusSoTheReaderRunsUnmodulated)
{
    // Algorithm 5: OP4 writes bus 1, OP3 reads it; OP2 writes bus 1, OP1 reads it.
    for (int j = 0; j < 6; ++j) quiet(j);
    loud(2); // OP4 leaves its output on bus 1
    loud(5); // OP1
    // Rendering advances the phases in place, so the expected block needs the values from before
    // the call.
    const auto start = params;
    // Entry j is OP(6 - j). OP2 (entry 4) is quiet and has flag 0x01 without the add bit, so it
    // marks bus 1 empty and OP1 must not pick up OP4's old samples.
    const Block out = render(4, 16);

    Block expected{};
    FmOpKernel::compute_pure(expected.data(), start[5].phase, start[5].frequency, 1 << 23, 1 << 23, false);
    EXPECT_EQ(out, expected);
    // Every operator's phase advanced by a block, sounding or not.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(params[j].phase, start[j].phase + 64 * start[j].frequency) << j;
}

TEST_F(FmCoreRender, FirstAdderOnAnEmptyBusOverwritesAndTheSecondAdds)
{
    // Algorithm 12: OP6 writes bus 1, OP5 and OP4 add to it, OP3 reads it onto the output.
    for (int j = 0; j < 6; ++j) quiet(j);
    loud(0);
    render(11, 16); // leaves OP6's samples in bus 1
    quiet(0);
    loud(1);
    loud(2);
    loud(3);
    // Taken after the first render, which has already moved each phase on by 64 samples.
    const auto start = params;
    const Block out = render(11, 16);

    Block bus{};
    // OP6 is quiet and does not add, so the bus counts as empty despite its stale samples. OP5
    // therefore overwrites although its flag 0x05 says add, and OP4 then accumulates onto it.
    FmOpKernel::compute_pure(bus.data(), start[1].phase, start[1].frequency, 1 << 23, 1 << 23, false);
    FmOpKernel::compute_pure(bus.data(), start[2].phase, start[2].frequency, 1 << 23, 1 << 23, true);
    Block expected{};
    FmOpKernel::compute(expected.data(), bus.data(), start[3].phase, start[3].frequency, 1 << 23, 1 << 23, false);
    EXPECT_EQ(out, expected);
}

TEST_F(FmCoreRender, FeedbackRunsOnlyWithAShiftUpTo15)
{
    for (int j = 0; j < 6; ++j) quiet(j);
    loud(0); // OP6 carries both feedback bits in algorithm 1
    loud(1);
    loud(2);
    // OP6, OP5, OP4 and OP3 form one chain to the output, so the four of them must sound for a
    // change in OP6 to be heard.
    loud(3);
    const auto start = params;
    // Shift 16 turns feedback off, and the pair must then be left untouched.
    const Block off = render(0, 16);
    EXPECT_EQ(feedback[0], 0);
    EXPECT_EQ(feedback[1], 0);

    // Restoring the phases leaves the shift as the one difference between the two blocks.
    params = start;
    const Block on = render(0, 1);
    EXPECT_NE(off, on);
    EXPECT_NE(feedback[1], 0);
}

TEST_F(FmCoreRender, AlgorithmsFourAndSixNeverFeedBack)
{
    for (int algorithm : {3, 5}) {
        for (int j = 0; j < 6; ++j) loud(j);
        // Taken anew for each algorithm, as the renders before have advanced the phases; every
        // shift then starts from the same point as the block without feedback.
        const auto start = params;
        const Block without = render(algorithm, 16);
        for (int shift = 1; shift <= 7; ++shift) {
            params = start;
            EXPECT_EQ(render(algorithm, shift), without) << "algorithm " << algorithm + 1 << " shift " << shift;
            EXPECT_EQ(feedback[0], 0);
            EXPECT_EQ(feedback[1], 0);
        }
    }
}

TEST_F(FmCoreRender, CarriersAddOntoWhatTheCallerHolds)
{
    for (int j = 0; j < 6; ++j) quiet(j);
    loud(5);
    Block out{};
    out.fill(77);
    // Copied before rendering, so the reference also starts from 77 in each sample. Algorithm 32
    // sends each operator straight to the output, and just OP1 sounds.
    Block expected = out;
    FmOpKernel::compute_pure(expected.data(), params[5].phase, params[5].frequency, 1 << 23, 1 << 23, true);
    core.compute(out.data(), params.data(), 31, feedback, 16);
    EXPECT_EQ(out, expected);
}

// The routing carried out operator by operator with the separate kernels, as a reference for
// the router's own rendering (which may combine steps).
void referenceRender(std::int32_t* output, FmOpParams* params, int algorithm, std::int32_t* feedback,
                     int feedbackShift, std::int32_t (&buses)[2][64])
{
    // Tells which destinations hold sound of this block. The output counts as filled from the
    // start, so carriers add to the caller's samples; both buses start empty each block, whatever
    // their arrays still contain.
    bool has[3] = {true, false, false};
    for (int j = 0; j < 6; ++j) {
        const int flags = FmCore::operatorFlags(algorithm, j);
        const int out = flags & 3;
        // For example 0x25 gives in = 2, add set and out = 1: read bus 2 and add to bus 1.
        const int in = (flags >> 4) & 3;
        const bool add = (flags & 4) != 0;
        FmOpParams& p = params[j];
        std::int32_t* destination = out == 0 ? output : buses[out - 1];
        if (p.previousGain >= 1120 || p.gain >= 1120) {
            // Adding to an empty bus would mix in stale samples, so the first writer overwrites
            // even when its flag says add.
            const bool accumulate = add && has[out];
            // A filled input bus takes precedence over feedback; an operator whose bus is empty
            // falls through and runs unmodulated.
            if (in != 0 && has[in]) {
                FmOpKernel::compute(destination, buses[in - 1], p.phase, p.frequency, p.previousGain, p.gain, accumulate);
            } else if (feedbackShift <= 15 && (flags & 0xC0) == 0xC0) {
                FmOpKernel::compute_fb(destination, p.phase, p.frequency, p.previousGain, p.gain, feedback, feedbackShift, accumulate);
            } else {
                FmOpKernel::compute_pure(destination, p.phase, p.frequency, p.previousGain, p.gain, accumulate);
            }
            has[out] = true;
        } else if (!add) {
            // A silent operator that would have overwritten the bus leaves it empty. A silent
            // adder changes nothing, since earlier writers may have filled it.
            has[out] = false;
        }
        // Silent operators advance too, so they keep their place in the cycle when they sound
        // again.
        p.phase += 64 * p.frequency;
    }
}

TEST_F(FmCoreRender, EveryAlgorithmMatchesTheOperatorByOperatorRouting)
{
    for (int algorithm = 0; algorithm < 32; ++algorithm) {
        // Steps of 7 give ten masks from 0 to 63, enough to mix sounding and silent operators
        // without running all 64.
        for (int sounding = 0; sounding < 64; sounding += 7) {
            for (int shift : {1, 5, 16}) {
                std::array<FmOpParams, 6> start{};
                for (int j = 0; j < 6; ++j) {
                    // OP1 is a carrier in every algorithm, so keeping it on guarantees some
                    // output. The others follow the mask, with both gains either well above 1120
                    // or below it.
                    const bool on = ((sounding >> j) & 1) != 0 || j == 5;
                    start[j] = {on ? 3000000 + 100000 * j : 500, on ? 2500000 - 90000 * j : 900, 20000 + 7919 * j, 1234567 * j};
                }
                params = start;
                // Starting from nonzero history shows at once if the router reads or writes the
                // pair differently from the reference.
                std::int32_t refFeedback[2] = {1000, -3000};
                feedback[0] = refFeedback[0];
                feedback[1] = refFeedback[1];
                Block expected{};
                expected.fill(5);
                Block out = expected;
                std::int32_t buses[2][64] = {};
                auto reference = start;
                // The second block goes on from the phases, feedback, output and bus contents left
                // by the first, which exposes state wrongly kept or lost between calls.
                for (int blockIndex = 0; blockIndex < 2; ++blockIndex) {
                    referenceRender(expected.data(), reference.data(), algorithm, refFeedback, shift, buses);
                    core.compute(out.data(), params.data(), algorithm, feedback, shift);
                    ASSERT_EQ(out, expected) << "algorithm " << algorithm + 1 << " set " << sounding << " shift " << shift;
                    ASSERT_EQ(feedback[0], refFeedback[0]);
                    ASSERT_EQ(feedback[1], refFeedback[1]);
                    for (int j = 0; j < 6; ++j) ASSERT_EQ(params[j].phase, reference[j].phase);
                }
            }
        }
    }
}

} // namespace
