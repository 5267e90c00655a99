// Export of every embedded factory bank as one ZIP archive with a short README. The archive is
// built whole in memory and then written with the same checked replacement as the window's other
// files: a temporary file beside the target, moved over it only once every byte is on disk.
#include "VrProcessor.h"

#include "SafeFile.h"

#include "rack/FactoryBanks.h"

namespace
{
const char* const readme =
    "Vireo 0.8.2 - Factory banks for beta testing\n"
    "\n"
    "Vireo: 100 voices. DX7 ROM1A: 32 voices. DX7S: 128 voices. DX7 II: 128 voices. DX11: 128 voices. "
    "DX21: 128 voices. DX27: 192 voices. DX100: 192 voices (same original factory set as DX27). TX81Z: 128 "
    "voices. V50: 100 FM voices (four overlapping 32-record transport banks). Korg 707: 100 voices. Korg "
    "DS-8: 100 voices. TX816: eight banks of 32 module voices and 32 rack layouts.\n"
    "\n"
    "Import .syx for voices/banks. Select TX816 and import Factory-32.tx816 for complete rack layouts. Save "
    ".vireo for effects and ALL controls. No ROM or Internet access is required.\n"
    "\n"
    "TX816 layouts combine corresponding voice slots from the eight factory module banks. Initial mix: each "
    "module level 0.125, centered pan, no extra detune. These are neutral software layouts, not documented "
    "original mixer settings.\n"
    "\n"
    "New four-operator voices use the existing OPZ engine and shared modelled effects (Legacy available for "
    "old sessions). V50 PCM drums, sequencer, original DSP effects, hardware performance combinations and "
    "microtuning are outside this bank import.\n"
    "\n"
    "Korg voices are converted to the shared four-operator model; native DS-8 effects and combinations are "
    "not reproduced. Original Korg bank files are included. Converted voice exports use Yamaha SysEx, while "
    "Save preserves the plugin state.\n"
    "\n"
    "Classic DX profiles play one four-operator voice. DX21 Dual/Split and hardware chorus are not "
    "reproduced. DX27/DX100 use the same original 192-voice set, keeping the first 24 voices from each "
    "padded 32-record transport bank.\n"
    "DX21, DX27 and DX100 banks: authored for Vireo with its voice generator (tools/voicegen) in the "
    "instruments' own bank format.\n"
    "Korg 707 and DS-8 banks: authored for Vireo with its voice generator in the instruments' own dump "
    "format; the Korg conversion follows the published Korg 707 and DS-8 parameter lists.\n"
    "DX11, TX81Z and V50 banks: authored for Vireo with its voice generator in the instruments' own bank "
    "format.\n"
    "DX7, DX7S and DX7 II banks: authored for Vireo with its voice generator in the instruments' own bank "
    "formats. The Vireo voice data are factory records supplied by the project owner, authored with the "
    "same generator rather than derived from any instrument ROM.\n";

constexpr int compressionLevel = 6;
} // namespace

juce::Result VrProcessor::exportFactoryBanks(const juce::File& target) const
{
    juce::ZipFile::Builder builder;
    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : tx816::allFactoryBankFiles())
        builder.addEntry(new juce::MemoryInputStream(file.bytes.data(), file.bytes.size(), true), compressionLevel,
                         juce::String(file.path), now);
    builder.addEntry(new juce::MemoryInputStream(readme, std::strlen(readme), true), compressionLevel, "README.txt", now);

    // The framework's file stream cannot be trusted with the writing: a write that stores only part
    // of its bytes, or a failed write of its buffer on the final flush, sets no error.
    juce::MemoryOutputStream archive;
    if (!builder.writeToStream(archive, nullptr)) return juce::Result::fail("Could not write bank archive.");
    const std::span bytes(static_cast<const std::uint8_t*>(archive.getData()), archive.getDataSize());
    switch (safefile::writeReplacing(target, bytes))
    {
    case safefile::WriteStatus::replaced: return juce::Result::ok();
    case safefile::WriteStatus::notReplaced: return juce::Result::fail("Could not replace bank archive.");
    case safefile::WriteStatus::notWritten: break;
    }
    return juce::Result::fail("Could not write bank archive.");
}
