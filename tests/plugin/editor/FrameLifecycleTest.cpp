// The window's life: its size and limits, the on-screen keyboard, the tooltip window, and closing
// the window, which must release every key the window holds and leave the processor clean.
#include "FrameSupport.h"

namespace
{
// Puts the window on the desktop, as a host shows it.
void show(juce::Component& window)
{
    if (!window.isOnDesktop()) window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);
}

// Presses a key of the on-screen keyboard with the mouse and keeps it held. The window is shown
// first: the keyboard only takes presses on keys it can be seen to own.
void pressKey(juce::MidiKeyboardComponent& keyboard, int note)
{
    show(*keyboard.getTopLevelComponent());
    const auto centre = keyboard.getRectangleForKey(note).getCentre();
    // Low on the key, below the black keys, so the white key itself is hit.
    const juce::Point<float> at(centre.x, static_cast<float>(keyboard.getHeight()) * 0.9f);
    keyboard.mouseDown(frametest::mouseAt(keyboard, at));
}

bool anyNoteOn(const juce::MidiKeyboardState& state)
{
    for (int note = 0; note < 128; ++note)
        if (state.isNoteOnForChannels(0xffff, note)) return true;
    return false;
}
} // namespace

TEST(FrameLifecycle, OpensAt1280x900WithinResizeLimits)
{
    edtest::Window w;
    auto& e = *w.editor;
    EXPECT_EQ(e.getWidth(), 1280);
    EXPECT_EQ(e.getHeight(), 900);
    EXPECT_TRUE(e.isResizable());
    EXPECT_NE(e.resizableCorner, nullptr);
    auto* limits = e.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 1120);
    EXPECT_EQ(limits->getMinimumHeight(), 800);
    EXPECT_EQ(limits->getMaximumWidth(), 1800);
    EXPECT_EQ(limits->getMaximumHeight(), 1200);

    // A host asking for sizes beyond the limits gets the nearest allowed one.
    e.setBoundsConstrained({0, 0, 900, 600});
    EXPECT_EQ(e.getWidth(), 1120);
    EXPECT_EQ(e.getHeight(), 800);
    e.setBoundsConstrained({0, 0, 2500, 1600});
    EXPECT_EQ(e.getWidth(), 1800);
    EXPECT_EQ(e.getHeight(), 1200);
}

TEST(FrameLifecycle, KeyboardCoversC2ToC7AndPlaysIntoTheProcessor)
{
    edtest::Window w;
    auto& keyboard = w.inspect().keyboard();
    EXPECT_EQ(keyboard.getRangeStart(), 36);
    EXPECT_EQ(keyboard.getRangeEnd(), 96);
    EXPECT_EQ(keyboard.getLowestVisibleKey(), 36);
    EXPECT_EQ(keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    EXPECT_TRUE(keyboard.getWantsKeyboardFocus());
    EXPECT_EQ(keyboard.findColour(juce::MidiKeyboardComponent::whiteNoteColourId), juce::Colour(0xffe8e0cf));
    EXPECT_EQ(keyboard.findColour(juce::MidiKeyboardComponent::blackNoteColourId), juce::Colour(0xff15191a));
    EXPECT_EQ(keyboard.findColour(juce::MidiKeyboardComponent::keyDownOverlayColourId),
              vrpalette::teal.withAlpha(0.6f));

    pressKey(keyboard, 60);
    EXPECT_TRUE(w.p().keyboardState.isNoteOn(1, 60));
}

TEST(FrameLifecycle, ClosingReleasesAKeyHeldOnTheOnScreenKeyboard)
{
    edtest::Window w;
    pressKey(w.inspect().keyboard(), 64);
    ASSERT_TRUE(w.p().keyboardState.isNoteOn(1, 64));
    w.editor.reset();
    EXPECT_FALSE(anyNoteOn(w.p().keyboardState));
}

TEST(FrameLifecycle, ClosingReleasesTheAuditionChord)
{
    edtest::Window w;
    auto& state = w.p().keyboardState;
    state.noteOn(1, 60, 0.8f);
    state.noteOn(1, 64, 0.7f);
    state.noteOn(1, 67, 0.7f);
    w.inspect().auditionHeld() = true;
    w.editor.reset();
    EXPECT_FALSE(anyNoteOn(state));
}

TEST(FrameLifecycle, ClosingWithoutHeldKeysLeavesHostNotesAlone)
{
    edtest::Window w;
    auto& state = w.p().keyboardState;
    state.noteOn(2, 50, 0.5f); // a note the keyboard state follows from elsewhere
    w.editor.reset();
    EXPECT_TRUE(state.isNoteOn(2, 50));
}

TEST(FrameLifecycle, OpeningAndClosingFiftyTimesRunsClean)
{
    VrProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<VrEditor> editor(dynamic_cast<VrEditor*>(processor.createEditor()));
        ASSERT_NE(editor, nullptr);
        VrEditorInspector in{*editor};
        if (i % 2 == 1) pressKey(in.keyboard(), 36 + i);
        in.pitchWheel().setValue(i * 100, juce::sendNotificationSync);
        juce::ignoreUnused(edtest::snapshot(*editor));
        editor.reset();
        EXPECT_FALSE(anyNoteOn(processor.keyboardState)) << i;

        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }
}

TEST(FrameLifecycle, TheWindowOwnsATooltipWindow)
{
    edtest::Window w;
    auto in = w.inspect();
    EXPECT_EQ(in.tooltips().getParentComponent(), w.editor.get());
    EXPECT_TRUE(in.tooltips().isAlwaysOnTop());

    // Tooltips show only while the application is in the foreground: put the window on the
    // desktop and give it the focus.
    show(*w.editor);
    w.editor->toFront(true);
    ASSERT_TRUE(frametest::runMessagesUntil([] { return juce::Process::isForegroundProcess(); }));
    // The tooltip window finds the tooltips of the window's controls, the invisible ones included.
    EXPECT_EQ(in.tooltips().getTipFor(in.nextPreset()), "Next preset");
    EXPECT_EQ(in.tooltips().getTipFor(in.effectVolume()),
              "Effect output level only. Does not change the dry signal or master volume.");
}
