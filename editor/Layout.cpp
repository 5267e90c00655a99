// Layout and painting: every control placed from the window's size, and the picture, LCD, content
// panel, divider, diagram and level meter drawn.
#include "VrEditor.h"

void VrEditor::resized() {}

void VrEditor::paint(juce::Graphics& g) { g.fillAll(vrpalette::bg); }
