// The factory-bank archive: entries, bytes, README, and failed writes that leave the target alone.
#include "ScratchFolder.h"
#include "Support.h"

#include "rack/FactoryBanks.h"

namespace
{
juce::MemoryBlock entryBytes(juce::ZipFile& zip, int index)
{
    // The stream is null when the entry cannot be opened; the block then stays empty, so the
    // caller sees a size of 0 instead of a crash.
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    juce::MemoryBlock block;
    if (in != nullptr) in->readIntoMemoryBlock(block);
    return block;
}
} // namespace

class ArchiveTest : public ::testing::Test
{
protected:
    test::ScratchFolder folder;
    // Built from folder's path, so it must stay declared after folder: members are initialised in
    // declaration order.
    juce::File dir{juce::String(folder.path().string())};
    VrProcessor processor;
};

TEST_F(ArchiveTest, HoldsEveryBankAndTheReadme)
{
    const auto target = dir.getChildFile("Vireo-Factory-Banks.zip");
    // The target starts as a file that is not a zip, so the export has to replace existing
    // contents, not just create a new file.
    ASSERT_TRUE(target.replaceWithText("old contents"));
    const auto result = processor.exportFactoryBanks(target);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();

    juce::ZipFile zip(target);
    const auto& files = tx816::allFactoryBankFiles();
    ASSERT_EQ(zip.getNumEntries(), static_cast<int>(files.size()) + 1);
    // The check above follows the bank list, while this one pins the total: 53 banks at indexes 0
    // to 52, then the README at 53. Both stop the test on failure, because later lines dereference
    // entries by fixed index.
    ASSERT_EQ(zip.getNumEntries(), 54);
    const auto stamp = zip.getEntry(0)->fileTime;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const int index = static_cast<int>(i);
        EXPECT_EQ(zip.getEntry(index)->filename, juce::String(files[i].path));
        EXPECT_EQ(zip.getEntry(index)->fileTime, stamp);
        const auto bytes = entryBytes(zip, index);
        // Sizes must match before the memcmp, which would otherwise read past the end of a shorter
        // block.
        ASSERT_EQ(bytes.getSize(), files[i].bytes.size()) << files[i].path;
        EXPECT_EQ(std::memcmp(bytes.getData(), files[i].bytes.data(), bytes.getSize()), 0) << files[i].path;
    }
    EXPECT_EQ(zip.getEntry(0)->filename, "Vireo/Factory-100.syx");
    EXPECT_EQ(zip.getEntry(52)->filename, "TX816/Factory-32.tx816");
    EXPECT_EQ(zip.getEntry(53)->filename, "README.txt");
    EXPECT_EQ(zip.getEntry(53)->fileTime, stamp);

    const auto readme = entryBytes(zip, 53).toString();
    EXPECT_TRUE(readme.startsWith("Vireo 0.8.2 - Factory banks for beta testing\n\n"));
    // With the next check, this means 17 lines, each ended by a line feed, the last included.
    EXPECT_EQ(readme.retainCharacters("\n").length(), 17);
    EXPECT_TRUE(readme.endsWithChar('\n'));
    auto lines = juce::StringArray::fromLines(readme);
    if (lines[lines.size() - 1].isEmpty()) lines.remove(lines.size() - 1); // after the final line feed
    ASSERT_EQ(lines.size(), 17);
    for (int i : {1, 3, 5, 7, 9, 11}) EXPECT_TRUE(lines[i].isEmpty()) << i;
    for (int i : {12, 13, 14, 15, 16}) EXPECT_FALSE(lines[i].isEmpty()) << i;
    EXPECT_TRUE(lines[6].startsWith("TX816 layouts combine corresponding voice slots"));
    // Only line feeds and printable ASCII (32 to 126) pass, so a tab or carriage return fails.
    for (auto c : readme) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127));
}

TEST_F(ArchiveTest, FailedWritesLeaveTheTargetAlone)
{
    // The target's folder is a plain file: nothing can be written beside the target.
    const auto notAFolder = dir.getChildFile("plain");
    ASSERT_TRUE(notAFolder.replaceWithText("x"));
    auto result = processor.exportFactoryBanks(notAFolder.getChildFile("banks.zip"));
    EXPECT_EQ(result.getErrorMessage(), "Could not write bank archive.");

    // The target is a folder with contents: the finished archive cannot replace it.
    const auto occupied = dir.getChildFile("banks.zip");
    ASSERT_TRUE(occupied.createDirectory());
    ASSERT_TRUE(occupied.getChildFile("keep.txt").replaceWithText("keep"));
    result = processor.exportFactoryBanks(occupied);
    EXPECT_EQ(result.getErrorMessage(), "Could not replace bank archive.");
    EXPECT_EQ(occupied.getChildFile("keep.txt").loadFileAsString(), "keep");
    // Just "plain" and "banks.zip" remain; keep.txt is not counted because the search is not
    // recursive. A temporary file left behind by either failed export would make it 3.
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}
