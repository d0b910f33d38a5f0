/*
 * Checks how a widget finds its theme and which colours that theme then yields. Each widget test
 * builds a small QWidget tree on the stack, attaches scopes to parts of it, sets a preset and an
 * inherited colour scheme, and reads the result back through a widget or the scope itself. The
 * parameterized test follows one preset change as far as the child's palette. The last test needs
 * no widget and reads the system scheme through an environment variable.
 */
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ReadableColorScheme.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"
#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(ThemeScopeTest, AWidgetWithoutAScopeDrawsWithNativeGlass) {
    QWidget lone;
    EXPECT_EQ(ThemeScope::find(&lone), nullptr);
    EXPECT_EQ(ThemeScope::context(&lone).tokens, AppThemeResolver::tokens(AppThemePreset::nativeGlass));
}

TEST(ThemeScopeTest, TheNearestScopeAboveAWidgetWins) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    ThemeScope::attach(&root)->setPreset(AppThemePreset::pixelArt);
    EXPECT_EQ(ThemeScope::context(leaf).preset(), AppThemePreset::pixelArt);
    ThemeScope::attach(middle)->setPreset(AppThemePreset::blueprintLab);
    EXPECT_EQ(ThemeScope::context(leaf).preset(), AppThemePreset::blueprintLab);
    EXPECT_EQ(ThemeScope::context(&root).preset(), AppThemePreset::pixelArt);
    EXPECT_EQ(ThemeScope::attach(middle), ThemeScope::find(leaf)); // attaching twice keeps one scope
}

// One case of the table below. The initializers there go by position, and the two schemes share a
// type, so swapping these fields would still compile and turn the cases around.
struct SchemeRow {
    AppThemePreset preset;
    ColorScheme inherited;
    ColorScheme expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of SchemeRow.
void PrintTo(const SchemeRow& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset, "inherited", c.inherited);
}

class ReadableSchemeTest : public ::testing::TestWithParam<SchemeRow> {};

TEST_P(ReadableSchemeTest, TheSubtreeGetsThePaletteOfTheThemesScheme) {
    QWidget root;
    auto* child = new QWidget(&root);
    ThemeScope* scope = ThemeScope::attach(&root);
    // Set before the signal is connected, so that only the preset change can raise the count.
    scope->setInheritedColorScheme(GetParam().inherited);
    int changed = 0;
    QObject::connect(scope, &ThemeScope::themeChanged, [&] { ++changed; });
    scope->setPreset(GetParam().preset);
    // One signal is expected in every row, including those where the preset keeps the inherited
    // scheme.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ThemeScope::context(child).environment.scheme, GetParam().expected);
    const QColor text = child->palette().color(QPalette::WindowText);
    const QColor window = child->palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so 128 parts light from dark: a dark scheme needs text above
    // it and a window at or below it.
    EXPECT_EQ(text.lightness() > 128, GetParam().expected == ColorScheme::dark);
    EXPECT_EQ(window.lightness() > 128, GetParam().expected == ColorScheme::light);
}

// The nativeGlass rows follow the inherited scheme. The other presets inherit the opposite of what
// they expect, so merely passing the scheme on would fail.
INSTANTIATE_TEST_SUITE_P(
    Schemes, ReadableSchemeTest,
    ::testing::Values(SchemeRow{AppThemePreset::nativeGlass, ColorScheme::light, ColorScheme::light},
                      SchemeRow{AppThemePreset::nativeGlass, ColorScheme::dark, ColorScheme::dark},
                      SchemeRow{AppThemePreset::terminalAscii, ColorScheme::light, ColorScheme::dark},
                      SchemeRow{AppThemePreset::blueprintLab, ColorScheme::light, ColorScheme::dark},
                      SchemeRow{AppThemePreset::medievalScroll, ColorScheme::dark, ColorScheme::light},
                      SchemeRow{AppThemePreset::pixelArt, ColorScheme::dark, ColorScheme::light},
                      SchemeRow{AppThemePreset::sakuraArchive, ColorScheme::dark, ColorScheme::light}));

TEST(ThemeScopeTest, TokensResolveAgainstTheScopesScheme) {
    QWidget root;
    ThemeScope* scope = ThemeScope::attach(&root);
    scope->setInheritedColorScheme(ColorScheme::dark);
    scope->setPreset(AppThemePreset::nativeGlass);
    // nativeGlass's overlay fill is the adaptive primary at 0.04: white-based in the dark.
    const QColor dark = scope->context().color(scope->tokens().overlayFill);
    EXPECT_EQ(dark.red(), 255);
    // The product is 0.034, and the tolerance accepts about 0.029 to 0.039, so a bare 0.04 would
    // not pass.
    EXPECT_NEAR(dark.alphaF(), 0.85 * 0.04, 0.005);
    scope->setInheritedColorScheme(ColorScheme::light);
    // The same token now gives a black-based colour, without the preset being set again.
    EXPECT_EQ(scope->context().color(scope->tokens().overlayFill).red(), 0);
    // Fixed colours are what the table says.
    scope->setPreset(AppThemePreset::blueprintLab);
    EXPECT_EQ(scope->context().color(scope->tokens().accent), QColor::fromRgbF(0.36f, 0.84f, 1.0f));
}

TEST(SystemColorSchemeTest, TheEnvironmentOverrideDecides) {
    // The variable belongs to the whole process, so it is unset at the end to keep it from later
    // tests. The second expectation also needs it to be read anew on each call.
    qputenv("TAVRINE_COLOR_SCHEME", "dark");
    EXPECT_EQ(systemColorScheme(), ColorScheme::dark);
    qputenv("TAVRINE_COLOR_SCHEME", "light");
    EXPECT_EQ(systemColorScheme(), ColorScheme::light);
    qunsetenv("TAVRINE_COLOR_SCHEME");
}

} // namespace
} // namespace tavrine
