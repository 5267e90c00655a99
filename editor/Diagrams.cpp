// The algorithm diagrams: which operator modulates which, the feedback loop and the operator being
// edited, for four- and six-operator voices, painted from the diagram's data.
#include "AlgorithmDiagram.h"
#include "VrEditor.h"

#include <algorithm>
#include <cstddef>

namespace
{
juce::Rectangle<int> toRectangle(const vrdiagram::Area& a) { return {a.x, a.y, a.width, a.height}; }
juce::Point<float> toPoint(const vrdiagram::Point& p) { return {p.x, p.y}; }

juce::Colour fillOf(vrdiagram::Fill fill)
{
    switch (fill)
    {
    case vrdiagram::Fill::selected: return vrpalette::gold;
    case vrdiagram::Fill::modulator: return juce::Colour(0xff809592);
    // A carrier leaves the switch and takes the final return, which also gives a colour for a
    // value outside the enum.
    case vrdiagram::Fill::carrier: break;
    }
    return vrpalette::teal;
}

// Paint order decides what covers what: arrows run from centre to centre, so the boxes must be
// filled after them to hide their ends, and each label after its own box.
void paintDiagram(juce::Graphics& g, const vrdiagram::Diagram& d)
{
    g.setColour(vrpalette::teal);
    g.setFont(juce::Font(15.0f));
    g.drawText(d.title, toRectangle(d.titleArea), juce::Justification::centred, true);

    const float thickness = d.sixOperators ? 1.3f : 1.5f;
    const float headWidth = d.sixOperators ? 5.0f : 6.0f;
    const float headLength = d.sixOperators ? 4.0f : 5.0f;
    // Draws the arrows from first up to but not including end, so equal bounds draw nothing. The
    // colour is set on each call because the gold of the feedback mark is set between the two
    // calls.
    const auto drawArrows = [&](std::size_t first, std::size_t end) {
        g.setColour(vrpalette::teal.withAlpha(d.sixOperators ? 0.65f : 0.7f));
        for (std::size_t a = first; a < end; ++a)
            g.drawArrow({toPoint(d.arrows[a].start), toPoint(d.arrows[a].end)}, thickness, headWidth, headLength);
    };

    // The arrows up to the operator that sends the feedback, its mark, then the remaining arrows.
    const auto& fb = d.feedback;
    // Without feedback the first call draws the whole list and the second nothing. With five
    // arrows and afterArrows 2, arrows 0 and 1 go under the mark and 2 to 4 over it. The minimum
    // keeps the index inside the list.
    const std::size_t split = fb.kind == vrdiagram::Feedback::Kind::none ? d.arrows.size()
                                                                         : std::min(fb.afterArrows, d.arrows.size());
    drawArrows(0, split);
    g.setColour(vrpalette::gold);
    if (fb.kind == vrdiagram::Feedback::Kind::loop)
        g.drawEllipse(fb.x, fb.y, fb.width, fb.height, 1.5f);
    else if (fb.kind == vrdiagram::Feedback::Kind::arrow)
        g.drawArrow({toPoint(fb.start), toPoint(fb.end)}, 1.5f, 5.0f, 4.0f);
    drawArrows(split, d.arrows.size());

    g.setFont(juce::Font(15.0f));
    for (const auto& box : d.boxes)
    {
        // The data holds centres, the rectangle wants its top left corner: a centre at (100, 50)
        // gives a box from (75, 38) to (125, 62).
        const juce::Rectangle<float> r(box.centre.x - vrdiagram::boxWidth / 2.0f, box.centre.y - vrdiagram::boxHeight / 2.0f,
                                       vrdiagram::boxWidth, vrdiagram::boxHeight);
        g.setColour(fillOf(box.fill));
        g.fillRoundedRectangle(r, vrdiagram::boxCorner);
        g.setColour(vrpalette::bg);
        g.drawText(box.label, r, juce::Justification::centred, true);
    }

    g.setFont(juce::Font(11.0f));
    if (d.sixOperators)
    {
        g.setColour(vrpalette::ink);
        g.drawText(d.footer, toRectangle(d.footerArea), juce::Justification::centred, true);
    }
    else
    {
        g.setColour(vrpalette::ink.withAlpha(0.7f));
        // This help text may wrap to three lines, unlike the single line of the voice count above.
        g.drawFittedText(d.footer, toRectangle(d.footerArea), juce::Justification::centred, 3, 0.0f);
    }
}

vrdiagram::Area areaOf(const juce::Rectangle<int>& r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }
} // namespace

void VrEditor::drawDiagram(juce::Graphics& g)
{
    if (isDX())
    {
        drawDXDiagram(g);
        return;
    }
    const int algorithm = processorRef.patch(voiceSlot).data[52];
    paintDiagram(g, vrdiagram::build(algorithm, 4, selectedOp, areaOf(diagramRect)));
}

void VrEditor::drawDXDiagram(juce::Graphics& g)
{
    // The algorithm byte counts from 0, as build expects; the LCD line in paint reads the same
    // byte and adds 1 for display.
    const int algorithm = currentDXPatch().data[134];
    paintDiagram(g, vrdiagram::build(algorithm, 6, selectedOp, areaOf(diagramRect)));
}
