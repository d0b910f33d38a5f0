// Fixed colours as text on each theme's surfaces: what the theme draws keeps 4.5:1 against the darkest
// and the lightest part of the surfaces it is drawn on.

#include "core/appearance/ThemeTextShades.h"

#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrine;

namespace {

double linearComponent(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const SrgbColor& c) {
    return 0.2126 * linearComponent(c.red) + 0.7152 * linearComponent(c.green) +
           0.0722 * linearComponent(c.blue);
}

SrgbColor over(const SrgbColor& top, const SrgbColor& bottom) {
    const auto mix = [&](double a, double b) { return a * top.alpha + b * (1 - top.alpha); };
    return {mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 1};
}

double contrast(const SrgbColor& text, const SrgbColor& surface) {
    const double a = luminance(over(text, surface)), b = luminance(surface);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr SrgbColor bytes(int red, int green, int blue) {
    return {red / 255.0, green / 255.0, blue / 255.0, 1};
}

// The darkest and the lightest surface under text in each theme, measured on the gallery's pictures (the
// consent sheet and the empty panel): textures, patches and vignettes included. The widget tests measure the
// text on the boxes that shade these further.
struct Backdrop {
    AppThemePreset preset;
    ColorScheme scheme;
    SrgbColor darkest;
    SrgbColor lightest;
};

const Backdrop backdrops[] = {
    {AppThemePreset::nativeGlass, ColorScheme::light, bytes(232, 237, 242), bytes(242, 243, 246)},
    {AppThemePreset::nativeGlass, ColorScheme::dark, bytes(36, 41, 46), bytes(51, 52, 55)},
    {AppThemePreset::terminalAscii, ColorScheme::dark, bytes(3, 10, 8), bytes(7, 23, 15)},
    {AppThemePreset::medievalScroll, ColorScheme::light, bytes(168, 126, 70), bytes(222, 186, 130)},
    {AppThemePreset::pixelArt, ColorScheme::light, bytes(185, 133, 66), bytes(248, 218, 157)},
    {AppThemePreset::blueprintLab, ColorScheme::dark, bytes(1, 13, 33), bytes(21, 60, 94)},
    {AppThemePreset::sakuraArchive, ColorScheme::light, bytes(246, 220, 226), bytes(254, 238, 240)},
};

void PrintTo(const Backdrop& b, std::ostream* out) {
    *out << rawValue(b.preset).toStdString() << (b.scheme == ColorScheme::dark ? " dark" : " light");
}

class ThemeTextShadesTest : public ::testing::TestWithParam<Backdrop> {};

TEST_P(ThemeTextShadesTest, EveryFixedTextColourReadsOnEveryPartOfTheSurface) {
    const Backdrop& backdrop = GetParam();
    const ColorEnvironment environment{backdrop.scheme, std::nullopt};
    for (const SystemColor color : {SystemColor::primary, SystemColor::secondary, SystemColor::orange,
                                    SystemColor::red, SystemColor::green}) {
        const SrgbColor drawn =
            themeTextColor(backdrop.preset, AppearanceColor::system(color), backdrop.scheme)
                .resolved(environment);
        for (const SrgbColor& surface : {backdrop.darkest, backdrop.lightest}) {
            EXPECT_GE(contrast(drawn, surface), 4.5)
                << "colour " << int(color) << " on " << surface.red * 255 << ", " << surface.green * 255
                << ", " << surface.blue * 255;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeTextShadesTest, ::testing::ValuesIn(backdrops));

TEST(ThemeTextColorTest, AShadeKeepsTheColoursOpacityAndOtherColoursStayAsTheyAre) {
    const AppearanceColor faint = AppearanceColor::system(SystemColor::secondary, 0.65);
    EXPECT_EQ(themeTextColor(AppThemePreset::pixelArt, faint, ColorScheme::light),
              AppearanceColor::rgb(0.22, 0.13, 0.04, 0.65));
    // Where the desktop's colour reads, and for colours given as values, nothing changes.
    EXPECT_EQ(themeTextColor(AppThemePreset::terminalAscii, faint, ColorScheme::dark), faint);
    const AppearanceColor fixed = AppearanceColor::rgb(0.5, 0.4, 0.3);
    EXPECT_EQ(themeTextColor(AppThemePreset::pixelArt, fixed, ColorScheme::light), fixed);
    EXPECT_EQ(themeTextColor(AppThemePreset::pixelArt, AppearanceColor::system(SystemColor::blue),
                             ColorScheme::light),
              AppearanceColor::system(SystemColor::blue));
}

} // namespace
