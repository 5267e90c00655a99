// vr::VireoEngine: the four-operator engine of every four-operator model. It plays up to eight
// voices on one emulated OPZ chip (voice v always sounds on chip channel v), turns voices,
// controllers and the global tone into register writes, handles poly and mono legato playing with
// portamento, fades stolen voices out before their new notes start, gives a note a channel at rest
// where there is one and otherwise lets a voice silenced by a panic come to rest before it plays
// again, keeps every note keyed for at least one chip frame, converts the chip's 50 kHz output to
// the host rate with a windowed-sinc kernel and takes the DC out of it.
// Everything runs on the audio thread: no allocation, no locks.
#pragma once

#include "chip/Chip.h"
#include "common/GlobalTone.h"
#include "fourop/DcBlocker.h"
#include "fourop/Patch.h"
#include "fourop/VoiceEngine.h"

#include <array>
#include <cstdint>

namespace vr {

class VireoEngine : public VoiceEngine {
public:
    // One entry of the coarse-frequency table: a frequency ratio and the chip settings giving it.
    struct Ratio {
        double ratio = 0.0;
        int multiplier = 0; // chip MUL 0..15
        int detune2 = 0;    // chip DT2 0..3
    };

    // One chip channel's note.
    struct Voice {
        int note = -1;          // MIDI note 0..127, -1 = free
        int slot = 0;           // patch slot 0..7
        int velocity = 0;       // 1..127
        bool gate = false;      // its key is down
        bool sustained = false; // kept by the sustain pedal after its key went up
        std::uint64_t age = 0;  // keyCounter when it started
        int channel = 1;        // MIDI channel 1..16
    };

    // One remembered key of the mono legato mode.
    struct MonoKey {
        int note = -1; // -1 = free entry
        int channel = 1;
        int velocity = 127;
        bool held = false;
        bool sustained = false;
        std::uint64_t order = 0; // keyCounter when pressed
    };

    static constexpr int numVoices = 8;
    static constexpr int numParts = 16;
    static constexpr int numMonoKeys = 128;
    static constexpr int sincRows = 1024;
    static constexpr int sincTaps = 32;
    static constexpr int historySize = 64;

    // Where a stolen voice stands: its old note waits for the running fade to end (queued), is
    // being faded out (fading), or is silenced on the chip while the new note waits for its key
    // on (waiting).
    enum class Steal : std::uint8_t { none, queued, fading, waiting };
    // Length of the fade-out of a stolen voice's old note: 1.4 ms of chip frames.
    static constexpr int stealFadeFrames = 70;
    // Chip frames after the mute of a stolen voice by which its channel is at rest on the chip, with
    // a margin: the mute keys it off with release rate 15 (an effective rate of 62 or 63), which
    // adds 8 to the attenuation on every envelope tick, a tick every third frame. From full level
    // (0) to the bottom (1023) takes 128 ticks, the first at most three frames after the mute:
    // 384 frames (7.7 ms). A new note keys on at the latest this long after the mute, even if the
    // chip has not reported the channel idle.
    static constexpr int stealRestFrames = 390;

    VireoEngine();

    // VoiceEngine
    void prepare(double sampleRate) override;
    void setPatch(int slot, const Patch& patch) override;
    void noteOn(int channel, int note, int velocity) override;
    void noteOff(int channel, int note) override;
    void controller(int channel, int number, int value) override;
    void pitchBend(int channel, int value) override;
    void pressure(int channel, int value) override;
    void panic() override;
    std::array<float, 2> next() override;

    // Mono legato mode, portamento switch and time in ms (0..5000).
    void setPerformance(bool monoMode, bool portamentoOn, float ms);
    // Stores a changed global tone and re-programs every voice.
    void setGlobalTone(GlobalTone tone);

    // Chip programming.
    void updateLFO(int slot);
    void programSlot(int voice, bool rekey, bool skipKeyOn);
    void updatePitch(int voice);

    // Mono legato mode.
    void monoNoteOn(int channel, int note, int velocity);
    void monoNoteOff(int channel, int note);
    void selectMonoKey(int key, bool legato);
    int newestMonoKey() const;
    void monoSustainRelease();

    // Clears the voice's gate and sustain and keys its channel off (see endNote).
    void release(int voice);
    // A voice is free when it has no note, or when its note has ended on the chip: released,
    // with no key on or key off still to come, and its channel idle (the chip's own test).
    bool voiceFree(int voice) const;

    // Voice stealing. A stolen voice whose channel may still sound gets its new note only once the
    // old one is gone: the channel is sent to chip output 1 alone, the engine fades the difference
    // of the two outputs (that channel) to nothing, then silences the channel on the chip, keys it
    // off with the fastest release, and programs and keys on the new note once the channel holds
    // nothing of the old note that the new one would start from.
    void beginSteal(int voice);
    // Runs after every chip frame while a steal is under way.
    void advanceSteals();
    bool stealing(int voice) const { return steals[voice] != Steal::none; }
    // Writes the key offs that have come due after a chip frame.
    void writeDueKeyOffs();
    // Number of voices whose key is down or held by the pedal.
    int heldVoices() const;

