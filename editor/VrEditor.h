// The plug-in window: the front-panel picture with its invisible hot-spots, LCD and wheels, the
// on-screen keyboard, the preset and engine selectors, the pages of parameter fields with their
// algorithm diagrams, the effect row, the file dialogs and the status line. It holds a reference to
// the processor, reaches it through parameters, loaders and a few atomics, and follows it with a
// 30 Hz timer.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "VrProcessor.h"
#include "fourop/Patch.h"
#include "rack/Rack.h"
#include "sixop/Patch.h"

#include <array>
#include <memory>
#include <vector>

// The window's palette.
namespace vrpalette
{
inline const juce::Colour bg{0xff15191c};
inline const juce::Colour panel{0xff20262b};
inline const juce::Colour teal{0xff55c5bf};
inline const juce::Colour gold{0xffe9b943};
inline const juce::Colour ink{0xffe1e5df};
} // namespace vrpalette

class VrEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VrEditor(VrProcessor& processor);
    ~VrEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // An LCD-styled combo box: green glass, dark ink, monospaced bold text.
    struct LCDLook : juce::LookAndFeel_V4
    {
        juce::Font getPopupMenuFont() override;
        void drawComboBox(juce::Graphics& g, int width, int height, bool buttonDown, int buttonX, int buttonY,
                          int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont(juce::ComboBox& box) override;
        void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    };

    // Draws nothing: the knob printed on the picture shows through.
    struct VolumeLook : juce::LookAndFeel_V4
    {
        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };

    // Thin horizontal sliders: a line, a value line and a small round thumb.
    struct ThinLook : juce::LookAndFeel_V4
    {
        void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                              juce::Slider& slider) override;
    };

    // A ridged pitch or modulation wheel; the pitch wheel springs back to its centre on release.
    struct Wheel : juce::Slider
    {
        void mouseUp(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override;
        bool springBack = false;
    };

    // An invisible, clickable button over a printed button of the picture.
    struct FacadeButton : juce::Button
    {
        explicit FacadeButton(const juce::String& name) : juce::Button(name) {}
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    };

    // One parameter row of a page: a caption above a slider bound to its parameter.
    struct Field
    {
        juce::Label label;
        juce::Slider slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    // Parameter pages.
    void rebuildFields();
    void addField(const juce::String& label, const juce::String& parameterId);
    juce::String dxId(int index) const;
    bool isDX() const;
    dx7::Patch currentDXPatch() const;
    void refreshPerformance();
    void selectTab(int newPage);

    // Algorithm diagrams, drawn into diagramRect.
    void drawDiagram(juce::Graphics& g);
    void drawDXDiagram(juce::Graphics& g);

    // Synchronisation with the processor and the preset lists.
    void refreshBank(bool force);
    void refreshModule();
    void refreshEffectTime();
    void stepPreset(int delta);

    // File dialogs, and the work each one does with the file the user chose (callable without a
    // dialog, so the same code runs from tests).
    void chooseImport();
    void chooseExport();
    void chooseSession(bool save);
    void chooseExportBanks();
    void importFile(const juce::File& file);
    void exportToFile(const juce::File& chosen, const juce::MemoryBlock& bytes, bool rack);
    void saveSessionTo(const juce::File& chosen);
    void openSessionFrom(const juce::File& file);
    void exportBanksTo(const juce::File& chosen);

private:
    friend struct VrEditorInspector; // the editor tests' view of the window's state

    void timerCallback() override;

    // Frame (construction, callbacks, looks, layout and painting).
    void engineChanged();       // a profile chosen in the engine selector
    void presetChanged();       // a preset chosen in the preset selector
    void presetRenamed();       // the LCD name edited
    void showOperator(int op);  // an operator button (0..5) or ALL (-1) clicked
    void moduleChanged();       // a rack module chosen
    void modulePresetChanged(); // a factory voice chosen for the selected rack module
    static const juce::Colour lcdGlass, lcdInk; // the LCD's green glass and dark ink

    // Pages and diagrams. The two toggle callbacks are wired by the constructor.
    void extendedToggleClicked();   // "Use extended voice data" clicked
    void monoLegatoToggleClicked(); // "Mono / Legato" clicked

    // Tells the user's own clicks on a toggle bound to a parameter from the clicks its attachment
    // sends when the parameter changes elsewhere (a loader, the host, a restored state). Listening
    // after the attachment, it hears a click first: on the user's click the parameter still holds
    // the old state, on an echo it already holds the new one.
    class UserClickWatch : public juce::Button::Listener
    {
    public:
        // Listens to button again, as its last listener, for clicks that should change parameter.
        void watch(juce::Button& button, const juce::RangedAudioParameter* parameter);
        // Whether the latest click came from the user; asking clears the answer.
        bool takeUserClick();

    private:
        void buttonClicked(juce::Button* button) override;
        const juce::RangedAudioParameter* watched = nullptr;
        bool userClick = false;
    };
    void watchUserClicks();           // puts the two watches below after the toggles' attachments
    UserClickWatch extendedClicks;    // on "Use extended voice data"
    UserClickWatch monoLegatoClicks;  // on "Mono / Legato"

    // The window's size limits. A host that ignores them gets the layout of the smallest size, of
    // which it shows what fits.
    static constexpr int minimumWidth = 1120, minimumHeight = 800, maximumWidth = 1800, maximumHeight = 1200;
    juce::Rectangle<int> layoutBounds() const; // the area laid out: the window, at least the smallest size
    juce::Rectangle<int> meterArea() const;    // the level meter's full length

    // A page rebuild waits while the user drags one of the page's fields: destroying the field would
    // leave its parameter's change gesture open in the host. The first tick after the drag rebuilds.
    bool fieldBeingDragged() const;
    bool rebuildPending = false;
    // Ends the change gesture of every bound slider still being dragged when the window closes.
    void endDragsCutShort();

    // Synchronisation, preset lists and hot-spots.
    juce::String currentName() const;           // the current rack's or voice's name, as the LCD shows it
    int rawInt(const char* parameterId) const; // a parameter's plain value, truncated

    // File dialogs.
    using Bytes = std::vector<std::uint8_t>;
    void launchChooser(const juce::String& title, const juce::File& initial, const juce::String& patterns, bool save,
                       std::function<void(VrEditor&, const juce::File&)> completion);
    void importRackFile(const Bytes& bytes);
    void importVoiceFile(const Bytes& bytes);
    void showImported(int firstImported, const juce::String& message);
    bool refusesHiddenOverwrite(const juce::File& chosen, const juce::File& written);
    void showStatus(const juce::String& text);

    VrProcessor& processorRef;
    ThinLook thinLook;
    juce::Image facade;
    VolumeLook volumeLook;
    juce::Slider masterVolume;
    FacadeButton previousPreset{"Previous preset"};
    FacadeButton nextPreset{"Next preset"};
    juce::MidiKeyboardComponent keyboard;
    Wheel pitchWheel;
    Wheel modWheel;
    LCDLook lcdLook;
    juce::ComboBox engineSelector;
    juce::ComboBox presetSelector;
    juce::ComboBox effectSelector;
    juce::Label presetLcd;
    juce::Label statusLabel;
    juce::Label effectTitle;
    juce::Label timeLabel, balanceLabel, effectVolumeLabel;
    juce::TextButton importButton{"Import .syx"}, exportButton{"Export .syx"}, saveButton{"Save"},
        openButton{"Open"}, panicButton{"PANIC"}, exportBanksButton{"Export banks"};
    juce::TextButton operatorsTab{"OPERATORS"}, modulationTab{"MODULATION"}, dxExtendedTab{"DX7S / II"},
        txRackTab{"TX816 RACK"};
    juce::ComboBox moduleSelector;
    juce::ComboBox modulePreset;
    juce::ComboBox dxExtendedPage;
    juce::ToggleButton dxExtendedToggle{"Use extended voice data"}, dxFractionalToggle{"Use fractional curves"};
    std::array<juce::TextButton, 6> operatorButtons;
    juce::TextButton allButton{"ALL"};
    juce::TextButton resetAllButton{"Reset ALL"};
    juce::ToggleButton filterToggle{"Low-pass filter enabled"}, monoLegatoToggle{"Mono / Legato"},
        portamentoToggle{"Portamento enabled"};
    juce::ToggleButton bypassToggle{"Bypass"};
    juce::Slider effectTime, effectBalance, effectVolume;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fxProgramAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> fxTimeAttachment, fxBalanceAttachment,
        fxVolumeAttachment, gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment, filterAttachment,
        monoLegatoAttachment, portamentoAttachment, dxExtendedAttachment, dxFractionalAttachment;
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<vr::Patch> voiceList;
    std::vector<dx7::Patch> dxList;
    dx7::Patch shownDXPatch;
    int listedProfile = -1;
    int selectedModule = 0;
    tx816::Rack shownRack;
    std::vector<tx816::Rack> rackList;
    std::array<std::vector<vr::Patch>, 11> modelLists;
    vr::Patch shownPatch;
    std::unique_ptr<juce::FileChooser> chooser;
    int presetIndex = 0;
    int voiceSlot = 0;
    int selectedOp = -1;
    int page = 0;
    bool auditionHeld = false;
    juce::Rectangle<int> facadeRect, contentRect, diagramRect;
    juce::ComboBox effectModel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fxModelAttachment;
    int shownFxProgram = -1, shownFxModel = -1;

    // The front-panel picture scaled to facadeRect at the display's pixel scale, made once per size,
    // so that the 30 Hz repaint copies it instead of scaling the whole picture again.
    juce::Image scaledFacade;

    // Shows the tooltips of the window's controls.
    juce::TooltipWindow tooltips{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VrEditor)
};
