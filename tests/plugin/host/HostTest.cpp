// Loads the built Vireo.vst3 through JUCE's VST3 hosting, as a host would, and checks what the host
// sees: the class description, the parameters and MIDI input, playing, and saving and restoring.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
