// Builds the algorithm diagram's boxes, arrows and feedback mark from the algorithm number, the
// number of operators and the operator being edited.
#include "AlgorithmDiagram.h"

#include "sixop/FmCore.h"

#include <algorithm>
#include <array>

namespace vrdiagram
{
namespace
{
// Four-operator routing, per algorithm: up to three (modulator slot, carrier slot) pairs, -1 for
// none. Slot 0 holds OP4 at the top, 1 OP3 on the left, 2 OP2 on the right, 3 OP1 at the bottom.
struct SlotPair
{
    int from, to;
};
constexpr std::array<std::array<SlotPair, 3>, 8> fourOpRouting{{
    {{{0, 1}, {1, 2}, {2, 3}}},
    {{{0, 2}, {1, 2}, {2, 3}}},
    {{{1, 2}, {0, 3}, {2, 3}}},
    {{{0, 1}, {1, 3}, {2, 3}}},
    {{{0, 1}, {2, 3}, {-1, -1}}},
    {{{0, 1}, {0, 2}, {0, 3}}},
    {{{0, 1}, {-1, -1}, {-1, -1}}},
    {{{-1, -1}, {-1, -1}, {-1, -1}}},
}};
constexpr std::array<int, 4> slotNumber{4, 3, 2, 1};
// The voice-data index (0 = OP4, 1 = OP2, 2 = OP3, 3 = OP1) of the operator in each slot.
constexpr std::array<int, 4> slotDataIndex{0, 2, 1, 3};

constexpr const char* fourOpHelp =
    "Choose an algorithm to change operator routing.\n"
    "Facade: knob = master volume; left -/+ = preset; other pairs = feedback / effect / balance.";

std::string opLabel(int number) { return "OP " + std::to_string(number); }

// The common frame: the inner area inside an 8-pixel margin, and the title strip at its top.
struct Frame
{
    int iw, ih, th;
    explicit Frame(const Area& a)
        : iw(std::max(a.width - 16, 0)), ih(std::max(a.height - 16, 0)), th(std::min(ih, 25))
    {
    }
};

Diagram fourOperators(int algorithm, int selectedOp, const Area& a)
{
    const Frame f(a);
    const int alg = std::clamp(algorithm, 0, 7);
    Diagram d;
    d.title = "ALGORITHM " + std::to_string(alg + 1);
    d.titleArea = {a.x + 8, a.y + 8, f.iw, f.th};

    const float cx = static_cast<float>(f.iw / 2 + a.x + 8);
    const float top = static_cast<float>(a.y + f.th + 33);
    const float m = std::min(static_cast<float>(f.ih - f.th - 75) / 3.0f, 38.0f);
    const std::array<Point, 4> slots{{{cx, top}, {cx - 55.0f, top + m}, {cx + 55.0f, top + 2.0f * m}, {cx, top + 3.0f * m}}};

    for (const auto& pair : fourOpRouting[static_cast<size_t>(alg)])
        if (pair.from >= 0)
            d.arrows.push_back({slotNumber[static_cast<size_t>(pair.from)], slotNumber[static_cast<size_t>(pair.to)],
                                slots[static_cast<size_t>(pair.from)], slots[static_cast<size_t>(pair.to)]});

    for (size_t s = 0; s < slots.size(); ++s)
        d.boxes.push_back({slotNumber[s], opLabel(slotNumber[s]), slots[s],
                           slotDataIndex[s] == selectedOp ? Fill::selected : Fill::carrier});

    d.footer = fourOpHelp;
    d.footerArea = {a.x + 6, a.y + a.height - 38, std::max(a.width - 12, 0), 32};
    return d;
}

Diagram sixOperators(int algorithm, int selectedOp, const Area& a)
{
    const Frame f(a);
    Diagram d;
    d.sixOperators = true;
    d.title = "DX7 ALGORITHM " + std::to_string(algorithm + 1);
    d.titleArea = {a.x + 8, a.y + 8, f.iw, f.th};

    // Computation order: index 0 is OP6, 5 is OP1; two columns, three rows.
    const float pitch = std::max(static_cast<float>(f.ih - f.th - 45) / 3.0f, 30.0f);
    const float x0 = static_cast<float>(a.x + 63);
    const float y0 = static_cast<float>(a.y + f.th + 32);
    std::array<Point, 6> at{};
    for (int i = 0; i < 6; ++i)
        at[static_cast<size_t>(i)] = {x0 + 135.0f * static_cast<float>(i % 2), y0 + pitch * static_cast<float>(i / 2)};
    const auto number = [](int i) { return 6 - i; };

    // Walk the operators in the order the core computes them. Each bus remembers which operators
    // its current contents came from: an operator that replaces a bus's contents starts it afresh,
    // one with the add flag joins them. An operator reading a bus is modulated by all of them.
    std::array<int, 3> busSources{}; // bit j: operator j; bus 0 (the output) is never read
    int feedbackIn = -1;
    for (int i = 0; i < 6; ++i)
    {
        const int flags = FmCore::operatorFlags(algorithm, i);
        const int out = flags & FmCore::kOutBusMask;
        const int in = (flags & FmCore::kInBusMask) >> 4;
        for (int j = 0; j < i; ++j)
            if ((busSources[static_cast<size_t>(in)] >> j) & 1)
                d.arrows.push_back({number(j), number(i), at[static_cast<size_t>(j)], at[static_cast<size_t>(i)]});
        if (out == 1 || out == 2)
        {
            auto& bus = busSources[static_cast<size_t>(out)];
            bus = (flags & FmCore::kAddFlag) != 0 ? (bus | (1 << i)) : (1 << i);
        }
        if ((flags & FmCore::kFbIn) != 0) feedbackIn = i;
        if ((flags & FmCore::kFbOut) != 0 && feedbackIn >= 0)
        {
            const Point p = at[static_cast<size_t>(i)];
            auto& fb = d.feedback;
            fb.afterArrows = d.arrows.size();
            fb.from = number(i);
            fb.to = number(feedbackIn);
            if (feedbackIn == i)
            {
                fb.kind = Feedback::Kind::loop;
                fb.x = p.x - 32.0f;
                fb.y = p.y - 19.0f;
                fb.width = 64.0f;
                fb.height = 38.0f;
            }
            else
            {
                const Point q = at[static_cast<size_t>(feedbackIn)];
                fb.kind = Feedback::Kind::arrow;
                fb.start = {p.x + 25.0f, p.y};
                fb.end = {q.x + 25.0f, q.y};
            }
        }
    }

    for (int i = 0; i < 6; ++i)
    {
        const bool writesBus = (FmCore::operatorFlags(algorithm, i) & FmCore::kOutBusMask) != 0;
        d.boxes.push_back({number(i), opLabel(number(i)), at[static_cast<size_t>(i)],
                           i == selectedOp ? Fill::selected : (writesBus ? Fill::modulator : Fill::carrier)});
    }

    const int footerHeight = std::min(f.ih - f.th, 20);
    d.footer = "6 operators / 16 voices";
    d.footerArea = {a.x + 8, a.y + 8 + f.ih - footerHeight, f.iw, footerHeight};
    return d;
}
} // namespace

Diagram build(int algorithm, int operators, int selectedOp, Area area)
{
    return operators == 6 ? sixOperators(algorithm, selectedOp, area) : fourOperators(algorithm, selectedOp, area);
}
} // namespace vrdiagram
