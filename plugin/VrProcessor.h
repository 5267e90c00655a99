// The plug-in's audio processor: the one object the host drives. It owns the parameters, the
// on-screen keyboard's note state, the three engines, the filter, the effect unit and the master
// gain, maps parameters to voice records and engine profiles, renders, and saves its state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "effects/Effects.h"
#include "effects/ResonantFilter.h"
#include "fourop/Patch.h"
#include "fourop/VireoEngine.h"
#include "rack/Engine.h"
#include "rack/Rack.h"
#include "sixop/Engine.h"
#include "sixop/Patch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class VrProcessor : public juce::AudioProcessor
{
public:
    using RawValue = std::atomic<float>*;

    VrProcessor();
    ~VrProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass mutes: the block is played as any other, so every note, pedal and
    // controller still takes effect, and its output is then cleared.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Parameter IDs and the layout of all parameters, in host order.
    static juce::String id(int slot, char letter, int index);
    static juce::String txId(int module, const juce::String& key);
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // The instrument that plays, worked out from the selection parameters. The int forms below
    // carry the same numbers (0..10) for callers that keep profiles as integers.
    enum class Profile
    {
        none = -1, // only the audio thread's state before its first block
        vireo = 0,
        dx7,
        tx816,
        dx11,
        tx81z,
        v50,
        korg707,
        korgDS8,
        dx21,
        dx27,
        dx100
    };
    Profile profile() const;
    static int slotOfProfile(Profile profile);

    // Engine profiles 0..10 and the voice slot each one plays.
    int engineIndex() const;
    int fourModelIndex() const;
    static int slotOfProfile(int profile);
    void selectEngine(int profile);

    // Bridge between parameters and voice records.
    void setValue(const juce::String& parameterId, float value);
    vr::Patch patch(int slot) const;
    dx7::Patch dxPatch() const;
    tx816::Rack txRack() const;
    void resetGlobalTone();
    void loadPatch(int slot, const vr::Patch& voice);
    void loadDXPatch(const dx7::Patch& voice);
    void loadTXVoice(int module, const dx7::Patch& voice);
    void loadTXRack(const tx816::Rack& rack);
    void renameTXRack(const juce::String& name);

    // Saved state: checks, migrates and applies state bytes; true when applied.
    bool restoreState(const void* data, int size);

    // Writes every embedded factory bank with a README into one ZIP archive.
    juce::Result exportFactoryBanks(const juce::File& target) const;

    // The engines as the audio thread left them, for reading between blocks on the thread that
    // renders (or while no block runs).
    const vr::VireoEngine& fourOperatorEngine() const { return fourOpEngine; }
    const dx7::Engine& sixOperatorEngine() const { return dxEngine; }
    const tx816::Engine& tx816Engine() const { return *rackEngine; }

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    std::atomic<float> outputLevel{0.0f};
    std::atomic<int> pitchWheelPosition{8192};
    std::atomic<int> modWheelPosition{0};
    std::atomic<int> lastChannel{1};

private:
    // A parameter bound once at construction: its plain value, which the record builders read (on
    // the audio thread too), and the parameter itself, which the loaders write with host
    // notification. The tables below hold them in record order, so one table serves both ways.
    struct Bound
    {
        RawValue value = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
    };

    std::array<std::array<Bound, 126>, 11> slotValues{};
    RawValue gain = nullptr, fxProgram = nullptr, fxTime = nullptr, fxBalance = nullptr,
             fxVolume = nullptr, fxModel = nullptr, bypass = nullptr, allAttack = nullptr,
             allDecay = nullptr, allSustain = nullptr, allRelease = nullptr, allVelocity = nullptr,
             filterEnabled = nullptr, filterCutoff = nullptr, filterResonance = nullptr,
             monoLegato = nullptr, portamentoEnabled = nullptr, portamentoTime = nullptr;
    std::array<Bound, 155> dxValues{};
    std::array<Bound, 49> dxeValues{};
    std::array<Bound, 246> dxfValues{};
    RawValue dxExtended = nullptr, dxHasFractional = nullptr;

public:
    std::atomic<int> pendingPitchBend{-1};
    std::atomic<int> pendingModWheel{-1};

private:
    RawValue engine = nullptr;
    Profile activeEngine = Profile::none;
    // Each rack module's 155 voice bytes, then its level, pan, detune and switch.
    static constexpr size_t txLevel = 155, txPan = 156, txTune = 157, txOn = 158;
    std::array<std::array<Bound, 159>, 8> txValues{};
    std::array<Bound, 20> txNameValues{};
    RawValue txMode = nullptr, fourModel = nullptr, korgModel = nullptr, classicModel = nullptr;
    std::unique_ptr<tx816::Engine> rackEngine;
    dx7::Engine dxEngine;
    vr::VireoEngine fourOpEngine;
    vr::Effects effects;
    vr::ResonantFilter filter;
    juce::LinearSmoothedValue<float> masterGain;

public:
    // A request to silence everything. A block takes it together with the settings it reads whole,
    // so a panic requested inside a batch is taken with that batch's values, and one requested
    // outside any batch (the window's PANIC) by the next block.
    std::atomic<bool> panicRequested{false};

    // A run of parameter writes that belong together (a loader, a restore, a profile switch, a
    // rename), open for the object's life. While any is open, and across any that opened and closed
    // while the audio thread was reading, the audio thread keeps the settings it last took whole.
    // The first batch after another first lets one block take the settings whole (see the
    // constructor), so that batches back to back hold no other change back for long.
    class WriteBatch
    {
    public:
        explicit WriteBatch(VrProcessor& owner);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

    private:
        VrProcessor& owner;
    };

private:
    std::atomic<int> openBatches{0};
    std::atomic<unsigned> batchEdges{0}; // counts every opening and closing
    // What the audio thread tells a batch about to open: the count of batch edges at its last whole
    // read, and when, on which thread and for how long it last rendered a block.
    std::atomic<unsigned> wholeReadEdges{0};
    std::atomic<std::int64_t> blockStartNanos{0}; // steady clock; 0 = no block yet
    std::atomic<std::int64_t> blockNanos{0};      // length of that block's audio
    std::atomic<std::thread::id> renderingThread{};
    // Waits, on a thread that is about to open a batch after another, until a block has read the
    // settings whole since that one closed; only while blocks come in on another thread, and for
    // no longer than four blocks' time.
    void awaitWholeRead() const;

    // Everything a block takes from the parameters, read in one go so it can be taken whole.
    struct BlockSettings;
    bool readSettings(BlockSettings& settings);
    void apply(const BlockSettings& settings);

    // Sixteen all-notes-off messages, one per channel, that the on-screen keyboard's state reads
    // to release every key (telling its listeners) without queueing anything.
    juce::MidiBuffer releaseAllKeys;
    void releaseKeyboard(int n);

    // The block's events that the engines take (those of at most three bytes) with the on-screen
    // keyboard's merged in; its room is reserved by prepareToPlay.
    juce::MidiBuffer blockEvents;
    void gatherEvents(const juce::MidiBuffer& midi, int n);

    // One block of the render loop; a muted block plays as any other and leaves silence.
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool muted);
    RawValue raw(const juce::String& parameterId) const;
    Bound bind(const juce::String& parameterId) const;
    vr::GlobalTone globalTone() const;
    template <typename Engine>
    void dispatch(Engine& target, const juce::MidiMessageMetadata& event);
    template <typename Engine>
    float render(Engine& target, juce::AudioBuffer<float>& buffer, int n);

    JUCE_DECLARE_NON_COPYABLE(VrProcessor)
};
