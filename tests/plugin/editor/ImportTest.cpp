// Importing SysEx and rack files into the window: which reader takes a file on which engine profile,
// what the preset lists hold afterwards, what reaches the processor, and what the status line says.
#include "FilesSupport.h"

#include "SafeFile.h"
#include "korg/Sysex.h"

#include <sys/stat.h>

using namespace filetest;

namespace
{
// These are engine indexes, as selectEngine() takes and engineIndex() returns them, and they are
// not voice slots. The tests below pair profile 0 with slot 0, profile 3 with slot 1 and profile 7
// with slot 5, so the two numbers must not be exchanged.
constexpr int vireoProfile = 0, dxProfile = 1, txProfile = 2, dx11Profile = 3, ds8Profile = 7;

// The voices a file holds, as the four-operator reader returns them.
std::vector<vr::Patch> readFour(const Bytes& bytes) { return vr::importSysex(bytes).patches; }

// Equal in everything the SysEx carries (the bank label aside).
bool sameVoice(const dx7::Patch& a, const dx7::Patch& b) { return dx7::exportSysex(a) == dx7::exportSysex(b); }
} // namespace

TEST(ImportFourOperator, VmemBankFollowsTheFactoryVoicesAndASecondBankReplacesTheFirst)
{
    Folder folder;
    edtest::Window w;
    auto in = w.inspect();
    ASSERT_EQ(w.p().engineIndex(), vireoProfile);

    const auto first = vmemBank(fourVoices(1, 0));
    w.editor->importFile(folder.write("first.syx", first));
    EXPECT_EQ(status(w), "32 four-operator presets imported");
    // 100 factory voices and 32 imported ones. The size is asserted because the comparisons below
    // read up to index 131 and would run past the end of a shorter list.
    ASSERT_EQ(in.voiceList().size(), 132u);
    const auto imported = readFour(first);
    EXPECT_TRUE(std::equal(imported.begin(), imported.end(), in.voiceList().begin() + 100));
    EXPECT_TRUE(std::equal(in.voiceList().begin(), in.voiceList().begin() + 100, vr::factoryPatches().begin()));
    // The list kept for slot 0 has to match the one on show, or the imported voices would be
    // missing from one of the two.
    EXPECT_EQ(in.modelLists()[0], in.voiceList());
    EXPECT_EQ(in.voiceSlot(), 0);
    EXPECT_EQ(in.listedProfile(), vireoProfile);
    EXPECT_EQ(in.selectedOp(), -1);
    EXPECT_EQ(w.p().patch(0), imported.front());

    const auto second = vmemBank(fourVoices(1, 32));
    w.editor->importFile(folder.write("second.syx", second));
    // Still 132 and not 164: the second bank takes the place of the first at index 100 instead of
    // being appended.
    ASSERT_EQ(in.voiceList().size(), 132u);
    EXPECT_EQ(in.voiceList()[100], readFour(second).front());
    EXPECT_EQ(w.p().patch(0), readFour(second).front());

    // The selector checks come last, so the checks of the lists and of the processor have already
    // run if the test is skipped here.
    SKIP_UNLESS_PRESET_LIST_FILLED(w);
    EXPECT_EQ(in.presetSelector().getNumItems(), 132);
    // Selector ids count from 1, so the first imported voice, at index 100, has id 101.
    EXPECT_EQ(in.presetSelector().getSelectedId(), 101);
}

TEST(ImportFourOperator, BankImportedOnTheDX7ProfileLandsOnTheVireoProfile)
{
    Folder folder;
    edtest::Window w;
    auto in = w.inspect();
    w.p().selectEngine(dxProfile);
    // selectEngine() acts on the processor, while listedProfile is the window's own record of the
    // profile whose presets it lists. Setting both makes the import start from a window that
    // already shows DX7, so the checks below prove that it moves both back to profile 0.
    in.listedProfile() = dxProfile;

    const auto bank = vmemBank(fourVoices(2, 0));
    w.editor->importFile(folder.write("bank.syx", bank));
    EXPECT_EQ(status(w), "32 four-operator presets imported");
    EXPECT_EQ(w.p().engineIndex(), vireoProfile);
    EXPECT_EQ(in.listedProfile(), vireoProfile);
    EXPECT_EQ(in.voiceSlot(), 0);
    ASSERT_EQ(in.voiceList().size(), 132u);
    EXPECT_EQ(in.voiceList()[100], readFour(bank).front());
    EXPECT_EQ(w.p().patch(0), readFour(bank).front());

    SKIP_UNLESS_PRESET_LIST_FILLED(w);
    EXPECT_EQ(in.presetSelector().getSelectedId(), 101);
}

