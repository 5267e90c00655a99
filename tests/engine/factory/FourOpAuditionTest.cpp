// Every four-operator factory voice sounds at middle C through the four-operator engine: loud
// enough, never clipping, without DC offset, and silent within a few seconds of key up.
#include "Audition.h"

#include "fourop/FactoryVoices.h"
#include "fourop/VireoEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FourOpAudition, EveryVoiceSounds) {
    auto engine = std::make_unique<vr::VireoEngine>();
    for (int model : {0, 1, 2, 3, 4, 5, 8, 9}) {
        const auto& list = vr::modelFactoryPatches(model);
        for (std::size_t i = 0; i < list.size(); i += audition::stride) {
            engine->prepare(audition::rate);
            engine->setPatch(0, list[i]);
            const auto r = audition::play(*engine);
            const std::string who = std::string(vr::modelName(model)) + " #" + std::to_string(i + 1) + " " + list[i].name();
            audition::expectSounds(r, who);
        }
    }
}

} // namespace
