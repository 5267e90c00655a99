// Runs the editor tests with JUCE's message manager set up, as in a host. The program runs on an X
// server of its own with a window manager (host/with-desktop.sh), so windows behave as on a desktop.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
