/*
 * Plays one patch on a fixed set of voices and delivers it one host-rate sample at a time. source
 * holds the patch as set; rebuild derives effective from it with the global tone applied, and the
 * voices read only effective. MIDI calls change voice, controller and glide state but make no
 * sound themselves: when next() runs out of converted samples, convertAhead has render() produce
 * 64-sample blocks at the internal rate and filters them to the host rate. Changes are therefore
 * heard from the next rendered block on. Nothing here locks, so calls on one engine must not
 * overlap.
 */
#include "sixop/Engine.h"

#include "sixop/Exp2.h"
#include "sixop/FactoryVoices.h"
#include "sixop/Freqlut.h"
#include "sixop/PitchEnv.h"
#include "sixop/Sin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dx7 {

namespace {

// Additional-block bytes read by the engine.
constexpr int kVoiceLfo = 13;
// Only the bit of value 2, unison, is read; mono play comes from setPerformance.
constexpr int kKeyMode = 15;
constexpr int kBendRange = 16;
constexpr int kBendStep = 17;
constexpr int kBendMode = 18;
constexpr int kRandomPitch = 19;
constexpr int kPortamentoMode = 20;
constexpr int kPortamentoStep = 21;
constexpr int kUnisonDetune = 47;
constexpr int kFootOneFromCc13 = 48;

// Voice bytes read by the engine.
constexpr int kOscKeySync = 136;
constexpr int kLfoBytes = 137;
constexpr int kTranspose = 144;

// Random pitch depth in cents by additional byte 19.
constexpr float kRandomDepths[8] = {0.0f, 3.5f, 7.0f, 10.5f, 14.0f, 21.0f, 31.5f, 45.4f};

// The core's shared tables, filled exactly once per process; concurrent first constructions
// wait for the one that runs the initialisation.
void initialiseCoreTables()
{
    // The tables are built for the internal rate, so a change of host rate does not touch them.
    // The static exists only for the language's guarantee that its initialiser runs once.
    static const bool initialised = [] {
        Freqlut::init(Engine::kInternalRate);
        Exp2::init();
        Sin::init();
        Lfo::init(Engine::kInternalRate);
        PitchEnv::init(Engine::kInternalRate);
        return true;
    }();
    (void)initialised;
}

void resetChannel(Controllers& c)
{
    c = Controllers{};
    // Volume and expression start fully up because render multiplies by both, and the foot
    // controllers because the extended routing turns a low foot value into attenuation or EG bias.
    c.values[4] = c.values[7] = c.values[11] = c.values[13] = 127;
}

bool validChannel(int channel) { return channel >= 1 && channel <= Engine::kChannels; }

// Rate offset of a global time factor: 8 per doubling, limited to +-16.
int timeOffset(float factor)
{
    // Factor 2 gives 8, 0.5 gives -8, and 4 or more gives 16. Values below 0.25, zero and negative
    // ones included, skip the logarithm and give -16.
    if (std::isnan(factor)) return 0;
    return static_cast<int>(std::lroundf(factor < 0.25f ? -16.0f : 8.0f * std::log2f(std::min(factor, 4.0f))));
}

std::uint8_t limited(double value, int maximum)
{
    // Tested first because clamp would pass a NaN through and converting it to an integer is
    // undefined. Fractions are cut off, not rounded.
    if (std::isnan(value)) return 0;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, static_cast<double>(maximum)));
}

float roundToStep(float value, float step)
{
    return std::round(value / step) * step;
}

} // namespace

Engine::Engine()
{
    // Must run before the LFOs and notes below are set up.
    initialiseCoreTables();
    const std::vector<Patch>& factory = factoryPatches();
    if (!factory.empty()) source = factory.front();
    effective.label = source.label;
    // Comes before reset, which loads the LFO from effective.
    rebuild();
    buildResampleTable();
    reset();
}

bool Engine::unison() const
{
    return source.extended && (source.extra[kKeyMode] & 2) != 0;
}

int Engine::transpose() const
{
    // 24 means no transposition; the callers subtract it.
    return effective.data[kTranspose];
}

