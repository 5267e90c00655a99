// VMEM packing and unpacking for four-operator voices.
#include "fourop/Vmem.h"

namespace vr {

namespace {

// Whole VMEM bytes that map one-to-one onto voice bytes (VMEM byte, voice byte).
struct ByteMap {
    int vmem;
    int patch;
};

// Bytes 40, 45 and 48 are missing here because they pack several fields, 86 because its value is
// shifted, and 50..80 because the loops below cover them.
constexpr ByteMap wholeVoiceBytes[] = {
    {41, 54}, {42, 55}, {43, 56}, {44, 57}, {46, 62}, {47, 63}, {49, 66}, {81, 113}, {82, 114},
    {83, 115}, {84, 116}, {85, 117}, {87, 119}, {91, 126}, {92, 127}, {93, 128},
};

// Whole-byte operator fields: offset in the 10-byte VMEM group -> offset in the 13-byte block.
constexpr ByteMap wholeOperatorBytes[] = {
    {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 10}, {8, 11},
};

} // namespace

// Undoes packVMEM field by field. init() has to run first, since voice bytes such as 120..125 get
// no value from the record.
Patch unpackVMEM(std::span<const std::uint8_t, 128> r) {
    Patch p;
    p.init();
    for (int k = 0; k < 4; ++k) {
        const int v = 10 * k;
        const int o = Patch::opBlockSize * k;
        for (const auto& m : wholeOperatorBytes) p.data[o + m.patch] = r[v + m.vmem];
        // Byte 6 of the group holds three fields: 0x5A gives 1 for offset 8 (bit 6), 3 for offset
        // 7 (bits 3..5) and 2 for offset 9 (bits 0..2).
        p.data[o + 8] = (r[v + 6] >> 6) & 0x01;
        p.data[o + 7] = (r[v + 6] >> 3) & 0x07;
        p.data[o + 9] = r[v + 6] & 0x07;
        p.data[o + 6] = (r[v + 9] >> 3) & 0x03;
        p.data[o + 12] = r[v + 9] & 0x07;
        if (p.data[o + 3] == 0) p.data[o + 3] = 1;

        // Five fields per operator come from two bytes, 73 and 74 for the first group up to 79 and
        // 80 for the fourth.
        const int a = Patch::acedStart + 5 * k;
        p.data[a + 4] = (r[73 + 2 * k] >> 4) & 0x03;
        p.data[a + 0] = (r[73 + 2 * k] >> 3) & 0x01;
        p.data[a + 1] = r[73 + 2 * k] & 0x07;
        p.data[a + 3] = (r[74 + 2 * k] >> 4) & 0x07;
        p.data[a + 2] = r[74 + 2 * k] & 0x0F;
    }
    p.data[58] = (r[40] >> 6) & 0x01;
    p.data[53] = (r[40] >> 3) & 0x07;
    p.data[52] = r[40] & 0x07;
    p.data[60] = (r[45] >> 4) & 0x07;
    p.data[61] = (r[45] >> 2) & 0x03;
    p.data[59] = r[45] & 0x03;
    p.data[64] = r[48] & 0x01;
    p.data[65] = (r[48] >> 1) & 0x01;
    p.data[67] = (r[48] >> 2) & 0x01;
    p.data[68] = (r[48] >> 3) & 0x01;
    p.data[69] = (r[48] >> 4) & 0x01;
    for (const auto& m : wholeVoiceBytes) p.data[m.patch] = r[m.vmem];
    for (int i = 0; i < 23; ++i) p.data[70 + i] = r[50 + i]; // foot volume .. pitch envelope
    const int bias = r[86];
    // Exchanges the two halves of the range: 51..100 become 0..49 and 0..50 become 50..100, so a
    // packed 0 is the middle value 50.
    p.data[118] = static_cast<std::uint8_t>(bias >= 51 ? bias - 51 : bias + 50);
    return p;
}

// Fields are shifted and OR-ed without masks, so the voice has to be valid: a 9 at offset 9 would
// spill into bit 3, which belongs to offset 7. Record bytes 88..90 and 94..127 have no source and
// stay 0.
std::array<std::uint8_t, 128> packVMEM(const Patch& p) {
    std::array<std::uint8_t, 128> r{};
    for (int k = 0; k < 4; ++k) {
        const int v = 10 * k;
        const int o = Patch::opBlockSize * k;
        for (const auto& m : wholeOperatorBytes) r[v + m.vmem] = p.data[o + m.patch];
        r[v + 6] = static_cast<std::uint8_t>((p.data[o + 8] << 6) | (p.data[o + 7] << 3) | p.data[o + 9]);
        r[v + 9] = static_cast<std::uint8_t>((p.data[o + 6] << 3) | p.data[o + 12]);

        const int a = Patch::acedStart + 5 * k;
        r[73 + 2 * k] = static_cast<std::uint8_t>((p.data[a + 4] << 4) | (p.data[a + 0] << 3) | p.data[a + 1]);
        r[74 + 2 * k] = static_cast<std::uint8_t>((p.data[a + 3] << 4) | p.data[a + 2]);
    }
    r[40] = static_cast<std::uint8_t>((p.data[58] << 6) | (p.data[53] << 3) | p.data[52]);
    r[45] = static_cast<std::uint8_t>((p.data[60] << 4) | (p.data[61] << 2) | p.data[59]);
    r[48] = static_cast<std::uint8_t>(p.data[64] | (p.data[65] << 1) | (p.data[67] << 2) |
                                      (p.data[68] << 3) | (p.data[69] << 4));
    for (const auto& m : wholeVoiceBytes) r[m.vmem] = p.data[m.patch];
    for (int i = 0; i < 23; ++i) r[50 + i] = p.data[70 + i];
    const int bias = p.data[118];
    // 0 packs to 51, 49 to 100, 50 to 0 and 100 to 50, the exact reverse of unpackVMEM.
    r[86] = static_cast<std::uint8_t>(bias < 50 ? bias + 51 : bias - 50);
    return r;
}

} // namespace vr
