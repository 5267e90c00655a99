// The six-operator voice core: envelopes, pitch envelope, LFO, keyboard scaling and Dx7Note.
#include "SixopTestSupport.h"

#include "sixop/CoreTables.h"
#include "sixop/Dx7Note.h"
#include "sixop/Env.h"
#include "sixop/Exp2.h"
#include "sixop/Freqlut.h"
#include "sixop/KeyScaling.h"
#include "sixop/Lfo.h"
#include "sixop/PitchEnv.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Fixture for the tests that read the shared tables or the units derived from them (Lfo::unit_,
// PitchEnv::unit_, Freqlut, Exp2). Tests written with plain TEST run without this set-up and must
// not depend on it.
class VoiceCore : public ::testing::Test {
protected:
    void SetUp() override { sixoptest::useCoreTables(); }
};

// Full output level (99) at full scale: envelope level 99 targets 3840 << 16.
constexpr std::int32_t kFullOutput = 127 << 5;
constexpr std::int32_t kTopLevel = 3840 << 16;
// Level 0 rests here and not at zero, so a decay from the top covers 3840 - 16 = 3824 units of 1
// << 16.
constexpr std::int32_t kFloorLevel = 16 << 16;

// The expected values at 20 and 99 both equal the level plus 28 (48 and 127), while 19 gives 46
// and not 47. Checking 19 and 20 together pins the place where the scale changes its rule.
TEST(EnvelopeLevels, OutputLevelScale)
{
    EXPECT_EQ(Env::scaleoutlevel(0), 0);
    EXPECT_EQ(Env::scaleoutlevel(19), 46);
    EXPECT_EQ(Env::scaleoutlevel(20), 48);
    EXPECT_EQ(Env::scaleoutlevel(99), 127);
}

TEST(Envelope, FastAttackThenLinearDecayAtRate50)
{
    const std::int32_t rates[4] = {99, 50, 50, 50};
    const std::int32_t levels[4] = {99, 0, 0, 0};
    Env env;
    env.init(rates, levels, kFullOutput, 0);
    EXPECT_EQ(env.getsample(), kTopLevel); // rate 99 arrives in one block
    // The block that reaches the target also moves the stage on, so the next call already decays.
    EXPECT_EQ(env.stage, 1);
    // Rate 50: q = 32, a step of 4 << 16 per block, 956 blocks down to the floor.
    EXPECT_EQ(env.getsample(), kTopLevel - (4 << 16));
    // 3824 units at 4 a block take exactly 956 blocks. One was checked above and the loop runs 954
    // more, so 955 are done and the next call must land on the floor.
    for (int n = 2; n < 956; ++n) env.getsample();
    EXPECT_EQ(env.stage, 1);
    EXPECT_EQ(env.getsample(), kFloorLevel);
    EXPECT_EQ(env.stage, 2);
    // Stage 2 aims at the level already reached, so a single block passes through it.
    env.getsample();
    EXPECT_EQ(env.stage, 3); // resting at level 3 while the key is down
    for (int n = 0; n < 100; ++n) EXPECT_EQ(env.getsample(), kFloorLevel);
    EXPECT_EQ(env.stage, 3);
}

// A rise from below does not creep through the lowest levels: the first block lifts the level to
// 1716 << 16 and adds its step on top. In units of 1 << 24 that start is 1716 / 256 = 6.7, which
// is where the factor 10 comes from.
TEST(Envelope, RisingLevelJumpsToTheAudibleRangeFirst)
{
    const std::int32_t rates[4] = {0, 0, 0, 0};
    const std::int32_t levels[4] = {99, 99, 99, 0};
    Env env;
    env.init(rates, levels, kFullOutput, 0);
    // Rate 0: increment 4 << 8; from 1716 << 16 the step is scaled by (17 - 6.7) octaves -> 10.
    EXPECT_EQ(env.getsample(), (1716 << 16) + 10 * 1024);
}

