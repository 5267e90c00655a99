// Guards the emulator's output bit for bit across rewrites of its inner loops: long renders with
// random register writes (keys, levels, pitches and any other register) must give the recorded
// output hashes. The hashes were taken from the straightforward per-channel emulator; a change
// of the chip's behaviour shows here, and then needs the formula tests to say which is right.
// A second set of renders plays with fast releases, so that channels keep falling silent (and
// are then skipped) and waking up again; its hashes were taken before silent channels were
// skipped.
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

// Random playing: every operator programmed through the hidden stores with a fast release and
// no reverb stage, then key ons, more key offs, levels, pitches, LFO settings and attack rates.
Render renderIdleAndWake(unsigned seed, int frames) {
    std::mt19937 rng(seed);
    opz::Chip chip;
    Render render;
    auto mix = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            render.hash ^= (static_cast<std::uint32_t>(v) >> (8 * i)) & 255;
            render.hash *= 1099511628211ull;
        }
    };
    auto w = [&](int a, int d) { write(chip, a, d & 255); };
    w(0x18, 0xC8);
    w(0x19, 0x30);
    w(0x19, 0x80 | 0x50);
    w(0x1B, 0x02 | (seed & 1) << 4);
    for (int c = 0; c < 8; ++c) {
        w(0x20 + c, 0x80 | (rng() & 0x3F));
        w(0x28 + c, rng() & 0x7F);
        w(0x30 + c, (rng() & 0xFC) | 1);
        w(0x38 + c, rng() & 0x73);
        for (int g = 0; g < 4; ++g) {
            const int s = c + 8 * g;
            w(0x40 + s, rng() & 0x7F);
            w(0x40 + s, 0x80 | (rng() & 0x7F));
            w(0x60 + s, rng() % 40);
            const std::uint32_t attack = rng();
            w(0x80 + s, (attack & 0xC0) | (10 + (attack >> 8) % 22));
            w(0xA0 + s, rng() & 0x9F);
            w(0xC0 + s, rng() & 0xDF);
            w(0xC0 + s, 0x20 | (rng() & 0xC0));
            const std::uint32_t release = rng();
            w(0xE0 + s, (release & 0xF0) | (11 + (release >> 8) % 5));
        }
    }
    for (int f = 0; f < frames; ++f) {
        if (rng() % 64 == 0) {
            const std::uint32_t r = rng();
            const int c = r & 7;
            const int d = (r >> 8) & 255;
            switch ((r >> 16) % 10) {
            case 0: w(0x08, c); w(0x20 + c, 0xC0 | (d & 0x3F)); break;          // key on
            case 1: case 2: case 3: case 4: w(0x08, c); w(0x20 + c, 0x80 | (d & 0x3F)); break; // key off
            case 5: w(0x60 + c + 8 * (d & 3), d >> 3); break;
            case 6: w(0x28 + c, d); w(0x30 + c, (d << 2) | 1); break;
            case 7: w(0x38 + c, d & 0xF3); break;
            case 8: w(0x19, d); break;
            default: w(0x80 + c + 8 * (d & 3), (d & 0xC0) | (r >> 24) % 32); break;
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

TEST(ChipGoldenRender, ChannelsFallingSilentAndWakingGiveTheRecordedOutput) {
    struct Case {
        unsigned seed;
        std::uint64_t hash;
    };
    constexpr Case cases[] = {
        {1, 0x5d237ed716d7ac39ull},
        {2, 0x12a51bee96ec0ce9ull},
        {3, 0xa84e6deaca74194dull},
        {4, 0xcaba43cfb07db0a1ull},
    };
    constexpr int frames = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const Render render = renderIdleAndWake(c.seed, frames);
        EXPECT_GT(render.audibleFrames, frames / 2);
        EXPECT_LT(render.audibleFrames, frames); // with silent stretches between the notes
        EXPECT_EQ(render.hash, c.hash);
    }
}

} // namespace
