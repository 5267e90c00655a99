// The audio callback never allocates: every heap request made while a block renders is counted,
// through profile changes, voice, tone and effect changes, notes, wheels and panics, with keys
// held on the on-screen keyboard and through the host, after every loader and a restore, with
// SysEx of every length, at a block's edges and while the host bypasses the instrument.
#include "SanitizerBuild.h"
#include "Support.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

// Every heap request of the process passes through the C allocator (the framework's own blocks
// and MIDI messages call it directly, the C++ allocator calls it underneath), so it is counted
// there. Sanitizer builds bring their own allocator and leave this test out.
#if defined(__GLIBC__) && !defined(VIREO_SANITIZER_BUILD)
#define VIREO_COUNT_ALLOCATIONS 1
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
void count()
{
    if (counting) ++allocations;
}
} // namespace

extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size)
{
    count();
    *p = __libc_memalign(alignment, size);
    return *p == nullptr ? ENOMEM : 0;
}
}
#endif

namespace
{
// Renders one block with the heap requests counted (bypassed, as the framework's wrapper does
// while the host's bypass is on); returns how many there were.
int countedBlock(VrProcessor& p, juce::MidiBuffer& midi, int n = 512, bool bypassed = false)
{
    juce::AudioBuffer<float> buffer(2, n);
    const auto render = [&] {
        if (bypassed)
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
    };
#ifndef VIREO_COUNT_ALLOCATIONS
    render();
    return 0;
#else
    allocations = 0;
    counting = true;
    render();
    counting = false;
    return allocations;
#endif
}

// A system-exclusive message of the given length, its F0 and F7 included.
juce::MidiMessage sysex(int length)
{
    std::vector<juce::uint8> body(static_cast<size_t>(length - 2), 0x10);
    body[0] = 0x43;
    return juce::MidiMessage::createSysExMessage(body.data(), static_cast<int>(body.size()));
}
} // namespace