void Engine::prepare(double rate)
{
    // Clamping first keeps the step finite and above zero. The step counts internal samples per
    // host sample: a host rate twice the internal one gives 0.5.
    hostRate = std::isnan(rate) ? kInternalRate : std::clamp(rate, 8000.0, 384000.0);
    resampleStep = kInternalRate / hostRate;
    reset();
    buildResampleTable();
}

void Engine::panic()
{
    reset();
}

void Engine::reset()
{
    // Clears everything that sounds or comes from MIDI. The patch, global tone, performance
    // settings, master tuning, glide pitches and note serial survive.
    for (Voice& v : voices) v = Voice{};
    for (Controllers& c : channels) resetChannel(c);
    std::fill(std::begin(sustain), std::end(sustain), false);
    monoCount = 0;
    monoSounding = false;
    std::fill(std::begin(history), std::end(history), 0.0f);
    // A position of 64 marks the block as used up, so the next sample taken renders a new one;
    // equal ahead counters likewise make next() convert first.
    blockPos = 64;
    aheadCount = aheadPos = 0;
    resamplePhase = 0.0;
    sampleCount = 0;
    glideSamples = 0;
    lfo = Lfo{};
    lfo.reset(effective.data.data() + kLfoBytes);
}

void Engine::rebuild()
{
    // The label was copied once at construction; setPatch never changes it.
    effective.data = source.data;
    // Every rebuild starts again from source, so tone offsets never pile up on an already changed
    // patch.
    effective.extra = source.extra;
    effective.fractional = source.fractional;
    effective.extended = source.extended;
    effective.hasFractional = source.hasFractional;

    const int attack = timeOffset(globalTone.attack);
    const int decay = timeOffset(globalTone.decay);
    const int release = timeOffset(globalTone.release);
    // Whole units of the setting move the sustain level by three steps each: 2.7 gives 6.
    const double sustainSteps = std::isnan(globalTone.sustain) ? 0.0 : 3.0 * std::trunc(double{globalTone.sustain});
    // Half a unit of velocity gives round(3.5) = 4 steps on the 0..7 sensitivity scale.
    const double velocitySteps = std::isnan(globalTone.velocity) ? 0.0 : double{std::round(7.0f * globalTone.velocity)};
    for (int op = 0; op < 6; ++op) {
        std::uint8_t* b = effective.data.data() + 21 * op;
        // Longer times mean lower rates, so the offset is subtracted: with a factor of 2 a rate of
        // 60 becomes 52. Decay governs both middle stages.
        b[0] = limited(b[0] - attack, 99);
        b[1] = limited(b[1] - decay, 99);
        b[2] = limited(b[2] - decay, 99);
        b[3] = limited(b[3] - release, 99);
        b[6] = limited(b[6] + sustainSteps, 99);
        b[15] = limited(b[15] + velocitySteps, 7);
    }

    lfo.reset(effective.data.data() + kLfoBytes);
    for (Voice& v : voices) {
        // Sounding notes take over the edit without a retrigger. This puts their pitch back to the
        // whole note; where glide or tuning applies, render sets it again before the next block.
        if (v.active) initNote(v, false);
        v.lfo.reset(effective.data.data() + kLfoBytes);
    }
}

void Engine::initNote(Voice& v, bool retrigger)
{
    // init gets the transposed note, while configureExtended gets the key itself. Their order
    // matters, because init clears the extension state and computes the scaled levels that
    // configureExtended starts from.
    v.dx7Note.init(effective.data.data(), v.note + transpose() - 24, v.velocity, retrigger);
    if (effective.extended) {
        v.dx7Note.configureExtended(effective.extra.data(), effective.fractional.data(),
                                    effective.hasFractional, v.note, v.velocity);
    }
}

void Engine::setGlobalTone(vr::GlobalTone t)
{
    // An unchanged tone must not reach rebuild, which resets every LFO and sets up all sounding
    // voices again.
    if (t.attack == globalTone.attack && t.decay == globalTone.decay &&
        t.sustain == globalTone.sustain && t.release == globalTone.release &&
        t.velocity == globalTone.velocity) {
        return;
    }
    globalTone = t;
    rebuild();
}

