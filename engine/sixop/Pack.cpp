/*
 * Converts voices between one byte per parameter and the packed bank layouts, where small
 * parameters share bytes. Each pack function mirrors its unpack function field by field, so a
 * change to one shift or index must be made in both. Unpacking checks no limits and packing
 * applies no masks; range checks belong to Patch::valid(), which should pass before a record is
 * packed.
 */
#include "sixop/Pack.h"

namespace dx7 {

namespace {

// Six blocks of 21 bytes end at voice byte 126 and six of 17 at packed byte 102, which is where
// the voice-wide parameters start.
constexpr std::size_t kOperators = 6;
constexpr std::size_t kVoiceOperatorSize = 21;
constexpr std::size_t kPackedOperatorSize = 17;

// Shifts and ORs on bytes promote to int; this makes the narrowing back explicit.
std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }

} // namespace

Patch unpack(std::span<const std::uint8_t, 128> entry) {
    Patch patch;
    auto& d = patch.data;
    for (std::size_t k = 0; k < kOperators; ++k) {
        const std::size_t o = kVoiceOperatorSize * k;
        const std::size_t p = kPackedOperatorSize * k;
        for (std::size_t j = 0; j <= 10; ++j) d[o + j] = entry[p + j];
        // Both curves share this byte: 13 gives left curve 1 and right curve 3.
        d[o + 11] = byte(entry[p + 11] & 0x03);
        d[o + 12] = byte((entry[p + 11] >> 2) & 0x03);
        d[o + 13] = byte(entry[p + 12] & 0x07);
        // Detune, last in the voice block, sits above rate scaling in the packed byte. Its four
        // bits can hold 15, one over the limit, which valid() refuses.
        d[o + 20] = byte((entry[p + 12] >> 3) & 0x0F);
        d[o + 14] = byte(entry[p + 13] & 0x03);
        d[o + 15] = byte((entry[p + 13] >> 2) & 0x07);
        d[o + 16] = entry[p + 14];
        d[o + 17] = byte(entry[p + 15] & 0x01);
        // Coarse lies above the mode bit: a packed byte of 5 gives mode 1 and coarse 2.
        d[o + 18] = byte((entry[p + 15] >> 1) & 0x1F);
        d[o + 19] = entry[p + 16];
    }
    for (std::size_t i = 0; i < 9; ++i) d[126 + i] = entry[102 + i]; // pitch EG, algorithm
    d[135] = byte(entry[111] & 0x07);
    d[136] = byte((entry[111] >> 3) & 0x01);
    for (std::size_t i = 0; i < 4; ++i) d[137 + i] = entry[112 + i];
    d[141] = byte(entry[116] & 0x01);
    // Three bits can hold 6 or 7, but the highest wave is 5, so masking alone does not make the
    // field valid.
    d[142] = byte((entry[116] >> 1) & 0x07);
    d[143] = byte((entry[116] >> 4) & 0x07);
    d[144] = entry[117];
    for (std::size_t i = 0; i < 10; ++i) d[145 + i] = entry[118 + i];
    return patch;
}

std::array<std::uint8_t, 128> pack(const Patch& patch) {
    std::array<std::uint8_t, 128> entry{};
    const auto& d = patch.data;
    for (std::size_t k = 0; k < kOperators; ++k) {
        const std::size_t o = kVoiceOperatorSize * k;
        const std::size_t p = kPackedOperatorSize * k;
        for (std::size_t j = 0; j <= 10; ++j) entry[p + j] = d[o + j];
        // Fields are joined unmasked, so an oversized value would spill into its neighbour: rate
        // scaling 8 in the next byte would set the lowest detune bit.
        entry[p + 11] = byte(d[o + 11] | (d[o + 12] << 2));
        entry[p + 12] = byte(d[o + 13] | (d[o + 20] << 3));
        entry[p + 13] = byte(d[o + 14] | (d[o + 15] << 2));
        entry[p + 14] = d[o + 16];
        entry[p + 15] = byte(d[o + 17] | (d[o + 18] << 1));
        entry[p + 16] = d[o + 19];
    }
    for (std::size_t i = 0; i < 9; ++i) entry[102 + i] = d[126 + i];
    entry[111] = byte(d[135] | (d[136] << 3));
    for (std::size_t i = 0; i < 4; ++i) entry[112 + i] = d[137 + i];
    entry[116] = byte(d[141] | (d[142] << 1) | (d[143] << 4));
    entry[117] = d[144];
    for (std::size_t i = 0; i < 10; ++i) entry[118 + i] = d[145 + i];
    return entry;
}

