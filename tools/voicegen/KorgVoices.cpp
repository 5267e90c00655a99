/*
 * Builds two complete 100-voice banks as MIDI system exclusive dumps, one for each of two Korg
 * formats. Lists of names grouped by kind are turned into voices by korgRecipe(), where the place
 * of a name within its kind selects the variant. Each voice then becomes an 84-byte record with
 * one value per byte, which is squeezed into 66 bytes, joined with the others, packed to 7 bits
 * and framed. The ds8 flag has to stay the same along this path, because field positions, dump
 * length and header depend on it. Both the single voices and the finished dump are read back
 * through the importer's code, and a mismatch throws std::logic_error.
 */
#include "KorgVoices.h"
#include "Variants.h"

#include "korg/Pack7.h"
#include "korg/Sysex.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace voicegen {

namespace {

using Record = std::array<std::uint8_t, 84>;

// Keeps the low 8 bits without a range check, so a negative difference wraps: -1 becomes 255.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// The operator's envelope bytes in Korg terms: attack, decay, sustain and release, each the
// distance from the fastest (or loudest) setting.
void envelope(Record& k, int at, const KorgOp& o) {
    // Attack, decay and release are mirrored, while sustain goes in as it stands. The fastest
    // attack, 31, is stored as 0. Recipes that add an offset to ar or d1r must stay at 31 or
    // below, or the subtraction goes negative and wraps.
    k[std::size_t(at + 0)] = u8(31 - o.ar);
    k[std::size_t(at + 1)] = u8(31 - o.d1r);
    k[std::size_t(at + 2)] = u8(o.sustain);
    k[std::size_t(at + 3)] = u8(15 - o.rr);
    k[std::size_t(at + 4)] = u8(o.rateScale);
}

Record record(const KorgVoice& v, bool ds8) {
    Record k{};
    k[0] = u8(v.carA.row);
    k[1] = u8(v.carB.row);
    k[2] = u8(v.detune);
    k[3] = k[5] = k[8] = 63; // pitch envelope at rest
    // A modulator's row is stored in two parts: row >> 1, and a low bit that only says whether its
    // parity differs from the carrier's. Row 3 over carrier row 2 gives 1 and bit 1, which reads
    // back as 1 * 2 + (0 ^ 1) = 3. Changing a carrier's row therefore changes what the modulator's
    // bytes mean. Feedback shares this byte as the value 2.
    k[9] = u8((v.feedbackA ? 2 : 0) + ((v.modA.row ^ v.carA.row) & 1));
    k[10] = u8(v.modA.row >> 1);
    k[11] = u8(v.modA.column);
    k[13] = 1; // no keyboard level scaling
    // The value 2 marks this form. Here modB has no carrier row to refer to, so its row is stored
    // whole instead of being split.
    if (v.threeOp) {
        k[14] = 2;
        k[15] = u8(v.modB.row);
    } else {
        k[14] = u8((v.modB.row ^ v.carB.row) & 1);
        k[15] = u8(v.modB.row >> 1);
    }
    k[16] = u8(v.modB.column);
    k[18] = 1;
    k[19] = u8(v.modA.level);
    k[20] = 15;
    envelope(k, 21, v.modA);
    k[26] = u8(v.modB.level);
    k[27] = 15;
    envelope(k, 28, v.modB);
    k[33] = u8(v.carA.level);
    envelope(k, 34, v.carA);
    k[39] = u8(v.carB.level);
    envelope(k, 40, v.carB);
    k[49] = u8(v.modA.vel);
    k[50] = u8(v.modB.vel);
    k[51] = u8(v.carA.vel);
    k[52] = u8(v.carB.vel);
    for (std::size_t i = 0; i < 10; ++i) {
        // Names are padded with spaces and cut after ten characters. Characters are stored from
        // the space upwards, so 'A' (65) becomes 33 and padding becomes 0. The cast to unsigned
        // char makes bytes above 127 clamp to 126; as negative values they would clamp to a space.
        const int c = i < v.name.size() ? static_cast<unsigned char>(v.name[i]) : ' ';
        k[56 + i] = u8(std::clamp(c, 32, 126) - 32);
    }
    k[66] = u8(v.lfoWave);
    k[67] = u8(v.lfoFreq);
    k[68] = u8(v.lfoDelay);
    k[69] = u8(v.pitchDepth);
    k[70] = u8(v.ampDepth);
    k[46] = u8(v.ampDepth > 0 ? 3 : 0); // the tremolo reaches both carriers (operator slots 2 and 3)
    // Octave and wheel reach only the non-DS-8 record. A recipe may set them for either bank, but
    // with ds8 they are written as 0.
    k[71] = u8(ds8 ? 0 : v.octave);
    // The non-DS-8 scale leaves out the value 2: a bend of 1 is stored as 1, a bend of 2 as 3.
    k[77] = u8(ds8 ? v.bend : (v.bend < 2 ? v.bend : v.bend + 1));
    k[79] = u8(ds8 ? 0 : v.wheel);
    return k;
}

// The 66-byte bank form of a record (the reader's unpacking in reverse).
std::array<std::uint8_t, 66> bankVoice(const Record& k, bool ds8) {
    // Bytes that no line below sets stay 0, among them 60 to 65 when ds8 is false. Fields that
    // share a byte are joined with OR, so a value wider than its field would spill into its
    // neighbour; bankDump() detects this by unpacking the result.
    std::array<std::uint8_t, 66> s{};
    for (int i = 0; i <= 8; ++i) s[std::size_t(i)] = k[std::size_t(i)];
    s[9] = u8(k[9] | k[10] << 2);
    s[10] = u8(k[11] | k[12] << 2);
    s[11] = k[13];
    s[12] = u8(k[14] | k[15] << 2);
    s[13] = u8(k[16] | k[17] << 2);
    s[14] = k[18];
    s[15] = k[19];
    s[16] = k[20];
    s[17] = u8(k[21] | k[25] << 6);
    s[18] = k[22];
    // Sustain takes the low four bits and release the high four. A sustain of 4 with rr 7, stored
    // as release 15 - 7 = 8, gives 4 | 8 << 4 = 132.
    s[19] = u8(k[23] | k[24] << 4);
    s[20] = k[26];
    s[21] = k[27];
    s[22] = u8(k[28] | k[32] << 6);
    s[23] = k[29];
    s[24] = u8(k[30] | k[31] << 4);
    s[25] = k[33];
    s[26] = u8(k[34] | k[38] << 6);
    s[27] = k[35];
    s[28] = u8(k[36] | k[37] << 4);
    s[29] = k[39];
    s[30] = u8(k[40] | k[44] << 6);
    s[31] = k[41];
    s[32] = u8(k[42] | k[43] << 4);
    for (int i = 0; i < 5; ++i) s[std::size_t(33 + i)] = k[std::size_t(66 + i)];
    s[38] = u8(k[45] | k[46] << 2);
    s[39] = u8(k[48] | k[47] << 7);
    s[40] = k[77];
    // The wheel setting moves with the format: into the upper bits of byte 41 without ds8, into
    // byte 42 of its own with it.
    s[41] = u8(k[78] | (ds8 ? 0 : k[79] << 2));
    s[42] = ds8 ? k[79] : 0;
    for (int i = 0; i < 4; ++i) s[std::size_t(43 + i)] = k[std::size_t(49 + i)];
    s[47] = u8(k[80] | k[81] << 2 | k[82] << 4 | k[83] << 6);
    s[48] = u8(k[55] | k[54] << 3 | k[53] << 7);
    for (int i = 0; i < 10; ++i) s[std::size_t(49 + i)] = k[std::size_t(56 + i)];
    s[59] = k[71];
    if (ds8) {
        s[60] = k[72];
        for (int i = 0; i < 3; ++i) s[std::size_t(61 + i)] = k[std::size_t(73 + i)];
        s[64] = k[76];
    }
    return s;
}

// Arguments follow the order of the recipe tables below. Column and rateScale are not among them
// and keep the defaults of KorgOp, so a recipe that needs another column sets it afterwards, as
// the bells do.
KorgOp kop(int row, int level, int ar, int d1r, int sustain, int rr, int vel = 0) {
    KorgOp o;
    o.row = row;
    o.level = level;
    o.ar = ar;
    o.d1r = d1r;
    o.sustain = sustain;
    o.rr = rr;
    o.vel = vel;
    return o;
}


// The Korg recipes: two stacks of modulator and carrier, sine waves, no second decay.
KorgVoice korgRecipe(const std::string& kind, int v) {
    KorgVoice x;
    // One offset per variant that most kinds add to both modulator levels, which makes the whole
    // voice brighter or duller together. Organ and fx use their own numbers instead.
    const int b = knob({0, 6, -6, 10, -10, 3, -3, 8}, v);
    if (kind == "piano") {
        x.modA = kop(1, 64 + b, 31, 14, 3, 7, 5);
        x.carA = kop(1, 63, 31, 9, 4, 7, 2);
        x.modB = kop(knob({3, 5, 3, 7, 2, 3, 5, 4}, v), 52 + b, 31, 18, 0, 8, 6);
        x.carB = kop(2, 56, 31, 11, 2, 7, 2);
    } else if (kind == "epiano") {
        x.modA = kop(1, 60 + b, 31, 11, 3, 7, 5);
        x.carA = kop(1, 63, 31, 8, 5, 7, 2);
        // A high modulator row with a fast decay to sustain 0 and strong velocity sensitivity: a
        // short metallic ping at the start of the note that hard playing brings out.
        x.modB = kop(knob({14, 14, 15, 13, 14, 7, 14, 11}, v), 58 + b, 31, 19, 0, 8, 6);
        x.carB = kop(1, 58, 31, 9, 4, 7, 2);
        x.detune = 2;
    } else if (kind == "organ") {
        x.modA = kop(1, 20 + knob({0, 10, 5, 20, 0, 15, 8, 25}, v), 31, 0, 15, 9);
        x.carA = kop(knob({1, 1, 2, 1, 0, 1, 2, 1}, v), 60, 31, 0, 15, 9);
        x.modB = kop(knob({2, 3, 1, 2, 1, 4, 3, 2}, v), 30 + knob({0, 10, 20, 5, 15, 0, 10, 20}, v), 31, 0, 15, 9);
        x.carB = kop(knob({2, 3, 4, 2, 1, 2, 4, 3}, v), 56, 31, 0, 15, 9);
        // True for variants 1 and 5, which in the first bank are ROCK ORGAN and CHURCH ORG. The
        // second bank's shift of 1 moves it to ORGAN 1 and PERC ORGAN.
        x.feedbackA = v % 4 == 1;
        x.lfoFreq = 36;
        x.pitchDepth = knob({3, 4, 0, 2, 0, 3, 4, 2}, v);
    } else if (kind == "brass") {
        const int atk = knob({18, 17, 19, 16, 20, 18, 15, 17}, v);
        // The modulators attack one and two steps slower than the carriers, so the tone starts
        // dull and brightens as it swells. The strings below do the reverse, with modulators one
        // step faster.
        x.modA = kop(1, 74 + b, atk - 1, 9, 11, 7, 3);
        x.carA = kop(1, 63, atk, 10, 14, 7, 1);
        x.modB = kop(1, 70 + b, atk - 2, 9, 11, 7, 3);
        x.carB = kop(1, 60, atk, 10, 14, 7, 1);
        x.detune = 2;
        x.lfoFreq = 32;
        x.lfoDelay = 18;
        x.pitchDepth = 4;
        // Picks variants 2 and 5, TROMBONE and BRASS ENS in the first bank. The setting has no
        // effect on the stored DS-8 voices, as record() writes 0 there.
        if (v % 3 == 2) x.octave = 0;
    } else if (kind == "strings") {
        const int atk = knob({14, 15, 13, 14, 16, 12, 15, 13}, v);
        x.modA = kop(1, 64 + b, atk + 1, 8, 13, 5);
        x.carA = kop(1, 63, atk, 6, 14, 5);
        x.modB = kop(knob({1, 2, 1, 1, 2, 1, 3, 1}, v), 62 + b, atk + 1, 8, 13, 5);
        x.carB = kop(1, 60, atk, 6, 14, 5);
        x.detune = 3;
        x.lfoFreq = 30;
        x.lfoDelay = 16;
        x.pitchDepth = 4;
        if (v % 4 == 2) x.octave = 0;
    } else if (kind == "pad") {
        const int atk = knob({11, 12, 10, 12, 13, 10, 11, 9}, v);
        x.modA = kop(knob({1, 2, 1, 3, 1, 4, 0, 2}, v), 56 + b, atk - 2, 3, 10, 4);
        x.carA = kop(1, 63, atk, 4, 13, 4);
        x.modB = kop(knob({2, 1, 3, 1, 4, 1, 1, 5}, v), 54 + b, atk - 1, 3, 10, 4);
        x.carB = kop(knob({1, 2, 1, 2, 1, 2, 1, 1}, v), 58, atk, 4, 13, 4);
        x.detune = 3;
        x.lfoFreq = 29; // a slow vibrato, 3.4 Hz
        x.pitchDepth = 3;
        // Any depth above 0 also makes record() switch the tremolo on for both carriers.
        if (v % 3 == 1) x.ampDepth = 1; // a faint shimmer
    } else if (kind == "bass") {
        x.modA = kop(1, 68 + b, 31, 13, 5, 9, 4);
        x.carA = kop(knob({1, 1, 1, 0, 1, 1, 0, 1}, v), 63, 31, 9, 8, 9, 2);
        x.modB = kop(knob({3, 2, 5, 1, 7, 1, 2, 3}, v), 52 + b, 31, 19, 0, 9, 5);
        x.carB = kop(1, 52, 31, 11, 6, 9, 2);
        x.feedbackA = v % 4 == 3;
        x.octave = 0;
    } else if (kind == "bell") {
        x.modA = kop(knob({3, 5, 7, 3, 9, 5, 11, 7}, v), 70 + b, 31, 11, 0, 6, 4);
        x.modA.column = knob({2, 1, 1, 3, 1, 2, 1, 3}, v);
        x.carA = kop(1, 63, 31, 8, 0, 6, 2);
        x.modB = kop(knob({1, 5, 2, 7, 3, 1, 4, 5}, v), 56 + b, 31, 14, 0, 7, 4);
        x.modB.column = 1;
        x.carB = kop(knob({2, 3, 4, 2, 3, 4, 2, 5}, v), 56, 31, 10, 0, 6, 2);
        if (v % 3 == 1) x.octave = 2;
    } else if (kind == "mallet") {
        // The carrier's decay sets the pace and the other operators add to it, so the overtones
        // die before the fundamental. The largest value here is 18 + 6 = 24, well within the 31
        // that envelope() can mirror.
        const int dec = knob({16, 12, 18, 15, 13, 17, 14, 16}, v);
        x.modA = kop(knob({4, 4, 3, 8, 2, 3, 5, 7}, v), 52 + b, 31, dec + 4, 0, 8, 5);
        x.carA = kop(1, 63, 31, dec, 0, 8, 2);
        x.modB = kop(1, 44 + b, 31, dec + 6, 0, 8, 5);
        x.carB = kop(knob({4, 4, 3, 6, 2, 1, 3, 5}, v), 50, 31, dec + 3, 0, 8, 3);
        if (v % 8 == 2) x.octave = 2;
    } else if (kind == "pluck") {
        const int dec = knob({11, 12, 10, 9, 13, 15, 8, 14}, v);
        x.modA = kop(knob({1, 1, 3, 1, 5, 3, 1, 2}, v), 66 + b, 31, dec + 4, 2, 7, 4);
        x.carA = kop(1, 63, 31, dec, 1, 7, 2);
        x.modB = kop(knob({3, 2, 5, 4, 7, 5, 1, 4}, v), 54 + b, 31, dec + 6, 0, 8, 5);
        x.carB = kop(knob({2, 1, 2, 1, 3, 2, 2, 1}, v), 54, 31, dec + 2, 0, 7, 2);
        // Variant 6 alone: SITAR in the first bank, BANJO in the second.
        x.feedbackA = v % 8 == 6;
    } else if (kind == "clav") {
        x.modA = kop(knob({1, 4, 2, 3, 4, 3, 1, 1}, v), 76 + b, 31, 14, 5, 9, 5);
        x.carA = kop(1, 63, 31, 12, 5, 9, 3);
        x.modB = kop(knob({5, 7, 3, 1, 7, 5, 3, 5}, v), 60 + b, 31, 18, 0, 9, 4);
        x.carB = kop(knob({2, 2, 1, 3, 1, 2, 3, 2}, v), 54, 31, 13, 4, 9, 2);
    } else if (kind == "lead") {
        x.modA = kop(knob({2, 1, 1, 2, 1, 3, 1, 2}, v), 60 + b, 31, 4, 13, 8, 2);
        x.carA = kop(1, 63, 30, 3, 14, 8, 1);
        x.modB = kop(knob({1, 2, 3, 1, 1, 1, 2, 4}, v), 56 + b, 31, 4, 13, 8, 2);
        x.carB = kop(1, 60, 30, 3, 14, 8, 1);
        x.feedbackA = v % 4 == 1;
        x.lfoFreq = 34;
        x.lfoDelay = 16;
        x.pitchDepth = 5;
    } else if (kind == "wind") {
        const int atk = knob({16, 18, 19, 18, 15, 18, 17, 21}, v);
        x.modA = kop(knob({1, 2, 1, 1, 1, 2, 2, 1}, v), 46 + b + knob({0, 18, 24, 26, 0, 22, 4, 24}, v), atk, 6, 12, 8, 3);
        // A second list comes on top of the common offset because the reeds need far stronger
        // modulation than the flutes: 24 more for the third variant, 0 more for the first.
        x.carA = kop(1, 63, atk, 5, 14, 8, 1);
        x.modB = kop(knob({1, 3, 3, 2, 1, 3, 1, 3}, v), 40 + b, atk + 2, 12, 6, 8, 3);
        x.carB = kop(knob({2, 3, 2, 2, 2, 1, 3, 2}, v), 44, atk, 6, 13, 8, 1);
        x.lfoFreq = 33;
        x.lfoDelay = 20;
        x.pitchDepth = 4;
        if (v % 8 == 5) x.octave = 0;
    } else if (kind == "voice") {
        const int atk = knob({13, 14, 13, 15, 14, 12, 16, 15}, v);
        x.modA = kop(1, 40 + b, atk, 6, 10, 6, 2);
        x.carA = kop(1, 63, atk, 4, 14, 6, 1);
        x.modB = kop(knob({1, 2, 1, 3, 1, 2, 1, 3}, v), 34 + b, atk, 6, 10, 6, 2);
        x.carB = kop(knob({2, 3, 3, 4, 2, 3, 5, 4}, v), 50, atk, 4, 13, 6, 1);
        x.detune = 3;
        x.lfoFreq = 31;
        x.lfoDelay = 12;
        x.pitchDepth = 5;
        if (v % 8 == 4) x.octave = 2;
    } else if (kind == "synth") {
        x.modA = kop(1, 62 + b, 31, knob({10, 12, 6, 8, 9, 16, 7, 9}, v), 7, 7, 4);
        x.carA = kop(1, 63, knob({31, 24, 31, 28, 31, 31, 30, 24}, v), 6, 12, 7, 2);
        x.modB = kop(1, 64 + b, 31, knob({11, 12, 7, 9, 10, 17, 8, 10}, v), 6, 7, 4);
        x.carB = kop(knob({1, 1, 2, 1, 1, 1, 1, 0}, v), 60, 31, 6, 12, 7, 2);
        x.feedbackA = v % 3 == 0;
        x.detune = 3;
    } else if (kind == "fx") {
        x.modA = kop(knob({7, 3, 1, 5, 0, 9, 1, 2}, v), 90, 10, 3, 12, 5);
        x.carA = kop(knob({3, 1, 2, 1, 0, 2, 4, 1}, v), 63, 10, 3, 12, 5);
        x.modB = kop(knob({1, 2, 3, 1, 1, 5, 1, 2}, v), 50, 12, 4, 10, 5);
        x.carB = kop(1, 56, 12, 4, 12, 5);
        // Every effect has feedback on stack A; the variants differ in their rows and above all in
        // the LFO, which moves either pitch or level but not both.
        x.feedbackA = true;
        x.lfoWave = knob({0, 1, 3, 0, 3, 0, 1, 2}, v);
        x.lfoFreq = knob({10, 44, 40, 22, 8, 6, 50, 34}, v);
        x.pitchDepth = knob({0, 40, 30, 40, 0, 0, 30, 30}, v);
        x.ampDepth = knob({2, 0, 0, 0, 2, 2, 0, 0}, v); // swells of several dB (the converted voice
                                                         // has the deepest amplitude sensitivity)
    } else {
        // Reached when a bank list names a kind that has no branch above, so a misspelt kind stops
        // the build.
        throw std::logic_error("unknown Korg recipe " + kind);
    }
    // Only modulators are limited, because the offsets apply to them alone. Carrier levels are
    // plain constants in the recipes.
    x.modA.level = std::clamp(x.modA.level, 0, 93);
    x.modB.level = std::clamp(x.modB.level, 0, 93);
    return x;
}

// A run of neighbouring voices of one kind. The kind must match a branch of korgRecipe(), and the
// order of the names matters, since the index of each one becomes its variant.
struct KorgShare {
    const char* kind;
    std::vector<const char*> names;
};

// The hundred voices of a Korg bank: ten names of each kind in bank order.
std::vector<KorgVoice> korgVoices(const std::vector<KorgShare>& shares, int shift) {
    std::vector<KorgVoice> list;
    // Counts names over the whole bank, not per kind, so the same name under two kinds is refused
    // as well.
    std::map<std::string, int> used;
    for (const auto& share : shares)
        for (std::size_t i = 0; i < share.names.size(); ++i) {
            // Compared as a string, since comparing the pointers would not compare the text. VIBES
            // keeps variant 1 in both banks, whatever its place or the shift; in the second bank
            // its place would otherwise give variant 1 + 1 = 2.
            const bool vibes = share.names[i] == std::string("VIBES");
            KorgVoice v = korgRecipe(share.kind, vibes ? 1 : int(i) + shift);
            v.name = share.names[i];
            if (vibes) { // the tremolo of the vibraphone's motor-driven vanes
                v.ampDepth = 1;
                v.lfoFreq = 34;
            }
            if (++used[v.name] > 1) throw std::logic_error("repeated Korg voice name " + v.name);
            list.push_back(v);
        }
    // Kinds may have different numbers of names, but together they must fill the bank exactly, so
    // adding a name means removing another.
    if (list.size() != 100) throw std::logic_error("a Korg bank holds 100 voices");
    return list;
}

std::vector<std::uint8_t> bankDump(const std::vector<KorgVoice>& voices, bool ds8) {
    std::vector<std::uint8_t> raw;
    for (const auto& v : voices) {
        const Record k = record(v, ds8);
        const auto s = bankVoice(k, ds8);
        // Compares all 84 values with what the reader unpacks. This catches a value too wide for
        // its bits and a field that bankVoice() does not carry over.
        if (korgfm::unpackBankVoice(s, ds8) != k) throw std::logic_error("Korg bank voice does not read back: " + v.name);
        raw.insert(raw.end(), s.begin(), s.end());
    }
    // The voices take 100 * 66 = 6600 bytes, so this adds 1 zero byte for the DS-8 and 386
    // otherwise. It has to happen before packing, as the padding is part of the packed data.
    raw.resize(ds8 ? 6601 : 6986, 0); // the 707 dump carries further (unused) data after the voices
    // Data bytes in a MIDI system exclusive message must stay below 128, while bank bytes can be
    // larger, such as the 132 of a packed sustain and release.
    const auto packed = korgfm::pack7(raw);
    // 0xF0 opens a system exclusive message and the 0xF7 added last closes it. The fourth byte is
    // the only part of the header that differs between the two formats.
    std::vector<std::uint8_t> dump{0xF0, 0x42, 0x30, std::uint8_t(ds8 ? 0x13 : 0x1A), 0x4C};
    dump.reserve(dump.size() + packed.size() + 1);
    dump.insert(dump.end(), packed.begin(), packed.end());
    dump.push_back(0xF7);
    // Tests the framing, packing and length as a whole, which the check of single voices above
    // cannot see.
    const auto check = korgfm::importSysex(dump);
    if (!check.error.empty() || check.patches.size() != 100) throw std::logic_error("Korg bank does not read back: " + check.error);
    return dump;
}

} // namespace

