// The eleven programs of vr::Effects: the constants derived from program and time, and one
// internal 50 kHz sample of each program (delays, reverbs with their feedback network, the
// distortion and the gated reverbs built from sparse taps).
#include "effects/Effects.h"
#include "effects/AudioGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vr {

namespace {

constexpr float largestSample = 0.999969482421875f; // 32767 / 32768
constexpr float glide = 0.002f;                       // per internal sample: a 10 ms time constant
constexpr int networkBase[Effects::networkSize] = {947, 1151, 1327, 1493, 1669, 1867, 1999, 2137};
constexpr int allpassLengths[Effects::allpassCount] = {113, 173, 229, 307};
constexpr float allpassGain = 0.6f;
// The diffused input enters the even lines in phase and the odd lines inverted.
constexpr float diffusionSends[Effects::networkSize] = {0.22f, -0.22f, 0.22f, -0.22f, 0.22f, -0.22f, 0.22f, -0.22f};
constexpr std::uint32_t golden = 0x9e3779b1u;

// A 16-bit sample: the chip-era converter's resolution for what enters the programs.
float quantise(float t)
{
    if (t < -1.0f)
        return -1.0f;
    // Truncation toward zero; the scaled value always fits an int.
    return static_cast<float>(static_cast<int>(std::min(t, largestSample) * 32768.0f)) / 32768.0f;
}

// Hard clip at +-0.42 with gain 0.72 (written without a branch: audio crosses it all the time).
float clip(float y)
{
    const float upper = std::min(y, 0.42f) * 0.72f;
    return y < -0.42f ? -0.3024f : upper;
}

// Reads a program line d samples (fractional, limited to the line) behind the write position.
float readBehind(const std::array<float, Effects::lineSize>& line, int w, float d)
{
    d = std::clamp(d, 1.0f, 16382.0f);
    const int n = static_cast<int>(d);
    const float f = d - static_cast<float>(n);
    const float near = line[(w - n) & Effects::lineMask];
    return near + (line[(w - n - 1) & Effects::lineMask] - near) * f;
}

// The four diffusion allpasses in series (what diffuse does).
[[gnu::always_inline]] inline float allpassChain(std::array<std::array<float, Effects::allpassSize>, Effects::allpassCount>& buffers,
                                                 std::array<int, Effects::allpassCount>& positions, float x)
{
    for (int i = 0; i < Effects::allpassCount; ++i) {
        float& stored = buffers[i][positions[i]];
        const float out = -allpassGain * x + stored;
        stored = allpassGain * out + x;
        positions[i] = positions[i] + 1 == allpassLengths[i] ? 0 : positions[i] + 1;
        x = out;
    }
    return x;
}

// The distortion of programs 7 and 8 (what drive does): the quantised input and its average
// with the previous one, each clipped.
[[gnu::always_inline]] inline float distort(float& previous, float x)
{
    const float m = (previous + x) * 0.5f;
    previous = x;
    return (clip(5.0f * x) + clip(5.0f * m)) * 0.5f;
}

// Eight running sums of the gate taps (one group of outputs holds four of them).
struct GateSums {
    static constexpr int size = 8;
    float values[size] = {};
    void add(const float* run, float gain)
    {
        for (int j = 0; j < size; ++j)
            values[j] += run[j] * gain;
    }
};

bool isDelayProgram(int program)
{
    return program == 4 || program == 5 || program == 6 || program == 8;
}

} // namespace

