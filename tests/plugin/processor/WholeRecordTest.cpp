// A record reaches its engine whole: while one thread loads two records alternately, another
// renders blocks and plays notes, and after every block the engine holds one of the two records,
// never a mixture.
#include "SanitizerBuild.h"
#include "Support.h"

#include "fourop/FactoryVoices.h"
#include "rack/FactoryBanks.h"
#include "sixop/FactoryVoices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// Which of the two records an engine holds: 0 or 1, or -1 for neither.
using Recognise = std::function<int(const VrProcessor&)>;

struct Tally
{
    int blocks = 0;
    int torn = 0;
    std::array<int, 2> seen{};
};

// Loads record 0, then alternates 1, 0, 1, ... from this thread while a second thread renders
// blocks with notes and asks after each block which record the engine holds. After each load the
// loader waits until two more blocks have run, so the renderer keeps taking new records.
Tally alternate(VrProcessor& p, const std::function<void(int)>& load, const Recognise& recognise, int loads)
{
    load(0);
    p.prepareToPlay(48000.0, 16);
    test::block(p, 16); // the engines take record 0 before the threads start
    std::atomic<int> blocks{0};
    std::atomic<bool> done{false};
    Tally tally;

    std::thread renderer([&] {
        juce::AudioBuffer<float> buffer(2, 16); // short blocks, so that many overlap each load
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        for (int b = 0; !done.load(); ++b)
        {
            if (b % 6 == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60 + b % 5, (juce::uint8) 100), 3);
            if (b % 6 == 3) midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
            p.processBlock(buffer, midi);
            const int which = recognise(p);
            ++tally.blocks;
            if (which < 0)
                ++tally.torn;
            else
                ++tally.seen[static_cast<size_t>(which)];
            blocks.fetch_add(1);
        }
    });

    for (int i = 1; i <= loads; ++i)
    {
        load(i % 2);
        const int after = blocks.load();
        while (blocks.load() < after + 2) std::this_thread::yield();
    }
    done = true;
    renderer.join();
    return tally;
}

void expectWhole(const Tally& tally, const char* what)
{
    EXPECT_EQ(tally.torn, 0) << what << ": " << tally.torn << " of " << tally.blocks << " blocks held a mixed record";
    EXPECT_GT(tally.seen[0], 0) << what;
    EXPECT_GT(tally.seen[1], 0) << what;
}

int matching(bool first, bool second) { return first ? 0 : (second ? 1 : -1); }

bool sameVoice(const dx7::Patch& held, const dx7::Patch& voice)
{
    return held.data == voice.data && held.extra == voice.extra && held.fractional == voice.fractional
           && held.extended == voice.extended && held.hasFractional == voice.hasFractional;
}
} // namespace

TEST(WholeRecordTest, FourOperatorVoices)
{
    const std::array voices{vr::modelFactoryPatches(0).at(1), vr::modelFactoryPatches(0).at(7)};
    // The engine keeps the effect bytes for the effect unit; the voice is bytes 0..125.
    const auto same = [](const vr::Patch& held, const vr::Patch& voice) {
        return std::equal(voice.data.begin(), voice.data.begin() + vr::Patch::effectProgram, held.data.begin());
    };
    VrProcessor p;
    const auto tally = alternate(
        p, [&](int k) { p.loadPatch(0, voices[static_cast<size_t>(k)]); },
        [&](const VrProcessor& q) {
            const auto& held = q.fourOperatorEngine().patchSlots[0];
            return matching(same(held, voices[0]), same(held, voices[1]));
        },
        300);
    expectWhole(tally, "four-operator voices");
}

TEST(WholeRecordTest, SixOperatorVoices)
{
    // A plain and an extended voice, so the flags and extra blocks change too.
    const std::array voices{dx7::factoryPatches().at(4), dx7::extendedFactoryPatches().at(9)};
    VrProcessor p;
    const auto tally = alternate(
        p, [&](int k) { p.loadDXPatch(voices[static_cast<size_t>(k)]); },
        [&](const VrProcessor& q) {
            const auto& held = q.sixOperatorEngine().effectivePatch();
            return matching(sameVoice(held, voices[0]), sameVoice(held, voices[1]));
        },
        200);
    expectWhole(tally, "six-operator voices");
}

