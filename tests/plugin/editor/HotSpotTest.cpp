// Clicks on the front-panel picture at the opening size and at a second size: the audition chord
// and its release, panic, the page switch, every slot of the step row with the parameters' ends,
// the strict bounds of every region, and clicks outside the picture.
#include "SyncSupport.h"

using synctest::pixel;

namespace
{
struct Size
{
    int w, h;
};
// The opening size, and one whose picture (0, 54, 1200, 400) puts several bounds on exact pixels.
constexpr Size sizes[] = {{1280, 900}, {1200, 1000}};

struct Note
{
    bool on;
    int channel, note;
    float velocity;
    bool operator==(const Note&) const = default;
};

// Records what reaches the processor's keyboard state.
struct KeyboardRecorder : juce::MidiKeyboardState::Listener
{
    explicit KeyboardRecorder(juce::MidiKeyboardState& s) : state(s) { state.addListener(this); }
    ~KeyboardRecorder() override { state.removeListener(this); }
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        notes.push_back({true, channel, note, velocity});
    }
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float) override
    {
        notes.push_back({false, channel, note, 0.0f});
    }
    juce::MidiKeyboardState& state;
    std::vector<Note> notes;
};

const std::vector<Note> chord{{true, 1, 60, 0.8f}, {true, 1, 64, 0.7f}, {true, 1, 67, 0.7f}};

// A window at a size with its picture placed, its preset list built and its first tick done.
struct Panel : edtest::Window
{
    VrEditorInspector in = inspect();
    juce::Rectangle<int> f;
    explicit Panel(Size s)
    {
        synctest::wire(in);
        f = synctest::place(in, s.w, s.h);
        in.e.refreshBank(true);
        in.tick();
        p().panicRequested.exchange(false);
    }
};

// Everything a click could change, to show that a click changed nothing.
struct Untouched
{
    Panel& panel;
    KeyboardRecorder keys{panel.p().keyboardState};
    synctest::WriteCounter writes{panel.p()};
    int page, preset;

    explicit Untouched(Panel& pn) : panel(pn)
    {
        panel.in.page() = 3;
        page = panel.in.page();
        preset = panel.in.presetSelector().getSelectedId();
    }
    void check(juce::Point<int> at)
    {
        SCOPED_TRACE("click at " + at.toString().toStdString());
        synctest::press(panel.in.e, at);
        EXPECT_TRUE(keys.notes.empty());
        EXPECT_FALSE(panel.in.auditionHeld());
        EXPECT_FALSE(panel.p().panicRequested.load());
        EXPECT_EQ(panel.in.page(), page);
        EXPECT_EQ(panel.in.presetSelector().getSelectedId(), preset);
        EXPECT_TRUE(writes.changed.empty());
        panel.in.e.mouseUp(synctest::mouseAt(panel.in.e, at.x, at.y));
    }
};

// The middle of slot s of the step row.
juce::Point<int> slot(juce::Rectangle<int> f, int s) { return pixel(f, 0.426 + 0.201 * (s + 0.5) / 8.0, 0.365); }
} // namespace

// The hot-spots use the picture's rectangle as the window's layout places it.
TEST(HotSpot, PictureIsWhereTheLayoutPutsIt)
{
    Panel opening(sizes[0]), square(sizes[1]);
    EXPECT_EQ(opening.f, juce::Rectangle<int>(59, 54, 1161, 387));
    EXPECT_EQ(square.f, juce::Rectangle<int>(0, 54, 1200, 400));
}

