#include "sixop/Sin.h"

std::int32_t Sin::sintab[2048];

void Sin::init()
{
    // cos and sin of 2 pi / 1024 in Q30; rotating (u, v) walks the unit circle without any
    // trigonometric call, so every platform builds the same integers.
    constexpr std::int64_t c = 1073721611;
    constexpr std::int64_t s = 6588356;
    std::int64_t u = std::int64_t{1} << 30;
    std::int64_t v = 0;
    std::int32_t value[1024];
    for (int i = 0; i < 512; ++i) {
        value[i] = static_cast<std::int32_t>((v + 32) >> 6);
        value[i + 512] = -static_cast<std::int32_t>((v + 32) >> 6);
        const std::int64_t t = (u * s + v * c + (std::int64_t{1} << 29)) >> 30;
        u = (u * c - v * s + (std::int64_t{1} << 29)) >> 30;
        v = t;
    }
    for (int i = 0; i < 1024; ++i) {
        const std::int32_t next = i < 1023 ? value[i + 1] : 0;
        sintab[2 * i] = next - value[i];
        sintab[2 * i + 1] = value[i];
    }
}
