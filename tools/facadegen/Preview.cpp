// The alignment preview: the picture with the outlines of every area the window lays a control
// over, to check by eye that each printed item sits inside its area.
#include "Facade.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace facade {

namespace {

constexpr std::uint32_t kOutline = 0xffff00ffu;

void outline(Pixels& p, double x0, double y0, double x1, double y1) {
    const int left = std::clamp(static_cast<int>(std::lround(x0)), 0, p.width - 1);
    const int right = std::clamp(static_cast<int>(std::lround(x1)), 0, p.width - 1);
    const int top = std::clamp(static_cast<int>(std::lround(y0)), 0, p.height - 1);
    const int bottom = std::clamp(static_cast<int>(std::lround(y1)), 0, p.height - 1);
    auto set = [&](int x, int y) { p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)] = kOutline; };
    for (int x = left; x <= right; ++x) {
        set(x, top);
        set(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        set(left, y);
        set(right, y);
    }
}

void outline(Pixels& p, const Area& a) {
    outline(p, a.x0(), a.y0(), a.x1(), a.y1());
}

} // namespace

Pixels withLayoutOutlines(Pixels pixels) {
    for (const Area* area : {&kVolumeKnob, &kPitchWheel, &kModWheel, &kKeyboard, &kLcd, &kStopCont, &kStart, &kCalm})
        outline(pixels, *area);
    outline(pixels, kEditColumn.x0(), kEditColumn.y0(), kEditColumn.x1(), kEditSplitV * kHeight);
    outline(pixels, kEditColumn.x0(), kEditSplitV * kHeight, kEditColumn.x1(), kEditColumn.y1());
    const double slot = kStepRow.width() / kStepSlots;
    for (int s = 0; s < kStepSlots; ++s)
        outline(pixels, kStepRow.x0() + s * slot, kStepRow.y0(), kStepRow.x0() + (s + 1) * slot, kStepRow.y1());
    // White-key boundaries as ticks along the top of the keyboard.
    const double keyW = kKeyboard.width() / kWhiteKeys;
    for (int k = 0; k <= kWhiteKeys; ++k) {
        const double x = kKeyboard.x0() + k * keyW;
        outline(pixels, x, kKeyboard.y0(), x, kKeyboard.y0() + 14.0);
    }
    return pixels;
}

} // namespace facade