// Shift 0 makes a name's index its variant: PIANO is variant 0, BRIGHT PNO variant 1. Reordering
// names within a kind therefore changes their sounds, while moving a whole kind only changes its
// place in the bank.
std::vector<KorgVoice> korg707Voices() {
    return korgVoices({{"piano", {"PIANO", "BRIGHT PNO", "SOFT PIANO", "EL.GRAND", "HONKY PNO", "PIANO BELL", "CP PIANO"}},
                                {"epiano", {"E.PIANO", "TINE PIANO", "SOFT EP", "BELL EP", "HARD EP", "REED EP", "DYNO EP"}},
                                {"organ", {"ORGAN", "ROCK ORGAN", "PIPE ORGAN", "JAZZ ORGAN", "FLUTE ORGN", "CHURCH ORG", "COMBO ORG"}},
                                {"brass", {"BRASS", "TRUMPET", "TROMBONE", "HORNS", "SYN BRASS", "BRASS ENS"}},
                                {"strings", {"STRINGS", "VIOLINS", "CELLOS", "STR ENSMBL", "SYN STRING", "SLOW STRGS", "ORCHESTRA"}},
                                {"pad", {"WARM PAD", "GLASS PAD", "SPACE PAD", "HALO PAD", "SWEEP PAD", "AIR PAD", "DARK PAD"}},
                                {"bass", {"BASS", "FINGER BASS", "PICK BASS", "SLAP BASS", "SYN BASS", "FRETLESS", "WOOD BASS", "SUB BASS"}},
                                {"bell", {"BELLS", "TUB BELLS", "CHIMES", "GLOCKEN", "MUSIC BOX", "HANDBELLS", "CELESTA"}},
                                {"mallet", {"MARIMBA", "VIBES", "XYLOPHONE", "KALIMBA", "STEEL DRUM", "LOG DRUM"}},
                                {"pluck", {"GUITAR", "NYLON GTR", "STEEL GTR", "HARP", "KOTO", "BANJO", "SITAR", "MANDOLIN"}},
                                {"clav", {"CLAV", "HARPSICHRD", "FUNK CLAV", "LUTE"}},
                                {"lead", {"SQUARE LD", "SAW LEAD", "SOLO LEAD", "SYNC LEAD", "FUZZ LEAD", "MINI LEAD"}},
                                {"wind", {"FLUTE", "CLARINET", "OBOE", "SAX", "PAN FLUTE", "BASSOON", "HARMONICA"}},
                                {"voice", {"CHOIR", "AAH VOICES", "OOH VOICES", "SYN VOX"}},
                                {"synth", {"POLY SYNTH", "BRASSY SYN", "SYNC POLY", "SOFT SYNTH", "SYN STAB"}},
                                {"fx", {"SPACE WIND", "LASER", "BUBBLES", "UFO"}}},
                               0);
}