TEST(Envelope, RateScalingSpeedsUpAndIsLimited)
{
    const std::int32_t levels[4] = {99, 0, 0, 0};
    struct Case { std::int32_t rate; std::int32_t scaling; std::int32_t increment; };
    // The increments fit (4 + q % 4) << (8 + q / 4): q 33 gives 5 << 16, q 39 gives 7 << 17 and q
    // 63 gives 7 << 23. Scaling adds to q, not to the rate.
    const Case cases[] = {
        {50, 0, 4 << 16},  // q 32
        {50, 1, 5 << 16},  // q 33
        {50, 7, (4 + 3) << 17}, // q 39
        {99, 0, 7 << 23},  // q 63
        {99, 7, 7 << 23},  // limited to 63
        {0, 0, 4 << 8},
    };
    for (const Case& c : cases) {
        const std::int32_t rates[4] = {c.rate, c.rate, c.rate, c.rate};
        Env env;
        env.init(rates, levels, kFullOutput, c.scaling);
        // The increment is read straight after init, before any block, so it belongs to stage 0.
        // All four rates are equal in each case.
        EXPECT_EQ(env.increment, c.increment) << c.rate << " " << c.scaling;
    }
}

TEST(Envelope, KeyUpReleasesFromAnyStageAndFinishedStaysPut)
{
    const std::int32_t rates[4] = {20, 50, 50, 50};
    const std::int32_t levels[4] = {99, 80, 80, 0};
    Env env;
    env.init(rates, levels, kFullOutput, 0);
    env.getsample();
    env.getsample();
    const std::int32_t during = env.level;
    // Rate 20 keeps the attack unfinished after two blocks. Without this the test would not show a
    // release that starts in the middle of a rise.
    ASSERT_EQ(env.stage, 0);
    env.keydown(false);
    EXPECT_EQ(env.stage, 3);
    EXPECT_EQ(env.level, during);
    // The release starts from the level held at key up, with no jump, and uses the fourth rate:
    // 50, hence 4 << 16 a block.
    EXPECT_EQ(env.getsample(), during - (4 << 16));
    while (env.stage < 4) env.getsample();
    EXPECT_EQ(env.level, kFloorLevel);
    EXPECT_EQ(env.getsample(), kFloorLevel);
    env.keydown(false); // repeated state: nothing
    EXPECT_EQ(env.stage, 4);
    // A finished envelope starts again from stage 0 on key down, without another init.
    env.keydown(true);
    EXPECT_EQ(env.stage, 0);
}

TEST(Envelope, UpdateKeepsStageAndLevel)
{
    const std::int32_t rates[4] = {99, 50, 50, 50};
    const std::int32_t levels[4] = {99, 0, 0, 0};
    Env env;
    env.init(rates, levels, kFullOutput, 0);
    env.getsample();
    env.getsample();
    const std::int32_t level = env.level;
    // Only the rate of the running stage differs, so the changed step below can come from nothing
    // else.
    const std::int32_t faster[4] = {99, 60, 50, 50};
    env.update(faster, levels, kFullOutput, 0);
    EXPECT_EQ(env.stage, 1);
    EXPECT_EQ(env.level, level);
    // The new rate applies from the very next block: q 38 gives (4 + 2) << 17.
    EXPECT_EQ(env.getsample(), level - (6 << 17)); // rate 60: q 38
}

TEST_F(VoiceCore, PitchEnvelopeMovesLinearlyAtItsRate)
{
    EXPECT_EQ(PitchEnv::unit_, 1143);
    const std::int32_t rates[4] = {99, 99, 99, 99};
    const std::int32_t levels[4] = {99, 50, 50, 50};
    PitchEnv env;
    // Level 50 is the centre, value 0. The fourth level is 50 here, and the envelope starts at 0.
    env.set(rates, levels);
    EXPECT_EQ(env.level, 0);
    const std::int32_t step = 255 * 1143;
    EXPECT_EQ(env.getsample(), step);
    // One block is done and the loop adds 227. After 228 steps the level is 66454020, which is
    // 130556 short of 127 << 19. That is less than one step of 291465, so the next block must stop
    // at the target and not overshoot.
    for (int n = 2; n < 229; ++n) env.getsample();
    EXPECT_EQ(env.level, 228 * step);
    EXPECT_EQ(env.getsample(), 127 << 19); // +4 octaves at level 99
    EXPECT_EQ(env.stage, 1);
    while (env.stage < 3) env.getsample();
    EXPECT_EQ(env.level, 0);
    env.getsample();
    EXPECT_EQ(env.stage, 3); // held while the key is down
    env.keydown(false);
    // The fourth level is already reached, so one block after key up is enough to finish.
    env.getsample();
    EXPECT_EQ(env.stage, 4);
}

