/*
 * Checks that the theme, font and badge choices pass through QSettings as raw strings and come
 * back as presets. Reads fall back to a default when the key is absent or its value can't be used,
 * and must not write while doing so. The store's functions take the settings object as an
 * argument, so the tests can hand them either the current settings or the reopened ones.
 */
#include "core/appearance/AppearanceSettingsStore.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "core/appearance/SettingsFixture.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

using AppearanceSettingsStoreTest = tavrine::testing::SettingsFixture;

TEST_F(AppearanceSettingsStoreTest, FreshSettingsGiveTheDefaults) {
    EXPECT_EQ(AppearanceSettingsStore::selectedTheme(settings()), AppThemePreset::nativeGlass);
    EXPECT_EQ(AppearanceSettingsStore::selectedFont(settings()), AppFontPreset::systemRounded);
    EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(settings()), TypeBadgePreset::playful);
    // The three reads above each fell back to a default. If one of them stored that default, a key
    // would show up here.
    EXPECT_TRUE(settings().allKeys().isEmpty()) << "reading writes nothing";
}

TEST_F(AppearanceSettingsStoreTest, SavedChoicesAreTheirRawValuesAndReadBackAfterARestart) {
    AppearanceSettingsStore::saveTheme(AppThemePreset::pixelArt, settings());
    AppearanceSettingsStore::saveFont(AppFontPreset::monospacedUI, settings());
    AppearanceSettingsStore::saveBadgePreset(TypeBadgePreset::gothic, settings());
    QSettings& next = reopened();
    // Comparing with the literal string pins the stored format itself; the round trip further down
    // would pass with any encoding that reads and writes alike.
    EXPECT_EQ(next.value(AppearanceSettingsStore::themeKey), QVariant(u"pixelArt"_qs));
    EXPECT_EQ(next.value(AppearanceSettingsStore::fontKey), QVariant(u"monospacedUI"_qs));
    EXPECT_EQ(next.value(AppearanceSettingsStore::badgePresetKey), QVariant(u"gothic"_qs));
    EXPECT_EQ(AppearanceSettingsStore::selectedTheme(next), AppThemePreset::pixelArt);
    EXPECT_EQ(AppearanceSettingsStore::selectedFont(next), AppFontPreset::monospacedUI);
    EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(next), TypeBadgePreset::gothic);

    // Each save overwrites the last under the same key, so this also shows that a later choice
    // wins.
    for (const AppThemePreset preset : allAppThemePresets) {
        AppearanceSettingsStore::saveTheme(preset, settings());
        EXPECT_EQ(AppearanceSettingsStore::selectedTheme(settings()), preset);
    }
}

TEST_F(AppearanceSettingsStoreTest, UnusableValuesReadAsTheDefaultAndStayStored) {
    // Two strings that miss a raw value by case or by a leading space, then values of other types.
    // The byte array spells a valid raw value and is still refused, because the type has to be a
    // string as well.
    const QVariant unusable[] = {QVariant(u"TerminalAscii"_qs),
                                 QVariant(u" terminalAscii"_qs),
                                 QVariant(3),
                                 QVariant(QByteArray("terminalAscii")),
                                 QVariant(true),
                                 QVariant(QStringList{})};
    for (const QVariant& value : unusable) {
        SCOPED_TRACE(value.toString().toStdString());
        // The same value goes under all three keys, so one pass covers the three readers.
        settings().setValue(AppearanceSettingsStore::themeKey, value);
        settings().setValue(AppearanceSettingsStore::fontKey, value);
        settings().setValue(AppearanceSettingsStore::badgePresetKey, value);
        EXPECT_EQ(AppearanceSettingsStore::selectedTheme(settings()), AppThemePreset::nativeGlass);
        EXPECT_EQ(AppearanceSettingsStore::selectedFont(settings()), AppFontPreset::systemRounded);
        EXPECT_EQ(AppearanceSettingsStore::selectedBadgePreset(settings()), TypeBadgePreset::playful);
        // The fallback is only an answer to the reader. The unusable value stays as it was until
        // something is saved over it.
        EXPECT_EQ(settings().value(AppearanceSettingsStore::themeKey), value);
    }
}

} // namespace
