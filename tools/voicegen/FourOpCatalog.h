// The four-operator sound archetypes (pianos, organs, basses, brass, ...), each a small recipe with
// a handful of variants, and the way a model's bank is assembled from them.
#pragma once

#include "FourOpVoice.h"
#include "Variants.h"

#include <string>
#include <vector>

namespace voicegen {

// One family of related sounds: a recipe, the names of its variants and the kind of sound.
struct FourOpArchetype {
    const char* id;                  // short key used by the bank lists
    Voice4 (*build)(int variant, const FourOpModel& model);
    std::vector<const char*> names;  // display name of each variant (at most 10 characters)
};

const std::vector<FourOpArchetype>& fourOpArchetypes();

// The descriptions of a list of picks, named by their variants; a name that repeats within the
// list gets a number so that no two voices of one list share a name.
std::vector<Voice4> describeFourOpList(const std::vector<Pick>& picks, const FourOpModel& model);

// The records of those descriptions.
std::vector<vr::Patch> buildFourOpList(const std::vector<Pick>& picks, const FourOpModel& model);

} // namespace voicegen