TEST_F(VoiceCore, PitchEnvelopeRateScaleIsLimited)
{
    const std::int32_t rates[4] = {0, 50, 98, 99};
    const std::int32_t levels[4] = {0, 50, 50, 50};
    PitchEnv env;
    env.set(rates, levels);
    // The offset is added to all four rates and each result is kept within 0 to 99: 98 + 5 stops
    // at 99. The increment of the running stage has to follow, which the check against ratetab[5]
    // shows.
    env.rateScale(5);
    EXPECT_EQ(env.rates[0], 5);
    EXPECT_EQ(env.rates[2], 99);
    EXPECT_EQ(env.rates[3], 99);
    EXPECT_EQ(env.increment, ratetab[5] * PitchEnv::unit_);
    env.rateScale(-200);
    EXPECT_EQ(env.rates[1], 0);
}

Lfo makeLfo(std::uint8_t speed, std::uint8_t delay, std::uint8_t sync, std::uint8_t wave)
{
    Lfo lfo;
    // The order is the one reset reads: speed, delay, two bytes left at zero, key sync and wave.
    const std::uint8_t bytes[6] = {speed, delay, 0, 0, sync, wave};
    lfo.reset(bytes);
    return lfo;
}

TEST_F(VoiceCore, LfoRateUnitAndSpeed)
{
    EXPECT_EQ(Lfo::unit_, 36558);
    EXPECT_EQ(makeLfo(0, 0, 0, 0).delta, 36558u * 11); // speed 0 still moves
    EXPECT_EQ(makeLfo(99, 0, 0, 0).delta, 36558u * 255 * 16);
}

TEST_F(VoiceCore, LfoDelayFadesInAndStays)
{
    Lfo none = makeLfo(35, 0, 0, 0);
    none.keydown();
    // Even with no delay the first block is one short of full scale. From the second on the value
    // is exactly 1 << 24.
    EXPECT_EQ(none.getdelay(), (1 << 24) - 1);
    EXPECT_EQ(none.getdelay(), 1 << 24);
    EXPECT_EQ(none.getdelay(), 1 << 24);

    Lfo slow = makeLfo(35, 99, 0, 0);
    slow.keydown();
    int silentBlocks = 0;
    std::int32_t previous = 0;
    int blocks = 0;
    // The limit ends the loop if full scale is never reached; the check after it would then fail.
    // On the break, blocks holds the number of calls that returned less than full scale, the same
    // count quickBlocks takes below.
    for (; blocks < 100000; ++blocks) {
        const std::int32_t d = slow.getdelay();
        ASSERT_GE(d, previous);
        previous = d;
        if (d == 0) ++silentBlocks;
        if (d == 1 << 24) break;
    }
    // The quotient is 1835.7, so 1835 whole blocks stay below 2^31 and the next one returns the
    // first value above zero.
    EXPECT_EQ(silentBlocks, 1835); // 2^31 / (36558 x 32) blocks of waiting
    EXPECT_EQ(slow.getdelay(), 1 << 24);
    Lfo quick = makeLfo(35, 50, 0, 0);
    quick.keydown();
    int quickBlocks = 0;
    while (quick.getdelay() < (1 << 24)) ++quickBlocks;
    EXPECT_LT(quickBlocks, blocks);
}

TEST_F(VoiceCore, LfoWaveforms)
{
    struct Case { std::uint8_t wave; std::uint32_t phase; std::int32_t value; };
    // Values run from 0 to 1 << 24 with the centre at 1 << 23. Wave 5 is absent because its held
    // values cannot be listed by phase; it has its own test below.
    const Case cases[] = {
        {0, 0x00000000u, 0},           {0, 0x40000000u, 1 << 23},      {0, 0x80000000u, 0xFFFFFF},
        {0, 0xC0000000u, 0x7FFFFF},    {1, 0x00000000u, 0x7FFFFF},     {1, 0x80000000u, 0xFFFFFF},
        {2, 0x00000000u, 0x800000},    {2, 0x80000000u, 0},            {3, 0x10000000u, 1 << 24},
        {3, 0x90000000u, 0},           {4, 0x00000000u, 1 << 23},      {6, 0x12345678u, 1 << 23},
    };
    for (const Case& c : cases) {
        Lfo lfo = makeLfo(35, 0, 0, c.wave);
        // getsample adds delta before it evaluates the wave, so delta is taken off first. The
        // phase is unsigned, so this also works for phase 0, where the subtraction wraps.
        lfo.phase = c.phase - lfo.delta;
        EXPECT_EQ(lfo.getsample(), c.value) << int{c.wave} << " " << c.phase;
    }
    Lfo sine = makeLfo(35, 0, 0, 4);
    sine.phase = 0x40000000u - sine.delta;
    EXPECT_NEAR(sine.getsample(), 1 << 24, 2);
}

