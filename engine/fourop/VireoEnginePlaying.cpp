// How the four-operator engine plays: poly voice allocation and stealing, the sustain pedal, MIDI
// controllers, pitch bend, pressure, panic and the performance settings.
#include "fourop/VireoEngine.h"

#include <algorithm>
#include <cmath>

namespace vr {

namespace {

bool validChannel(int channel) { return channel >= 1 && channel <= 16; }

} // namespace

void VireoEngine::release(int voice) {
    voices[voice].gate = false;
    voices[voice].sustained = false;
    endNote(voice);
}

void VireoEngine::endNote(int voice) {
    const auto bit = static_cast<std::uint8_t>(1 << voice);
    if (startDeferred(voice)) {
        // Its key on is still to come: a stolen note lasted from its steal, a re-triggered one
        // (which keys on after the next frame) has lasted no frame yet.
        endedLength[voice] = static_cast<std::uint32_t>(
            stealing(voice) ? std::max<std::uint64_t>(chipFrames - stealFrame[voice], 1) : 1);
    } else if (voices[voice].note >= 0 && chipFrames <= keyOnFrame[voice]) {
        // Keyed on during this frame: the key off follows after the next one.
        keyOffFrame[voice] = keyOnFrame[voice] + 1;
        keyOffsHeldBack |= bit;
    } else if (!(keyOffsHeldBack & bit)) {
        writeKey(voice, false);
    }
}

void VireoEngine::startDeferredNote(int voice) {
    writeKey(voice, true);
    keyOnFrame[voice] = chipFrames;
    if (!voices[voice].gate && !voices[voice].sustained) {
        keyOffFrame[voice] = chipFrames + endedLength[voice];
        keyOffsHeldBack |= static_cast<std::uint8_t>(1 << voice);
    }
}

void VireoEngine::writeDueKeyOffs() {
    for (int voice = 0; voice < numVoices; ++voice) {
        const auto bit = static_cast<std::uint8_t>(1 << voice);
        if (!(keyOffsHeldBack & bit) || chipFrames < keyOffFrame[voice]) continue;
        keyOffsHeldBack &= static_cast<std::uint8_t>(~bit);
        writeKey(voice, false);
    }
}

bool VireoEngine::voiceFree(int voice) const {
    const Voice& v = voices[voice];
    if (v.note < 0) return true;
    return !keyHeld(voice) && !startDeferred(voice) && chip.idle(voice);
}

void VireoEngine::silence(int voice) {
    cancelSteal(voice);
    keyOffsHeldBack &= static_cast<std::uint8_t>(~(1 << voice));
    const bool hadNote = voices[voice].note >= 0;
    voices[voice].gate = false;
    voices[voice].sustained = false;
    if (hadNote) {
        // Muted, and keyed off with the fastest release, so that the channel comes to rest within a
        // few milliseconds (a note struck on the voice meanwhile waits for that, see restAndStart).
        damp(voice);
        dampFrame[voice] = chipFrames;
    } else {
        writeKey(voice, false);
        for (int k = 0; k < 4; ++k) writeRegister(0x60 + voice + 8 * k, 127);
    }
    voices[voice] = Voice{};
}

void VireoEngine::restAndStart(int voice) {
    steals[voice] = Steal::waiting;
    stealFrame[voice] = chipFrames;
}

int VireoEngine::heldVoices() const {
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) {
        return v.gate || v.sustained;
    }));
}

void VireoEngine::noteOn(int channel, int note, int velocity) {
    if (!validChannel(channel) || note < 0 || note > 127) return;
    if (multiPart && channel > 8) return;
    if (velocity == 0) {
        noteOff(channel, note);
        return;
    }
    if (mono) {
        monoNoteOn(channel, note, velocity);
        return;
    }
    const int slot = partOf(channel);

    // A free voice first (one whose note has ended on the chip is free again), then the oldest
    // released one that still sounds, then the oldest of all. Among the free voices one whose
    // channel is at rest comes first: a voice silenced a moment ago (a panic, controller 120) is
    // free, but its note would wait until the channel has come to rest; it is taken only when
    // every free voice is such a one. A released note that has not yet started (it waits for its
    // stolen voice) is not taken before it has sounded.
    int chosen = -1;
    int silencedFree = -1; // the first free voice whose channel is still coming to rest
    for (int v = 0; v < numVoices && chosen < 0; ++v) {
        if (!voiceFree(v)) continue;
        if (chip.idle(v)) chosen = v;
        else if (silencedFree < 0) silencedFree = v;
    }
    if (chosen < 0) chosen = silencedFree;
    if (chosen < 0) {
        for (int v = 0; v < numVoices; ++v) {
            const Voice& candidate = voices[v];
            if (!candidate.gate && !candidate.sustained && !stealing(v) &&
                (chosen < 0 || candidate.age < voices[chosen].age))
                chosen = v;
        }
    }
    if (chosen < 0) {
        chosen = 0;
        for (int v = 1; v < numVoices; ++v)
            if (voices[v].age < voices[chosen].age) chosen = v;
    }

    // A voice that still sounds (held, kept by the pedal or released) gets its new note once the
    // old one is faded out; the old note's own held-back key off goes with it. A voice silenced a
    // moment ago is free but its channel not yet at rest: the new note starts once it is.
    const bool stolen = !voiceFree(chosen);
    const bool resting = !stolen && !chip.idle(chosen);
    keyOffsHeldBack &= static_cast<std::uint8_t>(~(1 << chosen));
    ++keyCounter;
    voices[chosen] = {note, slot, std::clamp(velocity, 1, 127), true, false, keyCounter, channel};
    updateLFO(slot);
    if (stolen) {
        beginSteal(chosen);
    } else if (resting) {
        restAndStart(chosen);
    } else {
        programSlot(chosen, true, false);
        keyOnFrame[chosen] = chipFrames;
    }
}

