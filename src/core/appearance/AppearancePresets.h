#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tavrine {

// The three closed sets of appearance choices. Each case's raw value is what settings store; it is
// matched exactly (case-sensitive, untrimmed) when read back.

enum class AppThemePreset {
    nativeGlass,
    terminalAscii,
    medievalScroll,
    pixelArt,
    blueprintLab,
    sakuraArchive
};
enum class AppFontPreset { systemRounded, systemDefault, serif, compact, monospacedUI };
enum class TypeBadgePreset { playful, utility, minimal, pixel, cyber, gothic };

// Every case in declaration order, which is also the order the settings grids list them in.
inline constexpr std::array<AppThemePreset, 6> allAppThemePresets{
    AppThemePreset::nativeGlass, AppThemePreset::terminalAscii, AppThemePreset::medievalScroll,
    AppThemePreset::pixelArt,    AppThemePreset::blueprintLab,  AppThemePreset::sakuraArchive};
inline constexpr std::array<AppFontPreset, 5> allAppFontPresets{
    AppFontPreset::systemRounded, AppFontPreset::systemDefault, AppFontPreset::serif, AppFontPreset::compact,
    AppFontPreset::monospacedUI};
inline constexpr std::array<TypeBadgePreset, 6> allTypeBadgePresets{
    TypeBadgePreset::playful, TypeBadgePreset::utility, TypeBadgePreset::minimal,
    TypeBadgePreset::pixel,   TypeBadgePreset::cyber,   TypeBadgePreset::gothic};

QString rawValue(AppThemePreset preset);
QString rawValue(AppFontPreset preset);
QString rawValue(TypeBadgePreset preset);

std::optional<AppThemePreset> appThemePresetFromRaw(QStringView raw);
std::optional<AppFontPreset> appFontPresetFromRaw(QStringView raw);
std::optional<TypeBadgePreset> typeBadgePresetFromRaw(QStringView raw);

// The texts of the settings window's preset cards. Font presets have a title only.
QString title(AppThemePreset preset);
QString subtitle(AppThemePreset preset);
QString title(AppFontPreset preset);
QString title(TypeBadgePreset preset);
QString subtitle(TypeBadgePreset preset);

// Applying a theme applies these two as well.
AppFontPreset recommendedFont(AppThemePreset preset);
TypeBadgePreset recommendedBadgePreset(AppThemePreset preset);

} // namespace tavrine
