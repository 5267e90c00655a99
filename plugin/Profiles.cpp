// Engine profiles: which instrument plays, worked out from the five selection parameters, and
// the switch that writes them (seeding a model's voice slot with its first factory voice once).
#include "VrProcessor.h"

#include "fourop/FactoryVoices.h"

#include <algorithm>
#include <cmath>

int VrProcessor::engineIndex() const
{
    const float six = engine->load();
    const float classic = classicModel->load();
    const float korg = korgModel->load();
    if (six < 0.5f && classic > 0.5f) return 7 + static_cast<int>(std::lround(classic));
    if (six < 0.5f && korg > 0.5f) return 5 + static_cast<int>(std::lround(korg));
    if (six > 0.5f) return txMode->load() > 0.5f ? 2 : 1;
    const float four = fourModel->load();
    if (four > 0.5f) return 2 + static_cast<int>(std::lround(four));
    return 0;
}

int VrProcessor::slotOfProfile(int profile) { return profile >= 8 ? profile : (profile >= 3 ? profile - 2 : 0); }

int VrProcessor::fourModelIndex() const { return slotOfProfile(engineIndex()); }

void VrProcessor::selectEngine(int profile)
{
    const int c = std::clamp(profile, 0, 10);
    const int s = slotOfProfile(c);
    setValue("classicModel", c >= 8 ? static_cast<float>(c - 7) : 0.0f);
    setValue("korgModel", c == 6 || c == 7 ? static_cast<float>(c - 5) : 0.0f);
    setValue("fourModel", c >= 3 && c <= 5 ? static_cast<float>(c - 2) : 0.0f);
    setValue("txMode", c == 2 ? 1.0f : 0.0f);
    setValue("engine", c == 1 || c == 2 ? 1.0f : 0.0f);

    if (s != 0)
    {
        const char* maskId = s <= 3 ? "modelInit" : (s <= 5 ? "korgInit" : "classicInit");
        const int bit = s <= 3 ? s - 1 : (s <= 5 ? s - 4 : s - 8);
        const int mask = static_cast<int>(parameters.getRawParameterValue(maskId)->load());
        if ((mask & (1 << bit)) == 0)
        {
            loadPatch(s, vr::modelFactoryPatches(s).at(0));
            setValue(maskId, static_cast<float>(mask | (1 << bit)));
        }
    }
    panicRequested.exchange(true);
}
