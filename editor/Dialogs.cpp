// The file dialogs: import of SysEx and rack files, export of the current voice or rack, session
// files and the factory-bank archive.
#include "VrEditor.h"

void VrEditor::chooseImport() {}
void VrEditor::chooseExport() {}
void VrEditor::chooseSession(bool) {}
void VrEditor::chooseExportBanks() {}
void VrEditor::importFile(const juce::File&) {}
void VrEditor::exportToFile(const juce::File&, const juce::MemoryBlock&, bool) {}
void VrEditor::saveSessionTo(const juce::File&) {}
void VrEditor::openSessionFrom(const juce::File&) {}
void VrEditor::exportBanksTo(const juce::File&) {}