TEST(ImportDX7, BankOnTheDX11ProfileSwitchesToDX7AndKeepsTheDX11List)
{
    Folder folder;
    edtest::Window w;
    auto in = w.inspect();
    w.p().selectEngine(dx11Profile);
    in.listedProfile() = dx11Profile;
    in.voiceSlot() = 1;
    // The live list starts as a copy of the one kept for slot 1, and the extra voice is then added
    // to the live copy alone. The last check of this test finds that voice in modelLists()[1] only
    // if the live list is stored when the window leaves the DX11 profile.
    in.voiceList() = in.modelLists()[1];
    in.voiceList().push_back(vr::demonstrationPatches().front()); // an earlier DX11 import
    const auto dx11List = in.voiceList();

    const auto voices = renamedDXVoices(dx7::factoryPatches(), "IMPORT ");
    w.editor->importFile(folder.write("dx7.syx", dx7Bank(voices)));
    EXPECT_EQ(status(w), "32 DX7 presets imported");
    EXPECT_EQ(w.p().engineIndex(), dxProfile);
    // The list is 32 factory voices (0 to 31), 256 extended factory voices (32 to 287) and the 32
    // imported ones (288 to 319). The checks below look at the last entry of each factory part, 31
    // and 287 = 32 + 255, to show that the import shifted neither.
    ASSERT_EQ(in.dxList().size(), 320u);
    for (size_t i = 0; i < 32; ++i) EXPECT_TRUE(sameVoice(in.dxList()[288 + i], voices[i])) << i;
    EXPECT_TRUE(sameVoice(in.dxList()[31], dx7::factoryPatches()[31]));
    EXPECT_TRUE(sameVoice(in.dxList()[287], dx7::extendedFactoryPatches()[255]));
    EXPECT_TRUE(sameVoice(w.p().dxPatch(), voices.front()));
    EXPECT_EQ(in.selectedOp(), -1);

    SKIP_UNLESS_PRESET_LIST_FILLED(w);
    EXPECT_EQ(in.presetSelector().getNumItems(), 320);
    EXPECT_EQ(in.presetSelector().getSelectedId(), 289);
    EXPECT_EQ(in.modelLists()[1], dx11List);
}

TEST(ImportKorg, DS8DumpSwitchesToTheKorgDS8ProfileFromAnyOtherProfile)
{
    const auto dump = factoryFile("KorgDS8/Factory-100.syx");
    const auto converted = korgfm::importSysex(dump).patches;
    // The comparison below steps back 100 entries from the end of the voice list and walks through
    // all the converted voices, so another count would make it read the wrong range.
    ASSERT_EQ(converted.size(), 100u);

    // Each starting profile gets a new window and folder, so no round can pass on what an earlier
    // import left behind.
    for (const int from : {vireoProfile, dxProfile, dx11Profile})
    {
        SCOPED_TRACE(from);
        Folder folder;
        edtest::Window w;
        auto in = w.inspect();
        w.p().selectEngine(from);
        w.editor->importFile(folder.write("ds8.syx", dump));
        EXPECT_EQ(status(w), "100 Korg voices converted to four-operator FM");
        EXPECT_EQ(w.p().engineIndex(), ds8Profile);
        EXPECT_EQ(in.listedProfile(), ds8Profile);
        EXPECT_EQ(in.voiceSlot(), 5);
        ASSERT_EQ(in.voiceList().size(), vr::modelFactoryPatches(5).size() + 100);
        EXPECT_TRUE(std::equal(converted.begin(), converted.end(), in.voiceList().end() - 100));
        EXPECT_EQ(in.modelLists()[5], in.voiceList());
        // patch() takes the voice slot, here 5, and not the profile number 7.
        EXPECT_EQ(w.p().patch(5), converted.front());
    }
}

