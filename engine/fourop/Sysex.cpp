// The four-operator SysEx reader and writer.
#include "fourop/Sysex.h"

#include "fourop/Vmem.h"
#include "common/YamahaBulk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace vr {

namespace {

constexpr std::size_t maximumFileSize = 8u * 1024u * 1024u;
constexpr int vcedCount = 93;
constexpr int vmemCount = 4096;

// A universal block: its 10-byte header, its count and where its payload goes in the voice.
struct UniversalBlock {
    const char* header;
    int count;
    int first; // first voice byte of the payload
};

// Each count includes the ten header bytes, so the payloads are 23, 10 and 3 bytes. They fill
// record bytes 93..115, 116..125 and 126..128, exactly what follows the 93 VCED bytes.
constexpr std::array<UniversalBlock, 3> universalBlocks{{
    {"LM  8976AE", 33, Patch::acedStart},
    {"LM  8023AE", 20, Patch::aftertouchStart},
    {"LM  8036EF", 13, Patch::effectProgram},
}};
constexpr int universalHeaderLength = 10;

// The single-voice message orders data bytes 63..70 as mono, bend range, portamento mode,
// portamento time, foot volume, foot sustain, foot portamento, chorus; the voice record keeps
// them as bend range, mono, portamento mode, portamento time, foot sustain, foot portamento,
// chorus, foot volume. messageToRecord[i] is the record byte of message byte 63 + i.
constexpr std::array<int, 8> messageToRecord{64, 63, 65, 66, 70, 67, 68, 69};

// The reordering reads from the message, not from the record, so no byte is overwritten before it
// is used. Message byte 67 (foot volume), for example, goes to record byte 70.
void vcedToRecord(const std::uint8_t* message, Patch& p) {
    std::memcpy(p.data.data(), message, vcedCount);
    for (int i = 0; i < 8; ++i) p.data[messageToRecord[i]] = message[63 + i];
}

void recordToVced(const Patch& p, std::uint8_t* message) {
    std::memcpy(message, p.data.data(), vcedCount);
    for (int i = 0; i < 8; ++i) message[63 + i] = p.data[messageToRecord[i]];
}

// Dropping the voices read so far makes an import all or nothing, while the skipped count
// survives. The move is needed because result is a reference and would otherwise be copied.
ImportResult failure(ImportResult& result, std::string message) {
    result.patches.clear();
    result.error = std::move(message);
    return std::move(result);
}

bool hasHighByte(const std::uint8_t* first, const std::uint8_t* last) {
    return std::any_of(first, last, [](std::uint8_t b) { return b >= 0x80; });
}

} // namespace

