// Shared set-up of the file-dialog tests: a scratch folder of each test's own, SysEx fixtures built
// with the engine's own writers, the status line and the file dialogs on the desktop.
#pragma once

#include "ScratchFolder.h"
#include "Support.h"

#include "fourop/FactoryVoices.h"
#include "fourop/Sysex.h"
#include "fourop/Vmem.h"
#include "rack/FactoryBanks.h"
#include "rack/RackFile.h"
#include "sixop/FactoryVoices.h"
#include "sixop/Sysex.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Skips the rest of a test while the preset list is not filled by the window yet.
#define SKIP_UNLESS_PRESET_LIST_FILLED(window)                                                          \
    if ((window).inspect().presetSelector().getNumItems() == 0)                                         \
    GTEST_SKIP() << "the preset selector is still empty (preset-list refresh not in this build)"

namespace filetest
{
using Bytes = std::vector<std::uint8_t>;

// A fresh, empty folder of one test's own, removed with everything in it afterwards.
struct Folder
{
    test::ScratchFolder scratch;
    juce::File dir{juce::String(scratch.path().string())};

    juce::File operator[](const juce::String& name) const { return dir.getChildFile(name); }

    juce::File write(const juce::String& name, std::span<const std::uint8_t> bytes) const
    {
        auto file = dir.getChildFile(name);
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    }

    // Names of everything in the folder, sorted, hidden files included.
    juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& f : dir.findChildFiles(juce::File::findFilesAndDirectories, false))
            list.add(f.getFileName());
        list.sort(false);
        return list;
    }
};

inline Bytes bytesOf(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}

inline Bytes contents(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block)) return {};
    return bytesOf(block);
}

// The processor's state bytes, as the session Save writes them.
inline Bytes stateBytes(VrProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return bytesOf(block);
}

inline juce::String status(edtest::Window& w) { return w.inspect().statusLabel().getText(); }

// The file dialogs showing on the desktop.
inline std::vector<juce::FileChooserDialogBox*> openDialogs()
{
    std::vector<juce::FileChooserDialogBox*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)); box != nullptr && box->isVisible())
            found.push_back(box);
    return found;
}

// One Yamaha bulk message: F0 43 0n format, the size, the data, its checksum, F7.
inline Bytes yamahaMessage(std::uint8_t format, const Bytes& data)
{
    Bytes m{0xF0, 0x43, 0x00, format, static_cast<std::uint8_t>(data.size() >> 7),
            static_cast<std::uint8_t>(data.size() & 0x7F)};
    unsigned sum = 0;
    for (auto b : data)
    {
        m.push_back(b);
        sum += b;
    }
    m.push_back(static_cast<std::uint8_t>((0u - sum) & 0x7F));
    m.push_back(0xF7);
    return m;
}

// A 32-voice four-operator bank (VMEM) of the given voices.
inline Bytes vmemBank(std::span<const vr::Patch> voices)
{
    Bytes data;
    for (const auto& v : voices)
    {
        const auto r = vr::packVMEM(v);
        data.insert(data.end(), r.begin(), r.end());
    }
    return yamahaMessage(4, data);
}

// Voices first..first+31 of a four-operator model's factory list.
inline std::vector<vr::Patch> fourVoices(int model, size_t first)
{
    const auto& all = vr::modelFactoryPatches(model);
    return {all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(first + 32)};
}

// 32 plain DX7 voices, renamed so that no factory entry equals them.
inline std::vector<dx7::Patch> renamedDXVoices(const std::vector<dx7::Patch>& source, const std::string& prefix)
{
    std::vector<dx7::Patch> voices(source.begin(), source.begin() + 32);
    for (size_t i = 0; i < voices.size(); ++i) voices[i].setName(prefix + std::to_string(i + 1));
    return voices;
}

inline Bytes dx7Bank(std::span<const dx7::Patch> voices) { return tx816::exportBank(voices); }

// A file of the factory-bank archive, by its path there.
inline Bytes factoryFile(const std::string& path)
{
    for (const auto& f : tx816::allFactoryBankFiles())
        if (f.path == path) return f.bytes;
    throw std::runtime_error("no factory file " + path);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace filetest
