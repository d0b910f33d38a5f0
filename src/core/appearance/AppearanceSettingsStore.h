#pragma once

#include "core/appearance/AppearancePresets.h"

#include <QSettings>
#include <QString>

namespace tavrine::AppearanceSettingsStore {

// The three current choices, each its raw value as a string. A missing key, another type or a text
// that is not a raw value reads as the default (nativeGlass, systemRounded, playful) and is left
// as it is until the next save.
inline const QString themeKey = u"tavrine.appearance.themePreset"_qs;
inline const QString fontKey = u"tavrine.appearance.fontPreset"_qs;
inline const QString badgePresetKey = u"tavrine.appearance.badgePreset"_qs;

AppThemePreset selectedTheme(const QSettings& settings);
void saveTheme(AppThemePreset preset, QSettings& settings);

AppFontPreset selectedFont(const QSettings& settings);
void saveFont(AppFontPreset preset, QSettings& settings);

TypeBadgePreset selectedBadgePreset(const QSettings& settings);
void saveBadgePreset(TypeBadgePreset preset, QSettings& settings);

} // namespace tavrine::AppearanceSettingsStore
