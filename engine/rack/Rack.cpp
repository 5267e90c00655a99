/*
 * Names, validates and compares rack settings. The rack file code runs the same validity check
 * before it writes and after it reads, so a limit changed here also changes which files are
 * accepted.
 */
#include "rack/Rack.h"

#include "sixop/NameText.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tx816 {

namespace {

// Extended and fractional voices are refused because a rack record stores only the 155 voice
// bytes. The limits are inclusive: a detune of exactly 100 cents passes.
bool layerValid(const Layer& layer) {
    const dx7::Patch& voice = layer.voice;
    return voice.valid() && !voice.extended && !voice.hasFractional
        && std::isfinite(layer.level) && layer.level >= 0.0f && layer.level <= 1.0f
        && std::isfinite(layer.pan) && std::fabs(layer.pan) <= 1.0f
        && std::isfinite(layer.detune) && std::fabs(layer.detune) <= 100.0f;
}

bool layersEqual(const Layer& a, const Layer& b) {
    return a.voice.data == b.voice.data && a.voice.extra == b.voice.extra
        && a.voice.fractional == b.voice.fractional && a.voice.extended == b.voice.extended
        && a.voice.hasFractional == b.voice.hasFractional && a.level == b.level
        && a.pan == b.pan && a.detune == b.detune && a.on == b.on;
}

} // namespace

// nameChars has no initialiser of its own, so without this fill a new rack would hold
// indeterminate name bytes.
Rack::Rack() { nameChars.fill(' '); }

std::string Rack::name() const { return dx7::readNameField(nameChars); }

void Rack::setName(std::string s) { dx7::writeNameField(nameChars, s); }

bool Rack::valid() const {
    if (!std::ranges::all_of(nameChars, [](std::uint8_t c) { return c >= 32 && c <= 126; }))
        return false;
    return std::ranges::all_of(layers, layerValid);
}

bool Rack::operator==(const Rack& other) const {
    for (std::size_t m = 0; m < layers.size(); ++m)
        if (!layersEqual(layers[m], other.layers[m])) return false;
    return nameChars == other.nameChars;
}

} // namespace tx816
