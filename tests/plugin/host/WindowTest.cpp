// The plug-in's real window in a real host: the built bundle loaded through the framework's VST3
// hosting, its editor created by the host and put in a top-level window on a desktop with a window
// manager, and screenshots of the X server checked where the window should show the front-panel
// picture, the LCD, the keyboard and the panels, at its opening size, its smallest, and below the
// smallest, where a host that ignores the size limits puts it; and the X server's real pointer on
// the window's tabs and on a field dragged while its page is rebuilt, and with the keyboard in the
// session Save and Open dialogs. The screenshots stay in the build folder to look at. No check here
// depends on a fixed wait: each step waits until the screen (or the host) shows what it waits for,
// and only a window that never does so is given up on, after a minute, however busy the machine is.
#include "ScratchFolder.h"
#include "plugin/KeptPicture.h"
#include "plugin/processor/StateShapes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages); // the framework's Linux message pump
}

namespace
{
// The longest any wait runs: reached only by a window that never shows what is waited for.
constexpr int patience = 60000;

void runMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

// Runs the message loop until done() holds; returns whether it does (false after the patience).
template <typename Condition>
bool runMessagesUntil(Condition done)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(patience);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end) return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
    }
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(VIREO_VST3_BUNDLE).getLinkedTarget().getFullPathName());
    juce::String error;
    auto instance = found.isEmpty() ? nullptr : format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// The bundle's editor, created by the host and shown in a top-level window on the desktop.
struct HostedWindow
{
    std::unique_ptr<juce::AudioPluginInstance> plugin = loadBundle();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window{"Vireo", juce::Colours::black, juce::DocumentWindow::closeButton};

    HostedWindow()
    {
        if (plugin == nullptr) return;
        editor.reset(plugin->createEditorIfNeeded());
        if (editor == nullptr) return;
        window.setUsingNativeTitleBar(true);
        window.setContentNonOwned(editor.get(), true);
        const auto opening = editor->getBounds();
        window.setVisible(true);
        window.toFront(true);
        // The window manager frames the window (the frame's size reaches the window) when it takes it
        // over, and puts it where it likes. Only a window placed after that is placed with its frame
        // accounted for, and so shows where the framework says it is; the framework moves a window
        // only to where it does not think it is already, so it is moved twice. A busy window manager
        // can also answer the first mapping with a size of its own (seen: one below the editor's),
        // which the window then follows: it is given its opening size again.
        EXPECT_TRUE(runMessagesUntil([this] {
            auto* peer = window.getPeer();
            const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
            return editor->isShowing() && frame && !frame->isEmpty();
        })) << "the window manager did not take the window over";
        window.setTopLeftPosition(0, 0);
        window.setTopLeftPosition(40, 60);
        if (editor->getBounds() != opening) editor->setSize(opening.getWidth(), opening.getHeight());
    }
    ~HostedWindow()
    {
        // The framework's embedding of the plug-in's window answers some events of the X server
        // with a message to itself, which must not outlive it: every waiting message runs first.
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {}
        window.clearContentComponent();
        editor.reset();
        plugin.reset();
    }
};

// The whole X screen as the X server shows it, through ImageMagick's screen grabber; kept in the
// build folder as tests/plugin/window-<name>.png.
juce::Image grabScreen(const juce::String& name)
{
    juce::Image screen;
    test::keepPicture(juce::File(VIREO_BINARY_DIR).getChildFile("tests/plugin/window-" + name + ".png"),
                      [&screen](const juce::File& file) {
                          juce::ChildProcess grab;
                          if (!grab.start(juce::StringArray{"import", "-window", "root", file.getFullPathName()}))
                              return false;
                          grab.waitForProcessToFinish(patience);
                          screen = juce::ImageFileFormat::loadFrom(file);
                          return screen.isValid();
                      });
    return screen;
}

// Grabs the screen until the grab passes the check, running the message loop in between so that the
// window can follow; returns the last grab (which fails the check only after the patience).
juce::Image grabUntil(const juce::String& name, const std::function<bool(const juce::Image&)>& shows)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(patience);
    for (;;)
    {
        auto screen = grabScreen(name);
        if ((screen.isValid() && shows(screen)) || juce::Time::getMillisecondCounter() >= end) return screen;
        runMessages(100);
    }
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// A pixel of the window that should show a colour, in the editor's own coordinates.
struct Sample
{
    const char* what;
    int x, y;
    juce::Colour colour;
};

