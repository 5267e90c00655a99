// Register programming of the four-operator engine: ratio table, write order, total level, scaled
// rates, key code and fraction, LFO, and the change checks of setPatch and setGlobalTone.
#include "VireoEngineTestSupport.h"

#include <cmath>

namespace vr::test {
namespace {

constexpr int op1 = 3; // operator slot of OP1, the carrier of algorithm 0

// Returns a reference into the patch, so assigning through it edits the patch. k is the register
// group, not the operator number: 0 is OP4, 1 is OP2 and 3 is OP1, and the same k gives the
// register offset 8 * k.
std::uint8_t& opByte(Patch& p, int k, int i) { return p.data[Patch::opBlockSize * k + i]; }
// Reaches the additional operator bytes, five per operator in the same k order, which start at
// acedStart, apart from the main blocks that opByte indexes.
std::uint8_t& extraByte(Patch& p, int k, int i) { return p.data[Patch::acedStart + 5 * k + i]; }

// Pins the order of the 64 coarse settings. The coarse byte of a patch indexes this table, so one
// swapped pair would give two coarse values the wrong multiplier and DT2.
TEST(VireoEngineRatios, SortedTableMatchesChipSettings) {
    // multiplier / detune2 per coarse value 0..63.
    constexpr int expected[64][2] = {
        {0, 0},  {0, 1},  {0, 2},  {0, 3},  {1, 0},  {1, 1},  {1, 2},  {1, 3},
        {2, 0},  {2, 1},  {3, 0},  {2, 2},  {2, 3},  {4, 0},  {3, 1},  {3, 2},
        {5, 0},  {3, 3},  {4, 1},  {6, 0},  {4, 2},  {4, 3},  {7, 0},  {5, 1},
        {5, 2},  {8, 0},  {6, 1},  {5, 3},  {9, 0},  {6, 2},  {7, 1},  {10, 0},
        {6, 3},  {7, 2},  {11, 0}, {8, 1},  {12, 0}, {7, 3},  {8, 2},  {9, 1},
        {13, 0}, {8, 3},  {14, 0}, {9, 2},  {10, 1}, {15, 0}, {11, 1}, {9, 3},
        {10, 2}, {12, 1}, {11, 2}, {10, 3}, {13, 1}, {12, 2}, {11, 3}, {14, 1},
        {13, 2}, {12, 3}, {15, 1}, {14, 2}, {13, 3}, {15, 2}, {14, 3}, {15, 3}};
    auto engine = std::make_unique<VireoEngine>();
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->ratios[i].multiplier, expected[i][0]);
        EXPECT_EQ(engine->ratios[i].detune2, expected[i][1]);
        // Strictly less, so two settings may not share a ratio. The guard keeps i - 1 inside the
        // table.
        if (i > 0) {
            EXPECT_LT(engine->ratios[i - 1].ratio, engine->ratios[i].ratio);
        }
    }
    EXPECT_DOUBLE_EQ(engine->ratios[0].ratio, 0.5);
    EXPECT_DOUBLE_EQ(engine->ratios[4].ratio, 1.0);
    // Entries 43 (9, DT2 2) and 44 (10, DT2 1) are only about 0.007 apart. The tolerance of 1e-4
    // tells them apart, so a slightly wrong DT2 factor that would swap them is caught here.
    EXPECT_NEAR(engine->ratios[43].ratio, 14.1350, 1e-4);
    EXPECT_NEAR(engine->ratios[44].ratio, 14.1421, 1e-4);
    EXPECT_NEAR(engine->ratios[63].ratio, 25.97, 5e-3);
}

TEST(VireoEngineConstruction, WritesNothingUntilPrepared) {
    auto engine = std::make_unique<VireoEngine>();
    const opz::Chip untouched;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. The cast happens inside the body instead.
    for (int a = 0; a < 256; ++a) {
        const auto address = static_cast<std::uint8_t>(a);
        EXPECT_EQ(engine->chip.reg(address), untouched.reg(address)) << a;
    }
    EXPECT_EQ(engine->keyCodeCache[0], 0);
    engine->prepare(44100.0);
    // 0 is a real key code (the bottom clamp in KeyCodeAndFraction yields it), so a cache left at
    // 0 could suppress a needed write. -1 matches no register value, which forces the first write
    // after prepare.
    EXPECT_EQ(engine->keyCodeCache[0], -1);
    EXPECT_EQ(engine->keyFractionCache[7], -1);
}

