// vr::Effects: the effect unit after the resonant filter on every engine's output. It holds two
// implementations of the same eleven programs: the modelled unit, which runs the programs at an
// internal 50 kHz rate on a 16-bit mono sum of the input, and the legacy unit (vr::LegacyEffects)
// at the host rate. This unit resamples between the host rate and 50 kHz, mixes dry and wet,
// crossfades on a program change and guards every value it lets in or out. All lines are fixed
// arrays inside the object (about 270 KB): create it on the heap or as a member of something that is.
#pragma once

#include "effects/LegacyEffects.h"

#include <array>

namespace vr {

class Effects {
public:
    // A second-order section in transposed direct form II (a0 normalised to 1).
    struct Biquad {
        double b0 = 1.0;
        double b1 = 0.0;
        double b2 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double z1 = 0.0;
        double z2 = 0.0;

        // Butterworth low-pass (cutoff limited to 0.44 x rate); clears the state.
        void lowpass(double sampleRate, double cutoff);
        float next(float x)
        {
            const double in = x;
            const double y = b0 * in + z1;
            z1 = b1 * in - a1 * y + z2;
            z2 = b2 * in - a2 * y;
            return static_cast<float>(y);
        }
    };

    static constexpr int programCount = 11;
    static constexpr double internalRate = 50000.0;

    static constexpr int lineSize = 16384;
    static constexpr int lineMask = lineSize - 1;
    static constexpr int networkSize = 8;
    static constexpr int networkLineSize = 4096;
    static constexpr int allpassCount = 4;
    static constexpr int allpassSize = 512;
    static constexpr int gateTaps = 96;

    // Largest time index of a program.
    static int maximumTime(int program);
    // Effect time of a program's time index, in seconds.
    static double timeSeconds(int program, int time);

    void prepare(double sampleRate);
    // Model above 0 selects the modelled unit; a switch clears both units.
    void setModel(int model);
    void setWetLevel(float level);
    void set(int program, int time, int balance, bool bypass);
    std::array<float, 2> process(float left, float right);
    void reset();
    // Clears lines, network, allpasses, distortion memory and every biquad state.
    void clearNetwork();

    // The programs (one internal sample each and the constants derived from program and time).
    void configure();
    std::array<float, 2> native(float x);
    float tap(float delay) const;
    float tapRight(float delay) const;
    float diffuse(float x);
    float drive(float x);

    LegacyEffects legacy;
    int modelled = 1;
    int program = 0;
    int time = 20;
    int balance = 25;
    bool bypass = false;
    double sampleRate = 48000.0;
    double phase = 0.0;
    float previousInput = 0.0f;
    float share = 0.0f;
    float smoothing = 0.001f;
    double wetLevel = 1.0;
    double wetTarget = 1.0;
    std::array<float, lineSize> lineLeft{};
    std::array<float, lineSize> lineRight{};
    int writePosition = 0;
    std::array<std::array<float, networkLineSize>, networkSize> networkLines{};
    std::array<int, networkSize> networkPositions{};
    std::array<int, networkSize> networkLengths{};
    std::array<float, networkSize> networkStates{};
    std::array<float, networkSize> networkGains{};
    std::array<float, networkSize> networkGainTargets{};
    std::array<std::array<float, allpassSize>, allpassCount> allpassBuffers{};
    std::array<int, allpassCount> allpassPositions{};
    std::array<Biquad, 2> inputFilters{};
    std::array<Biquad, 4> outputFilters{};
    std::array<float, 2> previousWet{};
    std::array<float, 2> currentWet{};
    std::array<float, 2> fadeWet{};
    float fade = 0.0f;
    std::array<std::array<int, gateTaps>, 2> gateDelays{};
    std::array<std::array<float, gateTaps>, 2> gateGains{};
    float delay = 1000.0f;
    float delayTarget = 1000.0f;
    float dampingFactor = 0.5f;
    float drivePrevious = 0.0f;

private:
    // Internal samples per host sample, fixed by prepare.
    double clockStep = internalRate / 48000.0;

    // The gate taps are at least 100 internal samples long, so the next outputs of a gate program
    // depend only on samples already in the line: they are summed a block ahead, tap by tap over
    // contiguous runs of the line (each output still adds its taps in order 0..95).
    static constexpr int gateBlockSize = 64;
    static constexpr int gateGroup = 32;
    std::array<std::array<float, gateBlockSize>, 2> gateBlock{};
    int gateBlockNext = 0;
    int gateBlockLength = 0;
    void fillGateBlock();
    // The sums of fillGateBlock, inlined into the routine for the baseline processor and into one
    // compiled for AVX, which fillGateBlock takes where the processor offers it.
    inline void sumGateBlock();
    void sumGateBlockAvx();
    static bool avxAvailable();
    bool wideGate = avxAvailable();

    // Reverb gains and delay time go straight to their targets (not after a mere time change).
    void jumpToTargets();

    // The wet share to reach: balance / 99, or 0 when bypassed or on program 0 (set by set).
    float shareTarget = 0.0f;
    // Set once a glide step leaves the delay time unchanged: from then on every further step
    // would too, until configure gives a new target.
    bool delaySettled = false;

    // The kernels of the three kinds of program, inlined into native.
    inline std::array<float, 2> delayPrograms(float c);
    inline std::array<float, 2> reverbPrograms(float c);
    inline std::array<float, 2> gatePrograms(float c);
};

} // namespace vr