TEST(AudioThreadTest, BlocksAllocateNothing)
{
#ifndef VIREO_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the allocator is not replaceable in this build";
#endif
    VrProcessor p;
    p.prepareToPlay(48000.0, 512);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    // Keys held the two ways the keyboard state hears of them: notes of the host on every
    // channel, which it follows, and keys of the on-screen keyboard, which it queues itself.
    const auto holdKeys = [&] {
        for (int channel = 1; channel <= 16; ++channel)
            for (int k = 0; k < 4; ++k)
                midi.addEvent(juce::MidiMessage::noteOn(channel, 36 + 5 * k + channel, (juce::uint8) 90), k);
        for (int k = 0; k < 8; ++k) p.keyboardState.noteOn(1 + k % 3, 72 + k, 0.8f);
    };
    juce::MemoryBlock saved;
    p.getStateInformation(saved);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int length = 512; // of the two blocks rendered after the change
        bool bypassed = false;
    };
    const auto noteOffs = [&](int from) {
        for (int k = 0; k < 8; ++k) midi.addEvent(juce::MidiMessage::noteOff(1, 48 + 3 * k), from + k);
        p.keyboardState.allNotesOff(0);
    };
    const std::vector<Step> steps{
        {"first block", [] {}},
        {"notes", [&] { for (int k = 0; k < 8; ++k) midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * k, (juce::uint8) 90), k); }},
        {"controllers", [&] {
             midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 3);
             midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 4);
             midi.addEvent(juce::MidiMessage::channelPressureChange(1, 80), 5);
             midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 6);
         }},
        {"voice change", [&] { p.setValue(VrProcessor::id(0, 'v', 52), 3); }},
        {"global tone", [&] { p.setValue("allAttack", 2.0f); p.setValue("allSustain", 3.0f); }},
        {"performance", [&] { p.setValue("monoLegato", 1); p.setValue("portamentoEnabled", 1); }},
        {"effect program", [&] { p.setValue("fxProgram", 1); p.setValue("fxTime", 20); }},
        {"effect model", [&] { p.setValue("fxModel", 0); }},
        {"effect program on the legacy unit", [&] { p.setValue("fxProgram", 5); }},
        {"filter", [&] { p.setValue("filterEnabled", 1); p.setValue("filterCutoff", 800.0f); }},
        {"wheels", [&] { p.pendingPitchBend = 100; p.pendingModWheel = 20; }},
        {"keys held", holdKeys},
        {"panic with keys held", [&] { p.panicRequested = true; }},
        {"keys held again", holdKeys},
        {"profile change with keys held", [&] { p.selectEngine(3); }},
        {"restore with keys held", [&] { holdKeys(); p.restoreState(saved.getData(), static_cast<int>(saved.getSize())); }},
        {"four-operator voice into the playing slot", [&] { holdKeys(); p.loadPatch(0, vr::modelFactoryPatches(0).at(5)); }},
        {"four-operator voice into another slot", [&] { holdKeys(); p.loadPatch(4, vr::modelFactoryPatches(4).at(2)); }},
        {"six-operator voice", [&] { holdKeys(); p.loadDXPatch(dx7::extendedFactoryPatches().at(3)); }},
        {"rack", [&] { holdKeys(); p.loadTXRack(tx816::factoryRacks().at(1)); }},
        {"rack module voice", [&] { holdKeys(); p.loadTXVoice(5, tx816::factoryBanks()[5].at(7)); }},
        {"rack name", [&] { holdKeys(); p.renameTXRack("Held keys"); }},
        {"global tone reset", [&] { holdKeys(); p.resetGlobalTone(); }},
        {"back to the first profile", [&] { holdKeys(); p.selectEngine(0); }},
        {"note-offs", [&] { for (int k = 0; k < 8; ++k) midi.addEvent(juce::MidiMessage::noteOff(1, 48 + 3 * k), k); }},
        {"panic", [&] { p.panicRequested = true; }},
        {"DX7 profile", [&] { p.selectEngine(1); }},
        {"DX7 notes", [&] { for (int k = 0; k < 16; ++k) midi.addEvent(juce::MidiMessage::noteOn(2, 40 + 2 * k, (juce::uint8) 100), k); }},
        {"DX7 voice change", [&] { p.setValue("dx134", 4); p.setValue("dxExtended", 1); }},
        {"TX816 profile", [&] { p.selectEngine(2); }},
        {"TX816 notes", [&] { for (int k = 0; k < 8; ++k) midi.addEvent(juce::MidiMessage::noteOn(1, 50 + k, (juce::uint8) 100), 0); }},
        {"TX816 rack change", [&] { p.setValue(VrProcessor::txId(3, "v134"), 7); p.setValue(VrProcessor::txId(3, "tune"), 20.0f); }},
        {"Korg profile", [&] { p.selectEngine(6); }},
        {"Korg notes", [&] { midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 10); }},
        {"DX100 profile", [&] { p.selectEngine(10); }},
        {"DX100 notes", [&] { midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 10); }},
        {"SysEx of 9 bytes", [&] { midi.addEvent(sysex(9), 3); }},
        {"SysEx of 101 bytes", [&] { midi.addEvent(sysex(101), 3); }},
        {"32 SysEx of 101 bytes", [&] { for (int k = 0; k < 32; ++k) midi.addEvent(sysex(101), 4 * k); }},
        {"SysEx of 4,104 bytes", [&] { midi.addEvent(sysex(4104), 0); }},
        {"SysEx among notes and on-screen keys", [&] {
             holdKeys();
             midi.addEvent(sysex(4104), 0);
             midi.addEvent(sysex(101), 5);
             midi.addEvent(sysex(9), 600);
         }},
        {"note-offs beyond the block's end", [&] { holdKeys(); noteOffs(512); }},
        {"note-offs in a block of length 0", [&] { holdKeys(); noteOffs(0); }, 0},
        {"bypassed with keys held and SysEx", [&] { holdKeys(); midi.addEvent(sysex(101), 7); }, 512, true},
        {"note-offs while bypassed", [&] { noteOffs(100); }, 512, true},
    };
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ(countedBlock(p, midi, step.length, step.bypassed), 0) << step.what;
        EXPECT_EQ(countedBlock(p, midi, step.length, step.bypassed), 0) << step.what << ", next block";
    }
}