// Compares the whole sequence, not just the final values, because several addresses are written
// twice and the order matters. The layout is 6 leading writes, 8 for each operator and 5 closing
// ones, 43 in total; other tests index into writes by this layout.
TEST_F(VireoEngineTest, NoteOnOfInitialVoiceWritesEveryRegisterInBindingOrder) {
    engine->noteOn(1, 60, 127);
    // The block ends with 0x20 without the key bit 0x40, so the voice is keyed off before its
    // operators change. The key bit is set only by the last write of the note.
    std::vector<Write> expected = {{0x18, 90}, {0x19, 0}, {0x19, 0x80}, {0x1B, 0},
                                   {0x08, 0},  {0x20, 0x80}};
    for (int k = 0; k < 4; ++k) {
        const int r = 8 * k;
        const int totalLevel = k == op1 ? 7 : 127; // output 90 -> lround(9 x 0.75)
        // 0x40 and 0xC0 each take two writes holding different fields. Bit 0x80 marks the second
        // write to 0x40 and bit 0x20 the second to 0xC0, so both halves must be sent.
        expected.insert(expected.end(), {{0x40 + r, 0x01},
                                         {0x40 + r, 0x80},
                                         {0x60 + r, totalLevel},
                                         {0x80 + r, 31},
                                         {0xA0 + r, 0},
                                         {0xC0 + r, 0},
                                         {0xC0 + r, 0x20},
                                         {0xE0 + r, 0xF8}});
    }
    // Sensitivity and pitch are set before the key-on, so the voice starts at the right pitch. 241
    // is 60 x 4 + 1: the fraction, in 64ths of a semitone, sits above the two low bits.
    expected.insert(expected.end(), {{0x38, 0}, {0x28, 0x40}, {0x30, 241}, {0x08, 0}, {0x20, 0xC0}});
    EXPECT_EQ(writes, expected);
}

// Gives nearly every field a distinctive value, so that a field shifted to the wrong bit or taken
// from the wrong byte shows up in a register.
TEST_F(VireoEngineTest, OperatorRegistersCarryEveryField) {
    usePatch([](Patch& p) {
        p.data[52] = 5;  // algorithm
        p.data[53] = 6;  // feedback
        p.data[113] = 6; // envelope reverb
        // OP4: plain ratio with DT2, every detune field set.
        opByte(p, 0, 0) = 20;
        opByte(p, 0, 1) = 11;
        opByte(p, 0, 2) = 7;
        opByte(p, 0, 3) = 5;
        opByte(p, 0, 4) = 12;
        opByte(p, 0, 6) = 2;
        opByte(p, 0, 8) = 1;
        opByte(p, 0, 11) = 63; // multiplier 15, DT2 3
        opByte(p, 0, 12) = 1;  // DT1 6
        extraByte(p, 0, 2) = 9;
        extraByte(p, 0, 3) = 5;
        extraByte(p, 0, 4) = 2;
        // OP2: fixed frequency, range 5; the coarse byte gives the upper frequency bits.
        extraByte(p, 1, 0) = 1;
        extraByte(p, 1, 1) = 5;
        opByte(p, 1, 11) = 63;
        opByte(p, 1, 2) = 3;
    });
    engine->noteOn(1, 60, 127);
    // The first event is the key-off ahead of the operator writes, the second the key-on at the
    // end.
    EXPECT_EQ(keyEvents(0), (std::vector<bool>{false, true}));
    EXPECT_EQ(last(0x20), 0x80 | 6 << 3 | 5 | 0x40);
    // OP4 (register group 0)
    EXPECT_EQ(writes[6], (Write{0x40, 6 << 4 | 15}));
    // last() would see only the second write to 0x40 or 0xC0, so both halves are checked by
    // position. OP4 begins at index 6, its 0xC0 pair is at 11 and 12, and OP2 begins at 14.
    EXPECT_EQ(writes[7], (Write{0x40, 0x80 | 5 << 4 | 9}));
    EXPECT_EQ(last(0x80), 2 << 6 | 20);
    EXPECT_EQ(last(0xA0), 0x80 | 11);
    EXPECT_EQ(writes[11], (Write{0xC0, 3 << 6 | 7}));
    EXPECT_EQ(writes[12], (Write{0xC0, 2 << 6 | 0x20 | 6}));
    // The register counts the decay level downwards from 15, so level 12 becomes 3.
    EXPECT_EQ(last(0xE0), (15 - 12) << 4 | 5);
    // OP2 (register group 1): fixed range and frequency, fixed flag, no DT2.
    EXPECT_EQ(writes[14], (Write{0x48, 5 << 4 | 15}));
    // Bit 5 is the fixed-frequency flag. The low bits hold the attack rate, 31 here because the
    // patch was left at its initial value.
    EXPECT_EQ(last(0x88), 1 << 5 | 31);
    // In ratio mode coarse 63 would select DT2 3 from the table. With a fixed frequency the DT2
    // bits must stay 0, which leaves only the second decay rate of 3.
    EXPECT_EQ(writes[19], (Write{0xC8, 3}));
}