TEST(WholeRecordTest, Racks)
{
    const std::array racks{tx816::factoryRacks().at(0), tx816::factoryRacks().at(1)};
    const auto holds = [](const VrProcessor& q, const tx816::Rack& rack) {
        for (int m = 0; m < 8; ++m)
            if (!sameVoice(q.tx816Engine().module(m).effectivePatch(), rack.layers[static_cast<size_t>(m)].voice))
                return false;
        return true;
    };
    VrProcessor p;
    const auto tally = alternate(
        p, [&](int k) { p.loadTXRack(racks[static_cast<size_t>(k)]); },
        [&](const VrProcessor& q) { return matching(holds(q, racks[0]), holds(q, racks[1])); }, 60);
    expectWhole(tally, "racks");
}

TEST(WholeRecordTest, RestoredStates)
{
    const std::array voices{vr::modelFactoryPatches(0).at(3), vr::modelFactoryPatches(0).at(11)};
    std::array<juce::MemoryBlock, 2> states;
    {
        VrProcessor source;
        for (size_t k = 0; k < 2; ++k)
        {
            source.loadPatch(0, voices[k]);
            source.getStateInformation(states[k]);
        }
    }
    VrProcessor p;
    const auto tally = alternate(
        p,
        [&](int k) {
            const auto& state = states[static_cast<size_t>(k)];
            ASSERT_TRUE(p.restoreState(state.getData(), static_cast<int>(state.getSize())));
        },
        [&](const VrProcessor& q) {
            const auto& held = q.fourOperatorEngine().patchSlots[0];
            const auto same = [&](const vr::Patch& voice) {
                return std::equal(voice.data.begin(), voice.data.begin() + vr::Patch::effectProgram, held.data.begin());
            };
            return matching(same(voices[0]), same(voices[1]));
        },
        40);
    expectWhole(tally, "restored states");
}

