// The mono legato mode of the four-operator engine: only voice 0 sounds; a table of up to 128 keys
// remembers what is held, so releasing the newest key returns to the previous one. Steps between
// held keys are legato (no new key on, portamento glide when enabled); a key after silence
// re-triggers the voice, keyed off for exactly one chip frame.
#include "fourop/VireoEngine.h"

#include <algorithm>
#include <cmath>

namespace vr {

void VireoEngine::monoNoteOn(int channel, int note, int velocity) {
    const bool legato =
        std::any_of(monoKeys.begin(), monoKeys.end(), [](const MonoKey& k) { return k.held; });

    int entry = -1;
    for (int i = 0; i < numMonoKeys && entry < 0; ++i)
        if (monoKeys[i].note < 0) entry = i;
    if (entry < 0) {
        entry = 0;
        for (int i = 1; i < numMonoKeys; ++i)
            if (monoKeys[i].order < monoKeys[entry].order) entry = i;
    }

    ++keyCounter;
    monoKeys[entry] = {note, channel, std::clamp(velocity, 1, 127), true, false, keyCounter};
    selectMonoKey(entry, legato);
}

void VireoEngine::selectMonoKey(int key, bool legato) {
    const MonoKey& e = monoKeys[key];
    monoKey = key;
    glideTarget = e.note;

    Voice& v = voices[0];
    const bool legatoStep = legato && v.note >= 0 && (v.gate || v.sustained);
    // Silenced a moment ago (a panic), the voice first comes to rest, as a free voice's would.
    const bool resting = v.note < 0 && !chip.idle(0);
    if (legatoStep && portamento && portamentoMs > 0.0f &&
        std::abs(glideTarget - glidePitch) > 1e-9) {
        glideSamples = std::max(1, static_cast<int>(std::ceil(portamentoMs * hostRate * 0.001)));
        glideStep = (glideTarget - glidePitch) / glideSamples;
    } else {
        glidePitch = glideTarget;
        glideSamples = 0;
    }

    v = {e.note, 0, e.velocity, e.held, e.sustained, e.order, e.channel};
    // A re-trigger keys the voice off itself; a key off held back for the note before goes.
    if (!legatoStep) keyOffsHeldBack &= static_cast<std::uint8_t>(~1);

    updateLFO(0);
    if (legatoStep) {
        programSlot(0, false, !retriggerPending);
    } else if (resting || stealing(0)) {
        restAndStart(0);
    } else {
        retriggerPending = true;
        programSlot(0, false, false);
    }
}

void VireoEngine::monoNoteOff(int channel, int note) {
    int entry = -1;
    for (int i = 0; i < numMonoKeys; ++i) {
        const MonoKey& k = monoKeys[i];
        if (k.note == note && k.channel == channel && k.held &&
            (entry < 0 || k.order < monoKeys[entry].order))
            entry = i;
    }
    if (entry < 0) return;

    MonoKey& k = monoKeys[entry];
    k.held = false;
    k.sustained = sustain[0];
    if (!sustain[0]) k.note = -1;
    if (entry != monoKey) return;
    followNewestMonoKey();
}

void VireoEngine::followNewestMonoKey() {
    const int newest = newestMonoKey();
    if (newest < 0) {
        // A note whose re-trigger is still to come keys on after the next frame all the same.
        release(0);
        monoKey = -1;
        glideSamples = 0;
    } else if (newest == monoKey) {
        // Still the sounding key: only whether the key or the pedal keeps it may have changed.
        voices[0].gate = monoKeys[newest].held;
        voices[0].sustained = monoKeys[newest].sustained;
    } else {
        selectMonoKey(newest, true);
    }
}

int VireoEngine::newestMonoKey() const {
    int newest = -1;
    for (int i = 0; i < numMonoKeys; ++i) {
        const MonoKey& k = monoKeys[i];
        if (k.note >= 0 && (k.held || k.sustained) &&
            (newest < 0 || k.order > monoKeys[newest].order))
            newest = i;
    }
    return newest;
}

void VireoEngine::monoSustainRelease() {
    for (auto& k : monoKeys) {
        if (!k.held) {
            k.note = -1;
            k.sustained = false;
        }
    }
    followNewestMonoKey();
}

} // namespace vr
