// Constant tables of the six-operator core: frequency ratios, velocity and keyboard-scaling
// curves, output-level and pitch-envelope conversions. Shared by the voice core and the engine.
#pragma once

#include <array>
#include <cstdint>

// log2 of the ratio-mode coarse multiplier in Q24, coarse 0..31 (0 is ratio 0.5, k is ratio k).
inline constexpr std::array<std::int32_t, 32> coarsemul = {
    -16777216, 0,        16777216, 26591258, 33554432, 38955489, 43368474, 47099600,
    50331648,  53182516, 55732705, 58039632, 60145690, 62083076, 63876816, 65546747,
    67108864,  68576247, 69959732, 71268397, 72509921, 73690858, 74816848, 75892776,
    76922906,  77910978, 78860292, 79773775, 80654032, 81503396, 82323963, 83117622};

// Key velocity curve, indexed by velocity / 2.
inline constexpr std::array<std::uint8_t, 64> velocity_data = {
    0,   70,  86,  97,  106, 114, 121, 126, 132, 138, 142, 148, 152, 156, 160, 163,
    166, 170, 173, 174, 178, 181, 184, 186, 189, 190, 194, 196, 198, 200, 202, 205,
    206, 209, 211, 214, 216, 218, 220, 222, 224, 225, 227, 229, 230, 232, 233, 235,
    237, 238, 240, 241, 242, 243, 244, 246, 246, 248, 249, 250, 251, 252, 253, 254};

// Exponential keyboard level-scaling curve by key group 0..32.
inline constexpr std::array<std::uint8_t, 33> exp_scale_data = {
    0,  1,  2,  3,  4,  5,  6,  7,   8,   9,   11,  14,  16,  19,  23,  27,  33,
    39, 47, 56, 66, 80, 94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 250};

// Pitch modulation sensitivity 0..7 as a depth factor.
inline constexpr std::array<std::uint8_t, 8> pitchmodsenstab = {0, 10, 20, 33, 55, 92, 153, 255};

// Output levels 0..19 on the internal scale (20..99 map to level + 28).
inline constexpr std::array<std::int32_t, 20> levellut = {
    0, 5, 9, 13, 17, 20, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 42, 43, 45, 46};

// Pitch-envelope level 0..99 as a pitch step (50 = no shift).
inline constexpr std::array<std::int8_t, 100> pitchtab = {
    -128, -116, -104, -95, -85, -76, -68, -61, -56, -52, -49, -46, -43, -41, -39, -37, -35,
    -33,  -32,  -31,  -30, -29, -28, -27, -26, -25, -24, -23, -22, -21, -20, -19, -18, -17,
    -16,  -15,  -14,  -13, -12, -11, -10, -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1,  0,
    1,    2,    3,    4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
    18,   19,   20,   21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,
    35,   38,   40,   43,  46,  49,  53,  58,  65,  73,  82,  92,  103, 115, 127};

// Pitch-envelope rate 0..99 as a speed factor.
inline constexpr std::array<std::uint8_t, 100> ratetab = {
    1,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   9,   10,
    10,  11,  11,  12,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  20,
    21,  22,  23,  24,  25,  26,  27,  28,  30,  31,  33,  34,  36,  37,  38,  39,  41,
    42,  44,  46,  47,  49,  51,  53,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,
    74,  76,  79,  82,  85,  88,  91,  94,  98,  102, 106, 110, 115, 120, 125, 130, 135,
    141, 147, 153, 159, 165, 171, 178, 185, 193, 202, 211, 232, 243, 254, 255};
