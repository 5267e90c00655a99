// The committed bank files are exactly what the voice generator writes, and the build embeds
// exactly those bytes.
#include "../../../tools/voicegen/BankFiles.h"

#include "rack/FactoryBanks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a missing bank shows
// up below as a mismatch.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GeneratedBanks, CommittedFilesMatchTheGenerator) {
    const std::filesystem::path root = std::filesystem::path(VIREO_SOURCE_DIR) / "resources" / "banks";
    const auto generated = voicegen::generateBankFiles();
    ASSERT_EQ(generated.size(), 44u);
    std::set<std::string> expected;
    for (const auto& file : generated) {
        expected.insert(file.path);
        // Comparing inside EXPECT_TRUE keeps raw bank bytes out of the failure message, and the
        // loop goes on to report each differing file.
        EXPECT_TRUE(readFile(root / file.path) == file.bytes) << file.path << " differs from the generator; run voicegen";
    }
    // The loop above cannot notice a leftover file that the generator no longer writes; comparing
    // the two path sets does.
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) present.insert(std::filesystem::relative(entry.path(), root).generic_string());
    EXPECT_EQ(present, expected);
}

TEST(GeneratedBanks, EmbeddedArraysHoldTheGeneratedBytes) {
    std::map<std::string, std::vector<std::uint8_t>> generated;
    for (auto& file : voicegen::generateBankFiles()) generated[file.path] = std::move(file.bytes);
    for (const auto& file : tx816::allFactoryBankFiles()) {
        if (file.path.ends_with(".tx816")) continue;
        std::string path = file.path;
        // Only the four characters before the slash are replaced, so "DX27/a" is looked up as
        // "DX100/a".
        if (path.starts_with("DX27/")) path.replace(0, 4, "DX100");
        // Must precede the operator[] below, which would insert an empty entry for an unknown
        // path.
        ASSERT_TRUE(generated.count(path)) << path;
        EXPECT_TRUE(generated[path] == file.bytes) << path;
    }
}

} // namespace