TEST(ImportRack, ModuleVoicesGoToTheModulesAndExtendedVoicesGetTheHint)
{
    const juce::String hint = "Import a classic DX7 module voice/bank or a .tx816 rack file.";
    Folder folder;
    edtest::Window w;
    auto in = w.inspect();
    w.p().selectEngine(txProfile);

    // Eight banks of 32: module k gets voice 32 k + 1 of the file.
    std::vector<Bytes> banks;
    std::vector<dx7::Patch> all;
    for (int b = 0; b < 8; ++b)
    {
        // Bank b of the file is factory bank 7 - b with its voices renamed: b = 3 takes factory
        // bank 4 and the prefix "B3 ". The reversed order keeps the file from simply repeating the
        // factory banks in their own order.
        const auto voices = renamedDXVoices(tx816::factoryBanks()[static_cast<size_t>(7 - b)], std::string{'B', char('0' + b), ' '});
        all.insert(all.end(), voices.begin(), voices.end());
        banks.push_back(dx7Bank(voices));
    }
    w.editor->importFile(folder.write("eight.syx", concat({banks[0], banks[1], banks[2], banks[3], banks[4], banks[5], banks[6], banks[7]})));
    EXPECT_EQ(status(w), "Module voice imported. Factory module banks remain available.");
    // The first voice of each bank is expected: module 2 gets all[64], the first voice of the
    // third bank.
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(w.p().txRack().layers[k].voice.data, all[32 * k].data) << k;
    // Module voices change the rack being edited and add no entry to the rack list, which keeps
    // its 32 racks.
    EXPECT_EQ(in.rackList().size(), 32u);
    EXPECT_EQ(w.p().engineIndex(), txProfile);

    // One voice: the selected module only.
    const auto before = w.p().txRack();
    auto single = dx7::factoryPatches()[5];
    single.setName("SINGLE");
    in.selectedModule() = 3;
    w.editor->importFile(folder.write("one.syx", dx7::exportSysex(single)));
    EXPECT_EQ(status(w), "Module voice imported. Factory module banks remain available.");
    const auto after = w.p().txRack();
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(after.layers[k].voice.data, k == 3 ? single.data : before.layers[k].voice.data) << k;

    // A DX7 II voice with its additional data, and a file no reader takes: the hint, nothing loaded.
    const auto& extended = dx7::extendedFactoryPatches();
    const auto withExtra = std::find_if(extended.begin(), extended.end(), [](const dx7::Patch& v) { return v.extended; });
    ASSERT_NE(withExtra, extended.end());
    for (const auto& bytes : {dx7::exportSysex(*withExtra), Bytes{'n', 'o', 't', ' ', 's', 'y', 's', 'e', 'x'}})
    {
        // Cleared in each round, so the hint left by the first file cannot pass for the answer to
        // the second.
        in.statusLabel().setText("", juce::dontSendNotification);
        w.editor->importFile(folder.write("refused.syx", bytes));
        EXPECT_EQ(status(w), hint);
        EXPECT_TRUE(w.p().txRack() == after);
    }
}

TEST(ImportRack, RackFileFollowsTheFactoryRacks)
{
    Folder folder;
    edtest::Window w;
    auto in = w.inspect();
    w.p().selectEngine(txProfile);

    std::vector<tx816::Rack> racks(tx816::factoryRacks().begin() + 3, tx816::factoryRacks().begin() + 5);
    racks[0].setName("FIRST IMPORTED");
    racks[1].setName("SECOND IMPORTED");
    w.editor->importFile(folder.write("two.tx816", tx816::exportRacks(racks)));
    EXPECT_EQ(status(w), "TX816 rack data imported");
    // 32 factory racks and the two imported ones, at 32 and 33; the first imported rack is also
    // the one loaded into the processor.
    ASSERT_EQ(in.rackList().size(), 34u);
    EXPECT_TRUE(in.rackList()[32] == racks[0]);
    EXPECT_TRUE(in.rackList()[33] == racks[1]);
    EXPECT_TRUE(w.p().txRack() == racks[0]);

    // A second import drops the first one.
    w.editor->importFile(folder.write("one.tx816", tx816::exportRacks(std::span(racks).subspan(1))));
    ASSERT_EQ(in.rackList().size(), 33u);
    EXPECT_TRUE(in.rackList()[32] == racks[1]);

    SKIP_UNLESS_PRESET_LIST_FILLED(w);
    EXPECT_EQ(in.presetSelector().getSelectedId(), 33);
}

