// tx816::Layer and tx816::Rack: one setting of the TX816 rack, eight DX7-class modules that all
// play every note, each with its own voice, level, pan, detune and on switch, plus a 20-character
// rack name. Plain values, copied freely between the processor, the engine and the editor.
#pragma once

#include "sixop/Patch.h"

#include <array>
#include <cstdint>
#include <string>

namespace tx816 {

struct Layer {
    dx7::Patch voice;      // a plain DX7 voice (no extension in force)
    float level = 0.125f;  // 0..1
    float pan = 0.0f;      // -1 full left .. +1 full right
    float detune = 0.0f;   // cents, -100..100
    bool on = true;
};

struct Rack {
    std::array<Layer, 8> layers;      // modules 1..8
    std::array<std::uint8_t, 20> nameChars; // printable ASCII, space padded, no terminator

    Rack();

    // The name without trailing spaces.
    std::string name() const;
    // Sets the 20 name bytes, each clamped to 32..126, padded with spaces.
    void setName(std::string s);
    bool valid() const;
    // Byte-wise voice data, flags, floats as floats (a NaN equals nothing), switches, name;
    // the voices' bank labels are not compared.
    bool operator==(const Rack& other) const;
};

} // namespace tx816
