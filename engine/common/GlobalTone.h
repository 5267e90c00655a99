// vr::GlobalTone: the five global tone offsets the processor hands every engine each block.
// Each engine limits the values to its own ranges and applies them as it sees fit.
#pragma once

namespace vr {

struct GlobalTone {
    float attack = 1.0f;   // attack time factor, 1 = as programmed, larger = slower
    float decay = 1.0f;    // decay time factor
    float sustain = 0.0f;  // sustain level offset
    float release = 1.0f;  // release time factor
    float velocity = 0.0f; // velocity sensitivity offset
};

} // namespace vr