TEST_F(VoiceCore, SampleAndHoldChangesOnlyWhenThePhaseWraps)
{
    Lfo lfo = makeLfo(99, 0, 0, 5);
    std::int32_t value = lfo.getsample();
    int wraps = 0;
    int changes = 0;
    // At speed 99 delta is 36558 x 4080 = 149156640, so the phase wraps about every 28.8 blocks
    // and 2000 blocks hold about 69 wraps.
    for (int n = 0; n < 2000; ++n) {
        const std::uint32_t before = lfo.phase;
        const std::int32_t now = lfo.getsample();
        // Adding delta can make an unsigned phase smaller only by overflowing, so this detects a
        // wrap.
        const bool wrapped = lfo.phase < before;
        wraps += wrapped;
        if (now != value) {
            ++changes;
            EXPECT_TRUE(wrapped) << n;
        }
        EXPECT_GE(now, 1 << 16);
        EXPECT_LE(now, 1 << 24);
        value = now;
    }
    EXPECT_GT(wraps, 10);
    // A wrap may draw the value already held, which counts as no change. Two such repeats are
    // allowed.
    EXPECT_GE(changes, wraps - 2);
}

TEST_F(VoiceCore, LfoKeySyncRestartsThePhase)
{
    Lfo synced = makeLfo(35, 0, 1, 0);
    synced.getsample();
    synced.keydown();
    // Key sync sets the phase to just below half a cycle, not to zero. Without sync, key down
    // leaves the phase where the one block before it had moved it, as checked below.
    EXPECT_EQ(synced.phase, 0x7FFFFFFFu);
    Lfo free = makeLfo(35, 0, 0, 0);
    free.getsample();
    free.keydown();
    EXPECT_EQ(free.phase, free.delta);
}

TEST(KeyScaling, CurvesAtTheirBreakPoints)
{
    struct Case { int note, breakPoint, leftDepth, rightDepth, leftCurve, rightCurve, expected; };
    // Here d is the note minus the break point. The groups fit |d - 17| / 3 rounded down, so 15 to
    // 19 are flat, 20 and 14 are the first groups on each side, and 127 gives 110 / 3 = 36. Curve
    // 0 is -LIN, 1 is -EXP, 2 is +EXP and 3 is +LIN.
    const Case cases[] = {
        {54, 39, 99, 99, 0, 3, 0},     // d = 15: inside the flat zone
        {58, 39, 99, 99, 0, 3, 0},     // d = 19
        {59, 39, 99, 99, 0, 3, 7},     // d = 20: first group right, +LIN (99 x 329) >> 12
        {53, 39, 99, 99, 0, 3, -7},    // d = 14: first group left, -LIN
        {127, 0, 0, 99, 0, 3, 286},    // group 36, +LIN
        {127, 0, 0, 99, 0, 2, 248},    // +EXP caps the group at 32: (250 x 99 x 329) >> 15
        {0, 99, 99, 0, 1, 3, -248},    // -EXP on the left
        {89, 39, 0, 50, 0, 2, 7},      // group 11: (14 x 50 x 329) >> 15
        {20, 39, 0, 99, 0, 3, 0},      // left depth 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleLevel(c.note, c.breakPoint, c.leftDepth, c.rightDepth, c.leftCurve, c.rightCurve), c.expected)
            << c.note << " " << c.breakPoint;
    }
}

