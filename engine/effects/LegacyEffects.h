// vr::LegacyEffects: the older effect algorithms, kept so that projects made with them keep their
// sound. The same eleven programs as vr::Effects, but simpler, at the host rate and with a raw time
// scale of 0..40. It lives inside vr::Effects, which prepares it, resets it and forwards its
// settings; its delay lines are sized in prepare and never allocated while processing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vr {

class LegacyEffects {
public:
    static constexpr int lineCount = 6;
    static constexpr int maximumRawTime = 40;

    // Sizes every line to 2.5 s plus 64 samples and clears everything.
    void prepare(double sampleRate);
    // Clears the lines and the program states; the wet level returns to 1.
    void reset();
    // Limits and stores the settings; nothing is cleared and nothing fades.
    void set(int program, int time, int balance, bool bypass);
    void setWetLevel(float level);
    std::array<float, 2> process(float left, float right);
    // The sample `delay` samples behind the write position of a line (delay limited to the line).
    float tap(int line, int delay) const;
    // Writes one value (0 when not finite) and advances the line's write position.
    void put(int line, float value);

    double wetLevel = 1.0;
    double wetTarget = 1.0;
    double smoothing = 0.001;
    double sampleRate = 48000.0;
    int program = 0;
    int time = 20;
    int balance = 25;
    bool bypass = false;
    std::array<std::vector<float>, lineCount> lines;
    std::size_t positions[lineCount] = {};
    float damping[4] = {};
    float mix = 0.0f;
    double gateCounter = 0.0;
    float gatePeak = 0.0f;

private:
    // The share target and the delays and gate window of the programs: what the settings and
    // the rate give, worked out by set and prepare rather than on every sample.
    void derive();
    float shareTarget = 0.0f;
    int delayLeft = 0;
    int delayRight = 0;
    int reverbDelays[4] = {};
    double gateWindow = 1.0;

    std::array<float, 2> delayPrograms(float in);
    std::array<float, 2> reverbPrograms(float in);
};

} // namespace vr
