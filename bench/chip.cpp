// Speed of the OPZ emulator: frames per second with eight channels or one channel sounding and
// LFO 1 modulating the pitch of every channel. A channel that is silent and released must cost
// next to nothing, so one sounding channel runs several times faster than eight.
#include "chip/Chip.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void write(opz::Chip& chip, int address, int data) {
    chip.write_address(static_cast<std::uint8_t>(address));
    chip.write_data(static_cast<std::uint8_t>(data));
}

// Programs all eight channels and keys on the first `sounding` of them.
void playChannels(opz::Chip& chip, int sounding) {
    write(chip, 0x18, 0xC0);        // LFO 1 rate: about 6 Hz
    write(chip, 0x19, 0x40);        // amplitude depth
    write(chip, 0x19, 0x80 | 0x60); // pitch depth
    write(chip, 0x1B, 0x02);        // triangle
    for (int c = 0; c < 8; ++c) {
        write(chip, 0x28 + c, 0x30 + 0x11 * (c % 4) + (c & 1));
        write(chip, 0x30 + c, 0x41);
        write(chip, 0x38 + c, 0x63); // pitch sensitivity 6, amplitude sensitivity 3
        for (int g = 0; g < 4; ++g) {
            const int s = c + 8 * g;
            write(chip, 0x40 + s, 0x10 + g + 1);
            write(chip, 0x40 + s, 0x80 | (g << 4));
            write(chip, 0x60 + s, g == 3 ? 0 : 20);
            write(chip, 0x80 + s, 0x40 | 28);
            write(chip, 0xA0 + s, 0x80 | 5);
            write(chip, 0xC0 + s, 2);
            write(chip, 0xC0 + s, 0x20 | 0x40 | 3);
            write(chip, 0xE0 + s, 0x27);
        }
        write(chip, 0x08, c);
        const int key = c < sounding ? 0x40 : 0;
        write(chip, 0x20 + c, 0x80 | key | (c << 3) | c); // key on, feedback and algorithm c
    }
}

// Generates frames in batches of 1024 after a warm-up; beforeFrame(chip, i) runs before each frame.
template <class BeforeFrame>
void runFrames(benchmark::State& state, int sounding, BeforeFrame beforeFrame) {
    opz::Chip chip;
    playChannels(chip, sounding);
    std::int32_t frame[2];
    for (int i = 0; i < 1000; ++i) chip.generate(frame);
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            beforeFrame(chip, i);
            chip.generate(frame);
            benchmark::DoNotOptimize(frame);
        }
        frames += 1024;
    }
    state.SetItemsProcessed(frames);
}

void BM_GenerateEightChannels(benchmark::State& state) {
    runFrames(state, 8, [](opz::Chip&, int) {});
}
BENCHMARK(BM_GenerateEightChannels);

// One channel keyed on, seven programmed but never keyed (silent and released).
void BM_GenerateOneChannel(benchmark::State& state) {
    runFrames(state, 1, [](opz::Chip&, int) {});
}
BENCHMARK(BM_GenerateOneChannel);

// One channel keyed on after seven others have sounded and faded out after their key off.
void BM_GenerateOneChannelAfterRelease(benchmark::State& state) {
    opz::Chip chip;
    playChannels(chip, 8);
    std::int32_t frame[2];
    for (int i = 0; i < 1000; ++i) chip.generate(frame);
    for (int c = 1; c < 8; ++c) {
        for (int g = 0; g < 4; ++g) {
            const int s = c + 8 * g;
            write(chip, 0x40 + s, 0x80 | (g << 4)); // arms the stores
            write(chip, 0xC0 + s, 0x20 | 0x40);     // no reverb stage
            write(chip, 0xE0 + s, 0x2F);            // fastest release
        }
        write(chip, 0x08, c);
        write(chip, 0x20 + c, 0x80 | (c << 3) | c); // key off
    }
    for (int i = 0; i < 5000; ++i) chip.generate(frame); // 0.1 s: the released notes have ended
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            chip.generate(frame);
            benchmark::DoNotOptimize(frame);
        }
        frames += 1024;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_GenerateOneChannelAfterRelease);

// As above, with one key-fraction write per frame (a pitch glide or bend on one channel).
void BM_GenerateWithPitchWrites(benchmark::State& state) {
    runFrames(state, 8, [](opz::Chip& chip, int i) { write(chip, 0x30, (i & 63) << 2 | 1); });
}
BENCHMARK(BM_GenerateWithPitchWrites);

} // namespace
