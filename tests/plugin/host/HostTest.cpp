// Loads the built Vireo.vst3 through JUCE's VST3 hosting, as a host would, and checks what the host
// sees: the class description, the parameters and MIDI input, playing, and saving and restoring.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace
{
const juce::File bundle{juce::File(VIREO_VST3_BUNDLE).getLinkedTarget()};

// Scans the bundle once per test and returns its single description.
juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.size() != 1)
        ADD_FAILURE() << "expected one class in " << bundle.getFullPathName() << ", found " << found.size();
    return found.isEmpty() ? juce::PluginDescription{} : *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiate(double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(describe(), rate, block, error);
    EXPECT_TRUE(instance != nullptr) << error;
    return instance;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Sets a parameter through the host side, by its display name, to a plain value in its range.
void set(juce::AudioPluginInstance& plugin, const juce::String& name, float plain, float maximum, float minimum = 0.0f)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(100) == name)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost((plain - minimum) / (maximum - minimum));
            p->endChangeGesture();
            return;
        }
    ADD_FAILURE() << "no parameter named " << name;
}

// Chooses an engine profile by its five selection parameters.
void selectProfile(juce::AudioPluginInstance& plugin, int profile)
{
    set(plugin, "Audio engine", profile == 1 || profile == 2 ? 1.0f : 0.0f, 1);
    set(plugin, "TX816 rack mode", profile == 2 ? 1.0f : 0.0f, 1);
    set(plugin, "Four operator model", profile >= 3 && profile <= 5 ? profile - 2.0f : 0.0f, 3);
    set(plugin, "Korg four-operator model", profile == 6 || profile == 7 ? profile - 5.0f : 0.0f, 2);
    set(plugin, "Classic DX four-operator model", profile >= 8 ? profile - 7.0f : 0.0f, 3);
    set(plugin, "Effect bypass", 1, 1);
}

// Plays one note for the given time and returns the left channel (the host's view of the output).
std::vector<float> play(juce::AudioPluginInstance& plugin, int note, double seconds)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    const int blocks = static_cast<int>(seconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0) midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
        if (b == blocks - 1) midi.addEvent(juce::MidiMessage::noteOff(1, note), blockSize - 1);
        buffer.clear();
        plugin.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    return out;
}

// The frequency of a steady tone from its rising zero crossings, skipping the onset.
double frequencyOf(const std::vector<float>& x)
{
    int first = -1, last = -1, crossings = 0;
    for (size_t i = x.size() / 4; i + 1 < x.size(); ++i)
        if (x[i] <= 0.0f && x[i + 1] > 0.0f)
        {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

std::vector<float> parameterValues(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters()) values.push_back(p->getValue());
    return values;
}
} // namespace

TEST(HostTest, ScanFindsTheInstrumentClass)
{
    ASSERT_TRUE(bundle.isDirectory()) << bundle.getFullPathName();
    const auto d = describe();
    EXPECT_EQ(d.name, "Vireo");
    EXPECT_EQ(d.manufacturerName, "Brindle Audio");
    EXPECT_EQ(d.version, "0.8.2");
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);
}

TEST(HostTest, InstanceShowsParametersAndMidiInput)
{
    auto plugin = instantiate();
    ASSERT_TRUE(plugin != nullptr);
    EXPECT_EQ(plugin->getName(), "Vireo");
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);
    // A single program is not offered to the host as a program list.
    EXPECT_EQ(plugin->getNumPrograms(), 0);

    // The host sees the 3157 parameters and the bypass the framework adds.
    const auto& params = plugin->getParameters();
    int automatable = 0;
    bool bypass = false;
    for (auto* p : params)
    {
        if (p->getName(64) == "Bypass")
            bypass = true;
        else if (p->isAutomatable())
            ++automatable;
    }
    EXPECT_EQ(automatable, 3157);
    EXPECT_TRUE(bypass);
    plugin.reset();
}

