#include "sixop/FmOpKernel.h"

#include "sixop/Sin.h"

namespace {

// Phase and gain run in 32-bit wrapping arithmetic.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t gainStep(std::int32_t gain1, std::int32_t gain2)
{
    const auto difference = static_cast<std::uint32_t>(gain2) - static_cast<std::uint32_t>(gain1);
    return static_cast<std::int32_t>(difference + 32u) >> 6;
}

inline std::int32_t scaled(std::int32_t sine, std::int32_t gain)
{
    return static_cast<std::int32_t>((std::int64_t{sine} * gain) >> 24);
}

// One operator over a block; with Modulated the input is added to each sample's phase.
template <bool Add, bool Modulated>
void plain(std::int32_t* __restrict output, const std::int32_t* __restrict input, std::int32_t phase,
           std::int32_t frequency, std::int32_t gain1, std::int32_t gain2)
{
    const std::int32_t dgain = gainStep(gain1, gain2);
    std::int32_t g = wrapAdd(gain1, dgain);
    for (int k = 0; k < FmOpKernel::kBlock; ++k) {
        const std::int32_t q = Modulated ? wrapAdd(phase, input[k]) : phase;
        const std::int32_t y = scaled(Sin::lookup(q), g);
        if constexpr (Add) output[k] = wrapAdd(output[k], y);
        else output[k] = y;
        phase = wrapAdd(phase, frequency);
        g = wrapAdd(g, dgain);
    }
}

// What follows a feedback operator in the same pass: nothing, or the operator reading its
// output, overwriting or adding to its own destination.
enum class Next { None, Write, Add };

template <bool Add, Next Then>
void feedback(std::int32_t* output, std::int32_t phase, std::int32_t frequency, std::int32_t gain1,
              std::int32_t gain2, std::int32_t* feedbackBuffer, int feedbackShift, std::int32_t* output2 = nullptr,
              std::int32_t phase2 = 0, std::int32_t frequency2 = 0, std::int32_t gain1b = 0, std::int32_t gain2b = 0)
{
    const std::int32_t dgain = gainStep(gain1, gain2);
    std::int32_t g = wrapAdd(gain1, dgain);
    const std::int32_t dgain2 = gainStep(gain1b, gain2b);
    std::int32_t g2 = wrapAdd(gain1b, dgain2);
    std::int32_t y0 = feedbackBuffer[0];
    std::int32_t y1 = feedbackBuffer[1];
    for (int k = 0; k < FmOpKernel::kBlock; ++k) {
        const std::int32_t m = wrapAdd(y0, y1) >> (feedbackShift + 1);
        const std::int32_t y = scaled(Sin::lookup(wrapAdd(phase, m)), g);
        const std::int32_t written = Add ? wrapAdd(output[k], y) : y;
        output[k] = written;
        y0 = y1;
        y1 = y;
        phase = wrapAdd(phase, frequency);
        g = wrapAdd(g, dgain);

        if constexpr (Then != Next::None) {
            const std::int32_t carried = scaled(Sin::lookup(wrapAdd(phase2, written)), g2);
            if constexpr (Then == Next::Add) output2[k] = wrapAdd(output2[k], carried);
            else output2[k] = carried;
            phase2 = wrapAdd(phase2, frequency2);
            g2 = wrapAdd(g2, dgain2);
        }
    }
    feedbackBuffer[0] = y0;
    feedbackBuffer[1] = y1;
}

} // namespace

void FmOpKernel::compute_fb_then(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                                 std::int32_t gain1, std::int32_t gain2, std::int32_t* feedbackBuffer,
                                 int feedbackShift, bool add, std::int32_t* output2, std::int32_t phase2,
                                 std::int32_t frequency2, std::int32_t gain1b, std::int32_t gain2b, bool add2)
{
    const auto run = [&](auto render) {
        render(output, phase, frequency, gain1, gain2, feedbackBuffer, feedbackShift, output2, phase2, frequency2,
               gain1b, gain2b);
    };
    if (add && add2) run(feedback<true, Next::Add>);
    else if (add) run(feedback<true, Next::Write>);
    else if (add2) run(feedback<false, Next::Add>);
    else run(feedback<false, Next::Write>);
}

void FmOpKernel::compute(std::int32_t* output, const std::int32_t* input, std::int32_t phase,
                         std::int32_t frequency, std::int32_t gain1, std::int32_t gain2, bool add)
{
    if (add) plain<true, true>(output, input, phase, frequency, gain1, gain2);
    else plain<false, true>(output, input, phase, frequency, gain1, gain2);
}

void FmOpKernel::compute_pure(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                              std::int32_t gain1, std::int32_t gain2, bool add)
{
    if (add) plain<true, false>(output, nullptr, phase, frequency, gain1, gain2);
    else plain<false, false>(output, nullptr, phase, frequency, gain1, gain2);
}

void FmOpKernel::compute_fb(std::int32_t* output, std::int32_t phase, std::int32_t frequency,
                            std::int32_t gain1, std::int32_t gain2, std::int32_t* feedbackBuffer,
                            int feedbackShift, bool add)
{
    if (add) feedback<true, Next::None>(output, phase, frequency, gain1, gain2, feedbackBuffer, feedbackShift);
    else feedback<false, Next::None>(output, phase, frequency, gain1, gain2, feedbackBuffer, feedbackShift);
}
