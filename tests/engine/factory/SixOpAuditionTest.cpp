// Every six-operator factory voice (DX7, DX7S / DX7 II and the TX816 module banks) sounds at
// middle C through the six-operator engine: loud enough, never clipping, without DC offset, and
// silent within a few seconds of key up.
#include "Audition.h"

#include "rack/FactoryBanks.h"
#include "sixop/Engine.h"
#include "sixop/FactoryVoices.h"

#include <gtest/gtest.h>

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

} // namespace