void Engine::setPatch(const Patch& p)
{
    // Also keeps repeated calls with the same patch from disturbing sounding notes. The label is
    // not compared.
    if (p.data == source.data && p.extra == source.extra && p.fractional == source.fractional &&
        p.extended == source.extended && p.hasFractional == source.hasFractional) {
        return;
    }
    // Switching unison changes how many voices a key owns. Mono release counts voices by the
    // current setting, so notes started under the old one could be left hanging; hence the reset.
    // Other edits let notes play on.
    const bool structureChanged =
        p.extended != source.extended ||
        (p.extended && (p.extra[kKeyMode] & 2) != (source.extra[kKeyMode] & 2));
    source.data = p.data;
    source.extra = p.extra;
    source.fractional = p.fractional;
    source.extended = p.extended;
    source.hasFractional = p.hasFractional;
    if (structureChanged) reset();
    rebuild();
}

void Engine::setPerformance(bool newMono, bool newPortamento, float ms)
{
    if (newMono != mono) {
        // The two modes keep track of keys differently: polyphonic notes are not on the mono stack
        // and could not be released through it.
        mono = newMono;
        reset();
    }
    portamento = newPortamento;
    portamentoMs = std::isnan(ms) ? 0.0f : std::clamp(ms, 0.0f, 5000.0f);
    if (!portamento) {
        // Turning portamento off ends a running glide at its target.
        currentPitch = glideTarget;
        glideSamples = 0;
    }
}

void Engine::setMasterTune(float cents)
{
    masterTune = std::isnan(cents) ? 0.0f : std::clamp(cents, -100.0f, 100.0f);
    // Stays set for good. Going back to 0 cents must still re-tune plain voices that are sounding,
    // and render does that only while this flag is on.
    if (masterTune != 0.0f) tuned = true;
}

void Engine::targetPitch(float note, bool glide)
{
    // A glide leaves currentPitch where it is, so a new target in mid-glide is approached from the
    // pitch just reached.
    glideTarget = note;
    if (glide && portamento && portamentoMs > 0.0f) {
        // The double product keeps 100 ms at exactly 4410 samples.
        glideSamples = std::max(1, static_cast<int>(double{portamentoMs} * 44.1));
    } else {
        currentPitch = note;
        glideSamples = 0;
    }
}

void Engine::start(int index, int channel, int note, int velocity, bool legato)
{
    // Sets one voice up for a key. A legato start keeps the note object, so envelopes and phases
    // run on and only pitch, level and rates change; a fresh start begins from an empty one.
    Voice& v = voices[index];
    if (!legato) {
        v.dx7Note = Dx7Note{};
        v.rendered = false;
    }
    v.keyupPending = false;
    v.note = note;
    v.channel = channel;
    v.velocity = velocity;
    v.held = true;
    v.sustained = false;
    v.active = true;
    // Rising serials tell noteOn which voice is the oldest when it has to take one.
    v.serial = ++noteSerial;
    v.silentBlocks = 0;
    initNote(v, !legato);
    // Used by bend mode 3, which holds the bend found at key-on for the whole note.
    v.bendAtKeyOn = channels[channel - 1].bend;
    if (legato) return;

    v.lfo.reset(effective.data.data() + kLfoBytes);
    v.lfo.keydown();
    // Needs the pitches initNote has just set. Without key sync each operator starts where a
    // free-running oscillator would be by now.
    if (!effective.data[kOscKeySync]) v.dx7Note.unsync(sampleCount);
    lfo.keydown();

    if (effective.extended) {
        // The random pitch comes from the note serial and the sample position alone, so no
        // generator state is needed and the same serial at the same position gives the same
        // offset.
        std::uint32_t h = static_cast<std::uint32_t>(v.serial) * 0x9E3779B9u ^
                          static_cast<std::uint32_t>(sampleCount);
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        // The exclusive-or stays within 24 bits, so r lies in 0..1 and is then spread over both
        // signs: r = 0.25 at a depth of 7 cents gives -3.5.
        const float r = static_cast<float>((h >> 8) ^ (h >> 24)) / 16777215.0f;
        v.randomCents = (2.0f * r - 1.0f) * kRandomDepths[effective.extra[kRandomPitch] & 7];
    } else {
        v.randomCents = 0.0f;
    }
    // Four neighbouring slots lie at -1.5, -0.5, 0.5 and 1.5 times twice the detune byte: a byte
    // of 5 gives -15, -5, 5 and 15 cents.
    v.unisonCents = unison() ? effective.extra[kUnisonDetune] * (static_cast<float>(index % 4) - 1.5f) * 2.0f
                             : 0.0f;
}

