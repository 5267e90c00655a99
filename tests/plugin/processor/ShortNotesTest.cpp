// Short notes on the six-operator profiles (DX7 and TX816), played through the processor as a host
// plays them, at 44.1, 48 and 96 kHz. The six-operator engine renders blocks of 64 samples at
// 44.1 kHz, a new note first sounding in the next block it renders; a note whose note-off comes
// before that block sounds as a note held for exactly that block. Every short note is heard, and
// every note of a fast drum pattern; nothing is left sounding after it.
#include "SanitizerBuild.h"
#include "Support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int dx7Profile = 1;
constexpr int tx816Profile = 2;
// Under the sanitizers, which run many times slower, two of the rates.
const std::vector<double> rates = testbuild::sanitized ? std::vector<double>{44100.0, 96000.0}
                                                       : std::vector<double>{44100.0, 48000.0, 96000.0};
constexpr int engineBlock = 64;           // samples at 44.1 kHz
constexpr double engineRate = 44100.0;
constexpr int hostBlock = 512;

// The host sample whose rendering renders the engine's block b, counted from the first block the
// processor renders after its preparation (which resets the engines): host sample i takes the
// internal samples up to (i + 1) x 44100 / rate.
int renderedAt(long b, double rate) { return static_cast<int>(std::ceil((engineBlock * b + 1) * rate / engineRate)) - 1; }

// The profile's own voices with the fastest release, so that each note has ended before the next,
// and the effect unit out, so that no reverb joins them.
std::unique_ptr<VrProcessor> prepared(int profile, double rate)
{
    auto p = std::make_unique<VrProcessor>();
    p->selectEngine(profile);
    p->setValue("bypass", 1);
    for (int op = 0; op < 6; ++op)
    {
        const juce::String releaseRate(21 * op + 3);
        if (profile == dx7Profile) p->setValue("dx" + releaseRate, 99);
        else
            for (int m = 0; m < 8; ++m) p->setValue(VrProcessor::txId(m, "v" + releaseRate), 99);
    }
    p->prepareToPlay(rate, hostBlock);
    return p;
}

// Renders `length` samples in host blocks, the events at their samples; the left output.
std::vector<float> render(VrProcessor& p, int length, const std::vector<test::Event>& events)
{
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(length));
    std::size_t next = 0;
    for (int start = 0; start < length; start += hostBlock)
    {
        const int n = std::min(hostBlock, length - start);
        std::vector<test::Event> inBlock;
        for (; next < events.size() && events[next].sample < start + n; ++next)
            inBlock.push_back({events[next].sample - start, events[next].message});
        const auto b = test::block(p, n, inBlock);
        out.insert(out.end(), b.getReadPointer(0), b.getReadPointer(0) + n);
    }
    return out;
}

float peak(const std::vector<float>& x, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max(from, 0); i < std::min<int>(to, static_cast<int>(x.size())); ++i) largest = std::max(largest, std::abs(x[i]));
    return largest;
}

bool stillSounding(const VrProcessor& p, int profile)
{
    const auto busy = [](const dx7::Engine& e) {
        for (int v = 0; v < dx7::Engine::kVoices; ++v)
            if (e.voice(v).active) return true;
        return false;
    };
    if (profile == dx7Profile) return busy(p.sixOperatorEngine());
    for (int m = 0; m < tx816::Engine::kModules; ++m)
        if (busy(p.tx816Engine().module(m))) return true;
    return false;
}

juce::MidiMessage on(int note, int velocity = 100) { return juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity); }
juce::MidiMessage off(int note) { return juce::MidiMessage::noteOff(1, note); }

std::string where(int profile, double rate) { return (profile == dx7Profile ? "DX7 at " : "TX816 at ") + std::to_string(int(rate)) + " Hz"; }
} // namespace

