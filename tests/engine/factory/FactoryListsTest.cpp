// The factory voice lists of every model, the TX816 banks and racks and the bank-file list.
#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "rack/RackFile.h"
#include "sixop/FactoryVoices.h"
#include "sixop/Sysex.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>

namespace {

// Comparing addresses and not contents shows that models share one list object and that repeated
// calls do not build a new one.
TEST(FourOpFactory, ListSizesAndSharedLists) {
    const auto& vireo = vr::factoryPatches();
    EXPECT_EQ(vireo.size(), 100u);
    // Models 6 and 7 and numbers outside 0..10 fall back to the Vireo list.
    for (int model : {0, 6, 7, -1, 11}) EXPECT_EQ(&vr::modelFactoryPatches(model), &vireo) << model;
    EXPECT_EQ(&vr::modelFactoryPatches(9), &vr::modelFactoryPatches(10));
    // The sizes are whole numbers of banks, for example 192 = 8 x 24 for models 9 and 10 and 128 =
    // 4 x 32 for model 8.
    const std::pair<int, std::size_t> sizes[] = {{1, 128}, {2, 128}, {3, 100}, {4, 100}, {5, 100}, {8, 128}, {9, 192}, {10, 192}};
    for (const auto& [model, size] : sizes) EXPECT_EQ(vr::modelFactoryPatches(model).size(), size) << model;
    EXPECT_EQ(&vr::modelFactoryPatches(1), &vr::modelFactoryPatches(1));
}

TEST(FourOpFactory, ModelNames) {
    const char* names[] = {"Vireo", "DX11", "TX81Z", "V50", "Korg 707", "Korg DS-8", "Vireo", "Vireo", "DX21", "DX27", "DX100"};
    for (int m = 0; m <= 10; ++m) EXPECT_STREQ(vr::modelName(m), names[m]);
    // Names clamp to the nearest end of the table, unlike the lists: 42 is named "DX100", while
    // model number 11 gets the Vireo voices.
    EXPECT_STREQ(vr::modelName(-5), "Vireo");
    EXPECT_STREQ(vr::modelName(42), "DX100");
}

TEST(FourOpFactory, EveryVoiceValidAndNamedOncePerBank) {
    // Models 6, 7 and 10 are left out because they share the lists of 0 and 9.
    for (int model : {0, 1, 2, 3, 4, 5, 8, 9}) {
        const auto& list = vr::modelFactoryPatches(model);
        // Banks of 32 (DX100: 24, V50: 25, Vireo and Korg: the whole list) hold distinct names.
        const std::size_t bank = model == 9 ? 24 : model == 3 ? 25 : (model == 0 || model == 4 || model == 5) ? 100 : 32;
        // Each list size is a multiple of its bank size, so first + bank stays within the list. A
        // list that grew by part of a bank would make the inner loop read past the end.
        for (std::size_t first = 0; first < list.size(); first += bank) {
            std::set<std::string> names;
            for (std::size_t i = first; i < first + bank; ++i) {
                EXPECT_TRUE(list[i].valid()) << model << " " << i;
                // insert reports false in second when the name is already in the set, so a
                // duplicate within a bank fails. The set is new for each bank, and the same name
                // may return in another one.
                EXPECT_TRUE(names.insert(list[i].name()).second) << model << " " << list[i].name();
            }
        }
    }
}

TEST(FourOpFactory, EffectBytes) {
    // These lists carry the same fixed values, 0, 20 and 0, in bytes 126 to 128 of every voice. A
    // nonzero byte 126 is what the counts below take as a stored effect.
    for (int model : {8, 9, 10})
        for (const auto& p : vr::modelFactoryPatches(model)) {
            EXPECT_EQ(p.data[126], 0);
            EXPECT_EQ(p.data[127], 20);
            EXPECT_EQ(p.data[128], 0);
        }
    // The V50 and Vireo voices keep the effects stored with them.
    int withEffect = 0;
    // The comparison adds 1 or 0, so this counts voices. Both lists hold 100, and the bound of 50
    // asks for more than half.
    for (const auto& p : vr::modelFactoryPatches(3)) withEffect += p.data[126] != 0;
    EXPECT_GT(withEffect, 50);
    withEffect = 0;
    for (const auto& p : vr::factoryPatches()) withEffect += p.data[126] != 0;
    EXPECT_GT(withEffect, 50);
}

TEST(FourOpFactory, OpzExtrasOnlyOnTheModelsThatHaveThem) {
    auto extras = [](const std::vector<vr::Patch>& list) {
        int waves = 0, fixed = 0, reverb = 0;
        for (const auto& p : list) {
            for (int k = 0; k < 4; ++k) {
                // Four groups of five bytes start at 93, one for each k. The first and fourth byte
                // of a group are counted, so k = 3 reads bytes 108 and 111, and byte 113 follows
                // directly after the last group.
                waves += p.data[std::size_t(93 + 5 * k + 3)] != 0;
                fixed += p.data[std::size_t(93 + 5 * k)] != 0;
            }
            reverb += p.data[113] != 0;
        }
        return std::array<int, 3>{waves, fixed, reverb};
    };
    // The three counters are checked separately, so each of these lists needs at least one voice
    // with a nonzero value of each kind.
    for (int model : {0, 1, 2, 3})
        for (int count : extras(vr::modelFactoryPatches(model))) EXPECT_GT(count, 0) << model;
    for (int model : {8, 9})
        for (int count : extras(vr::modelFactoryPatches(model))) EXPECT_EQ(count, 0) << model;
}

TEST(FourOpFactory, DemonstrationVoices) {
    const auto demo = vr::demonstrationPatches();
    ASSERT_EQ(demo.size(), 4u);
    // Names are padded with spaces to ten characters, and the comparison includes the padding.
    EXPECT_EQ(demo[0].name(), "SINE LAB  ");
    EXPECT_EQ(demo[1].name(), "GLASS EP  ");
    EXPECT_EQ(demo[2].name(), "WIRE BASS ");
    EXPECT_EQ(demo[3].name(), "SOFT FOUR ");
    // The indices assume four blocks of 13 bytes followed by the common data from byte 52 on. For
    // example, 13 x 3 + 10 = 49 is byte 10 of the last block.
    EXPECT_EQ(demo[1].data[52], 4);
    EXPECT_EQ(demo[1].data[13 * 3 + 10], 90);
    EXPECT_EQ(demo[2].data[52], 0);
    EXPECT_EQ(demo[2].data[13 * 3 + 3], 5);
    EXPECT_EQ(demo[2].data[13 * 0 + 1], 14); // kept from "GLASS EP"
    EXPECT_EQ(demo[3].data[13 * 2 + 12], 3);
    EXPECT_EQ(demo[3].data[126], 1);
    for (const auto& p : demo) EXPECT_TRUE(p.valid());
}

TEST(SixOpFactory, DX7AndExtendedLists) {
    const auto& dx7 = dx7::factoryPatches();
    EXPECT_EQ(&dx7, &dx7::factoryPatches());
    ASSERT_EQ(dx7.size(), 32u);
    std::set<std::string> names;
    for (const auto& p : dx7) {
        EXPECT_TRUE(p.valid());
        // Plain voices carry no bank label and no extended or fractional data, which is how they
        // differ from the extended list below.
        EXPECT_TRUE(p.label.empty());
        EXPECT_FALSE(p.extended);
        EXPECT_FALSE(p.hasFractional);
        EXPECT_TRUE(names.insert(p.name()).second) << p.name();
    }
    const auto& ext = dx7::extendedFactoryPatches();
    EXPECT_EQ(&ext, &dx7::extendedFactoryPatches());
    ASSERT_EQ(ext.size(), 256u);
    const char* labels[] = {"DX7S Internal 1-32", "DX7S Internal 33-64", "DX7S Cartridge 1-32", "DX7S Cartridge 33-64",
                            "DX7 II bank 1 1-32", "DX7 II bank 1 33-64", "DX7 II bank 2 1-32", "DX7 II bank 2 33-64"};
    for (int b = 0; b < 8; ++b) {
        std::set<std::string> bankNames;
        int fractionalOps = 0;
        for (int i = 0; i < 32; ++i) {
            // The 256 voices lie bank after bank in the order of the labels, so bank 3 covers
            // indices 96 to 127.
            const auto& p = ext[std::size_t(32 * b + i)];
            EXPECT_EQ(p.label, labels[b]);
            EXPECT_TRUE(p.extended);
            // Banks 2 and 3, the two cartridge banks, are extended but come without fractional
            // data, so they are also skipped in the sum check below.
            EXPECT_EQ(p.hasFractional, b != 2 && b != 3);
            EXPECT_TRUE(p.valid());
            EXPECT_TRUE(bankNames.insert(p.name()).second) << p.name();
            // This adds the values of the first six extra bytes and not the number of nonzero
            // ones, so a value of 2 counts twice. A bank has 32 x 6 = 192 such bytes and needs a
            // sum above 16.
            for (int k = 0; k < 6; ++k) fractionalOps += p.extra[std::size_t(k)];
        }
        if (b != 2 && b != 3) {
            EXPECT_GT(fractionalOps, 16) << b;
        }
    }
}

TEST(TX816Factory, BanksAndRacks) {
    const auto& banks = tx816::factoryBanks();
    EXPECT_EQ(&banks, &tx816::factoryBanks());
    for (const auto& bank : banks) {
        ASSERT_EQ(bank.size(), 32u);
        for (const auto& p : bank) {
            EXPECT_FALSE(p.extended);
            EXPECT_FALSE(p.hasFractional);
        }
    }
    const auto& racks = tx816::factoryRacks();
    EXPECT_EQ(&racks, &tx816::factoryRacks());
    // Stops the test if the count is wrong, since the loops below index 32 racks without checking.
    ASSERT_EQ(racks.size(), 32u);
    const char* names[] = {"AC.PNO 1.1", "STRGS  2.1", "P.ORG  3.1", "VOICE  4.1", "TRMPT  5.1", "E.PNO  6.1", "CELLO  7.1", "E.ORG  8.1",
                           "E.HORN 9.1", "PCSYN 10.1", "FMPNO 11.1", "TRIGL 12.1", "E.PNO 13.1", "E.PNO 14.1", "STGSM 15.1", "PLUK  16.1",
                           "A.PNO 17.1", "B.TBS 18.1", "DINGL 19.1", "P.SYN 20.1", "STRGS 21.1", "TRBNE 22.1", "CELLO 23.1", "AFMAL 24.1",
                           "P.ICE 25.1", "FLCLD 26.1", "GL.WC.27.1", "HARPS 28.1", "CLAV. 29.1", "VIBES 30.1", "DB.HP.31.1", "BLTRE 32.1"};
    for (std::size_t k = 0; k < 32; ++k) {
        EXPECT_EQ(racks[k].name(), names[k]);
        EXPECT_TRUE(racks[k].valid()) << k;
        for (std::size_t m = 0; m < 8; ++m) {
            const auto& layer = racks[k].layers[m];
            // Racks take one voice from every bank: layer m of rack k is voice k of bank m. Rack
            // 0, layer 2 is therefore the first voice of the third bank, "PNO.B  1.3".
            EXPECT_EQ(layer.voice.data, banks[m][k].data);
            // Eight layers at 1/8 each add up to a total level of 1.
            EXPECT_EQ(layer.level, 0.125f);
            EXPECT_EQ(layer.pan, 0.0f);
            EXPECT_EQ(layer.detune, 0.0f);
            EXPECT_TRUE(layer.on);
            // Voice names end in rack and module number, both counted from 1: k = 31 and m = 7
            // give "32.8".
            const std::string suffix = std::to_string(k + 1) + "." + std::to_string(m + 1);
            const std::string name = layer.voice.name();
            // Only the end of the name is compared. A name shorter than the suffix would make the
            // unsigned start position wrap and substr throw.
            EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
        }
    }
    EXPECT_EQ(racks[0].layers[2].voice.name(), "PNO.B  1.3");
}

TEST(FactoryBankFiles, ListOrderSizesAndContents) {
    const auto& files = tx816::allFactoryBankFiles();
    EXPECT_EQ(&files, &tx816::allFactoryBankFiles());
    ASSERT_EQ(files.size(), 53u);
    // Starting from a std::size_t zero makes the sum run in that type and not in int.
    const std::size_t total = std::accumulate(files.begin(), files.end(), std::size_t{0},
                                              [](std::size_t s, const tx816::BankFile& f) { return s + f.bytes.size(); });
    // The total catches a change in the length of a single file, though not a change of content
    // that keeps the length.
    EXPECT_EQ(total, 385838u);
    // The expected paths are built in list order, because the checks below pick files by position:
    // 10 is the first TX816 module, 36 to 43 are DX27, 44 to 51 DX100 and 52 the rack file.
    std::vector<std::string> paths{"Vireo/Factory-100.syx", "DX7/ROM1A.syx", "DX7S/Internal-1-32.syx", "DX7S/Internal-33-64.syx",
                                   "DX7S/Cartridge-1-32.syx", "DX7S/Cartridge-33-64.syx", "DX7II/Bank-1-1-32.syx",
                                   "DX7II/Bank-1-33-64.syx", "DX7II/Bank-2-1-32.syx", "DX7II/Bank-2-33-64.syx"};
    for (int m = 1; m <= 8; ++m) paths.push_back("TX816/Module-" + std::to_string(m) + ".syx");
    for (const char* folder : {"DX11", "TX81Z", "V50"})
        for (char c = 'A'; c <= 'D'; ++c) paths.push_back(std::string(folder) + "/Factory-" + c + ".syx");
    paths.push_back("Korg707/Factory-100.syx");
    paths.push_back("KorgDS8/Factory-100.syx");
    for (char c = 'A'; c <= 'D'; ++c) paths.push_back(std::string("DX21/Factory-") + c + ".syx");
    for (const char* folder : {"DX27", "DX100"})
        for (char c = 'A'; c <= 'H'; ++c) paths.push_back(std::string(folder) + "/Factory-" + c + ".syx");
    paths.push_back("TX816/Factory-32.tx816");
    for (std::size_t i = 0; i < 53; ++i) EXPECT_EQ(files[i].path, paths[i]) << i;
    // DX27 and DX100 share one voice list, so their eight bank files have to match byte for byte.
    for (std::size_t i = 36; i < 44; ++i) EXPECT_EQ(files[i].bytes, files[i + 8].bytes) << i;

    // Reading the rack file back must give the built-in racks again, which checks writing and
    // reading against each other.
    const auto back = tx816::importRacks(files[52].bytes);
    ASSERT_TRUE(back.error.empty()) << back.error;
    ASSERT_EQ(back.racks.size(), 32u);
    EXPECT_EQ(back.racks[0].name(), "AC.PNO 1.1");
    for (std::size_t k = 0; k < 32; ++k) EXPECT_TRUE(back.racks[k] == tx816::factoryRacks()[k]) << k;

    const auto module1 = dx7::importSysex(files[10].bytes);
    // Has to hold before the loop, which indexes 32 imported voices.
    ASSERT_EQ(module1.patches.size(), 32u);
    // Ties the exported file to its source: Module-1 holds the voices of bank 0 in the same order.
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(module1.patches[k].data, tx816::factoryBanks()[0][k].data);
}

} // namespace
