// Guards the emulator's output bit for bit across rewrites of its inner loops: long renders with
// random register writes (keys, levels, pitches and any other register) must give the recorded
// output hashes. The hashes were taken from the straightforward per-channel emulator; a change
// of the chip's behaviour shows here, and then needs the formula tests to say which is right.
#include "ChipRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace opzrig;

namespace {

struct Render {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the output words
    int audibleFrames = 0;
};

Render renderRandomWrites(unsigned seed, int frames) {
    std::mt19937 rng(seed);
    opz::Chip chip;
    Render render;
    auto mix = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            render.hash ^= (static_cast<std::uint32_t>(v) >> (8 * i)) & 255;
            render.hash *= 1099511628211ull;
        }
    };
    for (int f = 0; f < frames; ++f) {
        if (rng() % 4 == 0) {
            const std::uint32_t w = rng();
            const int a = w & 255;
            const int d = (w >> 8) & 255;
            switch ((w >> 16) % 8) {
            case 0: write(chip, 0x08, d & 7); write(chip, 0x20 + (d & 7), d | 0x40); break;  // key on
            case 1: write(chip, 0x08, d & 7); write(chip, 0x20 + (d & 7), d & ~0x40); break; // key off
            case 2: write(chip, 0x60 + (a & 31), d & 0x1F); break; // a loud total level
            case 3: write(chip, 0x28 + (a & 7), d); write(chip, 0x30 + (a & 7), a); break; // pitch
            default: write(chip, a, d); break;
            }
        }
        std::int32_t out[2];
        chip.generate(out);
        mix(out[0]);
        mix(out[1]);
        if (out[0] != 0 || out[1] != 0) ++render.audibleFrames;
    }
    return render;
}

TEST(ChipGoldenRender, RandomRegisterWritesGiveTheRecordedOutput) {
    struct Case {
        unsigned seed;
        std::uint64_t hash;
    };
    constexpr Case cases[] = {
        {1, 0x57b2010fc03c0f13ull},
        {2, 0xc7b454fbb7fcd9e4ull},
        {3, 0x2eaf62dcd8156111ull},
        {4, 0x226d7f4b7aad0729ull},
    };
    constexpr int frames = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const Render render = renderRandomWrites(c.seed, frames);
        // The hash covers sound, not a silent chip.
        EXPECT_GT(render.audibleFrames, frames / 2);
        EXPECT_EQ(render.hash, c.hash);
    }
}

} // namespace
