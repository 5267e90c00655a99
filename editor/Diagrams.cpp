// The algorithm diagrams: which operator modulates which, the feedback loop and the operator being
// edited, for four- and six-operator voices.
#include "VrEditor.h"

void VrEditor::drawDiagram(juce::Graphics& g)
{
    if (isDX()) drawDXDiagram(g);
}

void VrEditor::drawDXDiagram(juce::Graphics&) {}