void Engine::noteOn(int channel, int note, int velocity)
{
    if (note < 0 || note > 127 || !validChannel(channel)) return;
    // A note-on with velocity 0 is a note-off in MIDI.
    if (velocity < 1) {
        noteOff(channel, note);
        return;
    }
    velocity = std::min(velocity, 127);
    const int count = unison() ? 4 : 1;

    if (!mono) {
        // Each unison voice searches anew, because start has just occupied the slot found before.
        for (int i = 0; i < count; ++i) {
            int slot = -1;
            for (int k = 0; k < kVoices && slot < 0; ++k) {
                if (!voices[k].active) slot = k;
            }
            if (slot < 0) {
                // Released and sustained voices go before held ones, the oldest first.
                slot = 0;
                for (int k = 1; k < kVoices; ++k) {
                    const Voice& candidate = voices[slot];
                    const Voice& v = voices[k];
                    if ((!v.held && candidate.held) || (v.held == candidate.held && v.serial < candidate.serial)) {
                        slot = k;
                    }
                }
            }
            start(slot, channel, note, velocity, false);
        }
        return;
    }

    // A key pressed again moves to the top instead of appearing twice, so a single note-off
    // removes it.
    const MonoKey* end = std::remove_if(monoStack, monoStack + monoCount, [&](const MonoKey& key) {
        return key.note == note && key.channel == channel;
    });
    monoCount = static_cast<std::int32_t>(end - monoStack);
    // A full stack drops its oldest key to make room.
    if (monoCount == kMonoStackSize) {
        std::copy(monoStack + 1, monoStack + monoCount, monoStack);
        --monoCount;
    }
    // Decided after the key's own entry is gone and before it is pushed, so repeating a lone key
    // retriggers it while a second held key makes the change legato.
    const bool legato = monoCount >= 1 && voices[0].active;
    monoStack[monoCount++] = {note, channel, velocity};
    if (legato) {
        targetPitch(static_cast<float>(note), true);
    } else {
        // With the portamento mode byte set, detached notes glide too, but not the first one after
        // a reset, which has no earlier note to come from.
        const bool fullTime = monoSounding && effective.extended && effective.extra[kPortamentoMode] != 0;
        targetPitch(static_cast<float>(note), fullTime);
    }
    monoSounding = true;
    for (int i = 0; i < count; ++i) start(i, channel, note, velocity, legato);
}

void Engine::releaseVoice(Voice& v)
{
    v.sustained = false;
    keyup(v);
}

void Engine::keyup(Voice& v)
{
    // A voice that has not yet rendered a block keeps its release pending until it has, so a key
    // pressed and let go within one block still sounds.
    if (v.rendered) v.dx7Note.keyup();
    else v.keyupPending = true;
}

