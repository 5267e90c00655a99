/*
 * Runs a 32-bit phase accumulator for the waveform and a second one for the delay ramp. init must
 * set the shared rate unit before reset derives the increments from it. After that, getsample and
 * getdelay each advance their own state by one step per call, and keydown restarts the ramp and,
 * with sync on, the phase.
 */
#include "sixop/Lfo.h"

#include "sixop/Sin.h"

#include <algorithm>

std::int32_t Lfo::unit_ = 0;

void Lfo::init(double sampleRate)
{
    unit_ = static_cast<std::int32_t>(1612187136 / sampleRate + 0.5);
}

void Lfo::reset(const std::uint8_t params[6])
{
    const std::uint32_t unit = static_cast<std::uint32_t>(unit_);
    // Speed 0 still moves, with s = 1. Speed 99 gives s = 255 and a factor of 11 + 5, so delta is
    // 4080 units.
    const std::uint32_t s = params[0] ? (params[0] * 165u) >> 6 : 1u;
    delta = unit * s * (s < 160 ? 11u : 11u + ((s - 160) >> 4));
    if (params[1] == 0) {
        // With no delay the first getdelay call already gives 0xFFFFFF and the next one 2^24.
        delayIncrement = 0xFFFFFFFFu;
        delayIncrement2 = 0xFFFFFFFFu;
    } else {
        const std::uint32_t a = 99u - std::min<std::uint32_t>(params[1], 99);
        // Longer delays give smaller steps: delay 99 makes a 0 and b 32, while the floor of 0x80
        // keeps the fade moving four times faster than the wait.
        const std::uint32_t b = (16 + (a & 15)) << (1 + (a >> 4));
        delayIncrement = unit * b;
        delayIncrement2 = unit * std::max<std::uint32_t>(b & 0xFF80, 0x80);
    }
    waveform = params[5];
    sync = params[4] != 0;
}

std::int32_t Lfo::getsample()
{
    const std::uint32_t before = phase;
    phase += delta;
    switch (waveform) {
    case 0: // triangle
        return static_cast<std::int32_t>(((phase >> 7) ^ ((phase & 0x80000000u) ? 0xFFFFFFFFu : 0u)) &
                                         0xFFFFFF);
    case 1: // saw down
        return static_cast<std::int32_t>((phase >> 8) ^ 0x7FFFFF);
    case 2: // saw up
        return static_cast<std::int32_t>((phase >> 8) ^ 0x800000);
    case 3: // square
        return static_cast<std::int32_t>((~phase >> 7) & 0x1000000);
    case 4: // sine
        return (1 << 23) + Sin::lookup(static_cast<std::int32_t>(phase >> 8)) / 2;
    case 5: // sample and hold: a new value each time the phase wraps
        if (phase < before) randomState = static_cast<std::uint8_t>(randomState * 179 + 17);
        // The state 0..255 maps to 1..256 before the shift, so the result reaches 2^24 but not 0.
        return ((randomState ^ 128) + 1) << 16;
    default:
        return 1 << 23;
    }
}

std::int32_t Lfo::getdelay()
{
    // The lower half of the range is the wait, which returns 0; the upper half is the fade.
    const std::uint32_t inc = delayState < 0x80000000u ? delayIncrement : delayIncrement2;
    const std::uint64_t sum = std::uint64_t{delayState} + inc;
    // The state is left unsaved on overflow, so later calls with the same increment overflow again
    // and stay at full depth.
    if (sum > 0xFFFFFFFFu) return 1 << 24;
    delayState = static_cast<std::uint32_t>(sum);
    if (delayState < 0x80000000u) return 0;
    return static_cast<std::int32_t>((delayState >> 7) & 0xFFFFFF);
}

void Lfo::keydown()
{
    // Just below half a cycle: the next getsample steps over it, so triangle and saw down start
    // near their top and saw up near 0.
    if (sync) phase = 0x7FFFFFFF;
    delayState = 0;
}
