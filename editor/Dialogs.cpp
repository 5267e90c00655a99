// The file dialogs: import of SysEx and rack files, export of the current voice or rack, session
// files and the factory-bank archive. Each dialog is the framework's own asynchronous browser; its
// completion hands the chosen file to a public function that does the work, so the same code runs
// without a dialog. Every result or failure worth reporting is one sentence in the status line.
#include "VrEditor.h"

#include "SafeFile.h"

#include "fourop/FactoryVoices.h"
#include "fourop/Sysex.h"
#include "korg/Sysex.h"
#include "rack/FactoryBanks.h"
#include "rack/RackFile.h"
#include "sixop/FactoryVoices.h"
#include "sixop/Sysex.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace
{
constexpr std::size_t maximumImportBytes = 8 * 1024 * 1024;
constexpr std::size_t maximumSessionBytes = 4 * 1024 * 1024 - 1;
constexpr int txProfile = 2;
constexpr int dxProfile = 1;
constexpr std::uint8_t korgId = 0x42, yamahaId = 0x43, universalFormat = 0x7E;

// A reader's result is used only when it reports no error and holds at least one record.
template <typename Result, typename Records>
bool succeeded(const Result& result, const Records& records)
{
    return result.error.empty() && !records.empty();
}

// Whether a Yamaha file that no reader took is one the six-operator reader should explain: the
// format byte of its first message is one of the DX7 family's. The universal format 0x7E is shared
// with the four-operator blocks, told apart by the ten header characters after the size bytes.
bool looksLikeDX7(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4 || bytes[1] != yamahaId) return false;
    const std::uint8_t format = bytes[3];
    if (format != universalFormat) return format == 0 || format == 5 || format == 6 || format == 9 || format == 25;
    constexpr std::array<std::string_view, 3> fourOperatorHeaders{"LM  8976AE", "LM  8023AE", "LM  8036EF"};
    if (bytes.size() < 16) return true;
    const std::string_view header(reinterpret_cast<const char*>(bytes.data() + 6), 10);
    return std::find(fourOperatorHeaders.begin(), fourOperatorHeaders.end(), header) == fourOperatorHeaders.end();
}

// A reader's error sentence for the status line.
juce::String textOf(const std::string& error) { return juce::String::fromUTF8(error.data(), static_cast<int>(error.size())); }

