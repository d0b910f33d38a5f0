/*
 * Reads and saves the three appearance choices in the QSettings the caller passes, keeping no copy
 * of its own, so each read consults the settings again.
 */
#include "core/appearance/AppearanceSettingsStore.h"

#include "core/appearance/SettingsValues.h"

namespace tavrine::AppearanceSettingsStore {
namespace {

// Two different failures end in the same fallback: no string for the key, and a string that
// fromRaw does not recognise. Preset is deduced from the fallback, so fromRaw must yield an
// optional of that same enum.
template <typename Preset, typename FromRaw>
Preset read(const QSettings& settings, const QString& key, Preset fallback, FromRaw fromRaw) {
    const std::optional<QString> raw = settingsString(settings, key);
    if (!raw)
        return fallback;
    return fromRaw(*raw).value_or(fallback);
}

} // namespace

AppThemePreset selectedTheme(const QSettings& settings) {
    return read(settings, themeKey, AppThemePreset::nativeGlass, appThemePresetFromRaw);
}
void saveTheme(AppThemePreset preset, QSettings& settings) {
    settings.setValue(themeKey, rawValue(preset));
}

AppFontPreset selectedFont(const QSettings& settings) {
    return read(settings, fontKey, AppFontPreset::systemRounded, appFontPresetFromRaw);
}
void saveFont(AppFontPreset preset, QSettings& settings) {
    settings.setValue(fontKey, rawValue(preset));
}

TypeBadgePreset selectedBadgePreset(const QSettings& settings) {
    return read(settings, badgePresetKey, TypeBadgePreset::playful, typeBadgePresetFromRaw);
}
void saveBadgePreset(TypeBadgePreset preset, QSettings& settings) {
    settings.setValue(badgePresetKey, rawValue(preset));
}

} // namespace tavrine::AppearanceSettingsStore
