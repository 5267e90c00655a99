// Engine profiles: which instrument plays, worked out from the five selection parameters, and
// the switch that writes them (seeding a model's voice slot with its first factory voice once).
#include "VrProcessor.h"

#include "fourop/FactoryVoices.h"

#include <algorithm>
#include <cmath>

VrProcessor::Profile VrProcessor::profile() const
{
    const float six = engine->load();
    const float classic = classicModel->load();
    const float korg = korgModel->load();
    // Relies on the order of the Profile values: model m is the m-th profile after base, so
    // korgModel 2 gives the second one after v50.
    const auto after = [](Profile base, float model) {
        return static_cast<Profile>(static_cast<int>(base) + static_cast<int>(std::lround(model)));
    };
    // The order of the tests decides when several parameters are set: classic wins over Korg, both
    // count only while engine is 0, and fourModel comes last.
    if (six < 0.5f && classic > 0.5f) return after(Profile::korgDS8, classic);
    if (six < 0.5f && korg > 0.5f) return after(Profile::v50, korg);
    if (six > 0.5f) return txMode->load() > 0.5f ? Profile::tx816 : Profile::dx7;
    const float four = fourModel->load();
    if (four > 0.5f) return after(Profile::tx816, four);
    return Profile::vireo;
}

int VrProcessor::engineIndex() const { return static_cast<int>(profile()); }

int VrProcessor::slotOfProfile(Profile profile)
{
    const int p = static_cast<int>(profile);
    if (profile >= Profile::dx21) return p;
    // Profile value 3 gives slot 1; the profiles before dx11 share slot 0.
    if (profile >= Profile::dx11) return p - 2;
    return 0;
}

int VrProcessor::slotOfProfile(int profile) { return slotOfProfile(static_cast<Profile>(profile)); }

int VrProcessor::fourModelIndex() const { return slotOfProfile(profile()); }

void VrProcessor::selectEngine(int wanted)
{
    using enum Profile;
    // Opened before the first write, so that no block takes a half-written selection.
    const WriteBatch batch(*this);
    const auto c = static_cast<Profile>(std::clamp(wanted, static_cast<int>(vireo), static_cast<int>(dx100)));
    const int s = slotOfProfile(c);
    const auto model = [c](Profile first, Profile last) {
        return c >= first && c <= last ? static_cast<float>(static_cast<int>(c) - static_cast<int>(first) + 1) : 0.0f;
    };
    // All five are written on each switch, with 0 for the groups not chosen; a classicModel left
    // over would win in profile().
    setValue("classicModel", model(dx21, dx100));
    setValue("korgModel", model(korg707, korgDS8));
    setValue("fourModel", model(dx11, v50));
    setValue("txMode", c == tx816 ? 1.0f : 0.0f);
    setValue("engine", c == dx7 || c == tx816 ? 1.0f : 0.0f);

    if (s != 0)
    {
        const char* maskId = s <= 3 ? "modelInit" : (s <= 5 ? "korgInit" : "classicInit");
        // Slot 9 uses bit 1 of classicInit.
        const int bit = s <= 3 ? s - 1 : (s <= 5 ? s - 4 : s - 8);
        const int mask = static_cast<int>(parameters.getRawParameterValue(maskId)->load());
        // A set bit means the slot keeps its present voice, edits included, when its model is
        // chosen again.
        if ((mask & (1 << bit)) == 0)
        {
            loadPatch(s, vr::modelFactoryPatches(s).at(0));
            setValue(maskId, static_cast<float>(mask | (1 << bit)));
        }
    }
    panicRequested.exchange(true);
}
