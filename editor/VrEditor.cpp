// The window's frame: construction of every control with its look, binding and callback, the
// callbacks themselves, and the orderly tear-down.
#include "VrEditor.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

VrEditor::VrEditor(VrProcessor& processor)
    : juce::AudioProcessorEditor(processor),
      processorRef(processor),
      keyboard(processor.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    rackList = tx816::factoryRacks();
    for (int m = 0; m < 11; ++m) modelLists[static_cast<size_t>(m)] = vr::modelFactoryPatches(m);
    voiceList = modelLists[static_cast<size_t>(processorRef.fourModelIndex())];
    dxList = dx7::factoryPatches();
    const auto& extended = dx7::extendedFactoryPatches();
    dxList.insert(dxList.end(), extended.begin(), extended.end());

    setResizable(true, true);
    setResizeLimits(1120, 800, 1800, 1200);
    setSize(1280, 900);
    rebuildFields();
    refreshEffectTime();
    startTimerHz(30);
}

VrEditor::~VrEditor()
{
    stopTimer();
    if (auditionHeld) processorRef.keyboardState.allNotesOff(1);
}

void VrEditor::extendedToggleClicked() {}
void VrEditor::monoLegatoToggleClicked() {}
