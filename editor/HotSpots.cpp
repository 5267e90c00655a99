// Clicks on the front-panel picture: the audition chord, panic, page switch and the step row under
// the LCD. Regions are fractions of the picture's width (u) and height (v); every bound is strict.
#include "VrEditor.h"

#include <algorithm>

void VrEditor::mouseDown(const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo(this).getPosition();
    const int px = position.x, py = position.y;
    const int fx = facadeRect.getX(), fy = facadeRect.getY(), fw = facadeRect.getWidth(), fh = facadeRect.getHeight();
    if (px < fx || px >= fx + fw || py < fy || py >= fy + fh) return;

    const float u = static_cast<float>(px - fx) / static_cast<float>(fw);
    const float v = static_cast<float>(py - fy) / static_cast<float>(fh);

    if (0.57f < u && u < 0.62f && v < 0.2f) // START: audition chord
    {
        processorRef.keyboardState.noteOn(1, 60, 0.8f);
        processorRef.keyboardState.noteOn(1, 64, 0.7f);
        processorRef.keyboardState.noteOn(1, 67, 0.7f);
        auditionHeld = true;
    }
    else if (0.52f < u && u < 0.57f && v < 0.2f) // STOP/CONT: panic
    {
        processorRef.panicRequested.exchange(true);
    }
    else if (0.65f < u && u < 0.7f) // edit buttons: OPERATORS at the top, MODULATION below
    {
        page = v < 0.22f ? 0 : 1;
        rebuildFields();
    }
    else if (0.426f < u && u < 0.627f && 0.31f < v && v < 0.42f) // the eight -/+ buttons under the LCD
    {
        const int slot = std::clamp(static_cast<int>((u - 0.426f) / 0.201f * 8.0f), 0, 7);
        const int step = slot % 2 == 0 ? -1 : 1;
        if (slot < 2)
        {
            stepPreset(step);
            return;
        }
        const juce::String parameterId = slot < 4   ? (isDX() ? dxId(135) : VrProcessor::id(voiceSlot, 'v', 53))
                                         : slot < 6 ? juce::String("fxProgram")
                                                    : juce::String("fxBalance");
        if (const auto* value = processorRef.parameters.getRawParameterValue(parameterId))
            processorRef.setValue(parameterId, value->load() + static_cast<float>(step)); // the range limits it
    }
}

void VrEditor::mouseUp(const juce::MouseEvent&)
{
    if (!auditionHeld) return;
    processorRef.keyboardState.allNotesOff(1);
    auditionHeld = false;
}