void Engine::noteOff(int channel, int note)
{
    if (note < 0 || note > 127 || !validChannel(channel)) return;
    if (!mono) {
        for (Voice& v : voices) {
            // There is no early exit: a unison key has four matching voices, and a repeated key
            // may have several.
            if (v.active && v.held && v.channel == channel && v.note == note) {
                v.held = false;
                // With the pedal down the voice only changes from held to sustained; its envelopes
                // are not released until the pedal comes up.
                v.sustained = sustain[channel - 1];
                if (!v.sustained) keyup(v);
            }
        }
        return;
    }

    for (int i = monoCount - 1; i >= 0; --i) {
        if (monoStack[i].note == note && monoStack[i].channel == channel) {
            std::copy(monoStack + i + 1, monoStack + monoCount, monoStack + i);
            --monoCount;
            break;
        }
    }
    Voice& first = voices[0];
    // Letting go of a key that is not the sounding one only takes it off the stack.
    if (!first.active || first.note != note || first.channel != channel) return;
    first.held = false;
    // A remaining key takes over at once, pedal or not; the pedal matters only when the last key
    // is released.
    if (monoCount > 0 || !sustain[channel - 1]) {
        monoReturn();
        return;
    }
    const int count = unison() ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        voices[i].held = false;
        voices[i].sustained = true;
    }
}

void Engine::monoReturn()
{
    const int count = unison() ? 4 : 1;
    if (monoCount > 0) {
        // The most recent key still held takes over with its own velocity and channel, legato, so
        // the envelopes are not restarted.
        const MonoKey key = monoStack[monoCount - 1];
        targetPitch(static_cast<float>(key.note), true);
        for (int i = 0; i < count; ++i) start(i, key.channel, key.note, key.velocity, true);
        return;
    }
    // With no key left the pedal alone keeps the note. controller() calls this after clearing the
    // pedal state, so the release then goes through.
    if (sustain[voices[0].channel - 1]) return;
    for (int i = 0; i < count; ++i) {
        voices[i].held = false;
        releaseVoice(voices[i]);
    }
}

void Engine::controller(int channel, int number, int value)
{
    if (!validChannel(channel)) return;
    Controllers& c = channels[channel - 1];
    switch (number) {
    case 120: // all sound off
        for (Voice& v : voices) {
            // Wiping the voice cuts it off without a release, unlike controller 123 below.
            if (v.channel == channel) v = Voice{};
        }
        if (mono) monoCount = 0;
        return;
    case 121: // reset controllers, then sustain off
        resetChannel(c);
        // resetChannel does not touch the separate pedal array, so the message carries on as a
        // pedal release and frees the sustained voices.
        number = 64;
        value = 0;
        break;
    case 123: // all notes off
        // Goes through noteOff and therefore respects the pedal: sustained notes sound on until it
        // is lifted.
        for (int n = 0; n < 128; ++n) noteOff(channel, n);
        return;
    default:
        break;
    }
    if (number < 0 || number > 127) return;
    value = std::clamp(value, 0, 127);
    c.values[number] = value;
    if (number == 1) c.modWheel = value;
    if (number != 64) return;

    const bool was = sustain[channel - 1];
    sustain[channel - 1] = value > 63;
    // Only the change from down to up releases anything; repeated values on one side of 64 do
    // nothing more.
    if (!was || sustain[channel - 1]) return;
    Voice& first = voices[0];
    if (first.active && first.channel == channel) {
        // In mono play the pedal may have held a note whose key is gone, and monoReturn releases
        // all its unison voices together.
        if (mono && !first.held) {
            monoReturn();
            return;
        }
        if (first.sustained) releaseVoice(first);
    }
    for (int i = 1; i < kVoices; ++i) {
        Voice& v = voices[i];
        if (v.active && v.channel == channel && v.sustained) releaseVoice(v);
    }
}

void Engine::pitchBend(int channel, int value)
{
    if (!validChannel(channel)) return;
    channels[channel - 1].bend = std::clamp(value, 0, 16383);
}

void Engine::pressure(int channel, int value)
{
    if (!validChannel(channel)) return;
    channels[channel - 1].pressure = std::clamp(value, 0, 127);
}

int Engine::heldVoices() const
{
    // Counts voices, not keys: a new unison key adds four, and voices kept only by the pedal are
    // left out.
    return static_cast<int>(std::count_if(std::begin(voices), std::end(voices), [](const Voice& v) { return v.held; }));
}