// Fields are listed in packed order, so the x indices jump where the two layouts differ, as with
// x[19] in byte 4.
std::array<std::uint8_t, 49> unpackExtra(std::span<const std::uint8_t, 35> entry) {
    std::array<std::uint8_t, 49> x{};
    // The first packed byte holds six on/off flags, with x[0] in the lowest bit.
    for (std::size_t n = 0; n < 6; ++n) x[n] = byte((entry[0] >> n) & 0x01);
    for (std::size_t k = 0; k < 3; ++k) {
        x[6 + 2 * k] = byte(entry[1 + k] & 0x07);
        x[7 + 2 * k] = byte((entry[1 + k] >> 3) & 0x07);
    }
    x[12] = byte(entry[4] & 0x03);
    x[13] = byte((entry[4] >> 2) & 0x01);
    x[14] = byte((entry[4] >> 3) & 0x01);
    // No mask here keeps the top bit: a byte of 0x80 gives 8, over the limit of 7, so extraMaximum
    // exposes it instead of it being silently dropped.
    x[19] = byte(entry[4] >> 4); // the whole rest of the byte
    x[15] = byte(entry[5] & 0x03);
    x[16] = byte(entry[5] >> 2); // the whole rest of the byte
    x[17] = byte(entry[6] & 0x0F);
    x[18] = byte((entry[6] >> 4) & 0x03);
    x[20] = byte(entry[7] & 0x01);
    x[21] = byte((entry[7] >> 1) & 0x0F);
    for (std::size_t i = 0; i < 16; ++i) x[22 + i] = entry[8 + i];
    x[38] = byte(entry[24] & 0x07);
    // Packed byte 25 holds no parameter, so the source index jumps from 24 to 26.
    for (std::size_t i = 0; i < 8; ++i) x[39 + i] = entry[26 + i];
    x[47] = byte(entry[34] & 0x07);
    x[48] = byte((entry[34] >> 3) & 0x01);
    return x;
}

std::array<std::uint8_t, 35> packExtra(const std::array<std::uint8_t, 49>& x) {
    std::array<std::uint8_t, 35> entry{};
    // Relies on entry starting at zero, since each pass ORs in one flag.
    for (std::size_t n = 0; n < 6; ++n) entry[0] = byte(entry[0] | (x[n] << n));
    for (std::size_t k = 0; k < 3; ++k) entry[1 + k] = byte(x[6 + 2 * k] | (x[7 + 2 * k] << 3));
    entry[4] = byte(x[12] | (x[13] << 2) | (x[14] << 3) | (x[19] << 4));
    entry[5] = byte(x[15] | (x[16] << 2));
    entry[6] = byte(x[17] | (x[18] << 4));
    entry[7] = byte(x[20] | (x[21] << 1));
    for (std::size_t i = 0; i < 16; ++i) entry[8 + i] = x[22 + i];
    entry[24] = x[38];
    // Byte 25 is written as zero, so whatever an unpacked entry had there does not survive a round
    // trip.
    entry[25] = 0;
    for (std::size_t i = 0; i < 8; ++i) entry[26 + i] = x[39 + i];
    entry[34] = byte(x[47] | (x[48] << 3));
    return entry;
}

} // namespace dx7
