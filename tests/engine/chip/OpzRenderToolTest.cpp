// The opzrender tool, run as a program: script numbers and the frames it writes.
#include "ChipRig.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kTool = fs::path(VIREO_BINARY_DIR) / "tools" / "opzrender";

// Runs the tool on a script; returns its exit status and the frames it wrote.
int runTool(const std::string& script, std::vector<std::int32_t>& samples) {
    const test::ScratchFolder scratch;
    const fs::path& dir = scratch.path();
    std::ofstream(dir / "script.txt") << script;
    // Each path in double quotes.
    std::string command;
    for (const fs::path& path : {kTool, dir / "script.txt", dir / "frames.raw"}) {
        command += '"';
        command += path.string();
        command += "\" ";
    }
    command += "2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "frames.raw", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    samples.clear();
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
        samples.push_back(static_cast<std::int32_t>(v));
    }
    return status;
}

} // namespace

TEST(OpzRenderTool, ReadsDecimalNumbersWithLeadingZerosAsDecimal) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "opzrender not built";
    // Channel 0, O1 (slot 0) a full-level sine keyed on. Read as octal, "040 074" would write
    // 0x20 (a key write) instead of the key code 0x4A, "010" frames would be eight, and "09" and
    // "0199" would be rejected.
    const std::string script = "w 0x20 0x87\nw 040 074\nw 0x40 01\nw 0x40 0x80\nw 0x80 031\n"
                               "w 0xE0 015\nw 8 00\nw 032 0199\ng 010\ng 09\n";
    std::vector<std::int32_t> samples;
    ASSERT_EQ(runTool(script, samples), 0);
    ASSERT_EQ(samples.size(), 2u * 19);

    opz::Chip chip;
    constexpr int writes[][2] = {{0x20, 0x87}, {40, 74}, {0x40, 1}, {0x40, 0x80}, {0x80, 31}, {0xE0, 15}, {8, 0}, {32, 199}};
    for (const auto& w : writes) opzrig::write(chip, w[0], w[1]);
    const opzrig::Frames expected = opzrig::render(chip, 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(samples[2 * i], expected.left[i]) << i;
        EXPECT_EQ(samples[2 * i + 1], expected.right[i]) << i;
    }
}

TEST(OpzRenderTool, RejectsMalformedNumbers) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "opzrender not built";
    std::vector<std::int32_t> samples;
    for (const char* script : {"g 0x\n", "g 1x\n", "w 256 0\n", "w 1 0x100\n", "g -1\n", "w 1\n"})
        EXPECT_NE(runTool(script, samples), 0) << script;
}
