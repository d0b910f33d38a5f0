/*
 * Checks three lookups: the colours of a theme's panel, the pill drawn behind a badge, and the
 * icon and colour given to a script language. The panel check walks a table with one row for each
 * of the six themes, and the pill check calls its function once per theme with the same badge
 * colour. Expected values are literals, except that accents are read from AppThemeResolver, so
 * this test follows a changed accent token instead of repeating it. The language check is a
 * parameterized suite with its cases at the end.
 */
#include "core/appearance/PanelThemeColors.h"

#include "core/appearance/BadgePillBackground.h"
#include "core/appearance/ScriptLanguageStyle.h"
#include "core/appearance/ThemeTokens.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

using C = AppearanceColor;
const C secondary = C::system(SystemColor::secondary);

// Read from the token table, so the rows test that the panel uses the accent, not what the accent
// is.
AppearanceColor accentOf(AppThemePreset preset) {
    return AppThemeResolver::tokens(preset).accent;
}

// Rows are filled by position and the last six fields share one type, so two swapped colours still
// compile. Keep the field order and the rows in step.
struct PanelRow {
    AppThemePreset preset;
    const char16_t* glyph;
    // False only in the terminalAscii row, whose glyph is the character ">" itself; the other rows
    // hold a name such as "scope".
    bool isSymbol;
    FontWeight glyphWeight;
    // Chooses between two expected glyph colours: the theme's accent when true, secondary when
    // false, as for nativeGlass.
    bool glyphInAccent;
    C headerControl; // a default colour here means the theme's accent
    C placeholder;
    C inputText;
    C footer;
    C preview;
    C keyHint;
};

TEST(PanelThemeColorsTest, EachThemeHasItsHeaderFieldFooterPreviewAndHintColours) {
    // The marker works because no row's real header colour equals a default-constructed one; a row
    // that did would be compared with the accent instead.
    const C accent; // marks "the theme's accent"
    const PanelRow rows[] = {
        {AppThemePreset::nativeGlass, u"magnifyingglass", true, FontWeight::semibold, false, accent,
         secondary, C::system(SystemColor::primary), secondary, secondary, secondary.opacity(0.65)},
        {AppThemePreset::terminalAscii, u">", false, FontWeight::black, true, accent,
         C::rgb(0.44, 0.9, 0.56, 0.7), C::rgb(0.55, 1.0, 0.66), secondary, C::rgb(0.73, 0.88, 0.78, 0.88),
         secondary.opacity(0.65)},
        {AppThemePreset::medievalScroll, u"magnifyingglass", true, FontWeight::bold, true,
         C::rgb(0.98, 0.86, 0.62), C::white(), C::white(), C::rgb(0.98, 0.87, 0.65, 0.86),
         C::rgb(0.2, 0.105, 0.035, 0.92), C::rgb(0.98, 0.87, 0.65, 0.7)},
        {AppThemePreset::pixelArt, u"magnifyingglass", true, FontWeight::black, true, C::rgb(0.98, 0.9, 0.68),
         C::white(0.72), C::white(), C::white(0.82), C::rgb(0.18, 0.12, 0.055, 0.88), C::white(0.68)},
        {AppThemePreset::blueprintLab, u"scope", true, FontWeight::bold, true, accent,
         C::rgb(0.66, 0.9, 1.0, 0.7), C::white(), secondary, C::rgb(0.76, 0.9, 0.98, 0.88),
         secondary.opacity(0.65)},
        {AppThemePreset::sakuraArchive, u"magnifyingglass", true, FontWeight::semibold, true, accent,
         C::rgb(0.52, 0.18, 0.3, 0.64), C::rgb(0.34, 0.09, 0.18), secondary, C::rgb(0.3, 0.1, 0.17, 0.88),
         secondary.opacity(0.65)},
    };
    for (const PanelRow& row : rows) {
        // All rows share the same checks, so without the trace a failure would not say which theme
        // it belongs to.
        SCOPED_TRACE(rawValue(row.preset).toStdString());
        const PanelThemeColors colors = panelThemeColors(row.preset);
        EXPECT_EQ(colors.preset, row.preset);
        EXPECT_EQ(colors.searchGlyph.glyph, QString::fromUtf16(row.glyph));
        EXPECT_EQ(colors.searchGlyph.isSymbol, row.isSymbol);
        EXPECT_EQ(colors.searchGlyph.weight, row.glyphWeight);
        // The design has no column of its own: terminalAscii alone is monospaced.
        EXPECT_EQ(colors.searchGlyph.design, row.preset == AppThemePreset::terminalAscii
                                                 ? FontDesign::monospaced
                                                 : FontDesign::standard);
        EXPECT_EQ(colors.searchGlyph.color, row.glyphInAccent ? accentOf(row.preset) : secondary);
        // Swaps the marker for the real accent. Only medievalScroll and pixelArt carry a header
        // colour of their own.
        EXPECT_EQ(colors.headerControl,
                  row.headerControl == accent ? accentOf(row.preset) : row.headerControl);
        EXPECT_EQ(colors.searchPlaceholder, row.placeholder);
        EXPECT_EQ(colors.searchInputText, row.inputText);
        EXPECT_EQ(colors.footerForeground, row.footer);
        EXPECT_EQ(colors.previewText, row.preview);
        EXPECT_EQ(colors.keyHint, row.keyHint);
    }
}