TEST(HotSpot, StartPlaysTheAuditionChordUntilTheMouseIsReleased)
{
    for (const auto s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        Panel w(s);
        KeyboardRecorder keys(w.p().keyboardState);
        const auto start = s.w == 1280 ? juce::Point<int>(755, 64) : pixel(w.f, 0.6, 0.1);
        synctest::press(w.in.e, start);
        EXPECT_EQ(keys.notes, chord);
        EXPECT_TRUE(w.in.auditionHeld());

        // As MIDI: channel 1, velocities 102, 89, 89.
        juce::MidiBuffer midi;
        w.p().keyboardState.processNextMidiBuffer(midi, 0, 256, true);
        std::vector<std::array<int, 3>> sent;
        for (const auto m : midi)
            if (const auto message = m.getMessage(); message.isNoteOn())
                sent.push_back({message.getChannel(), message.getNoteNumber(), message.getVelocity()});
        EXPECT_EQ(sent, (std::vector<std::array<int, 3>>{{1, 60, 102}, {1, 64, 89}, {1, 67, 89}}));

        // A second press while it sounds sends the note-ons again.
        synctest::press(w.in.e, start);
        EXPECT_EQ(keys.notes.size(), 6u);

        // Released wherever the mouse goes up, even outside the picture.
        w.in.e.mouseUp(synctest::mouseAt(w.in.e, 2, 2));
        EXPECT_FALSE(w.in.auditionHeld());
        for (const int note : {60, 64, 67}) EXPECT_FALSE(w.p().keyboardState.isNoteOn(1, note));

        // A mouse-up with no chord held leaves other notes alone.
        w.p().keyboardState.noteOn(1, 72, 0.5f);
        w.in.e.mouseUp(synctest::mouseAt(w.in.e, start.x, start.y));
        EXPECT_TRUE(w.p().keyboardState.isNoteOn(1, 72));
    }
}

TEST(HotSpot, ClosingTheWindowReleasesAHeldChord)
{
    Panel w(sizes[0]);
    synctest::press(w.in.e, {755, 64});
    ASSERT_TRUE(w.p().keyboardState.isNoteOn(1, 60));
    w.editor.reset();
    for (const int note : {60, 64, 67}) EXPECT_FALSE(w.p().keyboardState.isNoteOn(1, note));
}

TEST(HotSpot, StopContRequestsAPanic)
{
    for (const auto s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        Panel w(s);
        KeyboardRecorder keys(w.p().keyboardState);
        synctest::click(w.in.e, s.w == 1280 ? juce::Point<int>(700, 64) : pixel(w.f, 0.545, 0.15));
        EXPECT_TRUE(w.p().panicRequested.load());
        EXPECT_TRUE(keys.notes.empty());
    }
}

TEST(HotSpot, EditButtonsSwitchBetweenOperatorsAndModulation)
{
    for (const auto s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        Panel w(s);
        w.in.selectedOp() = 2;
        w.in.page() = 3;
        synctest::markPage(w.in);
        synctest::click(w.in.e, pixel(w.f, 0.67, 0.1));
        EXPECT_EQ(w.in.page(), 0);
        EXPECT_FALSE(synctest::pageMarked(w.in)); // rebuilt
        synctest::click(w.in.e, pixel(w.f, 0.67, 0.5));
        EXPECT_EQ(w.in.page(), 1);
        synctest::click(w.in.e, pixel(w.f, 0.67, 0.95));
        EXPECT_EQ(w.in.page(), 1);
        EXPECT_EQ(w.in.selectedOp(), 2);
    }
}

TEST(HotSpot, StepRowStepsPresetFeedbackEffectProgramAndBalanceWithinTheirRanges)
{
    for (const auto s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        Panel w(s);
        auto& p = w.p();
        auto& e = w.in.e;

        // Slots 0 and 1: the preset (u = 0.43 and 0.46 as well as the slots' middles).
        p.loadPatch(0, w.in.voiceList()[4]);
        e.refreshBank(false);
        ASSERT_EQ(w.in.presetSelector().getSelectedId(), 5);
        synctest::click(e, pixel(w.f, 0.43, 0.36));
        EXPECT_EQ(w.in.presetSelector().getSelectedId(), 4);
        synctest::click(e, pixel(w.f, 0.46, 0.36));
        EXPECT_EQ(w.in.presetSelector().getSelectedId(), 5);
        synctest::click(e, slot(w.f, 1));
        EXPECT_EQ(w.in.presetSelector().getSelectedId(), 6);

        // The other slots read the raw value, add the step and leave the range's ends alone.
        struct Step
        {
            const char* id;
            int down, up;
            float low, high;
        };
        const juce::String feedback = VrProcessor::id(0, 'v', 53);
        const Step steps[] = {
            {feedback.toRawUTF8(), 2, 3, 0, 7}, {"fxProgram", 4, 5, 0, 10}, {"fxBalance", 6, 7, 0, 99}};
        for (const auto& st : steps)
        {
            SCOPED_TRACE(st.id);
            p.setValue(st.id, 3.0f);
            synctest::click(e, slot(w.f, st.up));
            EXPECT_EQ(edtest::value(p, st.id), 4.0f);
            synctest::click(e, slot(w.f, st.down));
            synctest::click(e, slot(w.f, st.down));
            EXPECT_EQ(edtest::value(p, st.id), 2.0f);
            p.setValue(st.id, st.low);
            synctest::click(e, slot(w.f, st.down));
            EXPECT_EQ(edtest::value(p, st.id), st.low);
            p.setValue(st.id, st.high);
            synctest::click(e, slot(w.f, st.up));
            EXPECT_EQ(edtest::value(p, st.id), st.high);
        }
        // u = 0.6 is slot 6: balance down by one.
        p.setValue("fxBalance", 50.0f);
        synctest::click(e, pixel(w.f, 0.6, 0.36));
        EXPECT_EQ(edtest::value(p, "fxBalance"), 49.0f);
    }
}