// Notes of 0, 16, 33 and 66 host samples struck at 8 places across an engine block, each against
// the same note held for exactly that block (struck at the same place, released between the
// renderings of that block and the next): its peak within 3 dB. The notes come one by one, each
// over when the next comes, in two renderings of the same timeline that differ only in when each
// note is released.
TEST(ShortNotes, EveryShortNoteSoundsAtLeastAsANoteHeldForOneEngineBlock)
{
    const std::vector<int> lengths = testbuild::sanitized ? std::vector<int>{0, 33} : std::vector<int>{0, 16, 33, 66};
    constexpr int places = 8;
    constexpr long spacing = 40;           // engine blocks from one note to the next (58 ms)
    std::printf("%-18s %6s  %s\n", "", "length", "peak against a note held for one block, dB, by place");
    for (int profile : {dx7Profile, tx816Profile})
        for (double rate : rates)
        {
            struct Note
            {
                int length, place, on, off, reference, end;
            };
            std::vector<Note> notes;
            long b = 20;
            for (int length : lengths)
                for (int place = 0; place < places; ++place, b += spacing)
                {
                    // Struck between the renderings of blocks b - 1 and b: the note starts in block b.
                    const int first = renderedAt(b - 1, rate) + 1, last = renderedAt(b, rate);
                    const int at = first + place * (last + 1 - first) / places;
                    const int reference = (renderedAt(b, rate) + renderedAt(b + 1, rate) + 1) / 2;
                    notes.push_back({length, place, at, at + length, reference, renderedAt(b + spacing - 1, rate)});
                }
            std::vector<test::Event> shortEvents, referenceEvents;
            for (const Note& n : notes)
            {
                shortEvents.push_back({n.on, on(60)});
                shortEvents.push_back({n.off, off(60)});
                referenceEvents.push_back({n.on, on(60)});
                referenceEvents.push_back({n.reference, off(60)});
            }
            const int total = notes.back().end + 1;
            // One processor plays both, prepared again in between (which starts the engines afresh).
            auto p = prepared(profile, rate);
            const auto reference = render(*p, total, referenceEvents);
            p->prepareToPlay(rate, hostBlock);
            const auto played = render(*p, total, shortEvents);

            std::size_t k = 0;
            for (int length : lengths)
            {
                std::vector<double> db;
                int silent = 0;
                for (int place = 0; place < places; ++place, ++k)
                {
                    const Note& n = notes[k];
                    const float heard = peak(played, n.on, n.end);
                    const float held = peak(reference, n.on, n.end);
                    ASSERT_GT(held, 1e-5f) << where(profile, rate); // a slow attack barely opens in a block
                    db.push_back(20.0 * std::log10(std::max(heard, 1e-9f) / held));
                    silent += heard == 0.0f;
                    // Each note has ended before the next.
                    EXPECT_EQ(peak(played, n.end - 100, n.end + 1), 0.0f) << where(profile, rate);
                }
                std::printf("%-18s %6d ", where(profile, rate).c_str(), length);
                for (double d : db) std::printf(" %+6.1f", d);
                std::printf("   silent: %d\n", silent);
                for (int place = 0; place < places; ++place)
                    EXPECT_LE(std::abs(db[place]), 3.0) << where(profile, rate) << ", " << length << " samples at place " << place;
            }
            EXPECT_EQ(test::peakOver(*p, static_cast<int>(rate / 4)), 0.0f);
            EXPECT_FALSE(stillSounding(*p, profile)) << where(profile, rate);
        }
}

// A drum pattern at 180 BPM and 480 ticks per quarter note: 100 notes of 1 or 2 ticks, one every
// sixteenth note, on four keys at four velocities. Every note is heard: the output is exactly 0 just
// before each note and not after it, so that leaving that note out would leave its place silent.
// Afterwards no voice is held or sounding. (Checked directly on a few notes: the pattern rendered
// without one of them differs.)
TEST(ShortNotes, EveryNoteOfAFastDrumPatternIsHeardAndNothingStays)
{
    const int count = testbuild::sanitized ? 12 : 100;
    constexpr double tick = 60.0 / (180.0 * 480.0); // seconds
    constexpr int keys[4] = {36, 38, 42, 45};
    constexpr int velocities[4] = {110, 96, 70, 84};
    for (int profile : {dx7Profile, tx816Profile})
        for (double rate : rates)
        {
            std::vector<test::Event> events;
            std::vector<int> onsets;
            for (int k = 0; k < count; ++k)
            {
                const int at = static_cast<int>(std::lround((1 + 120 * k) * tick * rate));
                const int ticks = 1 + k % 2;
                onsets.push_back(at);
                events.push_back({at, on(keys[k % 4], velocities[k % 4])});
                events.push_back({static_cast<int>(std::lround((1 + 120 * k + ticks) * tick * rate)), off(keys[k % 4])});
            }
            const int total = static_cast<int>(std::lround((120 * count + 1) * tick * rate));
            auto p = prepared(profile, rate);
            const auto played = render(*p, total, events);
            int heard = 0;
            for (int k = 0; k < count; ++k)
            {
                const int end = k + 1 < count ? onsets[k + 1] : total;
                const bool silentBefore = peak(played, onsets[k] - 200, onsets[k]) == 0.0f;
                const bool sounds = peak(played, onsets[k], end) > 0.0f;
                EXPECT_TRUE(silentBefore) << where(profile, rate) << ", note " << k;
                EXPECT_TRUE(sounds) << where(profile, rate) << ", note " << k;
                heard += silentBefore && sounds;
            }
            std::printf("%-18s %3d of %3d notes heard\n", where(profile, rate).c_str(), heard, count);
            if (profile == dx7Profile) EXPECT_EQ(p->sixOperatorEngine().heldVoices(), 0);
            else
                for (int m = 0; m < tx816::Engine::kModules; ++m) EXPECT_EQ(p->tx816Engine().module(m).heldVoices(), 0);
            EXPECT_EQ(test::peakOver(*p, static_cast<int>(rate)), 0.0f) << where(profile, rate);
            EXPECT_FALSE(stillSounding(*p, profile)) << where(profile, rate);

            // Left out, a note changes what is heard: the same up to its place, different there
            // (rendered up to the next note, on the processor prepared again).
            for (int k : testbuild::sanitized ? std::vector<int>{5} : std::vector<int>{0, 5, 10})
            {
                std::vector<test::Event> without = events;
                without.erase(without.begin() + 2 * k, without.begin() + 2 * k + 2);
                p->prepareToPlay(rate, hostBlock);
                const auto rest = render(*p, onsets[k + 1], without);
                const auto at = static_cast<std::size_t>(onsets[k]);
                EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + at, played.begin())) << where(profile, rate) << ", note " << k;
                EXPECT_FALSE(std::equal(rest.begin() + at, rest.end(), played.begin() + at)) << where(profile, rate) << ", without note " << k;
            }
        }
}