// The samples that a screenshot of the whole screen does not show where the editor is; empty when
// it shows them all.
juce::String misses(const juce::Image& screen, const juce::Component& editor, std::initializer_list<Sample> samples)
{
    const auto origin = editor.getScreenPosition();
    juce::String missed;
    for (const auto& s : samples)
        if (const auto shown = screen.getPixelAt(origin.x + s.x, origin.y + s.y); !near(shown, s.colour, 6))
            missed << s.what << ": 0x" << shown.toDisplayString(false) << " instead of 0x" << s.colour.toDisplayString(false)
                   << "; ";
    return missed;
}

// The pixels of an area of the editor on a screenshot, to tell whether the area has changed.
juce::Image areaOf(const juce::Image& screen, const juce::Component& editor, juce::Rectangle<int> area)
{
    return screen.getClippedImage(area + editor.getScreenPosition()).createCopy();
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds()) return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
}

// The window's colours: a clicked tab or operator button is drawn in the toggled colour, which the
// panel behind it is not; the window's background.
const juce::Colour toggled(0xff285b59), panel(0xff20262b), background(0xff15191c);

// Whether the screenshot shows a tab or operator button of the editor (its area at 1280 x 900) toggled.
bool showsToggled(const juce::Image& screen, const juce::Component& editor, juce::Rectangle<int> control)
{
    const auto inside = screen.getPixelAt(editor.getScreenX() + control.getX() + 4, editor.getScreenY() + control.getCentreY());
    return near(inside, toggled, 24) && !near(inside, panel, 8);
}

// The engine selector at the window's top left, whose text names the profile.
const juce::Rectangle<int> engineSelector{20, 12, 195, 30};

// Waits until the window is painted; returns the screenshot.
juce::Image painted(const juce::Component& editor, const juce::String& name)
{
    return grabUntil(name, [&](const juce::Image& shot) {
        return misses(shot, editor, {{"window background", 640, 48, background}}).isEmpty();
    });
}
} // namespace

TEST(WindowTest, TheRealWindowShowsThePictureTheLcdAndTheKeyboard)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = *hosted.editor;
    EXPECT_EQ(editor.getWidth(), 1280);
    EXPECT_EQ(editor.getHeight(), 900);

    // Pixels of the window, in the editor's own coordinates at its opening size.
    const auto opening = [&](const juce::Image& screen) {
        return misses(screen, editor,
                      {
                          {"LCD glass left of the name", 556, 148, juce::Colour(0xffa6b962)},
                          {"LCD name label, right of the text", 770, 140, juce::Colour(0xffa6b962)},
                          {"window background", 640, 48, juce::Colour(0xff15191c)},
                          {"content panel margin", 17, 631, juce::Colour(0xff20262b)},
                          {"white key D", 230, 385, juce::Colour(0xffe8e0cf)},
                      });
    };
    // The picture: where nothing covers it, the window shows the front-panel picture scaled into
    // (59, 54, 1161, 387).
    const auto picture = juce::ImageFileFormat::loadFrom(juce::File(VIREO_SOURCE_DIR).getChildFile("resources/Facade.png"));
    ASSERT_TRUE(picture.isValid());
    constexpr int sampled = 8;
    const auto pictureShown = [&](const juce::Image& screen) {
        const auto origin = editor.getScreenPosition();
        int matching = 0;
        for (float u : {0.2f, 0.25f, 0.75f, 0.8f})
            for (float v : {0.1f, 0.4f})
            {
                const int x = 59 + juce::roundToInt(u * 1161.0f), y = 54 + juce::roundToInt(v * 387.0f);
                const auto printed = picture.getPixelAt(juce::roundToInt(u * 2172.0f), juce::roundToInt(v * 724.0f));
                if (near(screen.getPixelAt(origin.x + x, origin.y + y), printed, 24)) ++matching;
            }
        return matching;
    };
    const auto screen = grabUntil("1280x900", [&](const juce::Image& shot) {
        return opening(shot).isEmpty() && pictureShown(shot) >= sampled - 2;
    });
    ASSERT_TRUE(screen.isValid()) << "no screenshot";
    EXPECT_EQ(opening(screen), "");
    EXPECT_GE(pictureShown(screen), sampled - 2) << "the picture does not show where expected";

    // The smallest size: the picture is limited by the height (1032 x 344 at x 44) and the LCD follows it.
    editor.setSize(1120, 800);
    const auto smallest = [&](const juce::Image& shot) {
        return misses(shot, editor,
                      {
                          {"LCD glass at 1120 x 800", 486, 135, juce::Colour(0xffa6b962)},
                          {"background left of the picture", 20, 46, juce::Colour(0xff15191c)},
                      });
    };
    const auto small = grabUntil("1120x800", [&](const juce::Image& shot) { return smallest(shot).isEmpty(); });
    ASSERT_TRUE(small.isValid());
    EXPECT_EQ(smallest(small), "");
}

