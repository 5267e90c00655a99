// Where the window lays its controls over the front-panel picture, as fractions of the picture's
// width (u) and height (v). The picture prints a knob, wheels, keys and buttons exactly there.
#pragma once

namespace facade {

inline constexpr int kWidth = 2172;
inline constexpr int kHeight = 724;

// A rectangle in picture fractions: u0 <= u < u1, v0 <= v < v1.
struct Area {
    double u0, v0, u1, v1;
    constexpr double x0() const { return u0 * kWidth; }
    constexpr double y0() const { return v0 * kHeight; }
    constexpr double x1() const { return u1 * kWidth; }
    constexpr double y1() const { return v1 * kHeight; }
    constexpr double width() const { return x1() - x0(); }
    constexpr double height() const { return y1() - y0(); }
    constexpr double centreX() const { return 0.5 * (x0() + x1()); }
    constexpr double centreY() const { return 0.5 * (y0() + y1()); }
};

// The master volume knob: a square of side 0.098 of the width around (0.3445, 0.293).
inline constexpr double kKnobU = 0.3445;
inline constexpr double kKnobV = 0.293;
inline constexpr double kKnobSide = 0.098; // of the width
inline constexpr Area kVolumeKnob{kKnobU - 0.5 * kKnobSide, kKnobV - 0.5 * kKnobSide * kWidth / kHeight,
                                  kKnobU + 0.5 * kKnobSide, kKnobV + 0.5 * kKnobSide * kWidth / kHeight};

inline constexpr Area kPitchWheel{0.033, 0.62, 0.059, 0.83};
inline constexpr Area kModWheel{0.071, 0.62, 0.097, 0.83};

// Five octaves C2..C7: 36 equal white keys, the top C included.
inline constexpr Area kKeyboard{0.113, 0.543, 0.952, 0.925};
inline constexpr int kWhiteKeys = 36;
inline constexpr double kBlackKeyWidth = 0.7;  // of a white key
inline constexpr double kBlackKeyLength = 0.7; // of the keyboard's height

// Left edge of each black key within an octave, in white-key widths from the octave's C
// (C#, D#, F#, G#, A#), as the on-screen keyboard drawn over the picture places them.
inline constexpr double kBlackKeyOffsets[5] = {1 - kBlackKeyWidth * 0.6, 2 - kBlackKeyWidth * 0.4,
                                               4 - kBlackKeyWidth * 0.7, 5 - kBlackKeyWidth * 0.5,
                                               6 - kBlackKeyWidth * 0.3};

inline constexpr Area kLcd{0.426, 0.207, 0.627, 0.281};

// Eight -/+ buttons under the display, in pairs: preset, feedback, effect, balance.
inline constexpr Area kStepRow{0.426, 0.31, 0.627, 0.42};
inline constexpr int kStepSlots = 8;

inline constexpr Area kStopCont{0.52, 0.0, 0.57, 0.2};
inline constexpr Area kStart{0.57, 0.0, 0.62, 0.2};

// The edit column: above kEditSplitV it selects the operator page, below it the modulation page.
inline constexpr Area kEditColumn{0.65, 0.0, 0.70, 1.0};
inline constexpr double kEditSplitV = 0.22;

// Kept plain: the window draws its own small items near there.
inline constexpr Area kCalm{0.81, 0.0, 1.0, 0.5};

} // namespace facade