TEST(KeyScaling, RateAndVelocity)
{
    EXPECT_EQ(ScaleRate(21, 7), 0);
    // The factor 13 is 60 / 3 - 7. Note 21 gives 0 by the same rule, and note 127 would give 35,
    // hence the limit.
    EXPECT_EQ(ScaleRate(60, 7), (7 * 13) >> 3);
    EXPECT_EQ(ScaleRate(127, 7), (7 * 31) >> 3); // limited to 31
    EXPECT_EQ(ScaleRate(127, 0), 0);

    EXPECT_EQ(ScaleVelocity(127, 7), 224);
    // Velocities outside 0 to 127 count as the nearest end.
    EXPECT_EQ(ScaleVelocity(200, 7), 224);
    EXPECT_EQ(ScaleVelocity(0, 7), -3344);
    EXPECT_EQ(ScaleVelocity(-5, 7), -3344);
    // The velocity table has one entry for two velocities, so 100 reads entry 50. At sensitivity 0
    // only the 7 is left, and the shift by 3 turns it into 0.
    EXPECT_EQ(ScaleVelocity(100, 3), ((3 * (velocity_data[50] - 239) + 7) >> 3) << 4);
    EXPECT_EQ(ScaleVelocity(64, 0), 0);
}

TEST(KeyScaling, OscillatorFrequencies)
{
    // Frequencies are base-2 logarithms in Q24: an octave is 1 << 24 and a semitone is 1398101, a
    // twelfth of it.
    EXPECT_EQ(midinote_to_logfreq(0), 50857777);
    EXPECT_EQ(midinote_to_logfreq(60), 60 * 1398101 + 50857777);
    EXPECT_EQ(osc_freq(60, 0, 1, 0, 7), midinote_to_logfreq(60));
    // Coarse 0 is half the note's frequency, one octave down, not zero.
    EXPECT_EQ(osc_freq(60, 0, 0, 0, 7), midinote_to_logfreq(60) - (1 << 24));
    EXPECT_EQ(osc_freq(60, 0, 2, 0, 14), midinote_to_logfreq(60) + (1 << 24) + 7 * 12606);
    // Fine 99 is ratio 1.99: log2 1.99 in Q24.
    EXPECT_EQ(osc_freq(60, 0, 1, 99, 7), midinote_to_logfreq(60) + 16655890);
    // Fixed mode: coarse 2 is 100 Hz (log2 100 in Q24), whatever the note.
    EXPECT_EQ(osc_freq(60, 1, 2, 0, 7), 111465400);
    // Coarse 6 equals coarse 2 in fixed mode, where the settings repeat every four.
    EXPECT_EQ(osc_freq(20, 1, 6, 0, 7), 111465400);
    EXPECT_EQ(osc_freq(20, 1, 2, 0, 9), 111465400 + 2 * 13457);
    // In fixed mode only a detune above the centre 7 counts; a setting below it changes nothing.
    EXPECT_EQ(osc_freq(20, 1, 2, 0, 3), 111465400);
}

// Plays one Dx7Note from a sine voice. Index 5 is OP1 and index 4 is OP2, in the voice bytes (21
// for each operator) as in the note's arrays. Call play before block, and again after changing
// voice bytes, since init is what reads them here.
class NoteCore : public VoiceCore {
protected:
    Dx7Note note;
    dx7::Patch voice = sixoptest::sineVoice();
    Controllers controllers;
    std::array<std::int32_t, 64> out{};

    void play(int key, int velocity = 100) { note.init(voice.data.data(), key, velocity, true); }
    // The defaults put the LFO at its centre with the delay not yet faded in, so a plain block()
    // has no pitch modulation.
    void block(std::int32_t lfoValue = 1 << 23, std::int32_t lfoDelay = 0)
    {
        out.fill(0);
        note.compute(out.data(), lfoValue, lfoDelay, &controllers);
    }
    std::int32_t carrierFrequency() const { return note.params[5].frequency; }
};

TEST_F(NoteCore, FeedbackSettingGivesTheShift)
{
    for (int feedback = 0; feedback <= 7; ++feedback) {
        voice.data[135] = static_cast<std::uint8_t>(feedback);
        play(60);
        EXPECT_EQ(note.feedbackShift, feedback == 0 ? 16 : 8 - feedback) << feedback;
    }
}