namespace
{
// Resizes the plug-in's own window inside the host's, without asking the plug-in which sizes it
// takes, as a host that ignores its size limits does: the host's embedding of the plug-in's window
// is resized, and the plug-in's window in it through the X server. (The embedding passes its size on
// to the plug-in's window only once it has heard of that window from the server, which a busy
// machine can delay past the resize.)
bool forcePluginWindowSize(juce::Component& hostEditor, int width, int height)
{
    for (auto* child : hostEditor.getChildren())
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(child))
        {
            embedding->setSize(width, height);
            juce::ChildProcess tree;
            if (!tree.start(juce::StringArray{"xwininfo", "-children", "-id", juce::String(embedding->getHostWindowID())}))
                return false;
            // "     1 child:" and below it "     0x... (has no name): ()  1280x900+0+0  +40+60"
            const auto lines = juce::StringArray::fromLines(tree.readAllProcessOutput());
            for (int i = 0; i + 1 < lines.size(); ++i)
                if (lines[i].trim() == "1 child:")
                {
                    const auto window = lines[i + 1].trim().upToFirstOccurrenceOf(" ", false, false);
                    juce::ChildProcess resize;
                    return resize.start(juce::StringArray{"xdotool", "windowsize", window, juce::String(width), juce::String(height)})
                           && resize.waitForProcessToFinish(patience) && resize.getExitCode() == 0;
                }
            return false;
        }
    return false;
}
} // namespace

// A host that ignores the window's size limits makes it 1000 x 700: the window keeps the layout of
// its smallest size (1120 x 800) and the host shows what fits, nothing laid over anything else.
TEST(WindowTest, ForcedBelowItsSmallestSizeTheWindowKeepsItsSmallestLayout)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = *hosted.editor;
    painted(editor, "forced-opened"); // the plug-in's window has taken its opening size
    ASSERT_TRUE(forcePluginWindowSize(editor, 1000, 700));

    // The smallest layout: picture (44, 54, 1032, 344), content panel (20, 450, 1080, 220), the
    // divider at 800 - 126; right of x 1000 the host's own black.
    const auto forced = [&](const juce::Image& shot) {
        return misses(shot, editor,
                      {
                          {"LCD glass", 486, 135, juce::Colour(0xffa6b962)},
                          {"background left of the picture", 20, 46, juce::Colour(0xff15191c)},
                          {"content panel margin", 17, 600, juce::Colour(0xff20262b)},
                          {"divider of the smallest layout", 500, 674, juce::Colour(0xff313c43)},
                          {"the host beyond the window", 1100, 300, juce::Colours::black},
                      });
    };
    const auto screen = grabUntil("1000x700", [&](const juce::Image& shot) { return forced(shot).isEmpty(); });
    ASSERT_TRUE(screen.isValid());
    EXPECT_EQ(forced(screen), "");
}

namespace
{
// Sets a parameter of the hosted plug-in by its display name to a plain value in 0..maximum.
void setByName(juce::AudioPluginInstance& plugin, const juce::String& name, float plain, float maximum)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(100) == name)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost(plain / maximum);
            p->endChangeGesture();
            return;
        }
    ADD_FAILURE() << "no parameter named " << name;
}

// Runs xdotool, which drives the X server's real pointer.
void pointer(const juce::StringArray& commands)
{
    juce::ChildProcess tool;
    juce::StringArray arguments{"xdotool"};
    arguments.addArray(commands);
    ASSERT_TRUE(tool.start(arguments));
    tool.waitForProcessToFinish(patience);
}

juce::StringArray moveTo(juce::Point<int> screen)
{
    return {"mousemove", "--sync", juce::String(screen.x), juce::String(screen.y)};
}

// A real click of the X server's pointer at a screen position; the pointer then leaves the window so
// that nothing is drawn highlighted.
void click(juce::Point<int> screen)
{
    auto commands = moveTo(screen);
    commands.addArray(juce::StringArray{"click", "1", "mousemove", "--sync", "2", "2"});
    pointer(commands);
}

