// Runs the in-process processor tests with JUCE's message manager set up, as in a host.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
