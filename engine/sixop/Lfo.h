// Lfo: the low-frequency oscillator of the six-operator engine, advanced once per 64-sample
// block. It gives a value 0..2^24 (2^23 = centre) in one of six waveforms, and a delay ramp
// 0..2^24 that fades the pitch modulation in after a key-down.
#pragma once

#include <cstdint>

class Lfo {
public:
    // Sets the rate unit for the given core rate; called once per process.
    static void init(double sampleRate);

    // Takes the six LFO bytes (speed, delay, pitch depth, amplitude depth, sync, wave); the
    // phase, the random state and the delay state continue.
    void reset(const std::uint8_t params[6]);
    std::int32_t getsample();
    std::int32_t getdelay();
    void keydown();

    static std::int32_t unit_;

    std::uint32_t phase = 0;
    std::uint32_t delta = 0;
    std::uint8_t waveform = 0;
    std::uint8_t randomState = 0;
    bool sync = false;
    std::uint32_t delayState = 0;
    std::uint32_t delayIncrement = 0;
    std::uint32_t delayIncrement2 = 0;
};
