/*
 * Reads a stream of Yamaha messages into six-operator voices and writes one voice back as such
 * messages. The reader cuts the input at each end byte and checks header, length and checksum.
 * Additional and fractional blocks wait in pending lists until the next voice message takes them,
 * so they have to come before their voices. The first error ends the reading, and the voices
 * collected until then are not returned. The writer puts its messages in the order the reader
 * needs.
 */
#include "sixop/Sysex.h"

#include "common/YamahaBulk.h"
#include "sixop/Pack.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace dx7 {

namespace {

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kYamaha = 0x43;
constexpr std::uint8_t kUniversalFormat = 0x7E;

constexpr int kVcedFormat = 0, kVcedCount = 155;
constexpr int kVmemFormat = 9, kVmemCount = 4096;
constexpr int kAcedFormat = 5, kAcedCount = 49;
constexpr int kAmemFormat = 6, kAmemCount = 1120;

constexpr std::string_view kFractionalHeader = "LM  FKSYC ";
constexpr std::size_t kFractionalCount = 502;

using ExtraBlock = std::array<std::uint8_t, 49>;
using FractionalBlock = std::array<std::uint8_t, 246>;

// True when every byte is a 7-bit data byte.
bool dataBytes(std::span<const std::uint8_t> bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b < 0x80; });
}

// Joins two 7-bit bytes, high one first: 0x01, 0x1B gives 128 + 27 = 155, and 0x20, 0x00 gives
// 4096.
int count(std::uint8_t high, std::uint8_t low) { return high * 128 + low; }

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> input) : input_(input) {}

    ImportResult run() {
        ImportResult result;
        result.error = readAll();
        if (result.error.empty()) result.patches = std::move(patches_);
        return result;
    }

