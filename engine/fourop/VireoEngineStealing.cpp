// Voice stealing in the four-operator engine without a click. Re-keying a channel that still
// sounds would restart its phases mid-waveform, so a stolen voice's old note is faded out first:
// its channel goes to chip output 1 alone, and since every other channel sits on both outputs,
// output 1 minus output 0 is that channel. The engine fades the difference out over 1.4 ms, then
// mutes the channel and keys it off with the fastest release, and keys the new note on once the
// channel holds nothing of the old note, so that the new note starts exactly as on a free voice:
// for a voice whose operators all attack at full rate (their key on jumps to full level from
// wherever the envelopes stand) as soon as operator 1's feedback has forgotten the old note, two
// frames after the mute; for a slower attack, which resumes from the level it finds, once the
// channel has released to the bottom and is at rest (at most 7.7 ms after the mute). A new note
// thus keys on 1.4 ms late with a full-rate attack and at most 9.1 ms late with a slower one. Steals
// during a running fade wait for it to end and then fade together, which adds up to another 1.4 ms.
#include "fourop/VireoEngine.h"

#include <algorithm>

namespace vr {

namespace {

// Gain of the old note on frame n (1..stealFadeFrames) of its fade: a smoothstep from 1 to 0.
float fadeGain(int n) {
    const float t = static_cast<float>(n) / VireoEngine::stealFadeFrames;
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

} // namespace

void VireoEngine::isolateChannel(int voice) {
    // Bit 0 of the key-fraction register puts the channel on both outputs; bit 7 of 0x20 + voice,
    // which every key write sets, keeps it on output 1.
    const int value = std::max(keyFractionCache[voice], 0) & ~1;
    keyFractionCache[voice] = value;
    writeRegister(0x30 + voice, value);
}

void VireoEngine::beginSteal(int voice) {
    if (stealing(voice)) return; // the old note is already on its way out; the newer note waits instead
    stealFrame[voice] = chipFrames;
    // A fade that has not yet run a frame takes the voice in; a later one makes it wait.
    if (fadeFrame > 0) {
        steals[voice] = Steal::queued;
        return;
    }
    fadeFrame = 0;
    steals[voice] = Steal::fading;
    isolateChannel(voice);
}

void VireoEngine::damp(int voice) {
    const auto& p = patchSlots[voices[voice].slot].data;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* x = &p[Patch::acedStart + 5 * k];
        const int r = voice + 8 * k;
        // The alternate 0x40 write arms the hidden stores, so that the key write's reload keeps
        // the fast release; the new note's programming restores the voice's own values.
        writeRegister(0x40 + r, x[3] << 4 | x[2] | 0x80);
        writeRegister(0xC0 + r, x[4] << 6 | 0x20); // no reverb stage
        writeRegister(0xE0 + r, 0x0F);             // release rate 15
        writeRegister(0x60 + r, 127);
    }
    writeKey(voice, false);
}

void VireoEngine::cancelSteal(int voice) { steals[voice] = Steal::none; }

void VireoEngine::advanceSteals() {
    if (fadeFrame >= 0 && ++fadeFrame >= stealFadeFrames) {
        fadeFrame = -1;
        for (int voice = 0; voice < numVoices; ++voice) {
            if (steals[voice] != Steal::fading) continue;
            damp(voice);
            steals[voice] = Steal::waiting;
            dampFrame[voice] = chipFrames;
        }
        for (int voice = 0; voice < numVoices; ++voice) {
            if (steals[voice] != Steal::queued) continue;
            steals[voice] = Steal::fading;
            fadeFrame = 0;
            isolateChannel(voice);
        }
    }
    for (int voice = 0; voice < numVoices; ++voice) {
        if (steals[voice] != Steal::waiting) continue;
        // The mute and the key off take effect on the frame after the damp; the key on follows
        // them. Operator 1 adds its last two outputs to its phase (feedback), and the chip keeps
        // them across a key on; muted, it outputs exactly 0, so two frames after the mute nothing
        // of the old note is left there. A full-rate attack starts from full level whatever the
        // envelopes, a slower one from where they stand: it waits until the channel is at rest.
        const std::uint64_t waited = chipFrames - dampFrame[voice];
        const bool clear = waited >= 1 && chip.feedbackClear(voice) && (chip.idle(voice) || attacksAtFullRate(voice));
        if (!clear && waited < stealRestFrames) continue;
        steals[voice] = Steal::none;
        // Everything again from the voice's record, then the key on, also for a note that has
        // ended meanwhile: it keys off again after as long as it lasted.
        programSlot(voice, false, true);
        startDeferredNote(voice);
    }
}

bool VireoEngine::attacksAtFullRate(int voice) const {
    if (globalTone.attack > 1.0f) return false;
    const auto& p = patchSlots[voices[voice].slot].data;
    for (int k = 0; k < 4; ++k)
        if (p[Patch::opBlockSize * k] != 31) return false;
    return true;
}

float VireoEngine::mixFrame(float output0, float output1) const {
    if (fadeFrame < 0) return output0;
    return output0 + fadeGain(fadeFrame + 1) * (output1 - output0);
}

} // namespace vr