Controllers Engine::voiceControllers(const Voice& v) const
{
    // Works on a copy, since the routing below overwrites bend and expression and must not change
    // the channel's stored values.
    Controllers c = channels[v.channel - 1];
    if (!effective.extended) return c;
    const auto& x = effective.extra;
    c.extended = true;
    c.bendRange = x[kBendRange];
    c.bendStep = x[kBendStep];

    switch (x[kBendMode]) {
    case 3:
        c.bend = v.bendAtKeyOn;
        break;
    case 1:
    case 2: {
        // Mode 1 bends only the lowest held key of the channel and mode 2 only the highest. With
        // 60 and 64 held, mode 2 bends 64 and sets 60 to the centre.
        const bool lowest = x[kBendMode] == 1;
        int extreme = v.note;
        for (const Voice& other : voices) {
            if (other.active && other.held && other.channel == v.channel) {
                extreme = lowest ? std::min(extreme, other.note) : std::max(extreme, other.note);
            }
        }
        if (extreme != v.note) c.bend = 8192;
        break;
    }
    default:
        break;
    }

    const auto level = [](int value) { return static_cast<float>(std::clamp(value, 0, 127)) / 127.0f; };
    const auto depth = [&x](int index) { return static_cast<float>(std::min<int>(x[index], 99)) / 99.0f; };
    const float wheel = level(c.modWheel);
    const float footOne = level(x[kFootOneFromCc13] ? c.values[13] : c.values[4]);
    const float breath = level(c.values[2]);
    const float aftertouch = level(c.pressure);
    const float footTwo = level(c.values[7]);
    const float cc16 = level(c.values[16]);

    // Each source with its first depth byte; pitch, amplitude and EG bias depths follow it.
    const std::pair<float, int> routes[6] = {{wheel, 23}, {footOne, 26}, {breath, 30},
                                             {aftertouch, 34}, {footTwo, 39}, {cc16, 43}};
    // The strongest source wins instead of all being added, so each depth stays within 0..1. EG
    // bias works the other way round: depth 99 gives full bias while its source is at 0 and none
    // when it is fully up.
    for (const auto& [value, first] : routes) {
        c.pitchMod = std::max(c.pitchMod, value * depth(first));
        c.ampMod = std::max(c.ampMod, value * depth(first + 1));
        c.egBias = std::max(c.egBias, depth(first + 2) * (1.0f - value));
    }

    // Each volume depth says how far its source may pull the level down: at depth 0 the source has
    // no effect, at 99 a source at 0 mutes. The result replaces expression, which render uses as
    // gain.
    float volume = std::trunc((1.0f - depth(29) * (1.0f - footOne)) * static_cast<float>(c.values[11]));
    volume = std::trunc((1.0f - depth(42) * (1.0f - footTwo)) * volume);
    c.values[11] = static_cast<std::int32_t>(std::trunc((1.0f - depth(46) * (1.0f - cc16)) * volume));

    // A setting of 50 is neutral; 0 gives -12 semitones at full pressure or breath.
    c.pitchBias = 12.0f * (static_cast<float>(c.pressure) * ((static_cast<float>(x[37]) - 50.0f) / 50.0f) / 127.0f +
                           static_cast<float>(c.values[2]) * ((static_cast<float>(x[33]) - 50.0f) / 50.0f) / 127.0f);
    return c;
}