// Shift 1 gives equal places another variant than in the first bank, so BRIGHT PNO is variant 2
// here. A kind with eight names, such as pad, reaches variant 8.
std::vector<KorgVoice> korgDS8Voices() {
    return korgVoices({{"piano", {"AC.PIANO", "BRIGHT PNO", "SOFT PIANO", "ROCK PIANO", "HONKYTONK", "PIANO PAD"}},
                                {"epiano", {"E.PIANO 1", "E.PIANO 2", "SOFT EP", "BELL EP", "HARD EP", "REED EP", "DYNO EP"}},
                                {"organ", {"ORGAN 1", "ORGAN 2", "PIPE ORGAN", "JAZZ ORGAN", "PERC ORGAN", "CHURCH ORG", "THEATRE OR"}},
                                {"brass", {"BRASS 1", "BRASS 2", "TRUMPET", "TROMBONE", "FR.HORN", "SYN BRASS", "TUBA"}},
                                {"strings", {"STRINGS 1", "STRINGS 2", "VIOLIN", "CELLO", "SYN STRING", "SLOW STRGS"}},
                                {"pad", {"PAD 1", "PAD 2", "SPACE PAD", "HALO PAD", "SWEEP PAD", "AIR PAD", "DARK PAD", "NEW AGE"}},
                                {"bass", {"BASS 1", "BASS 2", "PICK BASS", "SLAP BASS", "SYN BASS", "FRETLESS", "WOOD BASS"}},
                                {"bell", {"BELLS", "TUB BELLS", "CHIMES", "GLOCKEN", "MUSIC BOX", "GAMELAN"}},
                                {"mallet", {"MARIMBA", "VIBES", "XYLOPHONE", "KALIMBA", "STEEL DRUM", "WOOD BLOCK"}},
                                {"pluck", {"GUITAR", "NYLON GTR", "12STR GTR", "HARP", "KOTO", "BANJO", "SITAR"}},
                                {"clav", {"CLAV", "HARPSICHRD", "FUNK CLAV", "SPINET"}},
                                {"lead", {"LEAD 1", "LEAD 2", "SOLO SYNTH", "SYNC LEAD", "FUZZ LEAD", "WHISTLE", "CHIP LEAD"}},
                                {"wind", {"FLUTE", "CLARINET", "OBOE", "SAX", "PAN FLUTE", "RECORDER"}},
                                {"voice", {"CHOIR", "VOICES", "HUMANA", "SYN VOX", "BOYS CHOIR"}},
                                {"synth", {"SYNTH 1", "SYNTH 2", "SYNC POLY", "PWM SYNTH", "SYN STAB"}},
                                {"fx", {"WIND", "LASER", "BUBBLES", "UFO", "THUNDER", "SEASHORE"}}},
                               1);
}

// The flag has to match the list: it selects the record layout, the padding and the model byte of
// the header.
std::vector<std::uint8_t> korg707Bank() { return bankDump(korg707Voices(), false); }

std::vector<std::uint8_t> korgDS8Bank() { return bankDump(korgDS8Voices(), true); }

} // namespace voicegen