TEST_F(NoteCore, PlainBendCoversThreeSemitones)
{
    play(60);
    const std::int32_t base = note.basePitch[5];
    struct Case { int bend; std::int32_t offset; };
    for (const Case c : {Case{8192, 0}, Case{16383, 8191 << 9}, Case{0, -8192 * 512}}) {
        controllers.bend = c.bend;
        block();
        EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base + c.offset)) << c.bend;
    }
    // The largest bend is 4193792, which is 511 short of three semitones because the wheel ends at
    // 16383, one below the full 8192 steps.
    EXPECT_NEAR(8191 << 9, 3 * 1398101, 1024);
}

TEST_F(NoteCore, ExtendedBendWithStepTwelveJumpsInOctaves)
{
    play(60);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), false, 60, 100);
    const std::int32_t base = note.basePitch[5];
    controllers.extended = true;
    controllers.bendRange = 12;
    controllers.bendStep = 12;
    // The expected values fit rounding to the nearest step: 12000 is 5.6 semitones up and stays at
    // 0, while 2000 is 9.1 down and goes to the full octave.
    struct Case { int bend; std::int32_t offset; };
    for (const Case c : {Case{8192, 0}, Case{12000, 0}, Case{16383, 1 << 24}, Case{0, -(1 << 24)}, Case{2000, -(1 << 24)}}) {
        controllers.bend = c.bend;
        block();
        EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base + c.offset)) << c.bend;
    }
}

TEST_F(NoteCore, PitchModulationIsZeroAtTheLfoCentreAndExactAtItsPeak)
{
    voice.data[139] = 99; // depth 255
    voice.data[143] = 7;  // sensitivity 255
    play(60);
    const std::int32_t base = note.basePitch[5];
    block(1 << 23, 1 << 24);
    EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base));
    block(1 << 24, 1 << 24);
    // The peak lies 1 << 23 above the centre; times 255 x 255 and shifted right by 15 this gives
    // 16646400, just under an octave.
    EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base + 255 * 255 * 256));
    block(1 << 24, 0); // no modulation before the delay has faded in
    EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base));
    // The modulation wheel and pressure deepen it on a plain voice.
    controllers.modWheel = 127;
    controllers.pressure = 127;
    block(0, 1 << 24);
    // The own depth of 255 and the two controllers add up to 636. The first product, -2139095040,
    // still fits 32 bits; the next would not, so its factor is 64 bits wide.
    EXPECT_EQ(carrierFrequency(), Freqlut::lookup(base + ((-(1 << 23) * 255) * std::int64_t{255 + 254 + 127} >> 15)));
}

TEST_F(NoteCore, AmplitudeModulationIsLargestAtLfoZero)
{
    voice.data[140] = 99;         // amplitude depth
    voice.data[21 * 5 + 14] = 3;  // OP1 sensitivity 3 (factor 8)
    play(60);
    // The delay value stays 0 in all these blocks, yet the gain changes with the LFO: unlike pitch
    // modulation, amplitude modulation does not wait for the fade-in.
    for (int n = 0; n < 3; ++n) block(1 << 24);
    const std::int32_t full = note.params[5].gain;
    block(1 << 23);
    const std::int32_t half = note.params[5].gain;
    block(0);
    const std::int32_t deepest = note.params[5].gain;
    EXPECT_EQ(full, Exp2::lookup(note.envelopes[5].level - (14 << 24)));
    // 8 x 99 / 400 is 1.98 octaves of gain, about a quarter of the full amplitude. The product
    // exceeds 32 bits before the division, so it is formed in 64.
    const auto depth = static_cast<std::int32_t>(std::int64_t{8} * 99 * (1 << 24) / 400);
    EXPECT_EQ(deepest, Exp2::lookup(note.envelopes[5].level - depth - (14 << 24)));
    EXPECT_LT(deepest, half);
    EXPECT_LT(half, full);
}

TEST_F(NoteCore, TuneMovesRatioOperatorsOnlyAndFixedOnesIgnoreTheNote)
{
    voice.data[21 * 4 + 17] = 1; // OP2 fixed
    voice.data[21 * 4 + 18] = 2;
    play(60);
    const std::int32_t fixed = note.basePitch[4];
    note.tune(60.5f, voice.data.data());
    // Half a semitone is 1398101 / 2, cut to 699050.
    EXPECT_EQ(note.basePitch[5], midinote_to_logfreq(60) + 699050);
    EXPECT_EQ(note.basePitch[4], fixed);
    note.tune(72.25f, voice.data.data());
    EXPECT_EQ(note.basePitch[4], fixed);
}

