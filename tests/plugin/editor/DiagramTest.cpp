// The algorithm diagrams: the routing of all 8 four-operator and 32 six-operator algorithms as boxes,
// arrows and feedback marks, cross-checked with the six-operator core's own routing flags, the
// geometry in the diagram area, and pixel samples of what the window paints.
#include "AlgorithmDiagram.h"
#include "PagesSupport.h"

#include "sixop/FmCore.h"

#include <set>

namespace
{
using Edge = std::pair<int, int>; // operator numbers, modulator first
using vrdiagram::Fill;

std::set<Edge> edgesOf(const vrdiagram::Diagram& d)
{
    std::set<Edge> edges;
    for (const auto& a : d.arrows) edges.insert({a.from, a.to});
    return edges;
}

const vrdiagram::Box& box(const vrdiagram::Diagram& d, int number)
{
    for (const auto& b : d.boxes)
        if (b.number == number) return b;
    throw std::runtime_error("no box OP " + std::to_string(number));
}

// The diagram area of the window at its opening size.
constexpr vrdiagram::Area openingArea{975, 493, 280, 277};

// The published routing of the 32 six-operator algorithms: modulation edges, carriers, and the
// feedback loop (from the operator that sends it to the one that receives it).
struct SixOpAlgorithm
{
    std::set<Edge> edges;
    std::set<int> carriers;
    Edge feedback;
};
const std::array<SixOpAlgorithm, 32> dx7Routing{{
    {{{6, 5}, {5, 4}, {4, 3}, {2, 1}}, {1, 3}, {6, 6}},
    {{{6, 5}, {5, 4}, {4, 3}, {2, 1}}, {1, 3}, {2, 2}},
    {{{6, 5}, {5, 4}, {3, 2}, {2, 1}}, {1, 4}, {6, 6}},
    {{{6, 5}, {5, 4}, {3, 2}, {2, 1}}, {1, 4}, {4, 6}},
    {{{6, 5}, {4, 3}, {2, 1}}, {1, 3, 5}, {6, 6}},
    {{{6, 5}, {4, 3}, {2, 1}}, {1, 3, 5}, {5, 6}},
    {{{6, 5}, {5, 3}, {4, 3}, {2, 1}}, {1, 3}, {6, 6}},
    {{{6, 5}, {5, 3}, {4, 3}, {2, 1}}, {1, 3}, {4, 4}},
    {{{6, 5}, {5, 3}, {4, 3}, {2, 1}}, {1, 3}, {2, 2}},
    {{{6, 4}, {5, 4}, {3, 2}, {2, 1}}, {1, 4}, {3, 3}},
    {{{6, 4}, {5, 4}, {3, 2}, {2, 1}}, {1, 4}, {6, 6}},
    {{{6, 3}, {5, 3}, {4, 3}, {2, 1}}, {1, 3}, {2, 2}},
    {{{6, 3}, {5, 3}, {4, 3}, {2, 1}}, {1, 3}, {6, 6}},
    {{{6, 4}, {5, 4}, {4, 3}, {2, 1}}, {1, 3}, {6, 6}},
    {{{6, 4}, {5, 4}, {4, 3}, {2, 1}}, {1, 3}, {2, 2}},
    {{{6, 5}, {5, 1}, {4, 3}, {3, 1}, {2, 1}}, {1}, {6, 6}},
    {{{6, 5}, {5, 1}, {4, 3}, {3, 1}, {2, 1}}, {1}, {2, 2}},
    {{{6, 5}, {5, 4}, {4, 1}, {3, 1}, {2, 1}}, {1}, {3, 3}},
    {{{6, 5}, {6, 4}, {3, 2}, {2, 1}}, {1, 4, 5}, {6, 6}},
    {{{6, 4}, {5, 4}, {3, 2}, {3, 1}}, {1, 2, 4}, {3, 3}},
    {{{6, 5}, {6, 4}, {3, 2}, {3, 1}}, {1, 2, 4, 5}, {3, 3}},
    {{{6, 5}, {6, 4}, {6, 3}, {2, 1}}, {1, 3, 4, 5}, {6, 6}},
    {{{6, 5}, {6, 4}, {3, 2}}, {1, 2, 4, 5}, {6, 6}},
    {{{6, 5}, {6, 4}, {6, 3}}, {1, 2, 3, 4, 5}, {6, 6}},
    {{{6, 5}, {6, 4}}, {1, 2, 3, 4, 5}, {6, 6}},
    {{{6, 4}, {5, 4}, {3, 2}}, {1, 2, 4}, {6, 6}},
    {{{6, 4}, {5, 4}, {3, 2}}, {1, 2, 4}, {3, 3}},
    {{{5, 4}, {4, 3}, {2, 1}}, {1, 3, 6}, {5, 5}},
    {{{6, 5}, {4, 3}}, {1, 2, 3, 5}, {6, 6}},
    {{{5, 4}, {4, 3}}, {1, 2, 3, 6}, {5, 5}},
    {{{6, 5}}, {1, 2, 3, 4, 5}, {6, 6}},
    {{}, {1, 2, 3, 4, 5, 6}, {6, 6}},
}};

// What the six-operator core computes, followed symbolically: each bus holds the set of operators
// whose output is in it; an operator reading a bus is modulated by all of them; writing a bus
// replaces its contents unless the add flag is set. Feedback: the last operator flagged as its
// input, closed by an operator flagged as its output.
struct CoreRouting
{
    std::set<Edge> edges;
    std::set<int> carriers;
    Edge feedback{0, 0};
};
CoreRouting routeThroughCore(int algorithm)
{
    CoreRouting r;
    std::array<std::set<int>, 3> bus; // 0: the voice output, never read
    int receiver = 0;
    for (int j = 0; j < 6; ++j)
    {
        const int op = 6 - j;
        const int flags = FmCore::operatorFlags(algorithm, j);
        const int out = flags & FmCore::kOutBusMask;
        const int in = (flags & FmCore::kInBusMask) >> 4;
        if (in != 0)
            for (int source : bus[static_cast<size_t>(in)]) r.edges.insert({source, op});
        if (out == 0)
            r.carriers.insert(op);
        else
        {
            if ((flags & FmCore::kAddFlag) == 0) bus[static_cast<size_t>(out)].clear();
            bus[static_cast<size_t>(out)].insert(op);
        }
        if (flags & FmCore::kFbIn) receiver = op;
        if ((flags & FmCore::kFbOut) && receiver != 0) r.feedback = {op, receiver};
    }
    return r;
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

std::string rgb(juce::Colour c) { return c.toDisplayString(false).toStdString(); }
} // namespace

TEST(Diagram, FourOperatorRoutingOfAllEightAlgorithms)
{
    const std::array<std::set<Edge>, 8> routing{{
        {{4, 3}, {3, 2}, {2, 1}},
        {{4, 2}, {3, 2}, {2, 1}},
        {{3, 2}, {4, 1}, {2, 1}},
        {{4, 3}, {3, 1}, {2, 1}},
        {{4, 3}, {2, 1}},
        {{4, 3}, {4, 2}, {4, 1}},
        {{4, 3}},
        {},
    }};
    for (int alg = 0; alg < 8; ++alg)
    {
        SCOPED_TRACE(alg);
        const auto d = vrdiagram::build(alg, 4, -1, openingArea);
        EXPECT_FALSE(d.sixOperators);
        EXPECT_EQ(d.title, "ALGORITHM " + std::to_string(alg + 1));
        EXPECT_EQ(d.arrows.size(), routing[static_cast<size_t>(alg)].size());
        EXPECT_EQ(edgesOf(d), routing[static_cast<size_t>(alg)]);
        EXPECT_EQ(d.feedback.kind, vrdiagram::Feedback::Kind::none);
        ASSERT_EQ(d.boxes.size(), 4u);
        for (const auto& b : d.boxes) EXPECT_EQ(b.fill, Fill::carrier);
        for (const auto& a : d.arrows)
        {
            EXPECT_EQ(a.start, box(d, a.from).centre);
            EXPECT_EQ(a.end, box(d, a.to).centre);
        }
    }
}

TEST(Diagram, FourOperatorGeometryAndSelection)
{
    const auto d = vrdiagram::build(0, 4, -1, openingArea);
    EXPECT_EQ(d.titleArea, (vrdiagram::Area{983, 501, 264, 25}));
    // Slots: OP4 on top, OP3 left, OP2 right, OP1 at the bottom, rows 38 apart at most.
    EXPECT_EQ(box(d, 4).centre, (vrdiagram::Point{1115.0f, 551.0f}));
    EXPECT_EQ(box(d, 3).centre, (vrdiagram::Point{1060.0f, 589.0f}));
    EXPECT_EQ(box(d, 2).centre, (vrdiagram::Point{1170.0f, 627.0f}));
    EXPECT_EQ(box(d, 1).centre, (vrdiagram::Point{1115.0f, 665.0f}));
    EXPECT_EQ(box(d, 4).label, "OP 4");
    EXPECT_EQ(d.footer, "Choose an algorithm to change operator routing.\n"
                        "Facade: knob = master volume; left -/+ = preset; other pairs = feedback / effect / balance.");
    EXPECT_EQ(d.footerArea, (vrdiagram::Area{981, 732, 268, 32}));

    // Voice-data order of the selection: OP4, OP2, OP3, OP1.
    const std::array<int, 4> selectedNumber{4, 2, 3, 1};
    for (int s = 0; s < 4; ++s)
        for (const auto& b : vrdiagram::build(3, 4, s, openingArea).boxes)
            EXPECT_EQ(b.fill == Fill::selected, b.number == selectedNumber[static_cast<size_t>(s)]) << s;

    // A short area: rows overlap upward.
    const auto shortOne = vrdiagram::build(0, 4, -1, {0, 0, 200, 100});
    EXPECT_LT(box(shortOne, 3).centre.y, box(shortOne, 4).centre.y);
    EXPECT_NEAR(box(shortOne, 3).centre.y - box(shortOne, 4).centre.y, -16.0f / 3.0f, 1e-4f);
}

TEST(Diagram, SixOperatorRoutingOfAll32AlgorithmsMatchesTheCoreAndThePublishedCharts)
{
    for (int alg = 0; alg < 32; ++alg)
    {
        SCOPED_TRACE("algorithm " + std::to_string(alg + 1));
        const auto& chart = dx7Routing[static_cast<size_t>(alg)];
        const auto core = routeThroughCore(alg);
        // The core's flags route as the charts say, so the picture can follow either.
        EXPECT_EQ(core.edges, chart.edges);
        EXPECT_EQ(core.carriers, chart.carriers);
        EXPECT_EQ(core.feedback, chart.feedback);

        const auto d = vrdiagram::build(alg, 6, -1, openingArea);
        EXPECT_TRUE(d.sixOperators);
        EXPECT_EQ(d.title, "DX7 ALGORITHM " + std::to_string(alg + 1));
        EXPECT_EQ(edgesOf(d), chart.edges);
        EXPECT_EQ(d.arrows.size(), chart.edges.size());
        for (const auto& a : d.arrows)
        {
            EXPECT_EQ(a.start, box(d, a.from).centre);
            EXPECT_EQ(a.end, box(d, a.to).centre);
        }
        ASSERT_EQ(d.boxes.size(), 6u);
        for (const auto& b : d.boxes)
            EXPECT_EQ(b.fill, chart.carriers.count(b.number) ? Fill::carrier : Fill::modulator) << b.label;

        const auto& fb = d.feedback;
        EXPECT_EQ(Edge(fb.from, fb.to), chart.feedback);
        // The mark is drawn right after the arrows into the operators computed up to the one that
        // sends it (OP6 first, OP1 last), before the arrows into the later ones.
        for (size_t k = 0; k < d.arrows.size(); ++k)
            EXPECT_EQ(k < fb.afterArrows, d.arrows[k].to >= fb.from) << "arrow " << k;
        if (chart.feedback.first == chart.feedback.second)
        {
            const auto c = box(d, fb.from).centre;
            EXPECT_EQ(fb.kind, vrdiagram::Feedback::Kind::loop);
            EXPECT_EQ(fb.x, c.x - 32.0f);
            EXPECT_EQ(fb.y, c.y - 19.0f);
            EXPECT_EQ(fb.width, 64.0f);
            EXPECT_EQ(fb.height, 38.0f);
        }
        else
        {
            EXPECT_EQ(fb.kind, vrdiagram::Feedback::Kind::arrow);
            EXPECT_EQ(fb.start, (vrdiagram::Point{box(d, fb.from).centre.x + 25.0f, box(d, fb.from).centre.y}));
            EXPECT_EQ(fb.end, (vrdiagram::Point{box(d, fb.to).centre.x + 25.0f, box(d, fb.to).centre.y}));
        }
    }
}

TEST(Diagram, SixOperatorGeometryAndSelection)
{
    const auto d = vrdiagram::build(0, 6, -1, openingArea);
    // Two columns 135 apart, OP6, OP4, OP2 on the left; rows (261 - 25 - 45) / 3 apart.
    const float x0 = 1038.0f, y0 = 550.0f, pitch = 191.0f / 3.0f;
    for (int i = 0; i < 6; ++i)
    {
        const auto& b = box(d, 6 - i);
        EXPECT_EQ(b.label, "OP " + std::to_string(6 - i));
        EXPECT_FLOAT_EQ(b.centre.x, x0 + 135.0f * static_cast<float>(i % 2));
        EXPECT_FLOAT_EQ(b.centre.y, y0 + pitch * static_cast<float>(i / 2));
    }
    EXPECT_EQ(d.footer, "6 operators / 16 voices");
    EXPECT_EQ(d.footerArea, (vrdiagram::Area{983, 742, 264, 20}));

    // The selection wins over the modulator colour.
    const auto selected = vrdiagram::build(0, 6, 0, openingArea);
    EXPECT_EQ(box(selected, 6).fill, Fill::selected);
    EXPECT_EQ(box(selected, 5).fill, Fill::modulator);
    EXPECT_EQ(box(vrdiagram::build(0, 6, 5, openingArea), 1).fill, Fill::selected);

    // Rows never come closer than 30 pixels.
    const auto shortOne = vrdiagram::build(0, 6, -1, {0, 0, 280, 90});
    EXPECT_EQ(box(shortOne, 4).centre.y - box(shortOne, 6).centre.y, 30.0f);
}

namespace
{
// Paints the window's diagram for the current state into an image at twice the size, on the panel
// colour, as the window's paint does when an operator is selected.
juce::Image paintDiagram(pagestest::PagesWindow& w)
{
    const auto area = w.inspect().diagramRect() = juce::Rectangle<int>(975, 493, 280, 277);
    juce::Image image(juce::Image::ARGB, area.getWidth() * 2, area.getHeight() * 2, true);
    juce::Graphics g(image);
    g.fillAll(vrpalette::panel);
    g.addTransform(juce::AffineTransform::scale(2.0f).translated(-2.0f * static_cast<float>(area.getX()),
                                                                 -2.0f * static_cast<float>(area.getY())));
    w.editor->drawDiagram(g);
    return image;
}

// The pixel at window point p of an image painted by paintDiagram.
juce::Colour at(const juce::Image& image, vrdiagram::Point p)
{
    return image.getPixelAt(static_cast<int>(std::floor((p.x - 975.0f) * 2.0f)), static_cast<int>(std::floor((p.y - 493.0f) * 2.0f)));
}

// Inside a box, left of its label.
juce::Colour boxColour(const juce::Image& image, const vrdiagram::Diagram& d, int number)
{
    const auto c = box(d, number).centre;
    return at(image, {c.x - 21.0f, c.y});
}

const juce::Colour modulatorGrey{0xff809592};
} // namespace

TEST(Diagram, PaintedSixOperatorAlgorithms1And4And32)
{
    pagestest::PagesWindow w;
    w.show({1, 0, 5});

    // Algorithm 1, OP1 selected.
    edtest::automate(w.p(), "dx134", 0.0f);
    auto image = paintDiagram(w);
    auto d = vrdiagram::build(0, 6, 5, openingArea);
    for (int op : {6, 5, 4, 2}) EXPECT_TRUE(near(boxColour(image, d, op), modulatorGrey)) << op << " " << rgb(boxColour(image, d, op));
    EXPECT_TRUE(near(boxColour(image, d, 3), vrpalette::teal)) << rgb(boxColour(image, d, 3));
    EXPECT_TRUE(near(boxColour(image, d, 1), vrpalette::gold)) << rgb(boxColour(image, d, 1));
    const auto op6 = box(d, 6).centre;
    EXPECT_TRUE(near(at(image, {op6.x, op6.y - 19.0f}), vrpalette::gold, 8)) << "the feedback ellipse";
    const auto arrowMiddle = at(image, {op6.x + 67.5f, op6.y});
    EXPECT_TRUE(near(arrowMiddle, vrpalette::panel.interpolatedWith(vrpalette::teal, 0.65f), 8)) << rgb(arrowMiddle);
    // Each operator's arrows, then its feedback mark: the loop around OP6 comes before OP5's arrow
    // from OP6, which crosses it on the loop's right and lies over it there.
    const auto crossing = at(image, {op6.x + 32.0f, op6.y});
    EXPECT_TRUE(near(crossing, vrpalette::gold.interpolatedWith(vrpalette::teal, 0.65f), 8)) << rgb(crossing);

    // Algorithm 4, OP6 selected: the feedback runs from OP4 back to OP6 along the boxes' right edges.
    edtest::automate(w.p(), "dx134", 3.0f);
    w.inspect().selectedOp() = 0;
    image = paintDiagram(w);
    d = vrdiagram::build(3, 6, 0, openingArea);
    EXPECT_TRUE(near(boxColour(image, d, 6), vrpalette::gold));
    EXPECT_TRUE(near(boxColour(image, d, 4), vrpalette::teal));
    EXPECT_TRUE(near(boxColour(image, d, 1), vrpalette::teal));
    EXPECT_TRUE(near(boxColour(image, d, 5), modulatorGrey));
    const auto op4 = box(d, 4).centre;
    const vrdiagram::Point between{op6.x + 25.0f, (op6.y + op4.y) / 2.0f};
    EXPECT_TRUE(near(at(image, between), vrpalette::gold, 8)) << rgb(at(image, between));
    EXPECT_TRUE(near(at(image, {between.x + 2.0f, between.y}), vrpalette::panel)) << "a thin line";
    EXPECT_TRUE(near(at(image, {op6.x, op6.y - 19.0f}), vrpalette::panel)) << "no ellipse";

    // Algorithm 32 on the TX816 profile, from the selected module's voice: six carriers, a loop
    // around OP6, no arrow anywhere.
    w.show({2, 0, -1, 1, 3});
    edtest::automate(w.p(), "tx3_v134", 31.0f);
    image = paintDiagram(w);
    d = vrdiagram::build(31, 6, -1, openingArea);
    for (int op = 1; op <= 6; ++op) EXPECT_TRUE(near(boxColour(image, d, op), vrpalette::teal)) << op;
    EXPECT_TRUE(near(at(image, {op6.x, op6.y - 19.0f}), vrpalette::gold, 8));
    int stray = 0;
    for (float y = op6.y - 24.0f; y < box(d, 1).centre.y + 14.0f; y += 0.5f)
        for (float x = 975.0f; x < 1255.0f; x += 0.5f)
        {
            const bool inBox = std::any_of(d.boxes.begin(), d.boxes.end(), [&](const vrdiagram::Box& b) {
                return std::abs(x - b.centre.x) <= 26.0f && std::abs(y - b.centre.y) <= 13.0f;
            });
            const bool onLoop = std::abs(x - op6.x) <= 34.0f && std::abs(y - op6.y) <= 21.0f;
            if (!inBox && !onLoop && !near(at(image, {x, y}), vrpalette::panel)) ++stray;
        }
    EXPECT_EQ(stray, 0) << "pixels of an arrow";
}

TEST(Diagram, PaintedFourOperatorAlgorithm)
{
    pagestest::PagesWindow w;
    w.show({0, 0, 1}); // OP2 selected
    edtest::automate(w.p(), "p0_v52", 4.0f); // algorithm 5: OP4 -> OP3, OP2 -> OP1
    const auto image = paintDiagram(w);
    const auto d = vrdiagram::build(4, 4, 1, openingArea);
    EXPECT_TRUE(near(boxColour(image, d, 2), vrpalette::gold));
    for (int op : {4, 3, 1}) EXPECT_TRUE(near(boxColour(image, d, op), vrpalette::teal)) << op;
    const auto a = box(d, 4).centre, b = box(d, 3).centre;
    const auto middle = at(image, {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f});
    EXPECT_TRUE(near(middle, vrpalette::panel.interpolatedWith(vrpalette::teal, 0.7f), 12)) << rgb(middle);
    const auto c = box(d, 2).centre, e = box(d, 4).centre;
    EXPECT_TRUE(near(at(image, {(c.x + e.x) / 2.0f, (c.y + e.y) / 2.0f}), vrpalette::panel)) << "no OP4 -> OP2 arrow";
}