TEST_F(VireoEngineTest, DetuneByteMapsToChipDetune) {
    // The patch byte is centred on 3, while the chip codes detune as a sign bit and a size: 1 to 3
    // raise the pitch, 5 to 7 lower it. Byte 0, the lowest, is therefore 7, and byte 3 is 0.
    constexpr int chipDetune[7] = {7, 6, 5, 0, 1, 2, 3};
    for (int detune = 0; detune <= 6; ++detune) {
        usePatch([&](Patch& p) { opByte(p, op1, 12) = static_cast<std::uint8_t>(detune); });
        engine->noteOn(1, 60, 127);
        engine->noteOff(1, 60);
        // Index 6 + 3 * 8 is the first write of OP1. It holds only if the record is empty when
        // noteOn starts. For detune 0 the value is 7 << 4 | 1 = 0x71.
        EXPECT_EQ(writes[6 + 3 * 8], (Write{0x58, chipDetune[detune] << 4 | 1})) << detune;
        // Brings allocation back to voice 0. After a plain release the next note takes another
        // voice, and the fixed address 0x58 would no longer match.
        engine->panic();
    }
}

// One row of inputs for the level of OP1. expected is the attenuation in the register, so 0 is
// loudest and 127 is silent.
struct LevelCase {
    const char* what;
    int output, keyLevel, sensitivity, note, velocity;
    int volume, expression, pressure, egBias;
    float toneVelocity;
    int expected;
};