// Counts the change gestures that the host hears of on one parameter: begun, ended.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    GestureCount(juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName(100) == name) parameter = p;
        if (parameter != nullptr) parameter->addListener(this);
    }
    ~GestureCount() override
    {
        if (parameter != nullptr) parameter->removeListener(this);
    }
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begun : ended); }

    juce::AudioProcessorParameter* parameter = nullptr;
    int begun = 0, ended = 0;
};

} // namespace

// A real drag of a field while the host switches the extended voice data on, which rebuilds the
// operator page: the field stays until the release, and the host hears the gesture end.
TEST(WindowTest, ADragDuringAPageRebuildEndsItsGesture)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = *hosted.editor;
    auto& plugin = *hosted.plugin;
    const auto before = areaOf(painted(editor, "drag-opened"), editor, engineSelector);
    setByName(plugin, "Audio engine", 1, 1); // the DX7 profile
    setByName(plugin, "DX7S / II extensions", 0, 1);
    // The window shows the DX7 profile once its engine selector has changed.
    grabUntil("drag-dx7", [&](const juce::Image& shot) { return !samePixels(areaOf(shot, editor, engineSelector), before); });
    const juce::Rectangle<int> op6{100, 493, 72, 28};
    click(editor.localPointToGlobal(op6.getCentre())); // OP 6: the operator page
    ASSERT_TRUE(showsToggled(grabUntil("drag-op6", [&](const juce::Image& shot) { return showsToggled(shot, editor, op6); }),
                             editor, op6))
        << "the operator page did not open";

    // "EG Rate 1 (attack)", the first field: its slider's track runs from x 20 to 112 at y 561.
    GestureCount rate(plugin, "DX7 Voice 0");
    ASSERT_NE(rate.parameter, nullptr);
    auto press = moveTo(editor.localPointToGlobal(juce::Point<int>{100, 561}));
    press.add("mousedown");
    press.add("1");
    pointer(press);
    runMessagesUntil([&rate] { return rate.begun > 0; });
    ASSERT_EQ(rate.begun, 1) << "the press did not reach the field";
    setByName(plugin, "DX7S / II extensions", 1, 1);
    runMessages(400); // ticks that want the page rebuilt
    pointer(moveTo(editor.localPointToGlobal(juce::Point<int>{60, 561})));
    runMessages(200);
    EXPECT_EQ(rate.ended, 0) << "the gesture ended before the release";
    auto release = juce::StringArray{"mouseup", "1"};
    release.addArray(juce::StringArray{"mousemove", "--sync", "2", "2"});
    pointer(release);
    runMessagesUntil([&rate] { return rate.ended > 0; });
    EXPECT_EQ(rate.begun, 1);
    EXPECT_EQ(rate.ended, 1) << "the host still holds the gesture open";
}

TEST(WindowTest, EveryPageShowsInTheRealWindow)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = *hosted.editor;
    auto& plugin = *hosted.plugin;
    auto screen = painted(editor, "opened");

    struct Step
    {
        const char* name;
        int profile;
        juce::Rectangle<int> control; // tab or operator button, in the editor at 1280 x 900
    };
    const Step steps[]{
        {"vireo-op2", 0, {192, 493, 84, 28}},       // OP 2: second operator button, four-operator width
        {"vireo-modulation", 0, {180, 449, 150, 30}}, // MODULATION tab
        {"dx7-extended", 1, {338, 449, 150, 30}},     // DX7S / II tab
        {"dx7-op6", 1, {100, 493, 72, 28}},           // OP 6: first operator button, six-operator width
        {"tx816-rack", 2, {338, 449, 150, 30}},       // TX816 RACK tab
    };
    const juce::Rectangle<int> operatorsTab{22, 449, 150, 30};
    int profile = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        if (s.profile != profile)
        {
            // The profile as a host would choose it, through the selection parameters; the window
            // shows it once its engine selector has changed.
            const auto before = areaOf(screen, editor, engineSelector);
            setByName(plugin, "Audio engine", s.profile == 1 || s.profile == 2 ? 1.0f : 0.0f, 1);
            setByName(plugin, "TX816 rack mode", s.profile == 2 ? 1.0f : 0.0f, 1);
            profile = s.profile;
            screen = grabUntil(juce::String(s.name) + "-profile", [&](const juce::Image& shot) {
                return !samePixels(areaOf(shot, editor, engineSelector), before);
            });
        }
        if (juce::String(s.name) == "dx7-op6")
        {
            click(editor.localPointToGlobal(operatorsTab.getCentre()));
            screen = grabUntil("dx7-operators", [&](const juce::Image& shot) { return showsToggled(shot, editor, operatorsTab); });
        }
        click(editor.localPointToGlobal(s.control.getCentre()));
        screen = grabUntil(s.name, [&](const juce::Image& shot) { return showsToggled(shot, editor, s.control); });
        ASSERT_TRUE(screen.isValid());
        const auto inside = screen.getPixelAt(editor.getScreenX() + s.control.getX() + 4, editor.getScreenY() + s.control.getCentreY());
        EXPECT_TRUE(showsToggled(screen, editor, s.control)) << "0x" << inside.toDisplayString(false);
    }
}