// Walks the file message by message: framing, manufacturer, length and checksum are tested before
// the format decides what to do. Extension blocks are parked in pending until a single voice
// claims them. Unrecognised but well-formed messages are counted and passed over, whereas a
// damaged one ends the whole import.
ImportResult importSysex(std::span<const std::uint8_t> bytes) {
    ImportResult result;
    if (bytes.size() > maximumFileSize) return failure(result, "File is too large (8 MiB maximum).");

    // Payloads of universal blocks waiting for the next single voice.
    std::array<std::optional<std::array<std::uint8_t, 23>>, universalBlocks.size()> pending;
    auto clearPending = [&pending] {
        for (auto& p : pending) p.reset();
    };

    const std::uint8_t* const begin = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t b = begin[pos];
        // MIDI clock and active sensing bytes are tolerated between messages only; inside a Yamaha
        // bulk dump they fail the high-byte test.
        if (b == 0xF8 || b == 0xFE) {
            ++pos;
            continue;
        }
        if (b != 0xF0) return failure(result, "Unexpected data outside a SysEx message.");

        const void* endMark = std::memchr(begin + pos + 1, 0xF7, size - pos - 1);
        if (endMark == nullptr) return failure(result, "Truncated SysEx message.");
        const std::uint8_t* m = begin + pos;
        const std::size_t length = static_cast<const std::uint8_t*>(endMark) - m + 1;
        // Advancing before the checks lets every continue below move on to the next message.
        pos += length;

        if (length < 3) return failure(result, "SysEx message is too short.");
        if (m[1] != 0x43) {
            if (length < 8) return failure(result, "SysEx message is too short.");
            ++result.skipped;
            continue;
        }
        if ((m[2] & 0xF0) == 0x10) {
            if (hasHighByte(m + 2, m + length - 1)) return failure(result, "Invalid MIDI data byte.");
            if (length < 6) return failure(result, "Truncated Yamaha parameter change.");
            ++result.skipped;
            continue;
        }
        if (length < 8) return failure(result, "SysEx message is too short.");
        // Bulk dumps carry the channel in the low four bits, so any channel is accepted and other
        // message kinds are skipped.
        if (m[2] > 0x0F) {
            ++result.skipped;
            continue;
        }
        if (hasHighByte(m + 2, m + length - 1)) return failure(result, "Invalid MIDI data byte.");
        // The count is two 7-bit halves: 0x20, 0x00 gives 4096. Six bytes before the data plus the
        // checksum and 0xF7 add 8, so a bank message is 4104 bytes long.
        const int count = m[4] * 128 + m[5];
        if (length != static_cast<std::size_t>(count) + 8)
            return failure(result, "Incorrect Yamaha message length.");
        const std::uint8_t* data = m + 6;
        // The span includes the checksum byte itself, so an intact message yields 0.
        if (yamahaChecksum({data, static_cast<std::size_t>(count) + 1}) != 0)
            return failure(result, "Invalid Yamaha checksum: import cancelled.");

        const int format = m[3];
        if (format == 3 && count == vcedCount) {
            Patch p;
            // The message fills only bytes 0..92; init() supplies usable values for the rest when
            // no extension block came first.
            p.init();
            vcedToRecord(data, p);
            for (int k = 0; k < 4; ++k) {
                auto& release = p.data[Patch::opBlockSize * k + 3];
                // A release of 0 is raised to 1, because valid() would otherwise reject the voice
                // and with it the file.
                if (release == 0) release = 1;
            }
            for (std::size_t i = 0; i < universalBlocks.size(); ++i) {
                if (!pending[i]) continue;
                const int payload = universalBlocks[i].count - universalHeaderLength;
                std::copy_n(pending[i]->begin(), payload, p.data.begin() + universalBlocks[i].first);
            }
            // Checked after the overlay so that the extension bytes are covered as well.
            if (!p.valid()) return failure(result, "VCED parameter is out of range.");
            result.patches.push_back(p);
            // An extension block applies to one voice only; without this the next voice would
            // inherit it.
            clearPending();
        } else if (format == 4 && count == vmemCount) {
            for (int i = 0; i < 32; ++i) {
                Patch p = unpackVMEM(std::span<const std::uint8_t, 128>(data + 128 * i, 128));
                if (!p.valid())
                    return failure(result, "VMEM parameter is out of range (preset " + std::to_string(i + 1) + ").");
                result.patches.push_back(p);
            }
            // A bank takes no extension blocks, so any that wait are discarded here and do not
            // trigger the error at the end.
            clearPending();
        } else if (format == 0x7E && count >= universalHeaderLength) {
            bool matched = false;
            for (std::size_t i = 0; i < universalBlocks.size(); ++i) {
                const auto& block = universalBlocks[i];
                if (count == block.count &&
                    std::memcmp(data, block.header, universalHeaderLength) == 0) {
                    // 23 bytes hold the largest payload, 33 - 10; shorter ones leave the tail
                    // unused.
                    std::array<std::uint8_t, 23> payload{};
                    std::copy_n(data + universalHeaderLength, count - universalHeaderLength, payload.begin());
                    // A second block of the same kind before the voice replaces the first.
                    pending[i] = payload;
                    matched = true;
                    break;
                }
            }
            if (!matched) ++result.skipped;
        } else if (format == 0 || format == 9) {
            return failure(result, "Six-operator DX7 data must be read with the DX7 importer.");
        } else {
            ++result.skipped;
        }
    }

    // An empty file, or one holding only skipped messages, also ends here.
    if (result.patches.empty()) return failure(result, "No Yamaha four-operator presets were found.");
    for (const auto& p : pending)
        if (p) return failure(result, "Extension block has no matching VCED voice.");
    return result;
}

// Each message adds 8 bytes of framing to its count: 21 + 28 + 41 + 101 = 191, the reserved size.
std::vector<std::uint8_t> exportSysex(const Patch& patch, int channel) {
    std::vector<std::uint8_t> out;
    out.reserve(191);
    // Effect, aftertouch and ACED blocks first: the reader joins them to the voice that follows.
    for (int i = static_cast<int>(universalBlocks.size()) - 1; i >= 0; --i) {
        const auto& block = universalBlocks[i];
        std::array<std::uint8_t, 33> data{};
        std::memcpy(data.data(), block.header, universalHeaderLength);
        std::copy_n(patch.data.begin() + block.first, block.count - universalHeaderLength,
                    data.begin() + universalHeaderLength);
        // The buffer is sized for the largest block, so the span is cut to this block's own count.
        appendYamahaBulk(out, channel, 0x7E, std::span<const std::uint8_t>(data.data(), block.count));
    }
    std::array<std::uint8_t, vcedCount> vced{};
    // Puts bytes 63..70 back into message order, the inverse of what the reader does.
    recordToVced(patch, vced.data());
    appendYamahaBulk(out, channel, 3, vced);
    return out;
}

} // namespace vr
