// Following the processor: the 30 Hz tick that refreshes what changed behind the window's back, the
// preset lists of each engine profile, the rack-module list and the effect-time control.
#include "VrEditor.h"

void VrEditor::timerCallback() {}

void VrEditor::refreshBank(bool) {}

void VrEditor::refreshModule() {}

void VrEditor::refreshEffectTime() {}

void VrEditor::stepPreset(int) {}