    // The engine's state is open: the processor sets `lfoHzMode` (and could set `multiPart`),
    // and tests read voices and registers. The chip is held by value.
    opz::Chip chip;
    std::array<Patch, numVoices> patchSlots;
    std::array<Voice, numVoices> voices{};
    int bend[numParts];
    int volume[numParts];
    int expression[numParts];
    int modWheel[numParts];
    int aftertouch[numParts];
    bool sustain[numParts];
    std::array<Ratio, 64> ratios{};
    double hostRate = 48000.0;
    double chipRate = 50000.0;
    double phase = 0.0;
    float sincTable[sincRows][sincTaps] = {};
    float history[historySize][2] = {};
    int historyPos = 0;
    GlobalTone globalTone{};
    std::array<MonoKey, numMonoKeys> monoKeys{};
    bool mono = false;
    bool portamento = false;
    bool retriggerPending = false;
    float portamentoMs = 120.0f;
    int monoKey = -1;
    int glideSamples = 0;
    double glidePitch = 60.0;
    double glideTarget = 60.0;
    double glideStep = 0.0;
    int keyCodeCache[numVoices] = {};
    int keyFractionCache[numVoices] = {};
    bool lfoHzMode = false;
    bool multiPart = false;
    std::uint64_t keyCounter = 0;
    std::array<Steal, numVoices> steals{};
    std::array<std::uint64_t, numVoices> stealFrame{};      // chipFrames when the voice was stolen
    std::array<std::uint64_t, numVoices> dampFrame{};        // chipFrames when a waiting voice was muted
    std::array<std::uint64_t, numVoices> keyOnFrame{};       // chipFrames when the voice's note was keyed on
    std::array<std::uint64_t, numVoices> keyOffFrame{};      // chipFrames from which a held-back key off is written
    std::array<std::uint32_t, numVoices> endedLength{};      // chip frames that a note released before its key on lasted
    std::uint8_t keyOffsHeldBack = 0; // voices with a key off still to write (bit v = voice v)
    int fadeFrame = -1;           // chip frames of the running fade generated so far, -1 = none
    std::uint64_t chipFrames = 0; // chip frames generated since prepare
    DcBlocker dcBlocker;          // on the output frame at the host rate

private:
    void writeRegister(int address, int value);
    // Releases the voice, mutes its four operators at once and frees it.
    void silence(int voice);
    // Key-on or key-off event of chip channel `voice` with its patch's feedback and algorithm.
    void writeKey(int voice, bool on);
    void resetPart(int part);
    // Once every voice is silenced: no fade runs, and the resampler's memory and the output's
    // high-pass are at rest, so that the output is 0 from the next frame on.
    void restOutput();
    // Part and patch slot of a MIDI channel (1..16).
    int partOf(int channel) const { return multiPart ? channel - 1 : 0; }
    // programSlot (voice, false, false) for every voice with a note on patch slot `slot`.
    void reprogramSlotVoices(int slot);
    void clearMonoKeys();
    // After the sounding key went up or the pedal was released: the newest key still held or
    // kept by the pedal sounds (a legato step when it is another key); with none left, voice 0
    // keys off and fades with its note.
    void followNewestMonoKey();
    void buildSincTable();
    // True while voice 0 waits one chip frame for its key on (mono re-trigger).
    bool keyOnDeferred(int voice) const { return voice == 0 && mono && retriggerPending; }
    // True while the voice's note waits for its key on: a stolen voice, a mono re-trigger.
    bool startDeferred(int voice) const { return stealing(voice) || keyOnDeferred(voice); }
    // Whether the channel's key stays on: the note is held, or its key off is held back.
    bool keyHeld(int voice) const {
        return voices[voice].gate || voices[voice].sustained || (keyOffsHeldBack >> voice & 1) != 0;
    }
    // Keys a released note off, so that no note-on is lost. The chip applies a key write at its
    // next frame and ignores a key on that is taken back before then, so a note released before
    // it has sounded a frame keeps its key until after that frame; a note released before its
    // deferred key on keys on all the same and off again after as many chip frames as it lasted.
    void endNote(int voice);
    // The deferred key on of a stolen voice or a mono re-trigger.
    void startDeferredNote(int voice);
    // Sends chip channel `voice` to output 1 only, where the fade can take it out.
    void isolateChannel(int voice);
    // Mutes the channel of a faded voice and keys it off with the fastest release.
    void damp(int voice);
    // The key on of a note on a voice that was silenced (and damped) a moment ago: it waits, as a
    // stolen voice's new note does after its fade, until the channel holds nothing of the old note
    // (see advanceSteals). The chip takes only the last key write of a frame, and an attack resumes
    // from the level it finds, so a key on at once would carry the old note's envelope on.
    void restAndStart(int voice);
    // Whether every operator of the voice's patch attacks at full rate, so that its key on jumps
    // to full level from wherever the envelopes stand (a global attack factor above 1 may slow it).
    bool attacksAtFullRate(int voice) const;
    // Forgets the steal of a voice that is silenced or freed.
    void cancelSteal(int voice);
    // One chip frame as heard: output 0 plus the fading channel (output 1 minus output 0) at the
    // running fade's gain; output 0 alone when no fade runs.
    float mixFrame(float output0, float output1) const;
};

} // namespace vr
