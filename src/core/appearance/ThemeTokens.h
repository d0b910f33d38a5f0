#pragma once

#include "core/appearance/AppearanceAnimation.h"
#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

namespace tavrine {

// The design tokens every themed view draws with: three corner radii (device-independent pixels),
// thirteen colours and the theme's animation for state changes.
struct ThemeTokens {
    AppThemePreset preset = AppThemePreset::nativeGlass;
    double panelCornerRadius = 0;
    double rowCornerRadius = 0;
    double controlCornerRadius = 0; // 999 rounds a control fully at any height
    AppearanceColor panelStroke;
    AppearanceColor panelShadow;
    AppearanceColor rowFill;
    AppearanceColor rowStroke;
    AppearanceColor controlFill;
    AppearanceColor commandFill;
    AppearanceColor commandStroke;
    AppearanceColor overlayScrim;
    AppearanceColor overlayFill;
    AppearanceColor accent;
    AppearanceColor secondaryAccent;
    AppearanceColor footerFill;
    AppearanceColor highlightFill;
    AppearanceAnimation animation;

    friend bool operator==(const ThemeTokens&, const ThemeTokens&) = default;
};

namespace AppThemeResolver {

// The tokens of a theme; pure, builds values only.
ThemeTokens tokens(AppThemePreset preset);

} // namespace AppThemeResolver

// The tokens a view draws with when nobody gave it any: the nativeGlass tokens, built once.
const ThemeTokens& defaultThemeTokens();

// The colour scheme that keeps text readable on a theme's own surfaces: terminalAscii and
// blueprintLab are always dark, medievalScroll, pixelArt and sakuraArchive always light, and
// nativeGlass follows the scheme around it (the desktop's, passed in).
ColorScheme readableColorScheme(AppThemePreset preset, ColorScheme inherited);

} // namespace tavrine
