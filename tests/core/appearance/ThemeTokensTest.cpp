/*
 * Checks the tokens that AppThemeResolver gives for each theme and the colour scheme each theme
 * asks for. Expected colours and radii stand in tables with one row per token, read through
 * pointers to members, so a single loop compares them all. A theme's position in
 * allAppThemePresets is also its column in each table and its place in the animation list, so
 * these orders must change together. The remaining tests cover the default tokens, colours that
 * adapt to their environment, and schemes that override the desktop's.
 */
#include "core/appearance/ThemeTokens.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <array>

using namespace tavrine;

namespace {

using S = SystemColor;
// Short forms that keep the table rows readable; opacity is added where each colour is used.
AppearanceColor rgb(double red, double green, double blue) {
    return AppearanceColor::rgb(red, green, blue);
}
AppearanceColor sys(SystemColor color) {
    return AppearanceColor::system(color);
}
AppearanceColor white() {
    return AppearanceColor::white();
}
AppearanceColor black() {
    return AppearanceColor::black();
}

// The token table laid out field by field, one column per theme in declaration order: the
// transpose of how the resolver writes it, so a value typed wrongly in either place shows.
struct ColorRow {
    // Used only in failure messages. Nothing ties it to the member beside it, so the two must be
    // kept matching by hand.
    const char* field;
    // Lets one loop read a different field for each row. A new colour token is not checked until
    // it has a row here.
    AppearanceColor ThemeTokens::*member;
    // Indexed by the theme's position in allAppThemePresets. A row with fewer than six values
    // still compiles and fills the rest with default colours, which then shows up as a mismatch in
    // the last themes.
    std::array<AppearanceColor, 6> perTheme;
};

const ColorRow colorRows[] = {
    {"panelStroke",
     &ThemeTokens::panelStroke,
     {white().opacity(0.22), sys(S::green).opacity(0.34), rgb(0.32, 0.16, 0.055).opacity(0.72),
      rgb(0.025, 0.15, 0.36).opacity(0.94), rgb(0.28, 0.78, 1.0).opacity(0.38),
      rgb(0.58, 0.18, 0.31).opacity(0.34)}},
    {"panelShadow",
     &ThemeTokens::panelShadow,
     {black().opacity(0.12), black().opacity(0.3), rgb(0.14, 0.08, 0.03).opacity(0.32),
      rgb(0.12, 0.055, 0.015).opacity(0.28), rgb(0.0, 0.04, 0.12).opacity(0.32),
      rgb(0.28, 0.1, 0.15).opacity(0.15)}},
    {"rowFill",
     &ThemeTokens::rowFill,
     {black().opacity(0.08), rgb(0.02, 0.07, 0.055).opacity(0.82), rgb(0.95, 0.82, 0.57).opacity(0.97),
      rgb(1.0, 0.84, 0.52).opacity(0.98), rgb(0.025, 0.1, 0.2).opacity(0.82),
      rgb(1.0, 0.975, 0.965).opacity(0.9)}},
    {"rowStroke",
     &ThemeTokens::rowStroke,
     {white().opacity(0.07), sys(S::green).opacity(0.22), rgb(0.38, 0.2, 0.07).opacity(0.58),
      rgb(0.035, 0.2, 0.47).opacity(0.92), rgb(0.32, 0.82, 1.0).opacity(0.42),
      rgb(0.62, 0.22, 0.35).opacity(0.3)}},
    {"controlFill",
     &ThemeTokens::controlFill,
     {white().opacity(0.12), sys(S::green).opacity(0.13), rgb(0.26, 0.12, 0.035).opacity(0.96),
      rgb(0.035, 0.2, 0.48).opacity(0.98), rgb(0.05, 0.18, 0.32).opacity(0.78),
      rgb(0.52, 0.16, 0.29).opacity(0.12)}},
    {"commandFill",
     &ThemeTokens::commandFill,
     {black().opacity(0.23), rgb(0.0, 0.035, 0.027).opacity(0.96), rgb(0.075, 0.04, 0.012).opacity(0.94),
      rgb(0.2, 0.13, 0.055).opacity(0.95), rgb(0.0, 0.045, 0.11).opacity(0.94),
      rgb(0.99, 0.91, 0.93).opacity(0.94)}},
    {"commandStroke",
     &ThemeTokens::commandStroke,
     {white().opacity(0.12), sys(S::cyan).opacity(0.28), rgb(0.9, 0.68, 0.3).opacity(0.7),
      rgb(0.98, 0.54, 0.1).opacity(0.9), rgb(0.38, 0.88, 1.0).opacity(0.64),
      rgb(0.62, 0.2, 0.34).opacity(0.38)}},
    {"overlayScrim",
     &ThemeTokens::overlayScrim,
     {black().opacity(0.18), black().opacity(0.34), rgb(0.12, 0.07, 0.025).opacity(0.3),
      rgb(0.06, 0.035, 0.015).opacity(0.26), rgb(0.0, 0.02, 0.07).opacity(0.36),
      rgb(0.2, 0.07, 0.12).opacity(0.18)}},
    {"overlayFill",
     &ThemeTokens::overlayFill,
     {sys(S::primary).opacity(0.04), rgb(0.025, 0.065, 0.055), rgb(0.94, 0.79, 0.52).opacity(0.98),
      rgb(0.98, 0.79, 0.43).opacity(0.99), rgb(0.02, 0.1, 0.18).opacity(0.86),
      rgb(1.0, 0.96, 0.95).opacity(0.92)}},
    {"accent",
     &ThemeTokens::accent,
     {sys(S::accent), sys(S::green), rgb(0.48, 0.22, 0.055), rgb(0.04, 0.38, 0.82), rgb(0.36, 0.84, 1.0),
      rgb(0.68, 0.18, 0.34)}},
    {"secondaryAccent",
     &ThemeTokens::secondaryAccent,
     {sys(S::cyan), sys(S::cyan), rgb(0.5, 0.16, 0.1), rgb(0.98, 0.48, 0.08), rgb(0.72, 0.92, 1.0),
      rgb(0.56, 0.38, 0.12)}},
    {"footerFill",
     &ThemeTokens::footerFill,
     {black().opacity(0.05), sys(S::green).opacity(0.06), rgb(0.2, 0.09, 0.025).opacity(0.96),
      rgb(0.025, 0.15, 0.34).opacity(0.98), rgb(0.02, 0.09, 0.17).opacity(0.58),
      rgb(0.68, 0.2, 0.36).opacity(0.08)}},
    {"highlightFill",
     &ThemeTokens::highlightFill,
     {sys(S::yellow).opacity(0.28), sys(S::green).opacity(0.24), rgb(0.88, 0.66, 0.22).opacity(0.34),
      rgb(1.0, 0.72, 0.16).opacity(0.44), rgb(0.36, 0.84, 1.0).opacity(0.28),
      rgb(0.96, 0.52, 0.65).opacity(0.28)}},
};

// Separate from ColorRow because a pointer to member carries the type of the field, here double.
struct RadiusRow {
    const char* field;
    double ThemeTokens::*member;
    std::array<double, 6> perTheme;
};

// Compared exactly, which is sound for these whole numbers.
const RadiusRow radiusRows[] = {
    {"panelCornerRadius", &ThemeTokens::panelCornerRadius, {22, 12, 20, 8, 14, 20}},
    {"rowCornerRadius", &ThemeTokens::rowCornerRadius, {13, 6, 13, 5, 8, 14}},
    {"controlCornerRadius", &ThemeTokens::controlCornerRadius, {999, 6, 11, 5, 8, 999}},
};

// Same theme order as the table columns, read left to right and then down: index 2 is spring(0.22,
// 1.0).
const std::array<AppearanceAnimation, 6> animations{
    AppearanceAnimation::spring(0.18, 0.85), AppearanceAnimation::easeOut(0.12),
    AppearanceAnimation::spring(0.22, 1.0),  AppearanceAnimation::easeOut(0.10),
    AppearanceAnimation::easeOut(0.14),      AppearanceAnimation::spring(0.20, 1.0)};

TEST(ThemeTokensTest, EveryThemeCarriesItsRowOfTheTokenTable) {
    // The bound comes from the preset list while the tables are six wide, so adding a seventh
    // preset needs the arrays widened first; otherwise the index runs past their end.
    for (size_t theme = 0; theme < allAppThemePresets.size(); ++theme) {
        const AppThemePreset preset = allAppThemePresets[theme];
        const ThemeTokens tokens = AppThemeResolver::tokens(preset);
        // The trace names the theme and row.field names the token; together they point at one cell
        // of the table.
        SCOPED_TRACE(rawValue(preset).toStdString());
        // The tokens carry the preset they were asked for.
        EXPECT_EQ(tokens.preset, preset);
        // Reads as tokens.*(row.member): the pointer is taken from the row first, then applied to
        // the tokens.
        for (const RadiusRow& row : radiusRows)
            EXPECT_EQ(tokens.*row.member, row.perTheme[theme]) << row.field;
        for (const ColorRow& row : colorRows)
            EXPECT_EQ(tokens.*row.member, row.perTheme[theme]) << row.field;
        EXPECT_EQ(tokens.animation, animations[theme]);
    }
}

TEST(ThemeTokensTest, ViewsWithoutTokensDrawAsNativeGlass) {
    EXPECT_EQ(defaultThemeTokens(), AppThemeResolver::tokens(AppThemePreset::nativeGlass));
    // Compares addresses, not values: each call must return a reference to the same object.
    EXPECT_EQ(&defaultThemeTokens(), &defaultThemeTokens()) << "built once";
}

TEST(ThemeTokensTest, OnlyNativeGlassHasAdaptiveSurfaces) {
    // The accent follows the user's accent colour under nativeGlass; the blueprint accent and its
    // highlight share their components.
    const ThemeTokens glass = AppThemeResolver::tokens(AppThemePreset::nativeGlass);
    // The token keeps the name of the system colour, not fixed components, which is what lets it
    // change with the environment.
    EXPECT_EQ(glass.accent.systemColor(), S::accent);
    // The second value is the user's accent colour, chosen so that no theme's own accent matches
    // it.
    const ColorEnvironment pinkAccent{ColorScheme::light, SrgbColor{1, 0, 0.5, 1}};
    EXPECT_EQ(glass.accent.resolved(pinkAccent), (SrgbColor{1, 0, 0.5, 1}));
    // Under nativeGlass overlayFill is the primary colour at 0.04 opacity. Its red part is 1 in
    // dark and 0 in light, so the tint turns from white to black with the scheme.
    EXPECT_EQ(glass.overlayFill.resolved({ColorScheme::dark, {}}).red, 1.0);
    EXPECT_EQ(glass.overlayFill.resolved({ColorScheme::light, {}}).red, 0.0);

    const ThemeTokens blueprint = AppThemeResolver::tokens(AppThemePreset::blueprintLab);
    // The two are separate tokens; this ties them, so changing the accent alone fails here. Both
    // have the components 0.36, 0.84, 1.0.
    EXPECT_EQ(blueprint.highlightFill, blueprint.accent.opacity(0.28));
}

// The expected scheme for a light and for a dark desktop. Equal values mean that the theme forces
// its scheme.
struct SchemeCase {
    AppThemePreset preset;
    ColorScheme inLight;
    ColorScheme inDark;
};

// Must stay in the namespace of SchemeCase for GoogleTest to find it; a failing case then shows
// its preset.
void PrintTo(const SchemeCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset);
}

class ReadableColorSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

// Each preset is asked twice, because one call could not tell a forced scheme from one passed
// through.
TEST_P(ReadableColorSchemeTest, ThemesWithTheirOwnSurfacesForceTheSchemeThatKeepsTextReadable) {
    const SchemeCase& c = GetParam();
    EXPECT_EQ(readableColorScheme(c.preset, ColorScheme::light), c.inLight);
    EXPECT_EQ(readableColorScheme(c.preset, ColorScheme::dark), c.inDark);
}

// Only nativeGlass follows the desktop; terminalAscii and blueprintLab are dark in both cases, the
// other three light. The last argument names each test after its preset's raw value, so those
// values must be unique and hold only characters GoogleTest allows in test names.
INSTANTIATE_TEST_SUITE_P(
    AllThemes, ReadableColorSchemeTest,
    ::testing::Values(SchemeCase{AppThemePreset::nativeGlass, ColorScheme::light, ColorScheme::dark},
                      SchemeCase{AppThemePreset::terminalAscii, ColorScheme::dark, ColorScheme::dark},
                      SchemeCase{AppThemePreset::medievalScroll, ColorScheme::light, ColorScheme::light},
                      SchemeCase{AppThemePreset::pixelArt, ColorScheme::light, ColorScheme::light},
                      SchemeCase{AppThemePreset::blueprintLab, ColorScheme::dark, ColorScheme::dark},
                      SchemeCase{AppThemePreset::sakuraArchive, ColorScheme::light, ColorScheme::light}),
    [](const auto& row) { return rawValue(row.param.preset).toStdString(); });

} // namespace
