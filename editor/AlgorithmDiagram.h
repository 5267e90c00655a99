// The algorithm diagram as plain data: where each operator box sits and how it is filled, which
// arrows show modulation, and where the feedback mark goes, for a four-operator voice (a fixed table
// of eight algorithms) or a six-operator voice (read from the six-operator core's own routing flags,
// so the picture and the sound cannot disagree). The window paints from it; nothing here draws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vrdiagram
{
struct Point
{
    float x = 0.0f, y = 0.0f;
    bool operator==(const Point&) const = default;
};

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

// How a box is filled: the operator being edited, an operator that writes a modulation bus (six
// operators only), or one that sounds (every unselected box of the four-operator diagram).
enum class Fill
{
    carrier,
    modulator,
    selected
};

// An operator box of boxWidth x boxHeight centred on its point.
struct Box
{
    int number = 0;    // the operator's number on the panel, 1..6
    std::string label; // "OP " and the number
    Point centre;
    Fill fill = Fill::carrier;
};

// A modulation arrow from the centre of one box to the centre of another.
struct Arrow
{
    int from = 0, to = 0; // operator numbers, modulator first
    Point start, end;
};

// The feedback mark of a six-operator voice: an ellipse around the operator that feeds back on
// itself, or an arrow along the boxes' right edges from the operator that sends the feedback to the
// one that receives it. It is drawn right after the arrows into the operator that sends it, so the
// arrows of the operators after that one lie over it.
struct Feedback
{
    enum class Kind
    {
        none,
        loop,
        arrow
    };
    Kind kind = Kind::none;
    int from = 0, to = 0; // operator numbers (equal for a loop)
    Point start, end;     // the arrow
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f; // the loop's ellipse
    std::size_t afterArrows = 0; // how many of the diagram's arrows are drawn before the mark
};

struct Diagram
{
    bool sixOperators = false;
    std::string title; // "ALGORITHM n" or "DX7 ALGORITHM n", counted from 1
    Area titleArea;
    std::vector<Arrow> arrows; // in drawing order, before the boxes, which cover their ends
    Feedback feedback;
    std::vector<Box> boxes;
    std::string footer; // the help text under the four-operator diagram, the voice count under the six
    Area footerArea;
};

inline constexpr float boxWidth = 50.0f, boxHeight = 24.0f, boxCorner = 4.0f;

// The diagram of algorithm (the voice byte: 0..7 for four operators, 0..31 for six) drawn into area,
// with selectedOp the operator being edited in voice-data order (-1 for none): for six operators
// 0 = OP6 .. 5 = OP1; for four operators 0 = OP4, 1 = OP2, 2 = OP3, 3 = OP1. operators is 4 or 6.
Diagram build(int algorithm, int operators, int selectedOp, Area area);
} // namespace vrdiagram
