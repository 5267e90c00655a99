// FmCore: renders the six operators of one voice for one 64-sample block along the routing of
// one of the 32 algorithms, through two intermediate buses and the voice output buffer.
#pragma once

#include <cstdint>

// One operator's state for a block: gains at both block ends, phase increment and phase.
struct FmOpParams {
    std::int32_t previousGain;
    std::int32_t gain;
    std::int32_t frequency;
    std::int32_t phase;
};

// Routing flags of the six operators of one algorithm, OP6 first.
struct FmAlgorithm {
    std::int32_t ops[6];
};

class FmCore {
public:
    // Routing flag bits of one operator.
    static constexpr std::int32_t kOutBusMask = 0x03;  // 0 output buffer, 1 bus 1, 2 bus 2
    static constexpr std::int32_t kAddFlag = 0x04;     // add to the output bus
    static constexpr std::int32_t kInBusMask = 0x30;   // 0 none, 1 bus 1, 2 bus 2 (shifted by 4)
    static constexpr std::int32_t kFbIn = 0x40;
    static constexpr std::int32_t kFbOut = 0x80;
    // An operator whose gain stays below this at both block ends is silent.
    static constexpr std::int32_t kSilentGain = 1120;

    static const FmAlgorithm algorithms[32];

    // Renders one block into output (64 samples) and advances every operator's phase.
    // algorithm is the voice-data number 0..31; feedbackShift 16 or more turns feedback off.
    void compute(std::int32_t* output, FmOpParams* params, int algorithm,
                 std::int32_t* feedbackBuffer, int feedbackShift);

    // Routing flags of operator entry op (0 is OP6) of algorithm (0..31); both wrap around.
    static int operatorFlags(int algorithm, int op);

private:
    alignas(16) std::int32_t buf_[2][64] = {};
};
