// dx7::Engine: plays one six-operator voice (DX7, DX7S, DX7 II) on 16 voices, poly or mono with
// legato and portamento, with unison and random pitch of the later models, routes their MIDI
// controller settings, renders 64-sample blocks at 44100 Hz and converts them to the host rate
// with a windowed-sinc interpolator. Single-threaded: every call but prepare comes from the
// audio thread, and none of them allocates or locks.
#pragma once

#include "common/GlobalTone.h"
#include "sixop/Controllers.h"
#include "sixop/Dx7Note.h"
#include "sixop/Lfo.h"
#include "sixop/Patch.h"

#include <array>
#include <cstdint>

namespace dx7 {

class Engine {
public:
    static constexpr int kVoices = 16;
    static constexpr int kChannels = 16;
    static constexpr int kMonoStackSize = 128;
    static constexpr double kInternalRate = 44100.0;

    struct Voice {
        Dx7Note dx7Note;
        std::int32_t note = -1;
        std::int32_t channel = 1;
        std::int32_t velocity = 100;
        bool held = false;         // key is down
        bool sustained = false;    // key is up, held by the sustain pedal
        bool active = false;       // allocated and rendered
        std::uint64_t serial = 0;  // start order, larger is newer
        std::int32_t silentBlocks = 0;
        // A note is first heard in the next block the engine renders. A key-up that comes before
        // that block takes effect right after it, so that even the shortest note sounds as one
        // held for a block.
        bool rendered = false;     // has rendered a block since its envelopes started
        bool keyupPending = false; // released before its first block
        std::int32_t bendAtKeyOn = 8192;
        float randomCents = 0.0f;
        float unisonCents = 0.0f;
        Lfo lfo;                   // the voice's own LFO, used when the voice asks for it
    };

    struct MonoKey {
        std::int32_t note;
        std::int32_t channel;
        std::int32_t velocity;
    };

    // Fills the core's shared tables once per process and starts with factory voice 0.
    Engine();

    // Host rate limited to 8000..384000 Hz; full reset; builds the resampling table.
    void prepare(double hostRate);
    void panic();
    void setPatch(const Patch& patch);
    void setGlobalTone(vr::GlobalTone tone);
    void setPerformance(bool mono, bool portamento, float portamentoMs);
    // Detune of the whole engine in cents (the rack's per-module detune), limited to +-100, NaN
    // taken as 0; once a non-zero value has been set, every voice is re-tuned per block.
    void setMasterTune(float cents);

    void noteOn(int channel, int note, int velocity);
    void noteOff(int channel, int note);
    void controller(int channel, int number, int value);
    void pitchBend(int channel, int value);
    void pressure(int channel, int value);

    // The next host-rate sample, the same on both sides.
    std::array<float, 2> next();

    int heldVoices() const;

    // Read-only views of the playing state.
    const Voice& voice(int index) const { return voices[index]; }
    const Patch& effectivePatch() const { return effective; }
    int monoStackSize() const { return monoCount; }
    float soundingPitch() const { return currentPitch; }
    int glideRemaining() const { return glideSamples; }

private:
    bool unison() const;
    int transpose() const;
    void reset();
    void rebuild();
    void initNote(Voice& voice, bool retrigger);
    void start(int voice, int channel, int note, int velocity, bool legato);
    void monoReturn();
    void targetPitch(float note, bool glide);
    void releaseVoice(Voice& voice);
    // Sends the voice's envelopes to their release stage, or after its first block when it has
    // not rendered one yet.
    void keyup(Voice& voice);
    Controllers voiceControllers(const Voice& voice) const;
    void render();
    void buildResampleTable();
    void convertAhead();

    Voice voices[kVoices];
    Controllers channels[kChannels];
    bool sustain[kChannels] = {};
    MonoKey monoStack[kMonoStackSize] = {};
    std::int32_t monoCount = 0;
    Patch source;
    Patch effective;
    vr::GlobalTone globalTone;
    Lfo lfo;

    float resampleTable[1024][32] = {};
    // The last 32 samples of the previous internal block followed by the current block, so
    // that the 32 newest samples consumed always lie in one contiguous run.
    static constexpr int kHistory = 32;
    float history[kHistory + 64] = {};
    std::int32_t blockPos = 64;
    // Host samples worked out ahead: all those the rendered block covers, computed together.
    // Events between calls only change blocks not yet rendered, so working ahead changes nothing.
    static constexpr int kAhead = 640;
    float ahead[kAhead] = {};
    std::int32_t aheadCount = 0;
    std::int32_t aheadPos = 0;
    double hostRate = kInternalRate;
    double resamplePhase = 0.0;
    double resampleStep = 1.0; // internal samples per host sample

    bool mono = false;
    bool portamento = false;
    bool monoSounding = false;
    bool tuned = false;
    float masterTune = 0.0f;
    float portamentoMs = 120.0f;
    float currentPitch = 60.0f;
    float glideTarget = 60.0f;
    std::int32_t glideSamples = 0;
    std::uint64_t noteSerial = 0;
    std::uint64_t sampleCount = 0;
};

} // namespace dx7
