// Every six-operator factory voice (DX7, DX7S / DX7 II and the TX816 module banks) sounds at
// middle C through the six-operator engine: loud enough, never clipping, without DC offset, and
// silent within a few seconds of key up.
#include "Audition.h"

#include "rack/FactoryBanks.h"
#include "sixop/Engine.h"
#include "sixop/FactoryVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

void auditionList(const std::vector<dx7::Patch>& list, const std::string& what) {
    auto engine = std::make_unique<dx7::Engine>();
    for (std::size_t i = 0; i < list.size(); i += audition::stride) {
        engine->prepare(audition::rate);
        engine->setPatch(list[i]);
        engine->panic();
        const auto r = audition::play(*engine);
        const std::string who = what + " #" + std::to_string(i + 1) + " " + list[i].name();
        audition::expectSounds(r, who);
    }
}

TEST(SixOpAudition, DX7Voices) { auditionList(dx7::factoryPatches(), "DX7"); }

TEST(SixOpAudition, ExtendedVoices) { auditionList(dx7::extendedFactoryPatches(), "DX7S/DX7 II"); }

TEST(SixOpAudition, TX816ModuleVoices) {
    for (std::size_t m = 0; m < 8; ++m) auditionList(tx816::factoryBanks()[m], "TX816 module " + std::to_string(m + 1));
}

std::vector<float> render(dx7::Engine& engine, const dx7::Patch& patch, int note) {
    engine.prepare(audition::rate);
    engine.setPatch(patch);
    engine.panic();
    engine.noteOn(1, note, 100);
    std::vector<float> out(8192);
    for (float& x : out) x = engine.next()[0];
    return out;
}

// The fractional level scaling of the DX7S / DX7 II voices changes their sound away from middle C:
// with the operators' fractional modes switched off, the same voice sounds different.
TEST(SixOpAudition, FractionalScalingIsHeard) {
    auto engine = std::make_unique<dx7::Engine>();
    const auto& list = dx7::extendedFactoryPatches();
    int compared = 0;
    for (std::size_t i = 0; i < list.size(); i += 7) {
        const dx7::Patch& voice = list[i];
        const bool fractional = voice.hasFractional && std::any_of(voice.extra.begin(), voice.extra.begin() + 6, [](auto b) { return b != 0; });
        if (!fractional || voice.extra[19] != 0 || (voice.extra[15] & 2) != 0) continue; // random pitch, unison: not repeatable
        dx7::Patch plain = voice;
        std::fill(plain.extra.begin(), plain.extra.begin() + 6, std::uint8_t(0));
        for (int note : {24, 108}) {
            const auto a = render(*engine, voice, note);
            const auto b = render(*engine, plain, note);
            double energy = 0, difference = 0;
            for (std::size_t k = 0; k < a.size(); ++k) {
                energy += double(a[k]) * a[k];
                difference += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
            }
            EXPECT_GT(difference, 0.01 * energy) << voice.label << " " << voice.name() << " note " << note;
        }
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

} // namespace
