// Session files from the window: saving writes the processor's own state bytes, opening brings every
// parameter back, and oversized, unreadable or foreign files change nothing. Also the musician's
// whole road: import a bank, play it, save the session, open it in a new window and hear the same.
#include "FilesSupport.h"
#include "plugin/processor/StateSupport.h"

#include <random>
#include <sys/stat.h>

using namespace filetest;

namespace
{
std::vector<float> values(VrProcessor& p)
{
    std::vector<float> all;
    for (auto* q : p.getParameters())
        all.push_back(dynamic_cast<juce::RangedAudioParameter&>(*q).convertFrom0to1(q->getValue()));
    return all;
}

// One middle C held for the whole render, stereo samples of every block in order.
std::vector<float> playMiddleC(VrProcessor& p, int blocks)
{
    juce::AudioBuffer<float> buffer(p.getTotalNumOutputChannels(), 512);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        buffer.clear();
        p.processBlock(buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.insert(out.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + buffer.getNumSamples());
    }
    return out;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}
} // namespace

TEST(SessionFile, SavedThenOpenedInANewWindowGivesBackEveryParameter)
{
    Folder folder;
    edtest::Window saved;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> anywhere(0.0f, 1.0f);
    for (auto* q : saved.p().getParameters()) q->setValueNotifyingHost(anywhere(rng));
    const auto expected = values(saved.p());

    saved.editor->saveSessionTo(folder["my session.txt"]);
    EXPECT_EQ(status(saved), "Preset saved.");
    ASSERT_EQ(folder.names(), juce::StringArray("my session.vireo"));
    EXPECT_EQ(contents(folder["my session.vireo"]), stateBytes(saved.p()));

    edtest::Window opened;
    opened.editor->openSessionFrom(folder["my session.vireo"]);
    EXPECT_EQ(status(opened), "Preset opened.");
    EXPECT_EQ(values(opened.p()), expected);
}

TEST(SessionFile, OversizedUnreadableAndForeignFilesChangeNothing)
{
    Folder folder;
    edtest::Window w;
    w.p().selectEngine(3);
    const auto before = stateBytes(w.p());
    const auto shown = status(w);

    // One byte over the limit: ignored without a word; at the limit: read and refused.
    w.editor->openSessionFrom(folder.write("huge.vireo", Bytes(4'194'304, 'x')));
    EXPECT_EQ(status(w), shown);
    const auto fifo = folder["pipe.vireo"];
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    folder["folder.vireo"].createDirectory();
    for (const auto& file : {folder["missing.vireo"], fifo, folder["folder.vireo"], juce::File("/dev/zero")})
    {
        SCOPED_TRACE(file.getFullPathName());
        w.editor->openSessionFrom(file);
        EXPECT_EQ(status(w), shown);
    }
    EXPECT_EQ(stateBytes(w.p()), before);

    for (const auto& bytes : {Bytes(4'194'303, 'x'), vr::exportSysex(vr::factoryPatches()[0], 0)})
    {
        w.inspect().statusLabel().setText("", juce::dontSendNotification);
        w.editor->openSessionFrom(folder.write("foreign.vireo", bytes));
        EXPECT_EQ(status(w), "Invalid or incompatible preset file.");
        EXPECT_EQ(stateBytes(w.p()), before);
    }
}

// A name the framework would give a meaning of its own is foreign text to the Open as to the host:
// a block of the largest size there is on an empty root is refused with nothing changed, and the
// same on the root and a parameter of a saved session opens that session.
TEST(SessionFile, Base64NamesOpenAsForeignText)
{
    Folder folder;
    edtest::Window source;
    statetest::scramble(source.p(), 23);
    const auto saved = stateBytes(source.p());
    const std::string text(saved.begin() + 8, saved.end() - 1);

    edtest::Window w;
    w.p().selectEngine(3);
    const auto before = stateBytes(w.p());
    w.editor->openSessionFrom(folder.write("empty root.vireo", bytesOf(statetest::binaryOfText("<VireoState schema=\"11\" base64:a=\"-1.\"/>"))));
    EXPECT_EQ(status(w), "Invalid or incompatible preset file.");
    EXPECT_EQ(stateBytes(w.p()), before);

    w.editor->openSessionFrom(folder.write("session.vireo", bytesOf(statetest::binaryOfText(statetest::base64Blocks(text)))));
    EXPECT_EQ(status(w), "Preset opened.");
    EXPECT_EQ(values(w.p()), values(source.p()));
    EXPECT_EQ(stateBytes(w.p()), saved);
}

// The whole road: a bank file imported through the window, a note played, the session saved and
// opened in a new processor with its own window, and the same note sounds the same.
TEST(SessionFile, AnImportedVoiceSoundsTheSameAfterSaveAndOpen)
{
    constexpr int blocks = 24; // a quarter of a second at 48 kHz
    Folder folder;
    const auto bank = vmemBank(fourVoices(1, 5));

    edtest::Window first;
    const auto untouched = [] {
        edtest::Window fresh;
        return playMiddleC(fresh.p(), blocks);
    }();
    first.editor->importFile(folder.write("bank.syx", bank));
    ASSERT_EQ(status(first), "32 four-operator presets imported");
    const auto played = playMiddleC(first.p(), blocks);
    ASSERT_GT(rms(played), 1e-3);
    ASSERT_NE(played, untouched); // the imported voice is what sounds
    first.editor->saveSessionTo(folder["road"]);
    ASSERT_EQ(status(first), "Preset saved.");

    edtest::Window second;
    second.editor->openSessionFrom(folder["road.vireo"]);
    ASSERT_EQ(status(second), "Preset opened.");
    EXPECT_EQ(second.p().engineIndex(), first.p().engineIndex());
    EXPECT_EQ(second.p().patch(0), first.p().patch(0));
    const auto replayed = playMiddleC(second.p(), blocks);
    ASSERT_EQ(replayed.size(), played.size());
    float worst = 0.0f;
    for (size_t i = 0; i < played.size(); ++i) worst = std::max(worst, std::abs(replayed[i] - played[i]));
    EXPECT_LE(worst, 1e-6f);
}
