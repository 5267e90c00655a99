// Clicks on the front-panel picture: the audition chord, panic, page switch and the step row under
// the LCD.
#include "VrEditor.h"

void VrEditor::mouseDown(const juce::MouseEvent&) {}

void VrEditor::mouseUp(const juce::MouseEvent&) {}