void Engine::render()
{
    // Keeps the end of the last block in front of the new one, because the resampling filter reads
    // back across the block edge.
    std::copy(std::end(history) - kHistory, std::end(history), std::begin(history));
    float* block = history + kHistory;
    std::fill(block, block + 64, 0.0f);

    std::int32_t voiceLfo[kVoices][2];
    // Every voice's LFO moves on with each block, even when the voice is idle or follows the
    // shared LFO.
    for (int i = 0; i < kVoices; ++i) {
        voiceLfo[i][0] = voices[i].lfo.getsample();
        voiceLfo[i][1] = voices[i].lfo.getdelay();
    }
    const std::int32_t sharedValue = lfo.getsample();
    const std::int32_t sharedDelay = lfo.getdelay();

    if (glideSamples > 0) {
        const int step = std::min(glideSamples, 64);
        // Covers an equal share of the remaining way: 12 semitones with 640 samples left move 1.2
        // in this block. The last block sets the target itself, so no rounding error remains.
        currentPitch += static_cast<float>(step) * (glideTarget - currentPitch) / static_cast<float>(glideSamples);
        if (glideSamples <= 64) currentPitch = glideTarget;
        glideSamples -= step;
    }

    const bool extended = effective.extended;
    const std::uint8_t* data = effective.data.data();
    // Four detuned voices at half gain have about the power of one: 4 * 0.5 * 0.5 = 1.
    const float unisonScale = unison() ? 0.5f : 1.0f;
    Controllers routed;
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices[i];
        if (!v.active) continue;

        if (mono) {
            float p = currentPitch;
            const int step = effective.extra[kPortamentoStep];
            if (portamento && extended && step != 0) {
                // Steps are counted from the target, so the glide ends exactly on it: target 60,
                // position 56.8 and step 1 give 57.
                p = glideTarget + roundToStep(p - glideTarget, static_cast<float>(step));
            }
            // Runs for every block, since the glide may have moved. The subtraction of 24 matches
            // initNote.
            v.dx7Note.tune(masterTune / 100.0f + (static_cast<float>(transpose()) + p - 24.0f), data);
        } else if (extended || tuned) {
            v.dx7Note.tune(masterTune / 100.0f + static_cast<float>(transpose() + v.note - 24), data);
        }

        // A plain voice without detune plays with its channel's controllers as they stand.
        const Controllers* c = &channels[v.channel - 1];
        const float detune = v.randomCents + v.unisonCents;
        if (extended || detune != 0.0f) {
            routed = voiceControllers(v);
            // 13981.01 is 2^24 / 1200, one cent in Q24.
            routed.pitchOffset += static_cast<std::int32_t>(detune * 13981.013671875f);
            c = &routed;
        }

        const bool ownLfo = extended && effective.extra[kVoiceLfo] != 0;
        alignas(16) std::int32_t buffer[64] = {};
        v.dx7Note.compute(buffer, ownLfo ? voiceLfo[i][0] : sharedValue, ownLfo ? voiceLfo[i][1] : sharedDelay, c);
        v.rendered = true;
        // Done after compute, so the first block is rendered with the key still down.
        if (v.keyupPending) {
            v.keyupPending = false;
            v.dx7Note.keyup();
        }

        const float gain = (1.0f / 16777216.0f) * 0.016f * (static_cast<float>(c->values[7]) / 127.0f) *
                           (static_cast<float>(c->values[11]) / 127.0f) * unisonScale;
        std::uint32_t peak = 0;
        for (int k = 0; k < 64; ++k) {
            block[k] += static_cast<float>(buffer[k]) * gain;
            // The magnitude is taken in unsigned arithmetic, where even the lowest 32-bit value
            // can be negated.
            const auto sample = static_cast<std::uint32_t>(buffer[k]);
            peak = std::max(peak, buffer[k] < 0 ? 0u - sample : sample);
        }
        // Rounding is monotonic, so the largest added magnitude is the largest sample's.
        const float loudest = static_cast<float>(peak) * gain;

        // A key or the pedal keeps a voice, however quiet it has become.
        if (v.held || v.sustained) continue;
        // A voice whose release has ended at the envelope floor is free, however much of the
        // floor's faint output its last block still carried.
        if (v.dx7Note.ended()) {
            v.active = false;
            continue;
        }
        if (loudest < 1e-7f) {
            // Frees the voice on the 65th silent block in a row, 4160 samples; a single louder
            // block starts the count again.
            const bool wasSilentLongEnough = v.silentBlocks >= 64;
            ++v.silentBlocks;
            if (wasSilentLongEnough) v.active = false;
        } else {
            v.silentBlocks = 0;
        }
    }

    // Advances even when no voice sounds, which keeps the phases given by unsync those of
    // free-running oscillators.
    sampleCount += 64;
    blockPos = 0;
}

std::array<float, 2> Engine::next()
{
    // Both channels carry the same signal.
    if (aheadPos == aheadCount) convertAhead();
    const float y = ahead[aheadPos++];
    return {y, y};
}

