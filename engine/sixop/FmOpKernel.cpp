#include "sixop/FmOpKernel.h"

#include "sixop/Sin.h"

#include <cstring>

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

// Bits 24..55 of the 64-bit product sine * gain, that is (sine * gain) >> 24 cut to 32 bits,
// built from the unsigned 32 x 32 product so that the block loop vectorises on every x86-64.
inline std::int32_t scaledWide(std::int32_t sine, std::int32_t gain)
{
    const auto s = static_cast<std::uint32_t>(sine);
    const auto g = static_cast<std::uint32_t>(gain);
    const std::uint64_t product = std::uint64_t{s} * g;
    // A negative factor's two's complement adds 2^32 times the other factor to the unsigned
    // product; those terms only touch bits 32 and up.
    const std::uint32_t excess = (g & static_cast<std::uint32_t>(sine >> 31)) + (s & static_cast<std::uint32_t>(gain >> 31));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 24) - (excess << 8));
}

// One operator over a block; with Modulated the input is added to each sample's phase. The
// block is worked in stages (phases, table reads, arithmetic) so that all but the table reads
// run as vector code; input may be the output buffer itself.
template <bool Add, bool Modulated>
void plain(std::int32_t* output, const std::int32_t* input, std::int32_t phase, std::int32_t frequency,
           std::int32_t gain1, std::int32_t gain2)
{
    constexpr int n = FmOpKernel::kBlock;
    const auto dgain = static_cast<std::uint32_t>(gainStep(gain1, gain2));
    const auto g0 = static_cast<std::uint32_t>(gain1);
    const auto p0 = static_cast<std::uint32_t>(phase);
    const auto df = static_cast<std::uint32_t>(frequency);

    // Each sample's phase, and its table entry's step and value read as one 64-bit word.
    alignas(16) std::uint32_t q[n];
    alignas(16) std::uint64_t entry[n];
    std::uint32_t p = p0;
    for (int k = 0; k < n; ++k) {
        q[k] = Modulated ? p + static_cast<std::uint32_t>(input[k]) : p;
        p += df;
        std::memcpy(&entry[k], &Sin::sintab[2 * ((q[k] >> 14) & 1023)], sizeof entry[k]);
    }
    std::uint32_t g = g0;
    for (int k = 0; k < n; ++k) {
        g += dgain;
        // The table's steps stay below 2^17 in size, so the interpolation product fits 32 bits.
        const auto low = static_cast<std::int32_t>(q[k] & 0x3FFF);
        std::int32_t step;
        std::int32_t value;
        std::memcpy(&step, &entry[k], sizeof step);
        std::memcpy(&value, reinterpret_cast<const char*>(&entry[k]) + sizeof step, sizeof value);
        const std::int32_t sine = value + ((low * step) >> 14);
        const std::int32_t y = scaledWide(sine, static_cast<std::int32_t>(g));
        if constexpr (Add) output[k] = wrapAdd(output[k], y);
        else output[k] = y;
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