juce::MemoryBlock blockOf(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

std::span<const std::uint8_t> spanOf(const juce::MemoryBlock& block)
{
    return {static_cast<const std::uint8_t*>(block.getData()), block.getSize()};
}

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

void VrEditor::launchChooser(const juce::String& title, const juce::File& initial, const juce::String& patterns,
                             bool save, std::function<void(VrEditor&, const juce::File&)> completion)
{
    // The new dialog replaces the one held, which closes without running its completion.
    chooser = std::make_unique<juce::FileChooser>(title, initial, patterns, false, false, nullptr);
    chooser->launchAsync(save ? saveFlags : openFlags,
                         [editor = juce::Component::SafePointer<VrEditor>(this),
                          completion = std::move(completion)](const juce::FileChooser& dialog)
                         {
                             if (editor != nullptr) completion(*editor, dialog.getResult());
                         });
}

void VrEditor::chooseImport()
{
    const bool rack = processorRef.engineIndex() == txProfile;
    launchChooser(rack ? "Import TX816 rack or module SysEx" : "Import Yamaha or Korg FM SysEx", {},
                  rack ? "*.syx;*.tx816" : "*.syx", false,
                  [](VrEditor& editor, const juce::File& file) { editor.importFile(file); });
}

void VrEditor::chooseExport()
{
    // The bytes are taken now: edits made while the dialog is open are not in the file.
    const int profile = processorRef.engineIndex();
    const bool rack = profile == txProfile;
    juce::MemoryBlock bytes;
    if (rack)
    {
        const auto current = processorRef.txRack();
        bytes = blockOf(tx816::exportRacks(std::span(&current, 1)));
    }
    else if (profile == dxProfile)
        bytes = blockOf(dx7::exportSysex(currentDXPatch()));
    else
        bytes = blockOf(vr::exportSysex(processorRef.patch(voiceSlot), 0));

    const juce::String title = rack                  ? "Export TX816 rack"
                               : profile == dxProfile ? "Export DX7 preset"
                                                      : "Export four-operator preset";
    launchChooser(title, {}, rack ? "*.tx816" : "*.syx", true,
                  [bytes, rack](VrEditor& editor, const juce::File& file) { editor.exportToFile(file, bytes, rack); });
}

void VrEditor::chooseSession(bool save)
{
    if (save)
        launchChooser("Save preset", {}, "*.vireo", true,
                      [](VrEditor& editor, const juce::File& file) { editor.saveSessionTo(file); });
    else
        launchChooser("Open preset", {}, "*.vireo", false,
                      [](VrEditor& editor, const juce::File& file) { editor.openSessionFrom(file); });
}

void VrEditor::chooseExportBanks()
{
    // The proposed name sits in the browser's default folder, the one the other dialogs start in.
    const auto proposed = juce::File::getCurrentWorkingDirectory().getChildFile("Vireo-Factory-Banks.zip");
    launchChooser("Export all factory banks for beta testing", proposed, "*.zip", true,
                  [](VrEditor& editor, const juce::File& file) { editor.exportBanksTo(file); });
}

void VrEditor::showStatus(const juce::String& text) { statusLabel.setText(text, juce::dontSendNotification); }

// The name typed may lack the extension the file gets. The browser asked before overwriting the
// name typed, not the one written, so an existing file under the written name is left alone.
bool VrEditor::refusesHiddenOverwrite(const juce::File& chosen, const juce::File& written)
{
    if (written == chosen || !written.exists()) return false;
    showStatus(written.getFileName() + " already exists; choose it to replace it.");
    return true;
}

// The voices read are listed: the page shows ALL again, the list is rebuilt with the first voice
// read selected, and the status line says how many were read.
void VrEditor::showImported(int firstImported, const juce::String& message)
{
    selectedOp = -1;
    refreshBank(true);
    rebuildFields();
    presetSelector.setSelectedId(firstImported, juce::dontSendNotification);
    showStatus(message);
}

void VrEditor::importFile(const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile()) return;
    const auto read = safefile::readBounded(file, maximumImportBytes);
    if (read.status == safefile::ReadStatus::tooLarge)
    {
        showStatus("File is too large.");
        return;
    }
    if (read.status != safefile::ReadStatus::ok) return;

    if (processorRef.engineIndex() == txProfile)
        importRackFile(read.bytes);
    else
        importVoiceFile(read.bytes);
}

void VrEditor::importRackFile(const Bytes& bytes)
{
    const auto racks = tx816::importRacks(bytes);
    if (succeeded(racks, racks.racks))
    {
        rackList = tx816::factoryRacks();
        const auto firstImported = static_cast<int>(rackList.size()) + 1;
        rackList.insert(rackList.end(), racks.racks.begin(), racks.racks.end());
        processorRef.loadTXRack(racks.racks.front());
        refreshBank(true);
        presetSelector.setSelectedId(firstImported, juce::dontSendNotification);
        rebuildFields();
        showStatus("TX816 rack data imported");
        return;
    }

    // Module voices: plain DX7 voices only, since a module plays no additional or fractional data.
    const auto voices = dx7::importSysex(bytes);
    const auto& read = voices.patches;
    if (!succeeded(voices, read)
        || std::any_of(read.begin(), read.end(), [](const dx7::Patch& v) { return v.extended || v.hasFractional; }))
    {
        showStatus("Import a classic DX7 module voice/bank or a .tx816 rack file.");
        return;
    }
    if (read.size() == 256) // eight banks: module k gets the first voice of bank k
        for (int k = 0; k < 8; ++k) processorRef.loadTXVoice(k, read[static_cast<size_t>(32 * k)]);
    else
        processorRef.loadTXVoice(selectedModule, read.front());
    refreshBank(true);
    showStatus("Module voice imported. Factory module banks remain available.");
}

