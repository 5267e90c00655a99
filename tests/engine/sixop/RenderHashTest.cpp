// Long renders of the six-operator core pinned by hash: every algorithm with and without
// feedback through Dx7Note, and the operator kernels over random phases, inputs and gains
// including the extremes. Guards the exact integer output against changes to the kernels.
#include "SixopTestSupport.h"
#include "sixop/Controllers.h"
#include "sixop/Dx7Note.h"
#include "sixop/FactoryVoices.h"
#include "sixop/FmOpKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace {

// Folds 32-bit samples into one 64-bit value by xor then multiply, so both the values and their
// order count.
struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void add(std::int32_t x)
    {
        // Takes the bytes lowest first from the unsigned value, so the result does not depend on
        // the host's byte order.
        for (int i = 0; i < 4; ++i) {
            value ^= (static_cast<std::uint32_t>(x) >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
};

TEST(RenderHash, EveryAlgorithmThroughTheVoiceCore)
{
    sixoptest::useCoreTables();
    Hash hash;
    Controllers controllers;
    std::array<std::int32_t, 64> out{};
    for (int algorithm = 0; algorithm < 32; ++algorithm) {
        for (const int feedback : {0, 7}) {
            dx7::Patch voice = dx7::factoryPatches()[algorithm];
            voice.data[134] = static_cast<std::uint8_t>(algorithm);
            voice.data[135] = static_cast<std::uint8_t>(feedback);
            Dx7Note note;
            note.init(voice.data.data(), 40 + algorithm, 60 + feedback * 5, true);
            for (int block = 0; block < 160; ++block) {
                // Blocks 0 to 99 run with the key held and 100 to 159 after its release, so both
                // stretches reach the hash.
                if (block == 100) note.keyup();
                out.fill(0);
                note.compute(out.data(), (block * 397) & 0xFFFFFF, 1 << 24, &controllers);
                for (const std::int32_t x : out) hash.add(x);
            }
        }
    }
    EXPECT_EQ(hash.value, 0xf9120e3fc5534e00ull);
}

TEST(RenderHash, KernelsOverRandomArguments)
{
    sixoptest::useCoreTables();
    // The standard fixes the mt19937 sequence for a given seed, and using raw draws avoids
    // distributions, whose results vary between libraries.
    std::mt19937 random(8);
    const auto any = [&random] { return static_cast<std::int32_t>(random()); };
    const std::int32_t gains[] = {0, 1, 1 << 24, 0x7FFFFFFF - 40, 0x7FFFFFFF, -5};
    Hash hash;
    std::array<std::int32_t, 64> input{};
    std::array<std::int32_t, 64> out{};
    std::int32_t feedbackBuffer[2] = {};
    for (int round = 0; round < 400; ++round) {
        for (std::int32_t& x : input) x = any() >> (round % 9);
        for (std::int32_t& x : out) x = any() >> 8;
        const std::int32_t gain1 = round % 3 == 0 ? gains[round % 6] : any() & 0x7FFFFFFF;
        // Each fifth round walks the table: round 0 takes gains[0] and round 25 takes gains[5],
        // which is -5. The mask keeps random gains non-negative.
        const std::int32_t gain2 = round % 5 == 0 ? gains[(round / 5) % 6] : any() & 0x7FFFFFFF;
        const bool add = (round & 1) != 0;
        // The draws stand in separate statements because C++ leaves the evaluation order of
        // function arguments open, and another order would change the hash.
        const std::int32_t phase = any();
        const std::int32_t frequency = any();
        const std::int32_t phase2 = any();
        const std::int32_t frequency2 = any();
        switch (round % 4) {
        case 0: FmOpKernel::compute(out.data(), input.data(), phase, frequency, gain1, gain2, add); break;
        // Input and output share one buffer here, so the kernel must read each input sample before
        // it overwrites it.
        case 1: FmOpKernel::compute(out.data(), out.data(), phase, frequency, gain1, gain2, add); break;
        case 2: FmOpKernel::compute_pure(out.data(), phase, frequency, gain1, gain2, add); break;
        default:
            FmOpKernel::compute_fb_then(out.data(), phase, frequency, gain1, gain2, feedbackBuffer, 1 + round % 8, add,
                                        input.data(), phase2, frequency2, gain2, gain1, !add);
            // The second operator wrote its output over input, so that buffer is hashed too.
            for (const std::int32_t x : input) hash.add(x);
            break;
        }
        for (const std::int32_t x : out) hash.add(x);
    }
    EXPECT_EQ(hash.value, 0x5ff528420a62eb23ull);
}

} // namespace