void VireoEngine::noteOff(int channel, int note) {
    if (!validChannel(channel)) return;
    if (mono) {
        monoNoteOff(channel, note);
        return;
    }
    const int part = partOf(channel);
    int oldest = -1;
    for (int v = 0; v < numVoices; ++v) {
        const Voice& candidate = voices[v];
        if (candidate.slot == part && candidate.channel == channel && candidate.note == note &&
            candidate.gate && (oldest < 0 || candidate.age < voices[oldest].age))
            oldest = v;
    }
    if (oldest < 0) return;
    voices[oldest].gate = false;
    if (sustain[part]) {
        voices[oldest].sustained = true;
    } else {
        voices[oldest].sustained = false;
        endNote(oldest);
    }
}

void VireoEngine::resetPart(int part) {
    expression[part] = 127;
    volume[part] = 127;
    aftertouch[part] = 0;
    modWheel[part] = 0;
    bend[part] = 8192;
    sustain[part] = false;
}

void VireoEngine::controller(int channel, int number, int value) {
    if (!validChannel(channel) || (multiPart && channel > 8)) return;
    const int part = partOf(channel);
    const int v = std::clamp(value, 0, 127);
    const bool on = value >= 64;

    // Keys off every voice of the part that only the pedal still holds.
    auto releaseSustained = [&] {
        for (int voice = 0; voice < numVoices; ++voice)
            if (voices[voice].slot == part && voices[voice].sustained) release(voice);
    };

    switch (number) {
    case 1:
        modWheel[part] = v;
        reprogramSlotVoices(part);
        break;
    case 7:
        volume[part] = v;
        reprogramSlotVoices(part);
        break;
    case 11:
        expression[part] = v;
        reprogramSlotVoices(part);
        break;
    case 64:
        if (mono) {
            sustain[0] = on;
            if (!on) monoSustainRelease();
        } else {
            sustain[part] = on;
            if (!on) releaseSustained();
        }
        break;
    case 120:
        if (mono) {
            panic();
        } else {
            for (int voice = 0; voice < numVoices; ++voice)
                if (voices[voice].slot == part) silence(voice);
            // With nothing left sounding the output falls silent at once, as after a panic; while
            // voices of another part still sound, their output goes on untouched.
            bool anySounding = false;
            for (int voice = 0; voice < numVoices; ++voice) anySounding = anySounding || !voiceFree(voice);
            if (!anySounding) restOutput();
        }
        break;
    case 121:
        if (mono) {
            sustain[0] = false;
            monoSustainRelease();
        }
        resetPart(part);
        releaseSustained();
        reprogramSlotVoices(part);
        break;
    case 123:
        if (mono) {
            // Every key goes; a re-trigger still to come keys on and off all the same.
            monoKeys.fill(MonoKey{});
            followNewestMonoKey();
        } else {
            for (int voice = 0; voice < numVoices; ++voice)
                if (voices[voice].slot == part) release(voice);
        }
        break;
    default:
        break;
    }
}

void VireoEngine::pitchBend(int channel, int value) {
    if (!validChannel(channel)) return;
    const int part = partOf(channel);
    bend[part] = std::clamp(value, 0, 16383);
    for (int voice = 0; voice < numVoices; ++voice)
        if (voices[voice].slot == part) updatePitch(voice);
}

void VireoEngine::pressure(int channel, int value) {
    if (!validChannel(channel)) return;
    const int part = partOf(channel);
    aftertouch[part] = std::clamp(value, 0, 127);
    reprogramSlotVoices(part);
}

void VireoEngine::panic() {
    for (int voice = 0; voice < numVoices; ++voice) silence(voice);
    restOutput();
    std::fill(std::begin(sustain), std::end(sustain), false);
    clearMonoKeys();
    std::fill(std::begin(keyCodeCache), std::end(keyCodeCache), -1);
    std::fill(std::begin(keyFractionCache), std::end(keyFractionCache), -1);
}

void VireoEngine::restOutput() {
    // The voices are silenced, so the chip's next frames are 0; the resampler's memory and the
    // high-pass go to rest with them rather than playing out the last frames and swinging to the
    // opposite of the offset the high-pass was taking out.
    fadeFrame = -1;
    for (auto& frame : history) frame[0] = frame[1] = 0.0f;
    dcBlocker.clear();
}

void VireoEngine::clearMonoKeys() {
    monoKeys.fill(MonoKey{});
    monoKey = -1;
    glideSamples = 0;
    retriggerPending = false;
}

void VireoEngine::setPerformance(bool monoMode, bool portamentoOn, float ms) {
    ms = std::isfinite(ms) ? std::clamp(ms, 0.0f, 5000.0f) : 120.0f;
    if (monoMode != mono) {
        panic();
        mono = monoMode;
    }
    const float oldMs = portamentoMs;
    portamentoMs = ms;
    portamento = portamentoOn;
    if (glideSamples > 0) {
        if (!portamento || ms == 0.0f) {
            glidePitch = glideTarget;
            glideSamples = 0;
            updatePitch(0);
        } else if (ms != oldMs) {
            glideSamples = std::max(1, static_cast<int>(std::ceil(ms * hostRate * 0.001)));
            glideStep = (glideTarget - glidePitch) / glideSamples;
        }
    }
}

} // namespace vr