void Effects::configure()
{
    const double seconds = timeSeconds(program, time);
    delayTarget = static_cast<float>(seconds * internalRate);

    const double dampingCutoff = program == 3 ? 9400.0 : 5800.0;
    dampingFactor = program == 2 ? 0.6152049f
                                 : static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * dampingCutoff / internalRate));

    const float size = program == 2 ? 0.66f : program == 3 ? 0.84f : 1.0f;
    const double decaySeconds = std::max(seconds, 0.3);
    for (int k = 0; k < networkSize; ++k) {
        const int length = std::min(static_cast<int>(static_cast<float>(networkBase[k]) * size), networkLineSize - 1);
        networkLengths[k] = length | 1;
        networkGainTargets[k] = static_cast<float>(std::pow(10.0, -3.0 * networkLengths[k] / internalRate / decaySeconds));
    }

    delaySettled = false;
    gateBlockNext = gateBlockLength = 0;
    const double span = 0.055 + 0.245 * std::clamp(seconds / 3.2, 0.0, 1.0);
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < gateTaps; ++k) {
            const auto index = static_cast<std::uint32_t>(k);
            const std::uint32_t h = side == 0 ? (index + 1u) * golden : index * golden + 2311208u;
            const double r = static_cast<double>((h >> 16) & 255u);
            const double pos = std::clamp((r / 255.0 - 0.5) / 110.0 + (k + 0.5) / 96.0, 0.002, 0.999);
            gateDelays[side][k] = std::clamp(static_cast<int>((span * pos + 0.002) * internalRate), 1, 16380);
            const double sign = (h & 1u) ? 1.0 : -1.0;
            const double shape = program == 10 ? std::pow(pos, 1.65) : std::min((1.0 - pos) * 12.0, 1.0);
            gateGains[side][k] = static_cast<float>(sign * shape * 0.105);
        }
    }
}

float Effects::tap(float d) const
{
    return readBehind(lineLeft, writePosition, d);
}

float Effects::tapRight(float d) const
{
    return readBehind(lineRight, writePosition, d);
}

float Effects::diffuse(float x)
{
    return allpassChain(allpassBuffers, allpassPositions, x);
}

float Effects::drive(float x)
{
    return distort(drivePrevious, x);
}

[[gnu::always_inline]] inline std::array<float, 2> Effects::delayPrograms(float c)
{
    const int w = writePosition;
    const float a = tap(delay);
    if (program == 6) {
        // Each side echoes by itself, the right one at 7/8 of the time.
        const float b = tapRight(delay * 0.875f);
        lineLeft[w] = quantise(a * 0.4f + c);
        lineRight[w] = quantise(b * 0.4f + c);
        return {a, b};
    }
    if (program == 5) {
        const float half = tap(delay * 0.5f);
        lineLeft[w] = c;
        return {half, a};
    }
    const float feedback = program == 8 ? 0.4f : 0.0f;
    lineLeft[w] = quantise(feedback * a + c);
    return {a, a};
}

[[gnu::always_inline]] inline std::array<float, 2> Effects::reverbPrograms(float c)
{
    const int w = writePosition;
    lineLeft[w] = c;
    auto behind = [&](int samples) { return lineLeft[(w - samples) & lineMask]; };

    const int preDelay = program == 2 ? 83 : program == 3 ? 149 : 431;
    const float dn = allpassChain(allpassBuffers, allpassPositions, behind(preDelay));

    // The eight lines are worked on in local copies so that the compiler can run them side by side.
    std::array<float, networkSize> outs, states = networkStates, gains = networkGains, feed;
    std::array<int, networkSize> positions = networkPositions;
    for (int k = 0; k < networkSize; ++k)
        outs[k] = networkLines[k][positions[k]];
    for (int k = 0; k < networkSize; ++k) {
        states[k] += (outs[k] - states[k]) * dampingFactor;
        gains[k] += (networkGainTargets[k] - gains[k]) * glide;
    }
    float sum = 0.0f;
    for (int k = 0; k < networkSize; ++k)
        sum += states[k];
    const float junction = sum * 0.25f;
    for (int k = 0; k < networkSize; ++k)
        feed[k] = limitAudio((junction - states[k]) * gains[k] + diffusionSends[k] * dn);
    for (int k = 0; k < networkSize; ++k)
        networkLines[k][positions[k]] = feed[k];
    for (int k = 0; k < networkSize; ++k)
        positions[k] = positions[k] + 1 >= networkLengths[k] ? 0 : positions[k] + 1;
    networkStates = states;
    networkGains = gains;
    networkPositions = positions;

    const float left = 0.38f * (outs[0] + outs[2] - outs[4] + outs[6])
                     + 0.16f * (behind(149) + 0.55f * behind(383) + 0.32f * behind(719));
    const float right = 0.38f * (outs[1] - outs[3] + outs[5] + outs[7])
                      + 0.16f * (behind(211) + 0.5f * behind(487) + 0.3f * behind(853));
    return {left, right};
}