void VrEditor::importVoiceFile(const Bytes& bytes)
{
    const auto korg = korgfm::importSysex(bytes);
    if (succeeded(korg, korg.patches) && (korg.model == 4 || korg.model == 5))
    {
        const int model = korg.model;
        processorRef.selectEngine(model + 2);
        voiceSlot = model;
        voiceList = vr::modelFactoryPatches(model);
        const auto firstImported = static_cast<int>(voiceList.size()) + 1;
        voiceList.insert(voiceList.end(), korg.patches.begin(), korg.patches.end());
        modelLists[static_cast<size_t>(model)] = voiceList;
        listedProfile = processorRef.engineIndex(); // the refresh keeps these lists
        processorRef.loadPatch(model, korg.patches.front());
        showImported(firstImported, juce::String(korg.patches.size()) + " Korg voices converted to four-operator FM");
        return;
    }
    if (bytes.size() >= 2 && bytes[1] == korgId)
    {
        showStatus(textOf(korg.error));
        return;
    }

    const auto dx = dx7::importSysex(bytes);
    if (succeeded(dx, dx.patches))
    {
        dxList = dx7::factoryPatches();
        const auto& extended = dx7::extendedFactoryPatches();
        dxList.insert(dxList.end(), extended.begin(), extended.end());
        const auto firstImported = static_cast<int>(dxList.size()) + 1;
        dxList.insert(dxList.end(), dx.patches.begin(), dx.patches.end());
        processorRef.loadDXPatch(dx.patches.front()); // selects the DX7 profile
        showImported(firstImported, juce::String(dx.patches.size()) + " DX7 presets imported");
        return;
    }

    const auto four = vr::importSysex(bytes);
    if (succeeded(four, four.patches))
    {
        // Model 0 on the DX7 profile; loading into slot 0 moves to the Vireo profile.
        voiceSlot = processorRef.fourModelIndex();
        voiceList = vr::modelFactoryPatches(voiceSlot);
        const auto firstImported = static_cast<int>(voiceList.size()) + 1;
        voiceList.insert(voiceList.end(), four.patches.begin(), four.patches.end());
        processorRef.loadPatch(voiceSlot, four.patches.front());
        listedProfile = processorRef.engineIndex(); // the refresh keeps the new list
        modelLists[static_cast<size_t>(voiceSlot)] = voiceList;
        showImported(firstImported, juce::String(four.patches.size()) + " four-operator presets imported");
        return;
    }

    showStatus(textOf(looksLikeDX7(bytes) ? dx.error : four.error));
}

void VrEditor::exportToFile(const juce::File& chosen, const juce::MemoryBlock& bytes, bool rack)
{
    if (chosen == juce::File()) return;
    const auto written = chosen.withFileExtension(rack ? "tx816" : "syx");
    if (refusesHiddenOverwrite(chosen, written)) return;
    if (safefile::writeReplacing(written, spanOf(bytes)) != safefile::WriteStatus::replaced)
        showStatus("Export failed.");
    else
        showStatus(rack ? "TX816 rack exported. Use Save to include effects and ALL."
                        : "SysEx exported. Save .vireo for all models and effects.");
}

void VrEditor::saveSessionTo(const juce::File& chosen)
{
    if (chosen == juce::File()) return;
    const auto written = chosen.withFileExtension("vireo");
    if (refusesHiddenOverwrite(chosen, written)) return;
    juce::MemoryBlock state;
    processorRef.getStateInformation(state);
    const bool saved = safefile::writeReplacing(written, spanOf(state)) == safefile::WriteStatus::replaced;
    showStatus(saved ? "Preset saved." : "Save failed.");
}

void VrEditor::openSessionFrom(const juce::File& file)
{
    if (file == juce::File()) return;
    // Memory that runs out on the way changes nothing: a file that cannot be held is one that cannot
    // be read, the restore refuses what it cannot finish, and a status line that cannot be made is
    // not shown. Nothing is thrown back into the dialog's completion.
    try
    {
        const auto read = safefile::readBounded(file, maximumSessionBytes);
        if (read.status != safefile::ReadStatus::ok) return;
        // The timer notices the new profile, voice and rack at its next tick.
        const bool opened = processorRef.restoreState(read.bytes.data(), static_cast<int>(read.bytes.size()));
        showStatus(opened ? "Preset opened." : "Invalid or incompatible preset file.");
    }
    catch (const std::bad_alloc&)
    {
    }
}

void VrEditor::exportBanksTo(const juce::File& chosen)
{
    if (chosen == juce::File()) return;
    const auto written = chosen.withFileExtension("zip");
    if (refusesHiddenOverwrite(chosen, written)) return;
    const auto result = processorRef.exportFactoryBanks(written);
    showStatus(result.wasOk() ? juce::String("All factory banks exported for beta testing.") : result.getErrorMessage());
}
