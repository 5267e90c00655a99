/*
 * Checks a rack as a plain value: what a default one holds, how its name is stored and read back,
 * which contents count as valid and which fields take part in equality. Most cases start from a
 * rack that is valid and change one thing, so a failure points at that field. A default rack is
 * not valid by itself, because its voices are not; the helper supplies generated voices.
 */
#include "rack/Rack.h"

#include "engine/sixop/PatchFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The layer index is passed to the fixture, so a second call has to give an equal rack; the
// equality test relies on that. Name, level, pan and detune keep their defaults.
tx816::Rack validRack() {
    tx816::Rack rack;
    for (std::size_t m = 0; m < rack.layers.size(); ++m)
        rack.layers[m].voice = fixture::randomVoice(static_cast<unsigned>(m), "MODULE");
    return rack;
}

TEST(Tx816Rack, DefaultRack) {
    const tx816::Rack rack;
    EXPECT_FALSE(rack.valid());
    EXPECT_EQ(rack.name(), "");
    for (std::uint8_t c : rack.nameChars) EXPECT_EQ(c, ' ');
    for (const tx816::Layer& layer : rack.layers) {
        EXPECT_EQ(layer.level, 0.125f);
        EXPECT_EQ(layer.pan, 0.0f);
        EXPECT_EQ(layer.detune, 0.0f);
        EXPECT_TRUE(layer.on);
        EXPECT_EQ(layer.voice.extra, dx7::defaultExtra());
        EXPECT_EQ(layer.voice.fractional, dx7::Patch{}.fractional);
        EXPECT_FALSE(layer.voice.extended);
        EXPECT_FALSE(layer.voice.hasFractional);
    }
    // Replacing only the voices makes the rack valid, so the default name and module settings
    // already pass.
    EXPECT_TRUE(validRack().valid());
}

TEST(Tx816Rack, NameAccessors) {
    struct Case {
        std::string set;
        std::string stored;
        std::string read;
    };
    // Storage is cut or padded to 20 characters, and reading drops only trailing spaces. Bytes
    // below the space become spaces and bytes above '~' become '~', one for one, so a two-byte
    // UTF-8 letter gives two. The split literal keeps C out of the hex escape.
    const Case cases[] = {
        {"", std::string(20, ' '), ""},
        {"AC.PNO 1.1", "AC.PNO 1.1          ", "AC.PNO 1.1"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"  A  B", "  A  B              ", "  A  B"},
        {"A\tB\x01" "C", "A B C               ", "A B C"},
        {"~\x7F\xC3\xA9", "~~~~                ", "~~~~"},
        {"}", "}                   ", "}"},
    };
    for (const Case& c : cases) {
        tx816::Rack rack;
        rack.setName(c.set);
        EXPECT_EQ(std::string(rack.nameChars.begin(), rack.nameChars.end()), c.stored) << c.set;
        EXPECT_EQ(rack.name(), c.read) << c.set;
    }
}

TEST(Tx816Rack, ValidChecksNameVoicesAndModuleSettings) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float level, pan, detune;
        bool valid;
    };
    // Limits are inclusive, with no tolerance: the next float above 1 is refused. NaN fails every
    // ordered comparison, so a test for "too low or too high" alone would let it through.
    const Case cases[] = {
        {"lower limits", 0.0f, -1.0f, -100.0f, true},
        {"upper limits", 1.0f, 1.0f, 100.0f, true},
        {"level just above 1", std::nextafter(1.0f, 2.0f), 0.0f, 0.0f, false},
        {"level below 0", -0.001f, 0.0f, 0.0f, false},
        {"level NaN", nan, 0.0f, 0.0f, false},
        {"pan NaN", 0.5f, nan, 0.0f, false},
        {"pan beyond left", 0.5f, -1.01f, 0.0f, false},
        {"detune infinite", 0.5f, 0.0f, inf, false},
        {"detune -100.01", 0.5f, 0.0f, -100.01f, false},
    };
    for (const Case& c : cases) {
        tx816::Rack rack = validRack();
        rack.layers[6].level = c.level;
        rack.layers[6].pan = c.pan;
        rack.layers[6].detune = c.detune;
        EXPECT_EQ(rack.valid(), c.valid) << c.what;
    }

    tx816::Rack rack = validRack();
    rack.layers[3].voice.hasFractional = true; // bytes all in range, but a plain voice is required
    EXPECT_FALSE(rack.valid());
    rack = validRack();
    rack.layers[7].voice.extended = true;
    EXPECT_FALSE(rack.valid());
    rack = validRack();
    rack.layers[2].voice.data[134] = 32;
    EXPECT_FALSE(rack.valid());
    rack = validRack();
    // Writing the characters directly bypasses the replacement in setName. 127 and 31 lie just
    // outside the accepted 32 to 126, at the two ends of the field.
    rack.nameChars[19] = 127;
    EXPECT_FALSE(rack.valid());
    rack = validRack();
    rack.nameChars[0] = 31;
    EXPECT_FALSE(rack.valid());
    rack = validRack();
    rack.layers[0].on = false;
    rack.layers[0].voice.label = "anything";
    EXPECT_TRUE(rack.valid());
}

TEST(Tx816Rack, EqualityComparesEveryStoredFieldButTheLabel) {
    const tx816::Rack base = validRack();
    EXPECT_TRUE(base == validRack());

    tx816::Rack other = base;
    other.layers[4].voice.label = "Some bank";
    EXPECT_TRUE(base == other);
    other.layers[4].pan = -0.0f;
    EXPECT_TRUE(base == other); // +0 equals -0

    using Change = void (*)(tx816::Rack&);
    // The XOR differs from whatever the byte held; the plain assignments count on the base holding
    // another value.
    const Change changes[] = {
        [](tx816::Rack& r) { r.layers[7].voice.data[154] ^= 1; },
        [](tx816::Rack& r) { r.layers[1].voice.extra[48] = 1; },
        [](tx816::Rack& r) { r.layers[2].voice.fractional[245] = 0; },
        [](tx816::Rack& r) { r.layers[3].voice.extended = true; },
        [](tx816::Rack& r) { r.layers[3].voice.hasFractional = true; },
        [](tx816::Rack& r) { r.layers[0].level = 0.25f; },
        [](tx816::Rack& r) { r.layers[0].pan = 0.5f; },
        [](tx816::Rack& r) { r.layers[0].detune = 1.0f; },
        [](tx816::Rack& r) { r.layers[5].on = false; },
        [](tx816::Rack& r) { r.nameChars[19] = 'X'; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        tx816::Rack changed = base;
        changes[i](changed);
        EXPECT_FALSE(base == changed) << "change " << i;
        EXPECT_FALSE(changed == base) << "change " << i;
    }

    // Equality must compare the level as a float, without a shortcut for comparing an object with
    // itself.
    tx816::Rack withNan = base;
    withNan.layers[2].level = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(withNan == withNan);
}

} // namespace
