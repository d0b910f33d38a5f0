/*
 * Checks how a colour value becomes concrete components once a scheme and an optional user accent
 * are supplied. A colour is built by one of the factories, may have its opacity scaled, and is
 * then resolved against the light or dark environment below, neither of which carries an accent.
 * The last test adds an environment with an accent of its own.
 */
#include "core/appearance/AppearanceColor.h"

#include "core/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

constexpr ColorEnvironment light{ColorScheme::light, std::nullopt};
constexpr ColorEnvironment dark{ColorScheme::dark, std::nullopt};

TEST(AppearanceColorTest, OpacityMultipliesWhateverTheColourAlreadyHas) {
    const AppearanceColor c = AppearanceColor::rgb(0.2, 0.4, 0.6, 0.5).opacity(0.5);
    // The factor multiplies the stored alpha, 0.5 * 0.5 = 0.25, and leaves red, green and blue
    // alone.
    EXPECT_EQ(c.resolved(light), (SrgbColor{0.2, 0.4, 0.6, 0.25}));
    EXPECT_EQ(AppearanceColor::rgb(0.2, 0.4, 0.6).opacity(0.5), AppearanceColor::rgb(0.2, 0.4, 0.6, 0.5));
    EXPECT_EQ(AppearanceColor::clear().resolved(dark).alpha, 0.0);
    EXPECT_FALSE(c.isAdaptive());
    EXPECT_EQ(c.systemColor(), std::nullopt);
}

TEST(AppearanceColorTest, SystemColoursFollowTheScheme) {
    const AppearanceColor red = AppearanceColor::system(SystemColor::red);
    EXPECT_TRUE(red.isAdaptive());
    EXPECT_EQ(red.resolved(light), (SrgbColor{1, 59 / 255.0, 48 / 255.0, 1}));
    EXPECT_EQ(red.resolved(dark), (SrgbColor{1, 69 / 255.0, 58 / 255.0, 1}));

    // Foreground styles are black in light and white in dark, each with its own opacity, which an
    // opacity factor multiplies.
    const AppearanceColor secondary = AppearanceColor::system(SystemColor::secondary).opacity(0.5);
    // A halved 0.25 means the style itself has 0.5 in light; below, 0.275 means 0.55 in dark.
    EXPECT_EQ(secondary.resolved(light), (SrgbColor{0, 0, 0, 0.25}));
    EXPECT_EQ(secondary.resolved(dark), (SrgbColor{1, 1, 1, 0.275}));
    EXPECT_NE(AppearanceColor::system(SystemColor::primary).resolved(light).alpha, 1.0);
}

TEST(AppearanceColorTest, TheAccentIsTheUsersAccentOrElseTheSchemesBlue) {
    const AppearanceColor accent = AppearanceColor::system(SystemColor::accent, 0.5);
    // With no accent in the environment the factor still applies, so both sides are the scheme's
    // blue at half opacity.
    EXPECT_EQ(accent.resolved(light), AppearanceColor::system(SystemColor::blue, 0.5).resolved(light));
    EXPECT_EQ(accent.resolved(dark), AppearanceColor::system(SystemColor::blue, 0.5).resolved(dark));
    const ColorEnvironment green{ColorScheme::dark, SrgbColor{0.1, 0.8, 0.2, 1}};
    // The user's accent replaces the blue, and its alpha of 1 is multiplied by the 0.5 given to
    // the system colour.
    EXPECT_EQ(accent.resolved(green), (SrgbColor{0.1, 0.8, 0.2, 0.5}));
}

} // namespace