namespace
{
// Renders blocks back to back on its own thread until stopped, as a host's audio thread does when
// it falls behind. After each block `afterBlock` sees the processor as the block left it.
class Renderer
{
public:
    Renderer(VrProcessor& p, int blockSize, std::function<void(VrProcessor&)> afterBlock)
        : thread([this, &p, blockSize, afterBlock = std::move(afterBlock)] {
              juce::AudioBuffer<float> buffer(2, blockSize);
              juce::MidiBuffer midi;
              while (!done.load())
              {
                  p.processBlock(buffer, midi);
                  afterBlock(p);
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~Renderer()
    {
        done = true;
        thread.join();
    }
    std::atomic<int> blocks{0};

private:
    std::atomic<bool> done{false};
    std::thread thread;
};
} // namespace

// A loader requests a panic with every record it writes, and the block that takes the record takes
// its panic, and no other block: the held notes of the old voice never play on with the new one,
// and no block silences the engine for a record it has not taken. Loads into the playing slot of
// the DX11 profile (which request the panic before their writes) each follow two blocks and begin
// at every point of a block, while another thread renders short blocks; every block records whether it took a new voice and whether it
// panicked (a panic puts the pitch wheel display back to centre).
TEST(WholeRecordTest, EveryRecordTakesItsPanicAlong)
{
    const std::array voices{vr::modelFactoryPatches(1).at(2), vr::modelFactoryPatches(1).at(9),
                            vr::modelFactoryPatches(1).at(20)};
    VrProcessor p;
    p.selectEngine(3);
    p.prepareToPlay(48000.0, 64);
    test::block(p, 64);
    constexpr int notMoved = 1234;
    p.pitchWheelPosition = notMoved;

    vr::Patch held = p.fourOperatorEngine().patchSlots[0];
    int changes = 0, changesWithoutPanic = 0, panicsWithoutChange = 0;
    {
        const Renderer renderer(p, 64, [&](VrProcessor& q) {
            const bool panicked = q.pitchWheelPosition.exchange(notMoved) != notMoved;
            const bool changed = q.fourOperatorEngine().patchSlots[0].data != held.data;
            held = q.fourOperatorEngine().patchSlots[0];
            changes += changed;
            changesWithoutPanic += changed && !panicked;
            panicsWithoutChange += panicked && !changed;
        });
        for (int i = 1; i <= 1500; ++i)
        {
            p.loadPatch(1, voices[static_cast<size_t>(i % 3)]);
            // Two blocks, then a pause of 0..63 us, so that the loads begin at every point of a block.
            const int after = renderer.blocks.load();
            while (renderer.blocks.load() < after + 2) std::this_thread::yield();
            const auto resume = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 64);
            while (std::chrono::steady_clock::now() < resume) std::this_thread::yield();
        }
    }
    EXPECT_EQ(changesWithoutPanic, 0) << "of " << changes << " record changes";
    EXPECT_EQ(panicsWithoutChange, 0) << "of " << changes << " record changes";
    EXPECT_GT(changes, 100);
}

// A settings change is taken by the first block that reads the settings whole: not by one that
// reads while a batch of writes is open, but by the next one after the batch closes.
TEST(WholeRecordTest, SettingsChangeWaitsOutAnOpenBatchAndNoLonger)
{
    VrProcessor p;
    p.prepareToPlay(48000.0, 64);
    const auto attack = [&p] { return p.fourOperatorEngine().globalTone.attack; };
    p.setValue("allAttack", 2.0f);
    test::block(p, 64);
    EXPECT_EQ(attack(), 2.0f) << "a change outside any batch waits for nothing";
    {
        const VrProcessor::WriteBatch batch(p);
        p.setValue("allAttack", 3.0f);
        test::block(p, 64);
        test::block(p, 64);
        EXPECT_EQ(attack(), 2.0f) << "taken while a batch was open";
    }
    test::block(p, 64);
    EXPECT_EQ(attack(), 3.0f) << "not taken by the first block after the batch";
}

// Loads that follow each other without a pause do not hold other settings back: between any two
// batches one block reads the settings whole, so a change of the global attack factor made while
// one thread loads voices back to back (into a slot that does not play, so the loads leave the
// global tone alone) has reached the engine by the time the third load after it is done. The loads
// are counted, not the blocks or the time: a block only has to come while a load waits for it. The
// renderer plays blocks of a second back to back, as a host's audio thread does: a loader stops
// waiting for blocks only after four blocks' time, or two without a block (a host that has stopped
// calling), so here that only guards against a hang.
TEST(WholeRecordTest, SettingsChangeReachesTheEnginesWhileLoadsFollowBackToBack)
{
    const std::array voices{vr::modelFactoryPatches(0).at(1), vr::modelFactoryPatches(0).at(7)};
    constexpr int blockSize = 48000; // a second of audio
    VrProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    std::atomic<float> attack{1.0f};
    std::vector<int> loadsTaken;
    {
        const Renderer renderer(p, blockSize, [&](VrProcessor& q) { attack = q.fourOperatorEngine().globalTone.attack; });
        while (renderer.blocks.load() == 0) std::this_thread::yield(); // the host is rendering
        int i = 0;
        const auto load = [&] { p.loadPatch(5, voices[static_cast<size_t>(i++ % 2)]); };
        load();
        for (const float factor : testbuild::sanitized ? std::vector{2.0f, 0.5f} : std::vector{2.0f, 0.5f, 3.0f, 1.0f, 2.5f})
        {
            p.setValue("allAttack", factor);
            int loads = 0;
            while (attack.load() != factor && loads < 20)
            {
                load();
                ++loads;
            }
            loadsTaken.push_back(loads);
        }
    }
    for (size_t k = 0; k < loadsTaken.size(); ++k)
        EXPECT_LE(loadsTaken[k], 3) << "loads back to back before change " << k + 1 << " reached the engine";
}