[[gnu::always_inline]] inline std::array<float, 2> Effects::gatePrograms(float c)
{
    if (gateBlockNext >= gateBlockLength)
        fillGateBlock();
    const std::array<float, 2> wet = {gateBlock[0][gateBlockNext], gateBlock[1][gateBlockNext]};
    ++gateBlockNext;
    lineLeft[writePosition] = c;
    return wet;
}

std::array<float, 2> Effects::native(float x)
{
    const float q = quantise(x);
    const float c = (program == 7 || program == 8) ? distort(drivePrevious, q) : q;
    if (!delaySettled) {
        const float previous = delay;
        delay += (delayTarget - delay) * glide;
        delaySettled = delay == previous;
    }

    std::array<float, 2> wet;
    if (isDelayProgram(program))
        wet = delayPrograms(c);
    else if (program == 9 || program == 10)
        wet = gatePrograms(c);
    else
        wet = reverbPrograms(c);

    writePosition = (writePosition + 1) & lineMask;
    const float left = outputFilters[1].next(outputFilters[0].next(wet[0]));
    const float right = outputFilters[3].next(outputFilters[2].next(wet[1]));
    return {limitAudio(left), limitAudio(right)};
}

// A group of outputs per pass, every tap added to each in order 0..95 (see the header).
[[gnu::always_inline]] inline void Effects::sumGateBlock()
{
    static_assert(gateGroup == 4 * GateSums::size);
    int shortest = gateBlockSize;
    for (const auto& delays : gateDelays)
        shortest = std::min(shortest, *std::min_element(delays.begin(), delays.end()));
    const int length = shortest - shortest % gateGroup; // at least one group: every tap is 100 or more
    const int w = writePosition;
    for (int side = 0; side < 2; ++side) {
        const auto& delays = gateDelays[side];
        const auto& gains = gateGains[side];
        // A group of outputs at a time, its sums kept in four separate runs of eight: small enough
        // for the compiler to hold every sum in a register across the taps.
        for (int first = 0; first < length; first += gateGroup) {
            GateSums sums0, sums1, sums2, sums3;
            for (int k = 0; k < gateTaps; ++k) {
                const float gain = gains[k];
                const int start = (w + first - delays[k]) & lineMask;
                // A run that wraps around the line's end is copied out first, so that one loop
                // serves every tap.
                float wrapped[gateGroup];
                const float* run = lineLeft.data() + start;
                if (start > lineSize - gateGroup) {
                    for (int j = 0; j < gateGroup; ++j)
                        wrapped[j] = lineLeft[(start + j) & lineMask];
                    run = wrapped;
                }
                sums0.add(run, gain);
                sums1.add(run + GateSums::size, gain);
                sums2.add(run + 2 * GateSums::size, gain);
                sums3.add(run + 3 * GateSums::size, gain);
            }
            float* out = gateBlock[side].data() + first;
            for (const GateSums* sums : {&sums0, &sums1, &sums2, &sums3}) {
                std::copy(sums->values, sums->values + GateSums::size, out);
                out += GateSums::size;
            }
        }
    }
    gateBlockNext = 0;
    gateBlockLength = length;
}

// Where the processor offers AVX, the gate sums take a routine compiled for it: eight lanes
// instead of four, the same products added in the same order (AVX brings no fused multiply-add,
// so the sums are the same bit for bit). The choice is an ordinary test of a member, made when
// the unit is built, so nothing runs before main and every compiler and sanitizer sees plain code.
#if defined(__GNUC__) && defined(__x86_64__)
bool Effects::avxAvailable() { return __builtin_cpu_supports("avx"); }
[[gnu::target("avx")]] void Effects::sumGateBlockAvx() { sumGateBlock(); }
#else
bool Effects::avxAvailable() { return false; }
void Effects::sumGateBlockAvx() { sumGateBlock(); }
#endif

void Effects::fillGateBlock()
{
    if (wideGate)
        sumGateBlockAvx();
    else
        sumGateBlock();
}

} // namespace vr
