// dx7::Patch: one voice of the six-operator models (DX7, DX7S, DX7 II and the TX816 modules).
// Holds the 155 voice bytes, the 49 additional bytes of the later models, six fractional
// level-scaling blocks, the two flags that put those extensions in force and the name of the
// bank the voice came from. Plain value type; the per-byte limits live here too.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dx7 {

// Limit of voice byte i (0..154).
int maximum(int i);
// Limit of additional byte i (0..48).
int extraMaximum(int i);
// The neutral additional block: all 0 except pitch-bend range 2 and both pitch biases 50.
std::array<std::uint8_t, 49> defaultExtra();

struct Patch {
    // Voice bytes in VCED order: six operator blocks of 21 bytes (OP6 first), then the voice
    // parameters from 126 and the ten name characters at 145..154.
    std::array<std::uint8_t, 155> data{};
    // DX7S / DX7 II additional voice data in ACED order.
    std::array<std::uint8_t, 49> extra = defaultExtra();
    // Six 41-byte fractional level-scaling blocks, OP6 first: a two's-complement level offset,
    // then the levels of 40 keyboard zones.
    std::array<std::uint8_t, 246> fractional = [] {
        std::array<std::uint8_t, 246> blocks{};
        blocks.fill(255);
        for (std::size_t b = 0; b < blocks.size(); b += 41) blocks[b] = 0;
        return blocks;
    }();
    bool extended = false;      // the additional block is in force
    bool hasFractional = false; // the fractional blocks are present
    std::string label;          // bank the voice came from; never compared or stored

    bool valid() const;
    // The ten name characters without trailing spaces.
    std::string name() const;
    // Sets the ten name characters, clamped to 32..126 and padded with spaces.
    void setName(std::string s);
};

} // namespace dx7