// Files no reader takes: the error of the reader that matches the file, and nothing changes.
TEST(ImportErrors, TheReaderThatMatchesTheFileExplains)
{
    // Copies exactly ten characters and no terminator, so the text must be at least ten long; "LM
    // FKSYC " needs its trailing space for that.
    const auto header = [](const char* text) { return Bytes(text, text + 10); };
    // A four-operator additional-data block and a DX7 fractional block, both with a wrong size.
    auto aced = yamahaMessage(0x7E, concat({header("LM  8976AE"), Bytes(5, 0)}));
    auto fractional = yamahaMessage(0x7E, concat({header("LM  FKSYC "), Bytes(5, 0)}));
    auto effects = yamahaMessage(0x7E, concat({header("LM  8036EF"), Bytes(2, 0)}));
    auto dxVoice = yamahaMessage(0, Bytes(150, 0));      // a single DX7 voice, too short
    auto vced = yamahaMessage(3, Bytes(90, 0));          // a single four-operator voice, too short
    const Bytes korg{0xF0, 0x42, 0x30, 0x13, 0x40, 0x01, 0xF7};
    // The end byte follows the two count bytes directly, which leaves no room for a ten-character
    // header to tell the block types apart.
    const Bytes shortUniversal{0xF0, 0x43, 0x00, 0x7E, 0x00, 0x01, 0xF7};
    const Bytes text{'h', 'e', 'l', 'l', 'o'};

    enum Reader { korgReader, dxReader, fourReader };
    const struct
    {
        const char* name;
        Bytes bytes;
        Reader reader;
    } cases[] = {
        {"Korg manufacturer byte", korg, korgReader},
        {"DX7 voice", dxVoice, dxReader},
        {"DX7 fractional block", fractional, dxReader},
        {"short universal block", shortUniversal, dxReader},
        {"four-operator additional block", aced, fourReader},
        {"four-operator effect block", effects, fourReader},
        {"four-operator voice", vced, fourReader},
        {"text", text, fourReader},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected text comes from the readers themselves, so rewording an error does not
        // break this test. All three must refuse the file, and the DX7 and four-operator errors
        // must differ, or the status line could not show which of these two readers was chosen.
        const auto korgError = korgfm::importSysex(c.bytes).error;
        const auto dxError = dx7::importSysex(c.bytes).error;
        const auto fourError = vr::importSysex(c.bytes).error;
        ASSERT_FALSE(korgError.empty() || dxError.empty() || fourError.empty());
        ASSERT_NE(dxError, fourError);
        const auto& expected = c.reader == korgReader ? korgError : (c.reader == dxReader ? dxError : fourError);

        Folder folder;
        edtest::Window w;
        auto in = w.inspect();
        const auto voiceList = in.voiceList();
        const auto voice = w.p().patch(0);
        w.editor->importFile(folder.write("bad.syx", c.bytes));
        EXPECT_EQ(status(w), juce::String(expected));
        EXPECT_EQ(w.p().engineIndex(), vireoProfile);
        EXPECT_EQ(in.voiceList(), voiceList);
        EXPECT_EQ(w.p().patch(0), voice);
    }
}

TEST(ImportLimits, EightMebibytesAreReadAndOneByteMoreIsTooLarge)
{
    Folder folder;
    edtest::Window w;
    const auto voice = w.p().patch(0);

    // 8 x 1024 x 1024 bytes, exactly the limit. The zeros are no valid SysEx, so a reader's error
    // in the status line is the sign that the file got past the size check.
    w.editor->importFile(folder.write("exact.syx", Bytes(8'388'608, 0)));
    EXPECT_NE(status(w), "File is too large.");
    EXPECT_FALSE(status(w).isEmpty()); // read, and explained by a reader

    w.editor->importFile(folder.write("over.syx", Bytes(8'388'609, 0)));
    EXPECT_EQ(status(w), "File is too large.");
    EXPECT_EQ(w.p().patch(0), voice);
}

TEST(ImportLimits, CancelledMissingAndUnreadableFilesEndWithoutAMessage)
{
    Folder folder;
    edtest::Window w;
    const auto fifo = folder["pipe.syx"];
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does, so an import that tried it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    folder["folder.syx"].createDirectory();
    const auto shown = status(w);

    // The empty juce::File stands for a cancelled file chooser. /dev/zero never reaches an end, so
    // reading it until the end would not finish.
    for (const auto& file : {juce::File(), folder["missing.syx"], fifo, folder["folder.syx"], juce::File("/dev/zero")})
    {
        SCOPED_TRACE(file.getFullPathName());
        w.editor->importFile(file); // returns at once: a pipe or a device is not read
        EXPECT_EQ(status(w), shown);
    }
}

// Files whose reported size says nothing (the kernel's own files report 0 bytes): the read still
// stops one byte past the limit.
TEST(ImportLimits, TheReportedSizeIsNotTrusted)
{
    const juce::File status("/proc/self/status");
    // The test depends on this: with a true size reported, the refusal below could come from the
    // size alone and would say nothing about the read.
    ASSERT_EQ(status.getSize(), 0);
    const auto small = safefile::readBounded(status, 10);
    EXPECT_EQ(small.status, safefile::ReadStatus::tooLarge);
    // A refused read hands back no bytes at all, not the part read before the limit was passed.
    EXPECT_TRUE(small.bytes.empty());
    const auto whole = safefile::readBounded(status, 1 << 20);
    ASSERT_EQ(whole.status, safefile::ReadStatus::ok);
    // More than 10 bytes in the whole file confirms that the limit of 10 above was really
    // exceeded.
    EXPECT_GT(whole.bytes.size(), 10u);
}
