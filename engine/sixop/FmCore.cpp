/*
 * Renders one voice block by walking the operators from OP6 to OP1, each with a flag word that
 * says where it reads, where it writes and whether it adds. Modulators write a bus that later
 * operators read, so the order of the walk is the order of the signal path. A per-block record of
 * which buses hold signal lets silent operators be skipped and picks between overwriting and
 * adding. The sample work goes to FmOpKernel; this code chooses the routine and advances the
 * phases.
 */
#include "sixop/FmCore.h"

#include "sixop/FmOpKernel.h"

// In row 1, 0xc1 is self-feedback written to bus 1, 0x11 reads bus 1 and overwrites it, and 0x14
// reads bus 1 and adds to the output; 0x01 then starts a fresh stack on bus 1.
const FmAlgorithm FmCore::algorithms[32] = {
    {{0xc1, 0x11, 0x11, 0x14, 0x01, 0x14}}, // 1
    {{0x01, 0x11, 0x11, 0x14, 0xc1, 0x14}}, // 2
    {{0xc1, 0x11, 0x14, 0x01, 0x11, 0x14}}, // 3
    {{0x41, 0x11, 0x94, 0x01, 0x11, 0x14}}, // 4
    {{0xc1, 0x14, 0x01, 0x14, 0x01, 0x14}}, // 5
    {{0x41, 0x94, 0x01, 0x14, 0x01, 0x14}}, // 6
    {{0xc1, 0x11, 0x05, 0x14, 0x01, 0x14}}, // 7
    {{0x01, 0x11, 0xc5, 0x14, 0x01, 0x14}}, // 8
    {{0x01, 0x11, 0x05, 0x14, 0xc1, 0x14}}, // 9
    {{0x01, 0x05, 0x14, 0xc1, 0x11, 0x14}}, // 10
    {{0xc1, 0x05, 0x14, 0x01, 0x11, 0x14}}, // 11
    {{0x01, 0x05, 0x05, 0x14, 0xc1, 0x14}}, // 12
    {{0xc1, 0x05, 0x05, 0x14, 0x01, 0x14}}, // 13
    {{0xc1, 0x05, 0x11, 0x14, 0x01, 0x14}}, // 14
    {{0x01, 0x05, 0x11, 0x14, 0xc1, 0x14}}, // 15
    {{0xc1, 0x11, 0x02, 0x25, 0x05, 0x14}}, // 16
    {{0x01, 0x11, 0x02, 0x25, 0xc5, 0x14}}, // 17
    {{0x01, 0x11, 0x11, 0xc5, 0x05, 0x14}}, // 18
    {{0xc1, 0x14, 0x14, 0x01, 0x11, 0x14}}, // 19
    {{0x01, 0x05, 0x14, 0xc1, 0x14, 0x14}}, // 20
    {{0x01, 0x14, 0x14, 0xc1, 0x14, 0x14}}, // 21
    {{0xc1, 0x14, 0x14, 0x14, 0x01, 0x14}}, // 22
    {{0xc1, 0x14, 0x14, 0x01, 0x14, 0x04}}, // 23
    {{0xc1, 0x14, 0x14, 0x14, 0x04, 0x04}}, // 24
    {{0xc1, 0x14, 0x14, 0x04, 0x04, 0x04}}, // 25
    {{0xc1, 0x05, 0x14, 0x01, 0x14, 0x04}}, // 26
    {{0x01, 0x05, 0x14, 0xc1, 0x14, 0x04}}, // 27
    {{0x04, 0xc1, 0x11, 0x14, 0x01, 0x14}}, // 28
    {{0xc1, 0x14, 0x01, 0x14, 0x04, 0x04}}, // 29
    {{0x04, 0xc1, 0x11, 0x14, 0x04, 0x04}}, // 30
    {{0xc1, 0x14, 0x04, 0x04, 0x04, 0x04}}, // 31
    {{0xc4, 0x04, 0x04, 0x04, 0x04, 0x04}}, // 32
};

