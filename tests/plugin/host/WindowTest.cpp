// The plug-in's real window in a real host: the built bundle loaded through the framework's VST3
// hosting, its editor created by the host and put in a top-level window on a desktop with a window
// manager, and screenshots of the X server checked where the window should show the front-panel
// picture, the LCD, the keyboard and the panels, at its opening size, its smallest, and below the
// smallest, where a host that ignores the size limits puts it; and the X server's real pointer on
// the window's tabs and on a field dragged while its page is rebuilt. The screenshots stay in the
// build folder to look at.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages); // the framework's Linux message pump
}

namespace
{
void runMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

// Runs the message loop until done() holds, for at most a while.
template <typename Condition>
void runMessagesUntil(Condition done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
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
        window.setTopLeftPosition(40, 60);
        window.setVisible(true);
        window.toFront(true);
        // A window manager under load can answer the first mapping with a place and a size of its
        // own (seen: the top left corner and a size below the editor's), which the window then
        // follows: once it shows, it is given its opening size again until it keeps it.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            runMessagesUntil([this] { return editor->isShowing(); }, 3000);
            runMessages(200);
            if (editor->getWidth() == opening.getWidth() && editor->getHeight() == opening.getHeight()) break;
            editor->setSize(opening.getWidth(), opening.getHeight());
        }
    }
    ~HostedWindow()
    {
        window.clearContentComponent();
        editor.reset();
        plugin.reset();
    }
};

// The whole X screen as the X server shows it, through ImageMagick's screen grabber.
juce::Image grabScreen(const juce::File& target)
{
    target.deleteFile();
    juce::ChildProcess grab;
    if (!grab.start(juce::StringArray{"import", "-window", "root", target.getFullPathName()})) return {};
    grab.waitForProcessToFinish(20000);
    return juce::ImageFileFormat::loadFrom(target);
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

// Checks the samples in a screenshot of the whole screen on which the editor's top left is at origin.
void expectSamples(const juce::Image& screen, juce::Point<int> origin, std::initializer_list<Sample> samples)
{
    for (const auto& s : samples)
    {
        const auto shown = screen.getPixelAt(origin.x + s.x, origin.y + s.y);
        EXPECT_TRUE(near(shown, s.colour, 6)) << s.what << ": 0x" << shown.toDisplayString(false) << " instead of 0x"
                                               << s.colour.toDisplayString(false);
    }
}
} // namespace

TEST(WindowTest, TheRealWindowShowsThePictureTheLcdAndTheKeyboard)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = hosted.editor;
    EXPECT_EQ(editor->getWidth(), 1280);
    EXPECT_EQ(editor->getHeight(), 900);
    runMessages(1500);

    const auto origin = editor->getScreenPosition();
    const juce::File shot = juce::File(VIREO_BINARY_DIR).getChildFile("tests/plugin/window-1280x900.png");
    const auto screen = grabScreen(shot);
    ASSERT_TRUE(screen.isValid()) << "no screenshot at " << shot.getFullPathName();

    // Pixels of the window, in the editor's own coordinates at its opening size.
    auto at = [&](int x, int y) { return screen.getPixelAt(origin.x + x, origin.y + y); };
    expectSamples(screen, origin,
                  {
                      {"LCD glass left of the name", 556, 148, juce::Colour(0xffa6b962)},
                      {"LCD name label, right of the text", 770, 140, juce::Colour(0xffa6b962)},
                      {"window background", 640, 48, juce::Colour(0xff15191c)},
                      {"content panel margin", 17, 631, juce::Colour(0xff20262b)},
                      {"white key D", 230, 385, juce::Colour(0xffe8e0cf)},
                  });

    // The picture: where nothing covers it, the window shows the front-panel picture scaled into
    // (59, 54, 1161, 387).
    const auto picture = juce::ImageFileFormat::loadFrom(juce::File(VIREO_SOURCE_DIR).getChildFile("resources/Facade.png"));
    ASSERT_TRUE(picture.isValid());
    int matching = 0, sampled = 0;
    for (float u : {0.2f, 0.25f, 0.75f, 0.8f})
        for (float v : {0.1f, 0.4f})
        {
            const int x = 59 + juce::roundToInt(u * 1161.0f), y = 54 + juce::roundToInt(v * 387.0f);
            const auto printed = picture.getPixelAt(juce::roundToInt(u * 2172.0f), juce::roundToInt(v * 724.0f));
            ++sampled;
            if (near(at(x, y), printed, 24)) ++matching;
        }
    EXPECT_GE(matching, sampled - 2) << "the picture does not show where expected";

    // The smallest size: the picture is limited by the height (1032 x 344 at x 44) and the LCD follows it.
    editor->setSize(1120, 800);
    runMessages(800);
    const auto small = grabScreen(juce::File(VIREO_BINARY_DIR).getChildFile("tests/plugin/window-1120x800.png"));
    ASSERT_TRUE(small.isValid());
    const auto topLeft = editor->getScreenPosition();
    expectSamples(small, topLeft,
                  {
                      {"LCD glass at 1120 x 800", 486, 135, juce::Colour(0xffa6b962)},
                      {"background left of the picture", 20, 46, juce::Colour(0xff15191c)},
                  });
}