TEST_F(NoteCore, RetriggerFalseContinuesEnvelopes)
{
    play(60);
    // Moves the note away from its starting state, so that a restart of the phase in the second
    // init would show.
    for (int n = 0; n < 5; ++n) block();
    const std::int32_t level = note.envelopes[5].level;
    const std::int32_t phase = note.params[5].phase;
    note.init(voice.data.data(), 64, 100, false);
    EXPECT_EQ(note.envelopes[5].level, level);
    EXPECT_EQ(note.params[5].phase, phase);
    EXPECT_EQ(note.basePitch[5], midinote_to_logfreq(64));
}

TEST_F(NoteCore, FractionalScalingReplacesTheKeyScaledLevel)
{
    voice.extended = true;
    voice.hasFractional = true;
    voice.extra[5] = 1; // OP1 uses its block, the last one
    // Each operator has 41 bytes: an offset, then 40 points. The local name hides the fixture's
    // block(), which this test does not call.
    std::uint8_t* block = voice.fractional.data() + 41 * 5;
    // Each point holds its own number, so the resulting offset tells which point was chosen.
    for (int z = 1; z <= 40; ++z) block[z] = static_cast<std::uint8_t>(z);
    struct Case { int note; int point; };
    // Notes up to 12 share point 1; above that each point covers three notes: 13 to 15 use point
    // 2, and 125 gives (125 - 13) / 3 + 2 = 39.
    for (const Case c : {Case{0, 1}, Case{12, 1}, Case{13, 2}, Case{15, 2}, Case{16, 3}, Case{125, 39}, Case{127, 40}}) {
        play(c.note);
        note.configureExtended(voice.extra.data(), voice.fractional.data(), true, c.note, 100);
        // A point counts in halves, and one level unit is 2097152, or 1 << 21. The offset is the
        // difference from the key-scaled level, so adding it puts the point's level in place of
        // that one.
        EXPECT_EQ(note.levelOffset[5], static_cast<std::int32_t>((c.point * 0.5 - note.scaledLevel[5]) * 2097152)) << c.note;
        EXPECT_EQ(note.levelOffset[4], 0);
    }
    block[0] = 128; // offset -128
    block[1] = 0;
    play(5);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), true, 5, 100);
    // The sum of -128 and 0 is limited to level 0, so the offset only takes away the scaled level.
    EXPECT_EQ(note.levelOffset[5], -note.scaledLevel[5] * 2097152);
    block[0] = 0;
    block[1] = 255;
    play(5);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), true, 5, 100);
    EXPECT_EQ(note.levelOffset[5], static_cast<std::int32_t>((127.5 - note.scaledLevel[5]) * 2097152));
    // Without fractional data, or on a plain voice, there is no offset.
    play(5);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), false, 5, 100);
    EXPECT_EQ(note.levelOffset[5], 0);
}

TEST_F(NoteCore, ExtendedSettingsScalePitchEnvelopeAndAmplitudeSensitivity)
{
    voice.extra[12] = 3;  // half-octave range
    voice.extra[14] = 1;  // by velocity
    voice.extra[11] = 7;  // OP1 amplitude sensitivity 7
    voice.extra[38] = 7;  // pitch EG rate scaling
    for (int i = 126; i < 130; ++i) voice.data[i] = 50;
    play(69, 127);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), false, 69, 127);
    // The pitch envelope spans about eight octaves at full scale, and 8 x 0.0625 is the half
    // octave. With velocity control on, velocity 0 brings the scale down to 0 below.
    EXPECT_FLOAT_EQ(note.pitchEnvScale, 0.0625f);
    EXPECT_EQ(note.ampModSens[5], 7);
    // 48 is the note's distance from 21, so the rate rises by 14 to 64.
    EXPECT_EQ(note.pitchEnvelope.rates[0], 50 + 7 * 48 / 24);
    play(69, 0);
    note.configureExtended(voice.extra.data(), voice.fractional.data(), false, 69, 0);
    EXPECT_FLOAT_EQ(note.pitchEnvScale, 0.0f);
}

} // namespace
