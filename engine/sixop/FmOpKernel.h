// FmOpKernel: the per-sample work of one six-operator operator over one 64-sample block: a sine
// at a phase increment, its gain ramped linearly from the previous block's gain to this one's,
// optionally phase-modulated by an input buffer or by the operator's own last two outputs.
#pragma once

#include <cstdint>

class FmOpKernel {
public:
    static constexpr int kBlock = 64;

    // Operator modulated by input (added to the phase unscaled).
    static void compute(std::int32_t* output, const std::int32_t* input, std::int32_t phase,
                        std::int32_t frequency, std::int32_t gain1, std::int32_t gain2, bool add);

    // Operator without modulation.
    static void compute_pure(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                             std::int32_t gain1, std::int32_t gain2, bool add);

    // Operator modulated by the mean of its own last two outputs, shifted down by
    // feedbackShift; feedbackBuffer holds those two samples (older first) across blocks.
    static void compute_fb(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                           std::int32_t gain1, std::int32_t gain2, std::int32_t* feedbackBuffer,
                           int feedbackShift, bool add);

    // compute_fb into output, then compute of a second operator that reads output as its
    // input and writes output2 (which may be output itself), in one pass over the block. The
    // results equal those of the two calls in turn; the second operator's arithmetic fills the
    // wait of the feedback loop.
    static void compute_fb_then(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                                std::int32_t gain1, std::int32_t gain2, std::int32_t* feedbackBuffer,
                                int feedbackShift, bool add, std::int32_t* output2, std::int32_t phase2,
                                std::int32_t frequency2, std::int32_t gain1b, std::int32_t gain2b, bool add2);
};
