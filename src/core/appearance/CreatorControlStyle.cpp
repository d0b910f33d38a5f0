/*
 * Derives form control styling from values the caller already holds: corner radii from the theme's
 * radii, fills and strokes from its tokens, and text colours from the preset alone. Each radius is
 * raised to a minimum, so small theme radii still give rounded controls. Fills and text colours
 * are chosen separately, so a theme change has to keep each pair readable.
 */
#include "core/appearance/CreatorControlStyle.h"

#include <algorithm>

namespace tavrine::CreatorControlStyle {
namespace {

// A capsule radius: large enough to round any control fully.
constexpr double capsuleRadius = 999;
constexpr double capsuleFieldRadius = 9;
constexpr double smallestFieldRadius = 6;
constexpr double editorRadiusInset = 4;
constexpr double smallestEditorRadius = 6;
constexpr double smallestVariantRadius = 8;

} // namespace

double fieldCornerRadius(double controlCornerRadius) {
    // The capsule is matched by exact equality, so 999 becomes 9 while 998 would stay 998. Themes
    // that want a capsule must use precisely this value.
    const double radius = controlCornerRadius == capsuleRadius ? capsuleFieldRadius : controlCornerRadius;
    return std::max(radius, smallestFieldRadius);
}

double editorCornerRadius(double rowCornerRadius) {
    // A row radius of 14 gives 10; one of 8 gives 4, which is raised to 6.
    return std::max(rowCornerRadius - editorRadiusInset, smallestEditorRadius);
}

double variantCornerRadius(double rowCornerRadius) {
    return std::max(rowCornerRadius, smallestVariantRadius);
}

AppearanceColor fieldFill(const ThemeTokens& tokens) {
    const AppearanceColor& fill =
        tokens.preset == AppThemePreset::pixelArt ? tokens.rowFill : tokens.controlFill;
    return fill.opacity(0.78);
}

AppearanceColor fieldStroke(const ThemeTokens& tokens) {
    return tokens.rowStroke.opacity(0.72);
}

AppearanceColor fieldTextColor(AppThemePreset preset) {
    if (preset == AppThemePreset::medievalScroll)
        return AppearanceColor::white(0.94);
    return AppearanceColor::system(SystemColor::primary);
}

AppearanceColor editorFill(const ThemeTokens& tokens) {
    // The pixel theme's card is light: its editors take a deeper box for their white text to read.
    return tokens.commandFill.opacity(tokens.preset == AppThemePreset::pixelArt ? 0.68 : 0.55);
}

AppearanceColor editorTextColor(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return AppearanceColor::system(SystemColor::primary);
    case AppThemePreset::terminalAscii:
    case AppThemePreset::medievalScroll:
    case AppThemePreset::pixelArt:
    case AppThemePreset::blueprintLab:
        return AppearanceColor::white(0.94);
    case AppThemePreset::sakuraArchive:
        break;
    }
    // Dark rose for sakuraArchive, and also the result for a preset that no case names.
    return AppearanceColor::rgb(0.3, 0.08, 0.16);
}

} // namespace tavrine::CreatorControlStyle
