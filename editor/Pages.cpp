// The pages of parameter fields: which fields each engine profile, page, operator, sub-page and rack
// module shows, and how each field is built and bound.
#include "VrEditor.h"

void VrEditor::rebuildFields() { fields.clear(); }

void VrEditor::addField(const juce::String&, const juce::String&) {}

juce::String VrEditor::dxId(int index) const
{
    if (processorRef.engineIndex() == 2) return VrProcessor::txId(selectedModule, "v" + juce::String(index));
    return "dx" + juce::String(index);
}

bool VrEditor::isDX() const
{
    const int profile = processorRef.engineIndex();
    return profile == 1 || profile == 2;
}

dx7::Patch VrEditor::currentDXPatch() const
{
    if (processorRef.engineIndex() == 2) return processorRef.txRack().layers[static_cast<size_t>(selectedModule)].voice;
    return processorRef.dxPatch();
}

void VrEditor::refreshPerformance() {}

void VrEditor::selectTab(int newPage)
{
    page = newPage;
    rebuildFields();
}
