/*
 * Builds a four-operator voice byte by byte from one Korg record. Bytes that index tables are
 * checked first, then a working copy of the record is capped, and the results are written over an
 * initialised voice: voice-wide bytes, name, pitch envelope, then the four operator slots. Rates,
 * depths and pitch levels go through nearest(), which finds the index whose table value comes
 * closest. Record byte 14 equal to 2 selects algorithm value 3 and also changes the output,
 * frequency and detune of some slots.
 */
#include "korg/Convert.h"

#include "korg/KorgVoice.h"
#include "korg/Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace korgfm {

namespace {

// Index of the table entry nearest to x. Values at or beyond the table's extremes give the first
// index of the extreme; an exact match gives its first index; otherwise the smallest distance
// wins, the first index on ties. The logarithmic distance compares ratios (for rates and depths).
int nearest(double x, const std::array<double, 100>& table, bool logarithmic) {
    const auto lowest = std::min_element(table.begin(), table.end());
    if (x <= *lowest)
        return static_cast<int>(lowest - table.begin());
    const auto highest = std::max_element(table.begin(), table.end());
    if (x >= *highest)
        return static_cast<int>(highest - table.begin());
    const auto exact = std::find(table.begin(), table.end(), x);
    if (exact != table.end())
        return static_cast<int>(exact - table.begin());

    // The floor of 1e-9 keeps a table entry of 0 from reaching the logarithm. In ratio terms 2 is
    // as far from 1 as from 4, while the plain distance prefers 1.
    const auto distance = [&](double t) {
        if (logarithmic)
            return std::abs(std::log(std::max(x, 1e-9) / std::max(t, 1e-9)));
        return std::abs(x - t);
    };
    int best = 0;
    double bestDistance = distance(table[0]);
    for (int i = 1; i < static_cast<int>(table.size()); ++i) {
        const double d = distance(table[static_cast<std::size_t>(i)]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Nearest integer, halves to the even neighbour, whatever rounding mode the host has set.
double roundEven(double x) {
    // std::round takes halves away from zero, so just these need the detour: 2.5 gives 2 *
    // round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4.
    if (x - std::floor(x) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

// Clamps before the cast, so the double always fits an int. The cast truncates, which is why
// callers round first.
int clampInt(double x, int lo, int hi) { return static_cast<int>(std::clamp(x, double(lo), double(hi))); }

constexpr std::array<int, 4> lfoWaveMap{2, 0, 1, 3};
// Both offset tables are indexed by velocity sensitivity 0..7 and lower the output level as
// sensitivity rises.
constexpr std::array<int, 8> modulatorVelocityOffset{0, 2, 2, 4, 4, 6, 6, 8};
constexpr std::array<int, 8> carrierVelocityOffset{0, 0, 1, 2, 2, 3, 3, 4};
constexpr std::array<int, 4> keyLevelByMode{18, 0, 16, 32};

// Where a slot's source bytes lie in the voice record. Slots 2 and 3 have no envelope scale of
// their own (full scale 15) and no key-level scaling mode.
struct SlotSource {
    // These are indices into the voice record, not values; scale may instead hold the fullScale
    // marker, which must be tested before indexing.
    int level, scale, attack, decay, sustain, release, rateScaling;
    int egBias;
    int keyScaling; // -1: none
};
constexpr int fullScale = -1;
constexpr std::array<SlotSource, 4> slotSources{{
    {19, 20, 21, 22, 23, 24, 25, 81, 13},
    {26, 27, 28, 29, 30, 31, 32, 82, 18},
    {33, fullScale, 34, 35, 36, 37, 38, 82, -1},
    {39, fullScale, 40, 41, 42, 43, 44, 83, -1},
}};

} // namespace

vr::Patch convertVoice(std::span<const std::uint8_t, 84> korg, bool isDS8) {
    // Has to precede every table lookup below, since the std::array accesses are not
    // bounds-checked.
    if (korg[0] > 15 || korg[1] > 15 || korg[10] > 7 || korg[15] > 7 || korg[11] > 3 || korg[16] > 3 ||
        korg[66] > 3 || korg[67] > 63 || korg[68] > 31)
        throw std::runtime_error("Invalid Korg conversion indices.");
    for (int i = 49; i <= 52; ++i)
        if (korg[i] > 7)
            throw std::runtime_error("Invalid Korg velocity sensitivity.");

    vr::Patch patch;
    patch.init();
    auto& p = patch.data;
    Voice k;
    std::copy(korg.begin(), korg.end(), k.begin());
    // A nonzero byte 12 caps the level of slot 0 at 71; byte 17 does the same for slot 1. Both
    // must happen before the slot loop reads the levels.
    if (k[12] != 0)
        k[19] = std::min<std::uint8_t>(k[19], 71);
    if (k[17] != 0)
        k[26] = std::min<std::uint8_t>(k[26], 71);

    // The cast keeps the low eight bits, so a negative value would wrap; expressions that can
    // leave the range are limited first.
    const auto set = [&p](int index, int value) { p[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value); };

    // Voice bytes.
    const bool pairedStacks = k[14] == 2;
    set(52, pairedStacks ? 3 : 4);
    set(53, k[9] < 2 ? 0 : 7);
    const int lfoWave = lfoWaveMap[k[66]];
    set(59, lfoWave);
    set(54, nearest(lfoHz[k[67]] * (lfoWave == 3 ? 16 : 1), vr::fourOpLfoHz, true));
    // Inverts delay = 0.16199306 * e^(0.04263 * value). Zero has no logarithm and is taken
    // separately; shorter delays than the constant clamp to 0.
    const double delay = lfoDelay[k[68]];
    set(55, delay == 0 ? 0 : clampInt(roundEven(std::log(delay / 0.16199306) / 0.04263089187849737), 0, 99));
    // The integer division drops fractions of a tenth before the rounding up: 6 gives 61 tenths
    // and so 7, while the maximum 63 gives exactly 65.
    const int depthTenths = k[69] * 650 / 63;
    set(56, clampInt(std::ceil(depthTenths / 10.0), 0, 99));
    set(57, nearest(k[70] * 0.7279, yamahaAmd, true));
    set(58, 0);
    set(60, 7);
    set(61, 3);
    if (isDS8) {
        set(62, 24);
        set(63, std::min<int>(k[77], 12));
        set(71, 0);
    } else {
        set(62, 12 + 12 * std::min<int>(k[71], 2));
        // 0 and 1 stay, higher values drop by one: 2 gives 1 and 13 gives 12, where the limit
        // takes over.
        const int bend = k[77] < 2 ? k[77] : k[77] - 1;
        set(63, std::min(bend, 12));
        set(71, std::min(33 * k[79], 99));
    }
    set(65, k[53]);
    set(66, k[53] != 0 ? clampInt(roundEven(k[48] * 63 / 99.0), 0, 99) : 0);
    set(68, k[47]);

    // Name: Korg characters count from the space; codes past the printable range become 127.
    std::string name;
    for (int i = 0; i < 10; ++i)
        name.push_back(static_cast<char>(k[56 + i] < 95 ? k[56 + i] + 32 : 127));
    patch.setName(name);

    // Pitch envelope.
    set(87, nearest(252 - 4 * k[4], pegRate, false));
    set(88, nearest(252 - 4 * k[6], pegRate, false));
    set(89, nearest(252 - 4 * k[7], pegRate, false));
    set(90, nearest((k[5] - 63) * 0.5, pegLevel, false));
    set(91, 50);
    // The third level is half the mean of both offsets from 63, used only if they lie on the same
    // side and at most 31 apart. Bytes 73 and 78 give offsets 10 and 15, mean 12.5, rounded to 12,
    // level 6.
    const int a = k[3] - 63;
    const int b = k[8] - 63;
    double thirdLevel = 0;
    if (a * b > 0 && std::abs(k[3] - k[8]) <= 31)
        thirdLevel = roundEven((a + b) * 0.5) * 0.5;
    set(92, nearest(thirdLevel, pegLevel, false));

    // Operator slots: 0 and 2 form one stack, 1 and 3 the other.
    for (int i = 0; i < 4; ++i) {
        const SlotSource& src = slotSources[static_cast<std::size_t>(i)];
        const int o = 13 * i;
        const int level = k[src.level];
        const int scale = src.scale == fullScale ? 15 : k[src.scale];
        // Scale 15 leaves a value unchanged; scale 10 turns an attack of 31 into 21, which the
        // inversion below stores as 31 - 21 = 10.
        const auto scaled = [scale](int v) { return static_cast<int>(roundEven(scale * v / 15.0)); };

        const int attack = scaled(k[src.attack]);
        set(o + 0, attack > 31 ? 0 : 31 - attack);
        const int decay = scaled(k[src.decay]);
        set(o + 1, decay > 31 ? 0 : 31 - decay);
        set(o + 2, 0);
        // 14 and 15 both give 1, so the release never becomes 0.
        const int release = scaled(k[src.release]);
        set(o + 3, release > 14 ? 1 : 15 - release);
        // Scaling acts on the distance from the top: sustain 3 at scale 5 is 12 below, scaled to
        // 4, and stored as 11.
        const int sustain = scaled(15 - k[src.sustain]);
        set(o + 4, sustain > 15 ? 0 : 15 - sustain);
        set(o + 6, std::min<int>(k[src.rateScaling], 3));
        set(o + 7, 2 * k[src.egBias]);
        set(o + 8, (k[i < 2 ? 45 : 46] >> (i & 1)) & 1);
        const int velocity = k[49 + i];
        set(o + 9, velocity);

        // Slots 0 and 1 use the level linearly; slots 2 and 3 use its logarithm, so level 0 is
        // kept out and stays 0. Level 10 at velocity 7 gives 29 + 48 - 4 = 73.
        int output = 0;
        if (i < 2) {
            output = level + 6 - modulatorVelocityOffset[static_cast<std::size_t>(velocity)];
        } else if (level != 0) {
            output = static_cast<int>(roundEven(29 * std::log10(level) + 48)) -
                     carrierVelocityOffset[static_cast<std::size_t>(velocity)];
            if (i == 2 && pairedStacks)
                output += 2;
        }
        set(o + 10, std::clamp(output, 0, 99));

        // Row stays within 0..15 and column within 0..3, so the index is at most 63. For slot 0,
        // bytes 10, 9 and 0 of 3, 1 and 2 give row 6 + 1 = 7; column 2 then makes index 30.
        int row = 0;
        int column = 0;
        switch (i) {
        case 0: row = 2 * k[10] + ((k[9] + k[0]) & 1); column = k[11]; break;
        case 1: row = pairedStacks ? k[15] : 2 * k[15] + ((k[14] + k[1]) & 1); column = k[16]; break;
        case 2: row = k[0]; break;
        case 3: row = k[1]; break;
        }
        set(o + 11, freqIndex[static_cast<std::size_t>(4 * row + column)]);

        if (src.keyScaling >= 0) {
            // Modes past 3 cannot come from the reader; they are read as 3 so that no byte
            // indexes beyond the mode list.
            const int mode = std::min<int>(k[src.keyScaling], 3);
            set(o + 5, keyLevelByMode[static_cast<std::size_t>(mode)]);
            // OR-ing adds this slot's bit without clearing the one slot 0 may have set.
            if (mode >= 2)
                p[124] = static_cast<std::uint8_t>(p[124] | (1u << i));
        }

        // 3 is the centre, and the two stacks move in opposite directions. On a Korg 707, byte 2
        // at 3 gives 6 for the first stack and 0 for the other, or 2 when halved for paired
        // stacks.
        int detune = 3;
        const bool firstStack = i == 0 || i == 2;
        if (isDS8)
            detune = firstStack ? 3 - k[2] : 3 + k[2];
        else if (firstStack)
            detune = 3 + k[2];
        else
            detune = pairedStacks ? 3 - k[2] / 2 : 3 - k[2];
        set(o + 12, std::clamp(detune, 0, 6));
    }

    // Remaining bytes.
    set(116, std::min(33 * k[80], 99));
    set(119, 0);
    set(126, 0);
    set(127, 20);
    set(128, 0);
    return patch;
}

} // namespace korgfm