void Engine::convertAhead()
{
    // Step through the host samples: the first may render a new block, the others only go as
    // far as the current block reaches.
    std::int32_t rows[kAhead];
    std::int32_t newest[kAhead];
    int count = 0;
    while (count < kAhead) {
        // The phase is the host sample's place between two internal ones. With a step of 0.75 from
        // 0 the first host sample consumes nothing and lands at 0.75; the second consumes one and
        // lands at 0.5.
        double phase = resamplePhase + resampleStep;
        int consumed = 0;
        for (; phase >= 1.0; phase -= 1.0) ++consumed;
        // Rendering moves the history, which would spoil the positions already noted in newest.
        // The phase has not been stored yet, so the next call repeats this step. The first sample
        // is exempt, so at least one is delivered.
        if (count > 0 && blockPos + consumed > 64) break;
        for (int i = 0; i < consumed; ++i) {
            if (blockPos > 63) render();
            ++blockPos;
        }
        resamplePhase = phase;
        // One of 1024 filter rows is picked by the fractional position.
        rows[count] = std::clamp(static_cast<int>(resamplePhase * 1024.0), 0, 1023);
        newest[count] = kHistory + blockPos - 1;
        ++count;
    }

    // Each sum keeps its tap order; four run side by side.
    const auto finite = [](float y) { return std::isfinite(y) ? y : 0.0f; };
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const float* t0 = resampleTable[rows[n]];
        const float* t1 = resampleTable[rows[n + 1]];
        const float* t2 = resampleTable[rows[n + 2]];
        const float* t3 = resampleTable[rows[n + 3]];
        const float* x0 = history + newest[n];
        const float* x1 = history + newest[n + 1];
        const float* x2 = history + newest[n + 2];
        const float* x3 = history + newest[n + 3];
        float y0 = 0.0f, y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;
        for (int k = 0; k < 32; ++k) {
            y0 += t0[k] * x0[-k];
            y1 += t1[k] * x1[-k];
            y2 += t2[k] * x2[-k];
            y3 += t3[k] * x3[-k];
        }
        ahead[n] = finite(y0);
        ahead[n + 1] = finite(y1);
        ahead[n + 2] = finite(y2);
        ahead[n + 3] = finite(y3);
    }
    // The last one to three samples use the same sum in the same order, so the grouping does not
    // affect their value.
    for (; n < count; ++n) {
        const float* taps = resampleTable[rows[n]];
        const float* x = history + newest[n];
        float y = 0.0f;
        for (int k = 0; k < 32; ++k) y += taps[k] * x[-k];
        ahead[n] = finite(y);
    }
    aheadCount = count;
    aheadPos = 0;
}

void Engine::buildResampleTable()
{
    // The cutoff is a fraction of the internal Nyquist frequency. A host at half the internal rate
    // gets 0.47, which removes what it could not represent.
    const double cutoff = std::min(hostRate / kInternalRate, 1.0) * 0.94;
    constexpr double pi = std::numbers::pi;
    for (int j = 0; j < 1024; ++j) {
        double sum = 0.0;
        for (int k = 0; k < 32; ++k) {
            // Tap 16 is the centre of row 0, so the output lags by about 16 internal samples. The
            // window falls to zero at the ends.
            const double x = (k - 16) + j / 1024.0;
            const double window = std::fabs(x) < 16.0 ? 0.5 + 0.5 * std::cos(pi * x / 16.0) : 0.0;
            const double arg = pi * x * cutoff;
            // The limit value at the centre avoids dividing zero by zero.
            const double sinc = std::fabs(arg) < 1e-10 ? 1.0 : std::sin(arg) / arg;
            const double tap = window * sinc * cutoff;
            resampleTable[j][k] = static_cast<float>(tap);
            sum += tap;
        }
        const auto norm = static_cast<float>(sum);
        // Makes every row sum to one; otherwise the gain would ripple with the fractional
        // position.
        for (float& tap : resampleTable[j]) tap /= norm;
    }
}

} // namespace dx7