TEST_F(VireoEngineTest, TotalLevelTerms) {
    // Each row isolates one term, and the last checks that they add: output 80 gives 19 x 0.75,
    // rounded to 14, key level two octaves above middle C 9, velocity 100 gives 8, EG bias 10 and
    // volume 100 gives 2, together 43. Velocity is linear: at sensitivity 7 it costs 19 at
    // velocity 64 and 38 at velocity 1.
    const LevelCase cases[] = {
        {"output 0 is silent", 0, 0, 0, 60, 127, 127, 127, 0, 0, 0.0f, 127},
        {"output 0 stays silent whatever else", 0, 99, 7, 96, 1, 64, 100, 127, 99, 0.0f, 127},
        {"full level", 99, 0, 7, 60, 127, 127, 127, 0, 0, 0.0f, 0},
        {"output 50", 50, 0, 0, 60, 127, 127, 127, 0, 0, 0.0f, 37},
        {"volume 0", 99, 0, 0, 60, 127, 0, 127, 0, 0, 0.0f, 127},
        {"expression 0", 99, 0, 0, 60, 127, 127, 0, 0, 0, 0.0f, 127},
        {"volume 64", 99, 0, 0, 60, 127, 64, 127, 0, 0, 0.0f, 7},
        {"key level above middle C", 99, 99, 0, 72, 127, 127, 127, 0, 0, 0.0f, 4},
        {"key level at and below middle C", 99, 99, 0, 40, 127, 127, 127, 0, 0, 0.0f, 0},
        {"velocity sensitivity 7 at velocity 64", 99, 0, 7, 60, 64, 127, 127, 0, 0, 0.0f, 19},
        {"velocity offset -1 removes sensitivity 3", 99, 0, 3, 60, 1, 127, 127, 0, 0, -1.0f, 0},
        {"velocity offset +1 limits to 7", 99, 0, 3, 60, 1, 127, 127, 0, 0, 1.0f, 38},
        {"aftertouch EG bias", 99, 0, 0, 60, 127, 127, 127, 64, 99, 0.0f, 12},
        {"aftertouch without EG bias", 99, 0, 0, 60, 127, 127, 127, 127, 0, 0.0f, 0},
        {"sum limited to 127", 1, 99, 7, 127, 1, 127, 127, 0, 0, 0.0f, 127},
        {"terms add up", 80, 99, 7, 84, 100, 100, 127, 127, 40, 0.0f, 14 + 9 + 8 + 10 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The checks read the registers of voice 0, and the notes are not released, so every row
        // has to start with all voices free.
        engine->prepare(48000.0);
        usePatch([&](Patch& p) {
            opByte(p, op1, 10) = static_cast<std::uint8_t>(c.output);
            opByte(p, op1, 5) = static_cast<std::uint8_t>(c.keyLevel);
            opByte(p, op1, 9) = static_cast<std::uint8_t>(c.sensitivity);
            p.data[119] = static_cast<std::uint8_t>(c.egBias);
        });
        // The first four values are neutral (factors of 1, sustain offset 0), leaving the velocity
        // offset as the only tone setting that acts.
        engine->setGlobalTone({1.0f, 1.0f, 0.0f, 1.0f, c.toneVelocity});
        engine->controller(1, 7, c.volume);
        engine->controller(1, 11, c.expression);
        engine->pressure(1, c.pressure);
        // Drops what the setup calls wrote, so last() can only find values from this note.
        writes.clear();
        engine->noteOn(1, c.note, c.velocity);
        EXPECT_EQ(last(0x60 + 8 * op1), c.expected);
        EXPECT_EQ(last(0x60), 127); // OP4 has output 0
    }
}

// A controller change has to reach notes that already sound, without restarting them.
TEST_F(VireoEngineTest, VolumeChangeReprogramsSoundingVoices) {
    usePatch([](Patch& p) { opByte(p, op1, 10) = 99; });
    engine->noteOn(1, 60, 127);
    engine->noteOn(1, 64, 127);
    writes.clear();
    engine->controller(1, 7, 0);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(last(0x60 + c + 8 * k), 127);
    EXPECT_EQ(count(0x62), 0); // free voices are not touched
    EXPECT_EQ(keyEvents(0), std::vector<bool>{true}); // no re-trigger
    // The level returns to 0 because it is computed afresh from patch and controllers; the
    // attenuation of the previous change does not accumulate.
    engine->controller(1, 7, 127);
    EXPECT_EQ(last(0x60 + 8 * op1), 0);
}

// Inputs are patch values, expectations are register fields. expectSlField is 15 minus the decay
// level after the sustain offset.
struct RateCase {
    const char* what;
    GlobalTone tone;
    int attack, decay1, decay2, release, decayLevel;
    int expectAttack, expectDecay1, expectDecay2, expectRelease, expectSlField;
};

TEST_F(VireoEngineTest, GlobalToneScalesRatesAndSustain) {
    // Doubling a time lowers attack and decay rates by 2 but release by 1, as release has a
    // coarser scale. So x4 turns attack 31 into 27, and x0.25 turns release 14 into 16, limited to
    // 15. Factors are held to 0.25..4, and a nonzero rate never drops below 1. Sustain 2.6 makes
    // level 10 into 12.6, rounded to 13, hence field 2.
    const RateCase cases[] = {
        {"neutral", {}, 31, 10, 5, 8, 10, 31, 10, 5, 8, 5},
        {"attack x4", {4, 1, 0, 1, 0}, 31, 10, 5, 8, 10, 27, 10, 5, 8, 5},
        {"attack x4 stops at 1", {4, 1, 0, 1, 0}, 3, 10, 5, 8, 10, 1, 10, 5, 8, 5},
        {"rate 0 stays 0", {4, 4, 0, 1, 0}, 0, 0, 0, 8, 10, 0, 0, 0, 8, 5},
        {"decay x2 on both decay rates", {1, 2, 0, 1, 0}, 31, 10, 5, 8, 10, 31, 8, 3, 8, 5},
        {"quarter times raise rates", {0.25f, 0.25f, 0, 0.25f, 0}, 20, 29, 10, 14, 10, 24, 31, 14, 15, 5},
        {"beyond the limits", {100, 0.01f, 0, 100, 0}, 31, 10, 5, 2, 10, 27, 14, 9, 1, 5},
        {"release x2", {1, 1, 0, 2, 0}, 31, 10, 5, 8, 10, 31, 10, 5, 7, 5},
        {"sustain +15", {1, 1, 15, 1, 0}, 31, 10, 5, 8, 10, 31, 10, 5, 8, 0},
        {"sustain -15", {1, 1, -15, 1, 0}, 31, 10, 5, 8, 10, 31, 10, 5, 8, 15},
        {"sustain rounds", {1, 1, 2.6f, 1, 0}, 31, 10, 5, 8, 10, 31, 10, 5, 8, 2},
        {"not a number counts as neutral",
         {std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""), std::nanf("")},
         31, 10, 5, 8, 10, 31, 10, 5, 8, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->prepare(48000.0);
        usePatch([&](Patch& p) {
            opByte(p, op1, 0) = static_cast<std::uint8_t>(c.attack);
            opByte(p, op1, 1) = static_cast<std::uint8_t>(c.decay1);
            opByte(p, op1, 2) = static_cast<std::uint8_t>(c.decay2);
            opByte(p, op1, 3) = static_cast<std::uint8_t>(c.release);
            opByte(p, op1, 4) = static_cast<std::uint8_t>(c.decayLevel);
        });
        engine->setGlobalTone(c.tone);
        engine->noteOn(1, 60, 127);
        const int r = 8 * op1;
        EXPECT_EQ(last(0x80 + r), c.expectAttack);
        EXPECT_EQ(last(0xA0 + r), c.expectDecay1);
        // The first of the two 0xC0 writes holds the second decay rate.
        int d2 = -1;
        // Bit 0x20 marks the other 0xC0 write, so it is skipped, and the mask removes the DT2
        // bits. Starting from -1 makes a missing write fail the check.
        for (const auto& w : writes)
            if (w.address == 0xC0 + r && !(w.data & 0x20)) d2 = w.data & 31;
        EXPECT_EQ(d2, c.expectDecay2);
        EXPECT_EQ(last(0xE0 + r), c.expectSlField << 4 | c.expectRelease);
        engine->setGlobalTone({});
    }
}

TEST_F(VireoEngineTest, GlobalToneChangeReprogramsOnlyWhenItChanges) {
    engine->noteOn(1, 60, 127);
    engine->noteOn(1, 62, 127);
    chipFrame();
    engine->noteOff(1, 62); // released voices stay programmed
    writes.clear();
    // A default tone equals the one already in force, so nothing may be sent.
    engine->setGlobalTone({});
    EXPECT_TRUE(writes.empty());
    // Attack factor 10 is limited to 4, which is two doublings of two steps each: 31 - 4 = 27, on
    // both the held and the released voice.
    engine->setGlobalTone({10.0f, 1, 0, 1, 0});
    EXPECT_EQ(last(0x80 + 8 * op1), 27);
    EXPECT_EQ(last(0x81 + 8 * op1), 27);
    // Reprogramming rewrites 0x20 with the key state each voice has: still on for voice 0, still
    // off for the released voice 1.
    EXPECT_EQ(keyEvents(0), std::vector<bool>{true});
    EXPECT_EQ(keyEvents(1), std::vector<bool>{false});
    writes.clear();
    // The comparison uses the limited values, so 4 after 10 counts as no change.
    engine->setGlobalTone({4.0f, 1, 0, 1, 0}); // same after limiting
    EXPECT_TRUE(writes.empty());
}

// Expected values are raw registers. Key codes skip every fourth value, so the 11 semitones from C
// to B span 0x40 to 0x4E, and fraction is 4 x the 64ths + 1.
struct PitchCase {
    const char* what;
    int note, transpose, bendRange, bend;
    int keyCode, fraction;
};

TEST_F(VireoEngineTest, KeyCodeAndFraction) {
    // Transpose 24 is neutral. Bend 8643 is 451 above centre, about 3.5 / 64 semitone at range 1.
    // Added to a fraction near 60 it rounds to 64, which must carry into the next key with
    // fraction 0 (register 1) rather than overflow the field.
    const PitchCase cases[] = {
        {"middle C", 60, 24, 2, 8192, 0x40, 241},
        {"B above middle C", 71, 24, 2, 8192, 0x4E, 241},
        {"one octave down by transpose", 60, 12, 2, 8192, 0x30, 241},
        {"full upward bend of 12", 60, 24, 12, 16383, 0x50, 241},
        {"bend above the range is limited", 60, 24, 12, 20000, 0x50, 241},
        {"fraction rounding to 64 moves up a key", 60, 24, 1, 8643, 0x41, 1},
        {"top clamp", 127, 48, 12, 16383, 0x7E, 253},
        {"bottom clamp", 0, 0, 12, 0, 0x00, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->prepare(48000.0);
        usePatch([&](Patch& p) {
            p.data[62] = static_cast<std::uint8_t>(c.transpose);
            p.data[63] = static_cast<std::uint8_t>(c.bendRange);
        });
        // The bend is set before the note, so noteOn itself must take it into account.
        engine->pitchBend(1, c.bend);
        engine->noteOn(1, c.note, 100);
        EXPECT_EQ(last(0x28), c.keyCode);
        EXPECT_EQ(last(0x30), c.fraction);
    }
}

// The caches are kept per voice: a repeated pitch is still written on a voice that has not had it
// yet.
TEST_F(VireoEngineTest, PitchRegistersAreWrittenOnlyWhenTheyChange) {
    engine->noteOn(1, 60, 127);
    engine->noteOff(1, 60);
    writes.clear();
    engine->noteOn(1, 60, 127); // same pitch on a new voice
    EXPECT_EQ(count(0x29), 1);
    EXPECT_EQ(count(0x31), 1);
    EXPECT_EQ(count(0x28) + count(0x30), 0);

    writes.clear();
    engine->pitchBend(1, 8192);
    EXPECT_TRUE(writes.empty());
    // 100 / 8192 x 2 semitones is about 1.6 / 64, which takes the fraction from 60 to at most 62,
    // short of a carry. The released voice 0 follows the bend as well.
    engine->pitchBend(1, 8192 + 100); // +0.024 semitones: only the fraction moves
    EXPECT_EQ(count(0x28), 0);
    EXPECT_EQ(count(0x30), 1);
    EXPECT_EQ(count(0x29), 0);
    EXPECT_EQ(count(0x31), 1);
    EXPECT_EQ(count(0x2A), 0); // free voices are skipped

    engine->panic();
    writes.clear();
    engine->noteOn(1, 60, 127);
    EXPECT_EQ(count(0x28), 1); // the caches were forgotten
    EXPECT_EQ(count(0x30), 1);
}

// Pitch sensitivity sits in the upper bits, amplitude sensitivity in the lower ones. The wheel's 3
// takes the place of the patch's 2; adding them would give 5.
TEST_F(VireoEngineTest, ModulationSensitivityFromWheelAndPressure) {
    usePatch([](Patch& p) {
        p.data[60] = 2;   // pitch sensitivity
        p.data[61] = 2;   // amplitude sensitivity
        p.data[71] = 50;  // wheel pitch depth
        p.data[116] = 40; // aftertouch pitch depth
    });
    engine->noteOn(1, 60, 127);
    EXPECT_EQ(last(0x38), 2 << 4 | 2);
    engine->controller(1, 1, 127); // 50 x 127 / 1778 = 3
    EXPECT_EQ(last(0x38), 3 << 4 | 2);
    // Wheel and pressure are truncated separately before adding: 3.57 and 2.86 become 3 + 2 = 5,
    // whereas truncating their sum would give 6.
    engine->pressure(1, 127); // + 40 x 127 / 1778 = 2
    EXPECT_EQ(last(0x38), 5 << 4 | 2);
    usePatch([](Patch& p) {
        p.data[60] = 7;
        p.data[116] = 99;
    });
    engine->noteOn(1, 61, 127);
    // The new note is on voice 1. Its amplitude bits are 0 because this patch does not carry over
    // the 2 set by the earlier usePatch.
    EXPECT_EQ(last(0x39), 7 << 4); // limited to 7
}

TEST_F(VireoEngineTest, LfoRegisters) {
    usePatch([](Patch& p) {
        p.data[56] = 99; // pitch depth
        p.data[57] = 50; // amplitude depth
        p.data[58] = 1;  // sync
        p.data[59] = 2;  // triangle
    });
    engine->updateLFO(0);
    // Both depths share 0x19, with bit 0x80 marking pitch. Depths scale from 0..99 to 0..127, so
    // 50 gives 64 and 99 gives 127, or 0xFF with the marker. 0x1B combines the sync bit 0x10 with
    // waveform 2.
    EXPECT_EQ(writes, (std::vector<Write>{{0x18, 90}, {0x19, 64}, {0x19, 0xFF}, {0x1B, 0x12}}));

    // The same speed byte maps differently in Hz mode: speed 0 gives rate 0 normally but 5 in Hz
    // mode, while 99 reaches 255 in both.
    const struct { int speed; bool hzMode; int rate; } cases[] = {
        {0, false, 0}, {99, false, 255}, {35, true, 209}, {0, true, 5}, {99, true, 255}};
    for (const auto& c : cases) {
        engine->lfoHzMode = c.hzMode;
        usePatch([&](Patch& p) { p.data[54] = static_cast<std::uint8_t>(c.speed); });
        engine->updateLFO(0);
        EXPECT_EQ(last(0x18), c.rate) << c.speed << " " << c.hzMode;
    }
}

TEST_F(VireoEngineTest, SetPatchStoresChangesAndReprogramsItsVoices) {
    engine->noteOn(1, 60, 127);
    writes.clear();

    Patch changed;
    changed.init();
    opByte(changed, op1, 10) = 99;

    // Also carries the new output level, so the check for 90 below proves that a patch with one
    // bad byte is refused as a whole.
    Patch invalid = changed;
    opByte(invalid, 0, 3) = 0; // release 0
    engine->setPatch(0, invalid);
    // Slot numbers 8 and -1 are out of range and must neither write registers nor disturb slot 0.
    engine->setPatch(8, changed);
    engine->setPatch(-1, changed);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(opByte(engine->patchSlots[0], op1, 10), 90);

    // A patch that differs only in its effect bytes counts as unchanged: nothing is written, and
    // the slot keeps its own effect bytes 0 and 25.
    Patch effectOnly = engine->patchSlots[0];
    effectOnly.data[Patch::effectProgram] = 7;
    effectOnly.data[Patch::effectBalance] = 80;
    engine->setPatch(0, effectOnly);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(engine->patchSlots[0].data[Patch::effectProgram], 0);
    EXPECT_EQ(engine->patchSlots[0].data[Patch::effectBalance], 25);

    engine->setPatch(0, changed);
    EXPECT_EQ(engine->patchSlots[0], changed);
    // The LFO is programmed ahead of the voices.
    EXPECT_EQ(writes.front(), (Write{0x18, 90}));
    EXPECT_EQ(last(0x60 + 8 * op1), 0);
    EXPECT_EQ(keyEvents(0), std::vector<bool>{true}); // keeps sounding, no re-key
    EXPECT_EQ(count(0x21), 0);                        // free voices untouched

    writes.clear();
    // Storing an identical patch again is recognised and causes no writes.
    engine->setPatch(0, changed);
    EXPECT_TRUE(writes.empty());

    engine->setPatch(3, changed); // a slot no voice plays: stored, LFO programmed only
    EXPECT_EQ(engine->patchSlots[3], changed);
    EXPECT_EQ(count(0x20), 0);
}

} // namespace
} // namespace vr::test
