/*
 * Pins the raw string, display texts and list position of the theme, font and badge presets, and
 * the font and badge that go with each theme. The tables follow the order of the preset lists, and
 * every loop walks table and list in step, converting each preset to its raw string and back. The
 * last test gives the parsers near misses and expects no match. Raw strings are what the settings
 * store saves, so a changed one would make an earlier choice read as the default.
 */
#include "core/appearance/AppearancePresets.h"

#include "core/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// One expected theme. The last two fields are the companions the theme recommends, not settings of
// the theme itself.
struct ThemeRow {
    AppThemePreset preset;
    const char16_t* raw;
    const char16_t* title;
    const char16_t* subtitle;
    AppFontPreset font;
    TypeBadgePreset badges;
};

TEST(AppearancePresetsTest, ThemesInSettingsOrderWithTheirTextsAndCompanions) {
    const ThemeRow rows[] = {
        {AppThemePreset::nativeGlass, u"nativeGlass", u"Native Glass", u"Liquid glass, rounded, native",
         AppFontPreset::systemRounded, TypeBadgePreset::playful},
        {AppThemePreset::terminalAscii, u"terminalAscii", u"Terminal / ASCII",
         u"Dark console, monospace, glyphs", AppFontPreset::monospacedUI, TypeBadgePreset::minimal},
        {AppThemePreset::medievalScroll, u"medievalScroll", u"Medieval / Scroll",
         u"Parchment, serif, gothic icons", AppFontPreset::serif, TypeBadgePreset::gothic},
        {AppThemePreset::pixelArt, u"pixelArt", u"Pixel Art", u"Crisp blocks, pixel icons",
         AppFontPreset::compact, TypeBadgePreset::pixel},
        {AppThemePreset::blueprintLab, u"blueprintLab", u"Blueprint Lab", u"Deep navy, cyan schematics",
         AppFontPreset::systemDefault, TypeBadgePreset::utility},
        {AppThemePreset::sakuraArchive, u"sakuraArchive", u"Sakura Archive", u"Soft paper, rose ink",
         AppFontPreset::systemRounded, TypeBadgePreset::utility},
    };
    // The sizes must agree before the loop, which uses the row index on the preset list too. A
    // preset added without a row stops the test here instead of going unchecked.
    ASSERT_EQ(std::size(rows), allAppThemePresets.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ThemeRow& row = rows[i];
        // Position is part of the contract: reordering the list fails here even when all the texts
        // are still right.
        EXPECT_EQ(allAppThemePresets[i], row.preset);
        EXPECT_EQ(rawValue(row.preset), QString::fromUtf16(row.raw));
        // Together with the line above this proves the round trip, since both directions are held
        // to the same literal.
        EXPECT_EQ(appThemePresetFromRaw(QString::fromUtf16(row.raw)), row.preset);
        EXPECT_EQ(title(row.preset), QString::fromUtf16(row.title));
        EXPECT_EQ(subtitle(row.preset), QString::fromUtf16(row.subtitle));
        // Companions may repeat: systemRounded goes with both nativeGlass and sakuraArchive, and
        // the utility badges with both blueprintLab and sakuraArchive.
        EXPECT_EQ(recommendedFont(row.preset), row.font);
        EXPECT_EQ(recommendedBadgePreset(row.preset), row.badges);
    }
}

// Each font pair is the raw string, then the title. The two can differ in more than spacing, as
// with "serif" and "New York / Serif", so a title can't be derived from the raw string.
TEST(AppearancePresetsTest, FontAndBadgePresetsInSettingsOrderWithTheirTexts) {
    const std::pair<const char16_t*, const char16_t*> fonts[] = {{u"systemRounded", u"System Rounded"},
                                                                 {u"systemDefault", u"System Default"},
                                                                 {u"serif", u"New York / Serif"},
                                                                 {u"compact", u"Compact"},
                                                                 {u"monospacedUI", u"Monospaced UI"}};
    ASSERT_EQ(std::size(fonts), allAppFontPresets.size());
    for (size_t i = 0; i < std::size(fonts); ++i) {
        EXPECT_EQ(rawValue(allAppFontPresets[i]), QString::fromUtf16(fonts[i].first));
        EXPECT_EQ(title(allAppFontPresets[i]), QString::fromUtf16(fonts[i].second));
        EXPECT_EQ(appFontPresetFromRaw(QString::fromUtf16(fonts[i].first)), allAppFontPresets[i]);
    }

    // Raw string, title, subtitle. The cyber preset is recommended by no theme in the table above,
    // so a user reaches it by choosing it, not as a companion.
    const std::array<const char16_t*, 3> badges[] = {{u"playful", u"Native Fill", u"Solid SF Symbols"},
                                                     {u"utility", u"Native Line", u"Outline SF Symbols"},
                                                     {u"minimal", u"Glyph", u"Compact text glyphs"},
                                                     {u"pixel", u"Pixel", u"Pixelarticons SVG"},
                                                     {u"cyber", u"Cyber", u"Cyber Icons SVG"},
                                                     {u"gothic", u"Gothic", u"Analog Gothic SVG"}};
    ASSERT_EQ(std::size(badges), allTypeBadgePresets.size());
    for (size_t i = 0; i < std::size(badges); ++i) {
        EXPECT_EQ(rawValue(allTypeBadgePresets[i]), QString::fromUtf16(badges[i][0]));
        EXPECT_EQ(title(allTypeBadgePresets[i]), QString::fromUtf16(badges[i][1]));
        EXPECT_EQ(subtitle(allTypeBadgePresets[i]), QString::fromUtf16(badges[i][2]));
        EXPECT_EQ(typeBadgePresetFromRaw(QString::fromUtf16(badges[i][0])), allTypeBadgePresets[i]);
    }
}

// The inputs differ from a valid raw string by case or by outer white space, or are empty. The
// parsers neither trim nor fold case, and answer a miss with nullopt rather than a default, which
// leaves the fallback to the caller.
TEST(AppearancePresetsTest, RawValuesMatchOnlyExactly) {
    for (const char16_t* raw :
         {u"TerminalAscii", u" terminalAscii", u"terminalAscii ", u"terminalascii", u""})
        EXPECT_EQ(appThemePresetFromRaw(QString::fromUtf16(raw)), std::nullopt)
            << QString::fromUtf16(raw).toStdString();
    EXPECT_EQ(appFontPresetFromRaw(u"Serif"), std::nullopt);
    EXPECT_EQ(typeBadgePresetFromRaw(u"pixel\n"), std::nullopt);
}

} // namespace