namespace
{
// Resizes the plug-in's own window inside the host's, without asking the plug-in which sizes it
// takes, as a host that ignores its size limits does: the host's embedding of the plug-in's window
// is resized, and with it the plug-in's window.
bool forcePluginWindowSize(juce::Component& hostEditor, int width, int height)
{
    for (auto* child : hostEditor.getChildren())
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(child))
        {
            embedding->setSize(width, height);
            return true;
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
    auto& editor = hosted.editor;
    runMessages(1000);
    ASSERT_TRUE(forcePluginWindowSize(*editor, 1000, 700));
    runMessages(1000);

    const auto screen = grabScreen(juce::File(VIREO_BINARY_DIR).getChildFile("tests/plugin/window-1000x700.png"));
    ASSERT_TRUE(screen.isValid());
    const auto origin = editor->getScreenPosition();
    // The smallest layout: picture (44, 54, 1032, 344), content panel (20, 450, 1080, 220), the
    // divider at 800 - 126; right of x 1000 the host's own black.
    expectSamples(screen, origin,
                  {
                      {"LCD glass", 486, 135, juce::Colour(0xffa6b962)},
                      {"background left of the picture", 20, 46, juce::Colour(0xff15191c)},
                      {"content panel margin", 17, 600, juce::Colour(0xff20262b)},
                      {"divider of the smallest layout", 500, 674, juce::Colour(0xff313c43)},
                      {"the host beyond the window", 1100, 300, juce::Colours::black},
                  });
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
    tool.waitForProcessToFinish(10000);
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
    auto& editor = hosted.editor;
    auto& plugin = *hosted.plugin;
    runMessages(1000);
    setByName(plugin, "Audio engine", 1, 1); // the DX7 profile
    setByName(plugin, "DX7S / II extensions", 0, 1);
    runMessages(400);
    click(editor->localPointToGlobal(juce::Point<int>{136, 507})); // OP 6: the operator page
    runMessages(800);

    // "EG Rate 1 (attack)", the first field: its slider's track runs from x 20 to 112 at y 561.
    GestureCount rate(plugin, "DX7 Voice 0");
    ASSERT_NE(rate.parameter, nullptr);
    auto press = moveTo(editor->localPointToGlobal(juce::Point<int>{100, 561}));
    press.add("mousedown");
    press.add("1");
    pointer(press);
    runMessagesUntil([&rate] { return rate.begun > 0; }, 3000);
    ASSERT_EQ(rate.begun, 1) << "the press did not reach the field";
    setByName(plugin, "DX7S / II extensions", 1, 1);
    runMessages(400); // ticks that want the page rebuilt
    pointer(moveTo(editor->localPointToGlobal(juce::Point<int>{60, 561})));
    runMessages(200);
    EXPECT_EQ(rate.ended, 0) << "the gesture ended before the release";
    auto release = juce::StringArray{"mouseup", "1"};
    release.addArray(juce::StringArray{"mousemove", "--sync", "2", "2"});
    pointer(release);
    runMessagesUntil([&rate] { return rate.ended > 0; }, 3000);
    EXPECT_EQ(rate.begun, 1);
    EXPECT_EQ(rate.ended, 1) << "the host still holds the gesture open";
}

TEST(WindowTest, EveryPageShowsInTheRealWindow)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with-desktop.sh";
    HostedWindow hosted;
    ASSERT_NE(hosted.editor, nullptr);
    auto& editor = hosted.editor;
    auto& plugin = hosted.plugin;
    runMessages(1000);

    // The profile as a host would choose it, through the five selection parameters.
    auto profile = [&](int p) {
        setByName(*plugin, "Audio engine", p == 1 || p == 2 ? 1.0f : 0.0f, 1);
        setByName(*plugin, "TX816 rack mode", p == 2 ? 1.0f : 0.0f, 1);
        runMessages(400); // the window follows at its next tick
    };
    // The clicked tab or operator button is drawn in the toggled colour, which the panel behind it is not.
    const juce::Colour toggled(0xff285b59), panel(0xff20262b);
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
    for (const auto& s : steps)
    {
        profile(s.profile);
        if (juce::String(s.name) == "dx7-op6") click(editor->localPointToGlobal(juce::Point<int>{97, 464})); // OPERATORS
        runMessages(200);
        click(editor->localPointToGlobal(s.control.getCentre()));
        runMessages(400);
        const auto shot = juce::File(VIREO_BINARY_DIR).getChildFile("tests/plugin/window-" + juce::String(s.name) + ".png");
        const auto screen = grabScreen(shot);
        ASSERT_TRUE(screen.isValid()) << s.name;
        const auto origin = editor->getScreenPosition();
        const auto inside = screen.getPixelAt(origin.x + s.control.getX() + 4, origin.y + s.control.getCentreY());
        EXPECT_TRUE(near(inside, toggled, 24) && !near(inside, panel, 8))
            << s.name << ": 0x" << inside.toDisplayString(false);
    }
}
