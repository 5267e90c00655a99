#include "ChipRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace opzrig;

namespace {

// The routing table: which operators feed each operator (bit k-1 = Ok) and the carriers.
struct Route {
    int feeds[5]; // feeds[k] = sources of Ok
    int carriers;
};
constexpr Route kRoutes[8] = {
    {{0, 0, 0b0001, 0b0010, 0b0100}, 0b1000}, {{0, 0, 0, 0b0011, 0b0100}, 0b1000},
    {{0, 0, 0, 0b0010, 0b0101}, 0b1000},      {{0, 0, 0b0001, 0, 0b0110}, 0b1000},
    {{0, 0, 0b0001, 0, 0b0100}, 0b1010},      {{0, 0, 0b0001, 0b0001, 0b0001}, 0b1110},
    {{0, 0, 0b0001, 0, 0}, 0b1110},           {{0, 0, 0, 0, 0}, 0b1111},
};

// Renders channel 2 with the operators in `audible` (bit k-1 = Ok) at full level and the others
// at TL 127 (whose outputs are exactly 0). Operators run at different multiples.
std::vector<std::int32_t> renderWith(int algorithm, int audible, int feedback = 0, int frames = 600) {
    OpSettings ops[4];
    for (int k = 0; k < 4; ++k) {
        ops[k].mul = k + 1;
        if (!(audible & (1 << k))) ops[k].tl = 127;
    }
    opz::Chip chip;
    programChannel(chip, 2, algorithm, feedback, 0x3A, 0, ops);
    key(chip, 2, true, algorithm, feedback);
    return render(chip, frames).left;
}

bool silent(const std::vector<std::int32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x == 0; });
}

TEST(ChipAlgorithm, CarriersAreThoseOfTheTable) {
    for (int alg = 0; alg < 8; ++alg)
        for (int op = 1; op <= 4; ++op) {
            const bool carrier = kRoutes[alg].carriers & (1 << (op - 1));
            EXPECT_EQ(!silent(renderWith(alg, 1 << (op - 1))), carrier) << "algorithm " << alg << " O" << op;
        }
}

TEST(ChipAlgorithm, ModulatorsFeedTheOperatorsOfTheTable) {
    // For each operator K and each earlier operator M: sound K and the operators on one path from
    // K to a carrier; M changes the output exactly when it feeds an operator of that path or is
    // a carrier itself.
    for (int alg = 0; alg < 8; ++alg) {
        const Route& r = kRoutes[alg];
        for (int k = 2; k <= 4; ++k) {
            int path = 0;
            for (int op = k; op != 0;) {
                path |= 1 << (op - 1);
                if (r.carriers & (1 << (op - 1))) break;
                int next = 0;
                for (int j = op + 1; j <= 4 && !next; ++j)
                    if (r.feeds[j] & (1 << (op - 1))) next = j;
                op = next;
            }
            if (!(path & r.carriers)) continue; // K reaches no carrier
            const auto without = renderWith(alg, path);
            for (int m = 1; m < k; ++m) {
                bool feeds = (r.carriers & (1 << (m - 1))) != 0;
                for (int j = 1; j <= 4; ++j)
                    if ((path & (1 << (j - 1))) && (r.feeds[j] & (1 << (m - 1)))) feeds = true;
                EXPECT_EQ(renderWith(alg, path | (1 << (m - 1))) != without, feeds)
                    << "algorithm " << alg << " O" << m << " on the path of O" << k;
            }
        }
    }
}

TEST(ChipAlgorithm, CarrierOutputsAddUp) {
    // Algorithm 7 with O1 (MUL 1) and O4 (MUL 4) at full level: their sum reaches the DAC.
    const auto both = renderWith(7, 0b1001);
    for (int n = 0; n < static_cast<int>(both.size()); ++n) {
        const LogValue v1 = waveform(0, indexAt(n, 4124));
        const LogValue v4 = waveform(0, indexAt(n, 4 * 4124));
        const std::int64_t sum = linear(v1.magnitude, v1.negative, 0) + linear(v4.magnitude, v4.negative, 0);
        ASSERT_EQ(both[n], dac(sum)) << n;
    }
}

TEST(ChipAlgorithm, ModulationIsHalfTheSumOfTheFeedingOutputs) {
    // Algorithm 0 with O3 (MUL 3) modulating the carrier O4 (MUL 4), O1 and O2 silent.
    const auto out = renderWith(0, 0b1100);
    for (int n = 0; n < static_cast<int>(out.size()); ++n) {
        const LogValue v3 = waveform(0, indexAt(n, 3 * 4124));
        const std::int32_t o3 = linear(v3.magnitude, v3.negative, 0);
        const std::uint32_t phase4 = static_cast<std::uint32_t>((n + 1) * 4 * 4124);
        const int index = static_cast<int>(((phase4 >> 10) + static_cast<std::uint32_t>(o3 >> 1)) & 1023);
        const LogValue v4 = waveform(0, index);
        ASSERT_EQ(out[n], dac(linear(v4.magnitude, v4.negative, 0))) << n;
    }
}

// Amplitude of the harmonic at `cycles` cycles per frame (Hann window).
double harmonic(const std::vector<std::int32_t>& v, double cycles) {
    double re = 0, im = 0;
    const double n = static_cast<double>(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * k / n);
        re += v[k] * w * std::cos(2 * M_PI * cycles * k);
        im += v[k] * w * std::sin(2 * M_PI * cycles * k);
    }
    return std::hypot(re, im);
}

TEST(ChipAlgorithm, FeedbackRaisesTheHarmonicsOfO1) {
    // O1 alone at 4124 / 2^20 cycles per frame: the second and third harmonics grow with FB.
    const double f = 4124.0 / (1 << 20);
    double second = -1, third = -1;
    for (int fb = 0; fb <= 5; ++fb) {
        const auto v = renderWith(7, 0b0001, fb, 4000);
        const double h1 = harmonic(v, f);
        const double h2 = harmonic(v, 2 * f) / h1;
        const double h3 = harmonic(v, 3 * f) / h1;
        EXPECT_GT(h2, second) << "feedback " << fb;
        EXPECT_GT(h3, third) << "feedback " << fb;
        if (fb == 0) {
            EXPECT_LT(h2, 0.01);
        }
        second = h2;
        third = h3;
    }
    // Feedback acts on O1 only: O4 alone is the same with and without it.
    EXPECT_EQ(renderWith(7, 0b1000, 7), renderWith(7, 0b1000, 0));
}

TEST(ChipAlgorithm, FeedbackUsesTheLastTwoOutputsOfO1) {
    // Feedback 7: O1's modulation is (h1 + h2) >> 3, with h1, h2 the previous two outputs.
    const auto out = renderWith(7, 0b0001, 7, 300);
    std::int64_t h1 = 0, h2 = 0;
    std::uint32_t phase = 0;
    const std::uint32_t step = 8248 / 2; // key code 0x3A: one octave below 0x4A
    for (std::size_t n = 0; n < out.size(); ++n) {
        phase += step;
        const int index = static_cast<int>(((phase >> 10) + static_cast<std::uint32_t>((h1 + h2) >> 3)) & 1023);
        const LogValue v = waveform(0, index);
        const std::int32_t o1 = linear(v.magnitude, v.negative, 0);
        ASSERT_EQ(out[n], dac(o1)) << n;
        h2 = h1;
        h1 = o1;
    }
}

} // namespace