TEST(HotSpot, FeedbackSlotsActOnTheEditedSixOperatorVoice)
{
    Panel w(sizes[1]);
    auto& p = w.p();
    p.selectEngine(1);
    p.setValue("dx135", 5.0f);
    synctest::click(w.in.e, slot(w.f, 3));
    EXPECT_EQ(edtest::value(p, "dx135"), 6.0f);

    p.selectEngine(2);
    w.in.selectedModule() = 3;
    p.setValue("tx3_v135", 1.0f);
    const float dx = edtest::value(p, "dx135");
    synctest::click(w.in.e, slot(w.f, 3));
    EXPECT_EQ(edtest::value(p, "tx3_v135"), 2.0f);
    EXPECT_EQ(edtest::value(p, "dx135"), dx);
    synctest::click(w.in.e, slot(w.f, 2));
    synctest::click(w.in.e, slot(w.f, 2));
    synctest::click(w.in.e, slot(w.f, 2));
    EXPECT_EQ(edtest::value(p, "tx3_v135"), 0.0f);
}

TEST(HotSpot, RegionBoundsAreStrict)
{
    // At 1200 x 1000 the picture is (0, 54, 1200, 400): u = x / 1200, v = (y - 54) / 400 exactly.
    Panel w(sizes[1]);
    Untouched nothing(w);
    const auto at = [](double u, double v) {
        return juce::Point<int>(static_cast<int>(std::lround(u * 1200)), 54 + static_cast<int>(std::lround(v * 400)));
    };
    nothing.check(at(0.57, 0.1));   // between panic and audition
    nothing.check(at(0.52, 0.1));   // left end of panic
    nothing.check(at(0.62, 0.1));   // right end of audition
    nothing.check(at(0.6, 0.2));    // under audition
    nothing.check(at(0.545, 0.2));  // under panic
    nothing.check(at(0.65, 0.1));   // left end of the edit buttons
    nothing.check(at(0.7, 0.5));    // right end of the edit buttons
    nothing.check(at(0.5, 0.31));   // top of the step row
    nothing.check(at(0.5, 0.42));   // bottom of the step row
    nothing.check(at(0.641, 0.37)); // between the step row and the edit buttons
    nothing.check(at(0.3, 0.1));    // elsewhere on the picture

    // v exactly 0.22 is already the MODULATION part of the edit buttons.
    synctest::click(w.in.e, at(0.675, 0.22));
    EXPECT_EQ(w.in.page(), 1);
}

TEST(HotSpot, ClicksOutsideThePictureOrOverItsKeyboardDoNothing)
{
    for (const auto s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        Panel w(s);
        Untouched nothing(w);
        const auto f = w.f;
        nothing.check({f.getX() - 1, f.getY() + 10});
        nothing.check({f.getRight(), f.getY() + 10});
        nothing.check({f.getX() + f.getWidth() / 2, f.getY() - 1});
        nothing.check({f.getX() + f.getWidth() * 6 / 10, f.getBottom()});
        nothing.check({f.getX() + f.getWidth() / 2, s.h - 50});
        if (s.w == 1280) nothing.check({803, 300}); // u = 0.641, over the on-screen keyboard
    }
}
