#include "core/appearance/Oklch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace tavrine {
namespace {

SrgbColor hex(unsigned value) {
    return SrgbColor{((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, 1};
}

double hueDistance(double first, double second) {
    const double distance = std::abs(first - second);
    return std::min(distance, 360 - distance);
}

// Reference values of the OKLab paper's conversion, and the way back.
TEST(Oklch, ConvertsToAndFromSrgb) {
    const OklchColor white = toOklch(hex(0xFFFFFF));
    EXPECT_NEAR(white.lightness, 1.0, 1e-4);
    EXPECT_NEAR(white.chroma, 0.0, 1e-4);
    const OklchColor red = toOklch(hex(0xFF0000));
    EXPECT_NEAR(red.lightness, 0.628, 1e-3);
    EXPECT_NEAR(red.chroma, 0.2577, 1e-3);
    EXPECT_NEAR(red.hue, 29.23, 0.1);
    for (unsigned value : {0xB86C02u, 0x2A983Bu, 0xF92318u, 0x123456u, 0x808080u}) {
        const SrgbColor back = fromOklch(toOklch(hex(value)));
        const SrgbColor given = hex(value);
        EXPECT_NEAR(back.red, given.red, 1e-6);
        EXPECT_NEAR(back.green, given.green, 1e-6);
        EXPECT_NEAR(back.blue, given.blue, 1e-6);
    }
}

// Out of gamut, the chroma gives way and the lightness and hue stay.
TEST(Oklch, InGamutKeepsLightnessAndHue) {
    const SrgbColor clipped = inGamut(0.3, 0.3, 60);
    const OklchColor seen = toOklch(clipped);
    EXPECT_NEAR(seen.lightness, 0.3, 2e-3);
    EXPECT_NEAR(seen.hue, 60, 1.0);
    EXPECT_LT(seen.chroma, 0.3);
    EXPECT_GT(seen.chroma, 0.05);
}

struct Pill {
    unsigned text;
    unsigned backing;
};

void PrintTo(const Pill& pill, std::ostream* out) {
    *out << std::hex << "#" << pill.text << " on #" << pill.backing << std::dec;
}

class LegibleLightness : public ::testing::TestWithParam<Pill> {};

// The pill colours the light themes drew nearly black: each reaches 4.5:1 with its hue, and stops
// just past it.
TEST_P(LegibleLightness, ReachesTheAimInTheSameHue) {
    const SrgbColor text = hex(GetParam().text), backing = hex(GetParam().backing);
    const SrgbColor shown = legibleLightness(text, backing, 4.5);
    EXPECT_GE(contrastRatio(shown, backing), 4.5);
    EXPECT_LT(contrastRatio(shown, backing), 4.7);
    EXPECT_LT(hueDistance(toOklch(shown).hue, toOklch(text).hue), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Pills, LegibleLightness,
                         ::testing::Values(Pill{0xB86C02, 0xF3DEC2}, Pill{0x2A983B, 0xDCEBD9},
                                           Pill{0xF92318, 0xF6D5CF}, Pill{0xF92318, 0xB88040},
                                           Pill{0x8B0000, 0x1C1C1E}));

// A mid-grey backing leaves no lightness with 7:1: the nearer end is given.
TEST(LegibleLightnessLimits, GivesTheBestEndWhereNothingReaches) {
    const SrgbColor shown = legibleLightness(hex(0x7F7F7F), hex(0x767676), 7);
    EXPECT_GT(contrastRatio(shown, hex(0x767676)), 4.4);
}

} // namespace
} // namespace tavrine