namespace
{
// Where a top-level window with the given title is on the screen; empty when none shows.
juce::Rectangle<int> windowNamed(const juce::String& title)
{
    juce::ChildProcess search;
    if (!search.start(juce::StringArray{"xdotool", "search", "--onlyvisible", "--name", title, "getwindowgeometry", "--shell"}))
        return {};
    juce::StringPairArray shell;
    for (const auto& line : juce::StringArray::fromLines(search.readAllProcessOutput()))
        shell.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
    return {shell["X"].getIntValue(), shell["Y"].getIntValue(), shell["WIDTH"].getIntValue(), shell["HEIGHT"].getIntValue()};
}

// Clicks into the file name box of the file dialog of the given title (above its buttons, along its
// bottom), types a path there and presses Return twice, as a person does: the dialog first goes to
// the path's folder, leaving the file's name in the box, and then takes the file.
void typeIntoDialog(const juce::String& title, const juce::String& path, const juce::String& shot)
{
    ASSERT_TRUE(runMessagesUntil([&] { return !windowNamed(title).isEmpty(); })) << "no dialog " << title;
    const auto dialog = windowNamed(title);
    click({dialog.getCentreX(), dialog.getBottom() - 65});
    pointer({"type", "--delay", "10", path});
    pointer({"key", "Return"});
    runMessages(300); // only for the picture below: the events reach the dialog in order whenever it runs
    grabScreen(shot); // the dialog in the file's folder, kept to look at
    pointer({"key", "Return"});
}
} // namespace

// A session saved and opened through the window's own buttons and file dialogs, the keyboard typing
// the file's path: the opened file carries attributes named "base64:..." on its root and a parameter
// (which the framework would read as blocks of impossible sizes); it opens as the session it is,
// bringing back the profile that was changed after the save, and the status line says so.
TEST(WindowTest, ASessionWithBase64NamesOpensThroughTheRealDialogs)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = *hosted.editor;
    auto& plugin = *hosted.plugin;
    const auto vireo = areaOf(painted(editor, "session-start"), editor, engineSelector);
    const juce::Rectangle<int> saveButton{668, 12, 78, 30}, openButton{753, 12, 78, 30}, status{22, 868, 1236, 24};
    const test::ScratchFolder folder;
    const juce::File file((folder.path() / "road.vireo").string());

    click(editor.localPointToGlobal(saveButton.getCentre()));
    typeIntoDialog("Save preset", file.getFullPathName(), "session-save-dialog");
    ASSERT_TRUE(runMessagesUntil([&] { return file.existsAsFile(); })) << "the session was not saved";
    const auto saved = grabUntil("session-saved", [&](const juce::Image& shot) { return windowNamed("Save preset").isEmpty() && shot.isValid(); });

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    ASSERT_GT(bytes.getSize(), 9u);
    const std::string text(static_cast<const char*>(bytes.getData()) + 8, bytes.getSize() - 9);
    const auto crafted = statetest::binaryOfText(statetest::base64Blocks(text));
    ASSERT_TRUE(file.replaceWithData(crafted.getData(), crafted.getSize()));

    setByName(plugin, "Audio engine", 1, 1); // the DX7 profile
    grabUntil("session-dx7", [&](const juce::Image& shot) { return !samePixels(areaOf(shot, editor, engineSelector), vireo); });
    const auto savedStatus = areaOf(saved, editor, status);
    click(editor.localPointToGlobal(openButton.getCentre()));
    typeIntoDialog("Open preset", file.getFullPathName(), "session-open-dialog");
    const auto opened = grabUntil("session-opened", [&](const juce::Image& shot) {
        return samePixels(areaOf(shot, editor, engineSelector), vireo) && !samePixels(areaOf(shot, editor, status), savedStatus);
    });
    EXPECT_TRUE(samePixels(areaOf(opened, editor, engineSelector), vireo)) << "the Vireo profile did not come back";
    EXPECT_FALSE(samePixels(areaOf(opened, editor, status), savedStatus)) << "the status line did not change";
}