TEST(HostTest, EveryProfilePlays)
{
    auto plugin = instantiate();
    ASSERT_TRUE(plugin != nullptr);
    for (int profile = 0; profile <= 10; ++profile)
    {
        selectProfile(*plugin, profile);
        plugin->prepareToPlay(rate, blockSize);
        const auto out = play(*plugin, 60, 0.3);
        float peak = 0.0f;
        bool finite = true;
        for (float v : out)
        {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_TRUE(finite) << profile;
        EXPECT_GT(peak, 1e-3f) << profile;
    }
}

TEST(HostTest, SimpleVoicesPlayAtTheirPitch)
{
    auto plugin = instantiate();
    ASSERT_TRUE(plugin != nullptr);

    // Four operators: OP1 alone as a sine carrier at ratio 1.
    selectProfile(*plugin, 0);
    set(*plugin, "Part 1 Voice 52", 7, 7);  // algorithm: four carriers
    set(*plugin, "Part 1 Voice 53", 0, 7);  // no feedback
    set(*plugin, "Part 1 Voice 56", 0, 99); // no LFO pitch depth
    set(*plugin, "Part 1 Voice 62", 24, 48); // no transpose
    for (int k = 0; k < 4; ++k)
    {
        const juce::String op = "Part 1 Voice ";
        set(*plugin, op + juce::String(13 * k + 0), 31, 31, 1); // fastest attack (the range starts at 1)
        set(*plugin, op + juce::String(13 * k + 1), 0, 31);                                 // no decay
        set(*plugin, op + juce::String(13 * k + 2), 0, 31);
        set(*plugin, op + juce::String(13 * k + 10), k == 3 ? 99.0f : 0.0f, 99);            // only OP1 sounds
        set(*plugin, op + juce::String(13 * k + 11), 4, 63);                                // ratio 1
        set(*plugin, op + juce::String(13 * k + 12), 3, 6);                                 // no detune
        const juce::String extra = "Part 1 Extended ";
        set(*plugin, extra + juce::String(5 * k + 0), 0, 1); // ratio, not fixed frequency
        set(*plugin, extra + juce::String(5 * k + 2), 0, 15);
        set(*plugin, extra + juce::String(5 * k + 3), 0, 7); // sine
    }
    plugin->prepareToPlay(rate, blockSize);
    EXPECT_NEAR(frequencyOf(play(*plugin, 69, 1.0)), 440.0, 4.0);

    // Six operators: algorithm 32 with OP1 alone at ratio 1.
    selectProfile(*plugin, 1);
    set(*plugin, "DX7 Voice 134", 31, 31);
    set(*plugin, "DX7 Voice 139", 0, 99);
    set(*plugin, "DX7 Voice 143", 0, 7);
    set(*plugin, "DX7 Voice 144", 24, 48);
    for (int i = 130; i <= 133; ++i) set(*plugin, "DX7 Voice " + juce::String(i), 50, 99);
    for (int k = 0; k < 6; ++k)
    {
        auto byte = [&](int j) { return "DX7 Voice " + juce::String(21 * k + j); };
        for (int j = 0; j < 4; ++j) set(*plugin, byte(j), 99, 99);
        for (int j = 4; j < 7; ++j) set(*plugin, byte(j), 99, 99);
        set(*plugin, byte(7), 0, 99);
        set(*plugin, byte(16), k == 5 ? 99.0f : 0.0f, 99);
        set(*plugin, byte(17), 0, 1);
        set(*plugin, byte(18), 1, 31);
        set(*plugin, byte(19), 0, 99);
        set(*plugin, byte(20), 7, 14);
    }
    plugin->prepareToPlay(rate, blockSize);
    EXPECT_NEAR(frequencyOf(play(*plugin, 69, 1.0)), 440.0, 4.0);
}

TEST(HostTest, SavedStateRestoresParametersAndSound)
{
    juce::MemoryBlock state;
    std::vector<float> values, sound;
    {
        auto first = instantiate();
        ASSERT_TRUE(first != nullptr);
        selectProfile(*first, 2);
        set(*first, "TX816 module 1 pan", -0.5f, 1, -1);
        set(*first, "TX816 module 2 detune cents", 12.5f, 100, -100);
        set(*first, "Master level", 0.55f, 1);
        set(*first, "Effect bypass", 0, 1);
        set(*first, "Effect", 3, 10);
        first->prepareToPlay(rate, blockSize);
        sound = play(*first, 64, 0.5);
        first->getStateInformation(state);
        values = parameterValues(*first);
    }
    ASSERT_GT(state.getSize(), 0u);

    auto second = instantiate();
    ASSERT_TRUE(second != nullptr);
    EXPECT_NE(parameterValues(*second), values);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(parameterValues(*second), values);
    second->prepareToPlay(rate, blockSize);
    EXPECT_EQ(play(*second, 64, 0.5), sound);
}

// Through the framework's wrapper, as a host drives it: a note released while the host's bypass is
// on, or by a note-off in a block of length 0 (a host's flush), has ended after its release; the
// same note held sounds on.
TEST(HostTest, NotesReleasedWhileBypassedOrInAnEmptyBlockEnd)
{
    auto plugin = instantiate();
    ASSERT_TRUE(plugin != nullptr);
    selectProfile(*plugin, 1); // DX7: its first voice, held, still sounds loud after seconds
    // Renders blocks for a time (one block of length n when n is given) and returns their peak.
    const auto render = [&](double seconds, bool bypassed, std::optional<juce::MidiMessage> event = {}, int n = blockSize) {
        float peak = 0.0f;
        for (int b = 0; b == 0 || b < static_cast<int>(seconds * rate / blockSize); ++b)
        {
            juce::AudioBuffer<float> buffer(2, n);
            juce::MidiBuffer midi;
            if (b == 0 && event) midi.addEvent(*event, 0);
            buffer.clear();
            if (bypassed)
                plugin->processBlockBypassed(buffer, midi);
            else
                plugin->processBlock(buffer, midi);
            if (n > 0) peak = std::max(peak, buffer.getMagnitude(0, n));
        }
        return peak;
    };
    const auto on = juce::MidiMessage::noteOn(1, 69, (juce::uint8) 100);
    const auto off = juce::MidiMessage::noteOff(1, 69);

    plugin->prepareToPlay(rate, blockSize);
    EXPECT_GT(render(0.3, false, on), 1e-2f);
    EXPECT_EQ(render(0.2, true), 0.0f);
    EXPECT_EQ(render(0.3, true, off), 0.0f);
    render(1.5, false);
    EXPECT_LT(render(1.0, false), 1e-5f) << "released while bypassed";

    plugin->prepareToPlay(rate, blockSize);
    EXPECT_GT(render(0.3, false, on), 1e-2f);
    render(0.0, false, off, 0);
    render(1.5, false);
    EXPECT_LT(render(1.0, false), 1e-5f) << "released in a block of length 0";

    plugin->prepareToPlay(rate, blockSize);
    EXPECT_GT(render(0.3, false, on), 1e-2f);
    EXPECT_EQ(render(0.5, true), 0.0f);
    render(1.5, false);
    EXPECT_GT(render(1.0, false), 1e-2f) << "held through the bypass";
}

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