// Expectations written with c must follow the badge colour, while literal colours must stay the
// same whatever badge is drawn.
TEST(BadgePillBackgroundTest, EachThemeDrawsItsOwnPillAroundTheBadgeColour) {
    using B = BadgePillBackground;
    const C c = C::system(SystemColor::orange);
    // The whole struct is compared, so the fields not named here are held to their defaults too.
    // The later themes are checked field by field, and a field left out there is not covered.
    EXPECT_EQ(badgePillBackground(AppThemePreset::nativeGlass, c),
              (B{.shape = B::Shape::capsule, .fill = c.opacity(0.12)}));
    const B terminal = badgePillBackground(AppThemePreset::terminalAscii, c);
    EXPECT_EQ(terminal.shape, B::Shape::roundedRectangle);
    EXPECT_EQ(terminal.cornerRadius, 2);
    EXPECT_EQ(terminal.outline, B::Outline::inner);
    EXPECT_EQ(terminal.outlineColor, c.opacity(0.7));

    const B shield = badgePillBackground(AppThemePreset::medievalScroll, c);
    EXPECT_EQ(shield.shape, B::Shape::shield);
    EXPECT_EQ(shield.fill, c.opacity(0.2));
    EXPECT_EQ(shield.outline, B::Outline::centred);
    EXPECT_EQ(shield.outlineWidth, 1.2);
    EXPECT_EQ(shield.mark, std::nullopt);

    // The pixel pill's border and mark do not take the badge colour; the blueprint mark does.
    const B pixel = badgePillBackground(AppThemePreset::pixelArt, c);
    EXPECT_EQ(pixel.fill, c.opacity(0.36));
    EXPECT_EQ(pixel.fillGradientEnd, C::rgb(1.0, 0.66, 0.18, 0.2));
    EXPECT_EQ(pixel.outlineColor, C::rgb(1.0, 0.66, 0.12, 0.86));
    EXPECT_EQ(pixel.outlineWidth, 2);
    EXPECT_EQ(pixel.mark, (B::Mark{false, 5, 4, 9, 2, C::white(0.24)}));
    const B blueprint = badgePillBackground(AppThemePreset::blueprintLab, c);
    EXPECT_EQ(blueprint.cornerRadius, 4);
    EXPECT_EQ(blueprint.mark, (B::Mark{true, 4, 3, 9, 1, c.opacity(0.9)}));

    const B sakura = badgePillBackground(AppThemePreset::sakuraArchive, c);
    EXPECT_EQ(sakura.shape, B::Shape::capsule);
    EXPECT_EQ(sakura.fill, c.opacity(0.24));
    EXPECT_EQ(sakura.outlineColor, c.opacity(0.68));
}

struct LanguageCase {
    const char16_t* language;
    const char16_t* text;
    const char16_t* icon;
    SystemColor color;
};

// GoogleTest finds this through the namespace of LanguageCase, so the two must stay together. It
// makes a failing case show its language.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "language", c.language);
}

class ScriptLanguageStyleTest : public ::testing::TestWithParam<LanguageCase> {};

// The name shown is trimmed and upper-cased: " Python " gives "PYTHON" and "zsh\n" gives "ZSH".
TEST_P(ScriptLanguageStyleTest, TheTrimmedLowerCasedLanguagePicksIconAndColour) {
    const LanguageCase& c = GetParam();
    EXPECT_EQ(
        scriptLanguageStyle(QString::fromUtf16(c.language)),
        (ScriptLanguageStyle{QString::fromUtf16(c.text), QString::fromUtf16(c.icon), C::system(c.color)}));
}

// "perl" gets the same icon and colour as the blank language but keeps its own name; only the
// blank one is called "SCRIPT".
INSTANTIATE_TEST_SUITE_P(
    Languages, ScriptLanguageStyleTest,
    ::testing::Values(LanguageCase{u" Python ", u"PYTHON", u"chevron.left.forwardslash.chevron.right",
                                   SystemColor::yellow},
                      LanguageCase{u"TS", u"TS", u"curlybraces", SystemColor::orange},
                      LanguageCase{u"zsh\n", u"ZSH", u"terminal", SystemColor::green},
                      LanguageCase{u"Ruby", u"RUBY", u"diamond", SystemColor::red},
                      LanguageCase{u"perl", u"PERL", u"doc.plaintext", SystemColor::cyan},
                      LanguageCase{u"  ", u"SCRIPT", u"doc.plaintext", SystemColor::cyan}));

} // namespace
