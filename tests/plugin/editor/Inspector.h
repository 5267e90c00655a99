// The editor tests' view of the window: references to its controls and state, found by name, so a
// test can drive the window as a person would and read what it shows.
#pragma once

#include "VrEditor.h"

// Gives tests direct references into a live window, so what they read is the window's current
// state and what they write changes it at once. It holds nothing but a reference to the editor,
// and copies of it act on the same window. Assigning a plain value such as the page number runs no
// editor code, so a test that changes one calls the editor's resized() before checking positions.
struct VrEditorInspector
{
    // Bound when the inspector is created and never rebound, so the editor must outlive the
    // inspector and every reference taken through it.
    VrEditor& e;

    VrProcessor& processor() { return e.processorRef; }
    juce::Image& facade() { return e.facade; }
    juce::Slider& masterVolume() { return e.masterVolume; }
    VrEditor::FacadeButton& previousPreset() { return e.previousPreset; }
    VrEditor::FacadeButton& nextPreset() { return e.nextPreset; }
    juce::MidiKeyboardComponent& keyboard() { return e.keyboard; }
    VrEditor::Wheel& pitchWheel() { return e.pitchWheel; }
    VrEditor::Wheel& modWheel() { return e.modWheel; }
    juce::ComboBox& engineSelector() { return e.engineSelector; }
    juce::ComboBox& presetSelector() { return e.presetSelector; }
    juce::ComboBox& effectSelector() { return e.effectSelector; }
    juce::Label& presetLcd() { return e.presetLcd; }
    juce::Label& statusLabel() { return e.statusLabel; }
    juce::Label& effectTitle() { return e.effectTitle; }
    juce::Label& timeLabel() { return e.timeLabel; }
    juce::Label& balanceLabel() { return e.balanceLabel; }
    juce::Label& effectVolumeLabel() { return e.effectVolumeLabel; }
    juce::TextButton& importButton() { return e.importButton; }
    juce::TextButton& exportButton() { return e.exportButton; }
    juce::TextButton& saveButton() { return e.saveButton; }
    juce::TextButton& openButton() { return e.openButton; }
    juce::TextButton& panicButton() { return e.panicButton; }
    juce::TextButton& exportBanksButton() { return e.exportBanksButton; }
    juce::TextButton& operatorsTab() { return e.operatorsTab; }
    juce::TextButton& modulationTab() { return e.modulationTab; }
    juce::TextButton& dxExtendedTab() { return e.dxExtendedTab; }
    juce::TextButton& txRackTab() { return e.txRackTab; }
    juce::ComboBox& moduleSelector() { return e.moduleSelector; }
    juce::ComboBox& modulePreset() { return e.modulePreset; }
    juce::ComboBox& dxExtendedPage() { return e.dxExtendedPage; }
    juce::ToggleButton& dxExtendedToggle() { return e.dxExtendedToggle; }
    juce::ToggleButton& dxFractionalToggle() { return e.dxFractionalToggle; }
    // Counts from 0. A negative index turns into a huge size_t, so at() throws for it just as it
    // does for one past the end.
    juce::TextButton& operatorButton(int i) { return e.operatorButtons.at(static_cast<size_t>(i)); }
    juce::TextButton& allButton() { return e.allButton; }
    juce::TextButton& resetAllButton() { return e.resetAllButton; }
    juce::ToggleButton& filterToggle() { return e.filterToggle; }
    juce::ToggleButton& monoLegatoToggle() { return e.monoLegatoToggle; }
    juce::ToggleButton& portamentoToggle() { return e.portamentoToggle; }
    juce::ToggleButton& bypassToggle() { return e.bypassToggle; }
    juce::Slider& effectTime() { return e.effectTime; }
    juce::Slider& effectBalance() { return e.effectBalance; }
    juce::Slider& effectVolume() { return e.effectVolume; }
    juce::ComboBox& effectModel() { return e.effectModel; }

    // The owning list itself: clearing it destroys the fields, and references to their labels or
    // sliders dangle. The layout tests fill it with blank fields, call resized() and read back the
    // grid.
    std::vector<std::unique_ptr<VrEditor::Field>>& fields() { return e.fields; }
    std::vector<vr::Patch>& voiceList() { return e.voiceList; }
    std::vector<dx7::Patch>& dxList() { return e.dxList; }
    std::vector<tx816::Rack>& rackList() { return e.rackList; }
    // The 11 is part of the type, so this stops compiling if the editor's array changes length.
    std::array<std::vector<vr::Patch>, 11>& modelLists() { return e.modelLists; }
    dx7::Patch& shownDXPatch() { return e.shownDXPatch; }
    tx816::Rack& shownRack() { return e.shownRack; }
    vr::Patch& shownPatch() { return e.shownPatch; }
    std::unique_ptr<juce::FileChooser>& chooser() { return e.chooser; }
    int& listedProfile() { return e.listedProfile; }
    int& selectedModule() { return e.selectedModule; }
    int& presetIndex() { return e.presetIndex; }
    int& voiceSlot() { return e.voiceSlot; }
    // -1 selects the ALL view; 0 and up pick a single operator.
    int& selectedOp() { return e.selectedOp; }
    int& page() { return e.page; }
    bool& auditionHeld() { return e.auditionHeld; }
    juce::Rectangle<int>& facadeRect() { return e.facadeRect; }
    juce::Rectangle<int>& contentRect() { return e.contentRect; }
    // Hangs from the right of the content panel: with the panel at 20, 493, 1240, 277 its left
    // edge is 20 + 1240 - 285 = 975, its width 280.
    juce::Rectangle<int>& diagramRect() { return e.diagramRect; }
    int& shownFxProgram() { return e.shownFxProgram; }
    int& shownFxModel() { return e.shownFxModel; }
    juce::TooltipWindow& tooltips() { return e.tooltips; }

    // Runs the timer's work immediately on the calling thread, so a test needs neither a message
    // loop nor a wait for the interval.
    void tick() { e.timerCallback(); }
    bool timerRunning() const { return e.isTimerRunning(); }
    int timerInterval() const { return e.getTimerInterval(); }
};