private:
    // Returns the first error, or an empty string when the whole input was read.
    std::string readAll() {
        std::size_t pos = 0;
        // Real-time bytes (0xF8 and above) may stand between messages and are stepped over;
        // whatever follows them must begin a message.
        for (;;) {
            while (pos < input_.size() && input_[pos] >= 0xF8) ++pos;
            if (pos == input_.size()) break;
            const auto* first = input_.data() + pos;
            // The first end byte closes the message, because payload bytes stay below 0x80 and
            // cannot look like one.
            const auto* stop = std::find(first, input_.data() + input_.size(), kEnd);
            if (stop == input_.data() + input_.size()) return "Truncated Yamaha SysEx.";
            const auto length = static_cast<std::size_t>(stop - first) + 1;
            if (std::string error = readMessage(input_.subspan(pos, length)); !error.empty())
                return error;
            pos += length;
        }
        // Extension blocks still waiting here had no voice message after them; the import fails
        // rather than drop them silently.
        if (!pendingExtra_.empty() || !pendingFractional_.empty())
            return "Additional data has no matching FM voice.";
        if (patches_.empty()) return "No DX7 voices found.";
        return {};
    }

    std::string readMessage(std::span<const std::uint8_t> m) {
        // The message holds at least its end byte, so m[0] can be read; the size test has to come
        // before m[1].
        if (m[0] != kStart || m.size() < 5 || m[1] != kYamaha)
            return "Expected Yamaha DX7 / DX7S / DX7 II SysEx.";
        // F0 43 1n 19 4D xx F7 is accepted for any n and xx and changes nothing; pending blocks
        // stay as they are.
        if (m.size() == 7) {
            if ((m[2] & 0xF0) == 0x10 && m[3] == 0x19 && m[4] == 0x4D) return {};
            return "Unsupported DX7 SysEx header.";
        }
        // With seven bytes handled above, at least eight remain from here on, so readBulk can read
        // its count from m[4] and m[5].
        if (m.size() < 7 || m[2] > 0x0F) return "Unsupported DX7 SysEx header.";
        if (m[3] == kUniversalFormat) return readUniversal(m);
        return readBulk(m);
    }

    std::string readUniversal(std::span<const std::uint8_t> m) {
        const std::size_t end = m.size() - 1;
        std::vector<FractionalBlock> fractional;
        std::size_t i = 4;
        // One message may carry several blocks, each made of two count bytes, n data bytes and a
        // checksum, n + 3 in all; end is the index of the closing 0xF7.
        while (i < end) {
            if (end < i + 3) return "Truncated universal bulk block.";
            const auto n = static_cast<std::size_t>(count(m[i], m[i + 1]));
            // At least 10 data bytes are needed for the header comparison below, and the second
            // test keeps the checksum byte before the end byte.
            if (n < 10 || end < i + 3 + n) return "Invalid universal bulk length.";
            // The stored checksum is part of the range, so the test below expects 0 and not the
            // stored value.
            const auto covered = m.subspan(i + 2, n + 1);
            if (!dataBytes(covered)) return "Invalid universal data byte.";
            if (vr::yamahaChecksum(covered) != 0) return "Universal bulk checksum mismatch.";
            const auto header = m.subspan(i + 2, kFractionalHeader.size());
            // A block with any other header has passed the checks above and is then skipped.
            if (std::ranges::equal(header, kFractionalHeader)) {
                // 502 is the 10 header characters plus two characters for each of the 246 bytes.
                if (n != kFractionalCount) return "Invalid fractional scaling length.";
                FractionalBlock block{};
                const auto nibbles = m.subspan(i + 12, 2 * block.size());
                for (std::size_t b = 0; b < block.size(); ++b) {
                    const std::uint8_t hi = nibbles[2 * b], lo = nibbles[2 * b + 1];
                    if ((hi & 0xF0) != 0x30 || (lo & 0xF0) != 0x30)
                        return "Invalid fractional scaling encoding.";
                    // Each byte travels as two characters 0x30..0x3F, high half first: 0x3F, 0x3A
                    // gives 15 * 16 + 10 = 250.
                    block[b] = static_cast<std::uint8_t>((hi & 0x0F) * 16 + (lo & 0x0F));
                }
                fractional.push_back(block);
            }
            i += n + 3;
        }
        // A message without fractional blocks leaves those of an earlier message waiting.
        if (!fractional.empty()) pendingFractional_ = std::move(fractional);
        return {};
    }

    std::string readBulk(std::span<const std::uint8_t> m) {
        const int format = m[3];
        const int n = count(m[4], m[5]);
        // The 8 are six bytes up to the count, the checksum and the end byte: a single voice takes
        // 155 + 8 = 163.
        if (m.size() != static_cast<std::size_t>(n) + 8) return "Invalid DX7 bulk length.";
        const auto covered = m.subspan(6, static_cast<std::size_t>(n) + 1);
        if (!dataBytes(covered)) return "Invalid DX7 data byte.";
        if (vr::yamahaChecksum(covered) != 0) return "DX7 checksum mismatch.";
        const auto data = m.subspan(6, static_cast<std::size_t>(n));

        if (format == kAmemFormat && n == kAmemCount) {
            // A second additional dump before the voices replaces the first; the lists do not add
            // up.
            pendingExtra_.clear();
            for (std::size_t e = 0; e < 32; ++e)
                pendingExtra_.push_back(unpackExtra(data.subspan(35 * e).first<35>()));
            return {};
        }
        if (format == kAcedFormat && n == kAcedCount) {
            pendingExtra_.assign(1, ExtraBlock{});
            std::ranges::copy(data, pendingExtra_[0].begin());
            return {};
        }
        const bool bank = format == kVmemFormat && n == kVmemCount;
        const bool single = format == kVcedFormat && n == kVcedCount;
        if (!bank && !single) return "Unsupported DX7 voice data format.";

        const std::size_t voices = bank ? 32 : 1;
        // Blocks pair with voices by position, so 32 pending blocks fit only a bank and one block
        // only a single voice.
        if (!pendingExtra_.empty() && pendingExtra_.size() != voices)
            return "Additional voice count does not match FM bank.";
        if (!pendingFractional_.empty() && pendingFractional_.size() != voices)
            return "Fractional scaling count does not match FM bank.";
        for (std::size_t j = 0; j < voices; ++j) {
            Patch patch;
            if (bank) {
                patch = unpack(data.subspan(128 * j).first<128>());
            } else {
                std::ranges::copy(data, patch.data.begin());
            }
            if (!pendingExtra_.empty()) {
                patch.extra = pendingExtra_[j];
                patch.extended = true;
            }
            if (!pendingFractional_.empty()) {
                patch.fractional = pendingFractional_[j];
                patch.hasFractional = true;
            }
            // Checked after the extensions are attached, so that valid() sees the complete voice.
            if (!patch.valid()) return "DX7 parameter outside its valid range.";
            patches_.push_back(std::move(patch));
        }
        // Pending blocks serve one voice message; a following one starts without extensions.
        pendingExtra_.clear();
        pendingFractional_.clear();
        return {};
    }

    std::span<const std::uint8_t> input_;
    std::vector<Patch> patches_;
    std::vector<ExtraBlock> pendingExtra_;
    std::vector<FractionalBlock> pendingFractional_;
};

} // namespace

ImportResult importSysex(std::span<const std::uint8_t> bytes) { return Reader(bytes).run(); }

std::vector<std::uint8_t> exportSysex(const Patch& patch) {
    std::vector<std::uint8_t> out;
    if (!patch.valid()) return out;
    if (patch.hasFractional) {
        std::vector<std::uint8_t> block(kFractionalHeader.begin(), kFractionalHeader.end());
        for (std::uint8_t b : patch.fractional) {
            block.push_back(static_cast<std::uint8_t>(0x30 | (b >> 4)));
            block.push_back(static_cast<std::uint8_t>(0x30 | (b & 0x0F)));
        }
        // A universal message with one block has the same frame as a bulk dump.
        vr::appendYamahaBulk(out, 0, kUniversalFormat, block);
    }
    // The voice goes last because the reader attaches waiting blocks to the next voice message.
    if (patch.extended) vr::appendYamahaBulk(out, 0, kAcedFormat, patch.extra);
    vr::appendYamahaBulk(out, 0, kVcedFormat, patch.data);
    return out;
}

} // namespace dx7
