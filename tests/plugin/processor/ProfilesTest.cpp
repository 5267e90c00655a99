// Engine profiles: mapping from the selection parameters, the switch, and the one-time seeding.
#include "Support.h"

#include "fourop/FactoryVoices.h"

namespace
{
// The five parameter values that selectEngine has to write for a profile, and the voice slot that
// fourModelIndex then has to report.
struct Profile
{
    int engine, txMode, fourModel, korgModel, classicModel, slot;
};
// Selection parameters and voice slot of profiles 0..10.
const std::array<Profile, 11> profiles{{{0, 0, 0, 0, 0, 0},
                                        {1, 0, 0, 0, 0, 0},
                                        {1, 1, 0, 0, 0, 0},
                                        {0, 0, 1, 0, 0, 1},
                                        {0, 0, 2, 0, 0, 2},
                                        {0, 0, 3, 0, 0, 3},
                                        {0, 0, 0, 1, 0, 4},
                                        {0, 0, 0, 2, 0, 5},
                                        {0, 0, 0, 0, 1, 8},
                                        {0, 0, 0, 0, 2, 9},
                                        {0, 0, 0, 0, 3, 10}}};

void expectSelection(VrProcessor& p, const Profile& e, int profile)
{
    EXPECT_EQ(test::value(p, "engine"), e.engine) << profile;
    EXPECT_EQ(test::value(p, "txMode"), e.txMode) << profile;
    EXPECT_EQ(test::value(p, "fourModel"), e.fourModel) << profile;
    EXPECT_EQ(test::value(p, "korgModel"), e.korgModel) << profile;
    EXPECT_EQ(test::value(p, "classicModel"), e.classicModel) << profile;
}
} // namespace

TEST(ProfilesTest, EveryProfileMapsToItsParametersAndSlot)
{
    VrProcessor p;
    for (int profile = 0; profile <= 10; ++profile)
    {
        // Cleared in each round, so that the check below proves this very call asked for the
        // panic, even for profile 0, which the parameters' defaults already select.
        p.panicRequested = false;
        p.selectEngine(profile);
        expectSelection(p, profiles[static_cast<size_t>(profile)], profile);
        EXPECT_EQ(p.engineIndex(), profile);
        // Slot and profile numbers differ: profile 3 uses slot 1 and profile 8 uses slot 8.
        // Profiles 1 and 2 report slot 0, and none reports slot 6 or 7.
        EXPECT_EQ(p.fourModelIndex(), profiles[static_cast<size_t>(profile)].slot);
        EXPECT_TRUE(p.panicRequested.load());
    }
    // Numbers outside 0 to 10 go to the nearest end.
    p.selectEngine(12);
    EXPECT_EQ(p.engineIndex(), 10);
    p.selectEngine(-3);
    EXPECT_EQ(p.engineIndex(), 0);
    expectSelection(p, profiles[0], -3);
}

TEST(ProfilesTest, PrecedenceOfAutomatedSelections)
{
    VrProcessor p;
    // Parameters set one by one can leave several models chosen at once. The Korg model then wins
    // over the four-operator model, the classic model over both, and the engine switch over all
    // three.
    p.setValue("fourModel", 2);
    p.setValue("korgModel", 1);
    EXPECT_EQ(p.engineIndex(), 6);
    p.setValue("classicModel", 3);
    EXPECT_EQ(p.engineIndex(), 10);
    p.setValue("engine", 1);
    EXPECT_EQ(p.engineIndex(), 1);
    // The slot falls back to 0 although the three model parameters are still set.
    EXPECT_EQ(p.fourModelIndex(), 0);
    p.setValue("txMode", 1);
    EXPECT_EQ(p.engineIndex(), 2);
}

TEST(ProfilesTest, SeedingLoadsTheFactoryVoiceOnce)
{
    VrProcessor p;
    const vr::Patch& dx11 = vr::modelFactoryPatches(1).at(0);
    // The mask's default is 7, all three slots marked as seeded; 0 makes slot 1 due for seeding.
    p.setValue("modelInit", 0);
    p.setValue("allAttack", 2.0f);
    p.setValue("filterEnabled", 1);
    p.setValue(VrProcessor::id(1, 'v', 10), 5);
    p.setValue("fxTime", 3);
    p.selectEngine(3);
    // Only bit 0, which stands for slot 1, is set. Seeding also puts the shared ALL and filter
    // settings back to their defaults.
    EXPECT_EQ(test::value(p, "modelInit"), 1);
    EXPECT_EQ(test::value(p, "allAttack"), 1.0f);
    EXPECT_EQ(test::value(p, "filterEnabled"), 0.0f);
    auto seeded = p.patch(1);
    for (size_t i = 0; i < 126; ++i) EXPECT_EQ(seeded.data[i], dx11.data[i]) << i;
    // The effect settings come along with the voice, replacing the 3 set above.
    EXPECT_EQ(test::value(p, "fxTime"), dx11.data[127]);
    EXPECT_EQ(test::value(p, "fxProgram"), dx11.data[126]);

    // A set bit leaves the slot alone; selecting again only asks for a panic.
    p.setValue(VrProcessor::id(1, 'v', 10), 5);
    p.panicRequested = false;
    p.selectEngine(3);
    EXPECT_EQ(test::value(p, VrProcessor::id(1, 'v', 10)), 5);
    EXPECT_TRUE(p.panicRequested.load());

    // Each mask bit belongs to its own slot.
    p.setValue("classicInit", 5);
    p.setValue(VrProcessor::id(9, 'v', 10), 7);
    // 5 is binary 101, so only the middle bit, for slot 9, is clear. Profile 9 seeds that slot and
    // the mask becomes 7.
    p.selectEngine(9);
    EXPECT_EQ(test::value(p, "classicInit"), 7);
    EXPECT_EQ(p.patch(9).data[10], vr::modelFactoryPatches(9).at(0).data[10]);
    p.setValue("korgInit", 1);
    p.setValue(VrProcessor::id(4, 'v', 10), 7);
    // Profile 6 uses slot 4, whose bit 0 is already set, so the edited value stays. The clear bit
    // of slot 5 is not touched.
    p.selectEngine(6);
    EXPECT_EQ(test::value(p, "korgInit"), 1);
    EXPECT_EQ(test::value(p, VrProcessor::id(4, 'v', 10)), 7);
}