int FmCore::operatorFlags(int algorithm, int op)
{
    // The second modulo brings negative indices back into range: -1 gives 5, the entry for OP1.
    const int entry = ((op % 6) + 6) % 6;
    return algorithms[algorithm & 31].ops[entry];
}

// Each entry that targets the output carries the add flag, so the block is mixed onto what output
// already holds; the caller must supply it with defined samples.
void FmCore::compute(std::int32_t* output, FmOpParams* params, int algorithm,
                     std::int32_t* feedbackBuffer, int feedbackShift)
{
    const FmAlgorithm& alg = algorithms[algorithm & 31];
    // Whether the output buffer (0) and buses 1 and 2 hold something this block.
    bool hasContents[3] = {true, false, false};
    // One loud end is enough, so fades into and out of silence are still rendered.
    const auto sounding = [](const FmOpParams& p) { return p.previousGain >= kSilentGain || p.gain >= kSilentGain; };
    // Silent operators advance too, so they return at the right phase; the unsigned sum wraps
    // without signed overflow.
    const auto advance = [](FmOpParams& p) {
        p.phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.phase) + 64u * static_cast<std::uint32_t>(p.frequency));
    };
    for (int j = 0; j < 6; ++j) {
        const std::int32_t flags = alg.ops[j];
        const int out = flags & kOutBusMask;
        const int in = (flags & kInBusMask) >> 4;
        const bool add = (flags & kAddFlag) != 0;
        FmOpParams& param = params[j];
        std::int32_t* destination = out == 0 ? output : buf_[out - 1];
        if (sounding(param)) {
            // Adding to an empty bus would mix in stale samples from earlier, so the first
            // sounding writer overwrites.
            const bool accumulate = add && hasContents[out];
            // An operator whose modulators are all silent fails this test and runs unmodulated.
            if (in != 0 && hasContents[in]) {
                FmOpKernel::compute(destination, buf_[in - 1], param.phase, param.frequency,
                                    param.previousGain, param.gain, accumulate);
            } else if (feedbackShift <= 15 && (flags & (kFbIn | kFbOut)) == (kFbIn | kFbOut)) {
                // The j < 5 guards here and below keep OP1 from reading past the flags and params.
                const std::int32_t nextFlags = j < 5 ? alg.ops[j + 1] : 0;
                const int nextOut = nextFlags & kOutBusMask;
                if (out != 0 && j < 5 && ((nextFlags & kInBusMask) >> 4) == out && sounding(params[j + 1])) {
                    // The next operator reads this one's bus: render both in one pass.
                    hasContents[out] = true;
                    FmOpParams& next = params[j + 1];
                    FmOpKernel::compute_fb_then(destination, param.phase, param.frequency, param.previousGain,
                                                param.gain, feedbackBuffer, feedbackShift, accumulate,
                                                nextOut == 0 ? output : buf_[nextOut - 1], next.phase,
                                                next.frequency, next.previousGain, next.gain,
                                                (nextFlags & kAddFlag) != 0 && hasContents[nextOut]);
                    hasContents[nextOut] = true;
                    advance(param);
                    advance(next);
                    // This and the loop's own step move past the operator just rendered; continue
                    // skips the common advance, so both phases were moved above.
                    ++j;
                    continue;
                }
                FmOpKernel::compute_fb(destination, param.phase, param.frequency,
                                       param.previousGain, param.gain, feedbackBuffer,
                                       feedbackShift, accumulate);
            } else {
                FmOpKernel::compute_pure(destination, param.phase, param.frequency,
                                         param.previousGain, param.gain, accumulate);
            }
            hasContents[out] = true;
        } else if (!add) {
            // A silent overwriting operator empties its bus: with OP5 silent in row 1, OP4 runs
            // unmodulated even if OP6 sounds. A silent adding operator leaves earlier content in
            // place.
            hasContents[out] = false;
        }
        advance(param);
    }
}
