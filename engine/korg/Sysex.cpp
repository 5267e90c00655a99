/*
 * Walks a SysEx file message by message and turns the Korg voice messages into validated patches.
 * importSysex cuts out each message from F0 to F7, and readVoiceMessage unpacks its 7-bit data and
 * brings single or bank voices into the common record layout. Each record then passes through
 * appendVoice, which checks ranges, converts and validates. Helpers report failure by throwing;
 * importSysex catches that, drops the voices gathered so far and returns the text. The result
 * object is shared by all messages, which is how a change of model within a file is noticed.
 */
#include "korg/Sysex.h"

#include "korg/Convert.h"
#include "korg/Pack7.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

namespace korgfm {

namespace {

// One field of a bank voice: `bits` bits of source byte `source` from bit `shift` up become
// record byte `target`.
struct BankField {
    std::uint8_t target, source, shift, bits;
};

// Fields laid out alike for both models.
constexpr auto commonFields = std::to_array<BankField>({
    {0, 0, 0, 4},   {1, 1, 0, 4},   {2, 2, 0, 2},   {3, 3, 0, 7},   {4, 4, 0, 6},   {5, 5, 0, 7},
    {6, 6, 0, 6},   {7, 7, 0, 6},   {8, 8, 0, 7},   {9, 9, 0, 2},   {10, 9, 2, 3},  {11, 10, 0, 2},
    {12, 10, 2, 1}, {13, 11, 0, 2}, {14, 12, 0, 2}, {15, 12, 2, 3}, {16, 13, 0, 2}, {17, 13, 2, 1},
    {18, 14, 0, 2}, {19, 15, 0, 7}, {20, 16, 0, 4}, {21, 17, 0, 5}, {22, 18, 0, 5}, {23, 19, 0, 4},
    {24, 19, 4, 4}, {25, 17, 6, 2}, {26, 20, 0, 7}, {27, 21, 0, 4}, {28, 22, 0, 5}, {29, 23, 0, 5},
    {30, 24, 0, 4}, {31, 24, 4, 4}, {32, 22, 6, 2}, {33, 25, 0, 6}, {34, 26, 0, 5}, {35, 27, 0, 5},
    {36, 28, 0, 4}, {37, 28, 4, 4}, {38, 26, 6, 2}, {39, 29, 0, 6}, {40, 30, 0, 5}, {41, 31, 0, 5},
    {42, 32, 0, 4}, {43, 32, 4, 4}, {44, 30, 6, 2}, {45, 38, 0, 2}, {46, 38, 2, 2}, {47, 39, 7, 1},
    {48, 39, 0, 6}, {49, 43, 0, 3}, {50, 44, 0, 3}, {51, 45, 0, 3}, {52, 46, 0, 3}, {53, 48, 7, 1},
    {54, 48, 3, 1}, {55, 48, 0, 2}, {56, 49, 0, 8}, {57, 50, 0, 8}, {58, 51, 0, 8}, {59, 52, 0, 8},
    {60, 53, 0, 8}, {61, 54, 0, 8}, {62, 55, 0, 8}, {63, 56, 0, 8}, {64, 57, 0, 8}, {65, 58, 0, 8},
    {66, 33, 0, 2}, {67, 34, 0, 6}, {68, 35, 0, 5}, {69, 36, 0, 6}, {70, 37, 0, 6}, {77, 40, 0, 4},
    {78, 41, 0, 2}, {80, 47, 0, 2}, {81, 47, 2, 2}, {82, 47, 4, 2}, {83, 47, 6, 2},
});

// Fields only the Korg DS-8 bank carries, and where the Korg 707 keeps its octave and wheel depth.
constexpr auto ds8Fields = std::to_array<BankField>({
    {71, 59, 0, 3}, {72, 60, 0, 7}, {73, 61, 0, 5}, {74, 62, 0, 5}, {75, 63, 0, 5}, {76, 64, 0, 4},
    {79, 42, 0, 2},
});
// Byte 79 comes from bits 2..3 of source byte 41 here, but from byte 42 on the DS-8.
constexpr auto korg707Fields = std::to_array<BankField>({
    {71, 59, 0, 2}, {79, 41, 2, 2},
});

// Every record byte but 72..76 of the Korg 707 comes from exactly one field.
static_assert(commonFields.size() + ds8Fields.size() == voiceSize);
// The 5 stands for bytes 72..76, which stay 0 for this model. A field added to either table has to
// be matched in these sums.
static_assert(commonFields.size() + korg707Fields.size() == voiceSize - 5);

// The field tables read source bytes 0..64, so no entry may name a source above 65.
constexpr std::size_t bankVoiceSize = 66;
constexpr int bankVoices = 100;
// Five header bytes, 96 packed bytes and the closing F7; 96 packed bytes are 12 groups of 8 and
// carry 84 data bytes.
constexpr std::size_t singleDumpLength = 102;
constexpr std::size_t maxFileSize = 8u * 1024u * 1024u;

constexpr int modelKorg707 = 4;
constexpr int modelDS8 = 5;

// The Korg 707 sends its single voice in an order of its own; this puts it into record order.
Voice reorder707(const Voice& u) {
    // Reads come from u and writes go to k, because source and target ranges overlap: 77..79 are
    // overwritten before the old 77..80 move to 80..83. Bytes no step touches keep their place.
    Voice k = u;
    const auto rotate = [&](int first, int last) { // k[first..last-1] = u[first+1..last], k[last] = u[first]
        for (int i = first; i < last; ++i)
            k[static_cast<std::size_t>(i)] = u[static_cast<std::size_t>(i + 1)];
        k[static_cast<std::size_t>(last)] = u[static_cast<std::size_t>(first)];
    };
    // For example, the byte sent at 21 lands at 25, and those sent at 22..25 move down by one.
    rotate(21, 25);
    rotate(28, 32);
    rotate(34, 38);
    rotate(40, 44);
    rotate(66, 71);
    for (int i = 0; i < 3; ++i)
        k[static_cast<std::size_t>(77 + i)] = u[static_cast<std::size_t>(72 + i)];
    for (int i = 0; i < 4; ++i)
        k[static_cast<std::size_t>(80 + i)] = u[static_cast<std::size_t>(77 + i)];
    return k;
}

// The reader's range checks of one record; the first failing check names the error.
void checkRanges(const Voice& k, bool isDS8) {
    // Runs before conversion and is stricter than convertVoice, which checks just the bytes that
    // index its tables.
    for (std::size_t i = 0; i < parameterMax.size(); ++i)
        if (k[i] > parameterMax[i])
            throw std::runtime_error("Korg voice parameter is out of range.");
    // Byte 71 is limited for the Korg 707 alone; the converter ignores it for a DS-8.
    if ((!isDS8 && k[71] > 2) || k[77] > 15)
        throw std::runtime_error("Korg octave/bend is out of range.");
    if (std::any_of(k.begin() + 80, k.end(), [](std::uint8_t v) { return v > 3; }))
        throw std::runtime_error("Korg controller assignment is out of range.");
}

// A patch is stored only after all checks pass. One bad voice throws and so ends the whole import,
// even in the middle of a bank.
void appendVoice(const Voice& k, bool isDS8, std::vector<vr::Patch>& patches) {
    checkRanges(k, isDS8);
    vr::Patch patch = convertVoice(k, isDS8);
    if (!patch.valid())
        throw std::runtime_error("Korg conversion produced an invalid four-operator voice.");
    patches.push_back(patch);
}

// The size test comes first, so the indexing is in bounds and readVoiceMessage can subtract 6 from
// the length without wrapping. The low four bits of byte 2 may have any value.
bool isKorgVoiceMessage(std::span<const std::uint8_t> message) {
    return message.size() >= 6 && message[1] == 0x42 && (message[2] >> 4) == 3 &&
           (message[3] == 0x13 || message[3] == 0x1A);
}

// Handles one Korg voice message; throws with the reader's error text on failure.
void readVoiceMessage(std::span<const std::uint8_t> message, ImportResult& result) {
    const std::size_t length = message.size();
    // Everything between the maker byte and the closing F7 must be below 0x80, so a timing byte
    // inside a message is an error, though importSysex passes over it between messages.
    if (std::any_of(message.begin() + 2, message.end() - 1, [](std::uint8_t v) { return v >= 0x80; }))
        throw std::runtime_error("Invalid 7-bit Korg SysEx data.");
    const bool isDS8 = message[3] == 0x13;
    const int model = isDS8 ? modelDS8 : modelKorg707;
    // Compared before the function byte is looked at, so a message of the other model fails even
    // if its function would only be skipped.
    if (result.model != 0 && result.model != model)
        throw std::runtime_error("Import one Korg model at a time.");

    // Drops the five header bytes and the closing F7.
    const std::span<const std::uint8_t> packed = message.subspan(5, length - 6);
    switch (message[4]) {
    case 0x40: {
        if (length != singleDumpLength)
            throw std::runtime_error("Korg voice dump must contain 96 packed bytes.");
        const std::vector<std::uint8_t> unpacked = unpack7(packed); // 96 packed bytes give 84
        Voice u;
        std::copy_n(unpacked.begin(), voiceSize, u.begin());
        appendVoice(isDS8 ? u : reorder707(u), isDS8, result.patches);
        break;
    }
    case 0x4C: {
        // 7549 leaves 7543 packed bytes: 942 full groups and one of 7, giving 6594 + 6 = 6600
        // bytes, exactly 100 voices of 66.
        if (length != 7549 && length != 7550 && !(length == 7990 && !isDS8))
            throw std::runtime_error("Incorrect Korg factory bank length.");
        // Each accepted length unpacks to at least 100 bank voices; later bytes are ignored.
        const std::vector<std::uint8_t> unpacked = unpack7(packed);
        for (int v = 0; v < bankVoices; ++v) {
            const std::span<const std::uint8_t, bankVoiceSize> bankVoice(
                unpacked.data() + static_cast<std::size_t>(v) * bankVoiceSize, bankVoiceSize);
            appendVoice(unpackBankVoice(bankVoice, isDS8), isDS8, result.patches);
        }
        break;
    }
    default:
        // Returns before the model is recorded, so a skipped message does not fix the model of the
        // file.
        ++result.skipped;
        return;
    }
    result.model = model;
}

} // namespace

// Starting from zero matters for the Korg 707, whose fields leave 72..76 unset.
Voice unpackBankVoice(std::span<const std::uint8_t, 66> bankVoice, bool isDS8) {
    Voice k{};
    const auto apply = [&](const BankField& f) {
        // Shifts the field down and masks it: source byte 19 at 0xA7 gives 7 for target 23 and 10
        // for target 24.
        k[f.target] = static_cast<std::uint8_t>((bankVoice[f.source] >> f.shift) & ((1u << f.bits) - 1u));
    };
    std::for_each(commonFields.begin(), commonFields.end(), apply);
    if (isDS8)
        std::for_each(ds8Fields.begin(), ds8Fields.end(), apply);
    else
        std::for_each(korg707Fields.begin(), korg707Fields.end(), apply);
    return k;
}

ImportResult importSysex(std::span<const std::uint8_t> bytes) {
    ImportResult result;
    if (bytes.size() > maxFileSize) {
        result.error = "Korg file exceeds 8 MiB.";
        return result;
    }
    try {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::uint8_t byte = bytes[pos];
            // MIDI timing clock and active sensing may stand between messages; they are not
            // counted as skipped.
            if (byte == 0xF8 || byte == 0xFE) {
                ++pos;
                continue;
            }
            if (byte != 0xF0)
                throw std::runtime_error("Unexpected data outside Korg SysEx.");
            const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(pos) + 1, bytes.end(), 0xF7);
            if (end == bytes.end())
                throw std::runtime_error("Truncated Korg SysEx.");
            // One past the F7, so the message includes both its F0 and its F7, as the length
            // checks expect.
            const std::size_t next = static_cast<std::size_t>(end - bytes.begin()) + 1;
            const std::span<const std::uint8_t> message = bytes.subspan(pos, next - pos);
            pos = next;
            if (isKorgVoiceMessage(message))
                readVoiceMessage(message, result);
            else
                ++result.skipped;
        }
        // A file holding only skipped messages is reported as an error, and so is an empty one.
        if (result.patches.empty())
            throw std::runtime_error("No Korg 707 or DS-8 voices found.");
    } catch (const std::exception& e) {
        // Voices read before the failure are discarded, while model and skipped keep their values.
        result.patches.clear();
        result.error = e.what();
    }
    return result;
}

} // namespace korgfm
