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

template <bool Add>
void feedback(std::int32_t* __restrict output, std::int32_t phase, std::int32_t frequency, std::int32_t gain1,
              std::int32_t gain2, std::int32_t* feedbackBuffer, int feedbackShift)
{
    const std::int32_t dgain = gainStep(gain1, gain2);
    std::int32_t g = wrapAdd(gain1, dgain);
    std::int32_t y0 = feedbackBuffer[0];
    std::int32_t y1 = feedbackBuffer[1];
    for (int k = 0; k < FmOpKernel::kBlock; ++k) {
        const std::int32_t m = wrapAdd(y0, y1) >> (feedbackShift + 1);
        const std::int32_t y = scaled(Sin::lookup(wrapAdd(phase, m)), g);
        if constexpr (Add) output[k] = wrapAdd(output[k], y);
        else output[k] = y;
        y0 = y1;
        y1 = y;
        phase = wrapAdd(phase, frequency);
        g = wrapAdd(g, dgain);
    }
    feedbackBuffer[0] = y0;
    feedbackBuffer[1] = y1;
}

} // namespace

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
    if (add) feedback<true>(output, phase, frequency, gain1, gain2, feedbackBuffer, feedbackShift);
    else feedback<false>(output, phase, frequency, gain1, gain2, feedbackBuffer, feedbackShift);
}
