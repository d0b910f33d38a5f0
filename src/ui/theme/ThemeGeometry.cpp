/*
 * Turns a theme's tokens or preset, or an outer radius, into the plain numbers the painters draw
 * with. A radius is reduced or capped first and then, in most of the rules, held above a floor, so
 * small token values still give a rounded shape.
 */
#include "ui/theme/ThemeGeometry.h"

#include <algorithm>

namespace tavrine::ThemeGeometry {

// The floor is applied last and wins over the theme's cap: 18 requested under a panel radius of 4
// gives 4, then 6.
qreal glassPanelRadius(qreal requested, const ThemeTokens& tokens) {
    return std::max(std::min(requested, qreal(tokens.panelCornerRadius)), qreal(6));
}

qreal glassPanelBorderWidth(AppThemePreset preset) {
    return preset == AppThemePreset::pixelArt ? 1.5 : 1;
}

qreal searchInputRadius(const ThemeTokens& tokens) {
    return std::max(qreal(tokens.rowCornerRadius), qreal(6));
}

// Only the compact form has a floor: a row radius of 12 gives 8 compact, and 6 gives 4.
qreal commandCapsuleRadius(const ThemeTokens& tokens, bool compact) {
    return compact ? std::max(qreal(tokens.rowCornerRadius) - 4, qreal(4)) : qreal(tokens.rowCornerRadius);
}

qreal overlayChromeRadius(const ThemeTokens& tokens) {
    return std::max(qreal(tokens.panelCornerRadius) - 2, qreal(12));
}

qreal artworkRailHeight(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::pixelArt:
        return 72;
    case AppThemePreset::medievalScroll:
        return 50;
    default:
        return 90;
    }
}

qreal artworkRailTopPadding(AppThemePreset preset) {
    return preset == AppThemePreset::pixelArt ? 6 : 0;
}

qreal pixelBoxInnerRadius(qreal r) {
    return std::max(r - 2, qreal(1));
}
qreal medievalInkInnerRadius(qreal r) {
    return std::max(r - 3, qreal(4));
}
qreal blueprintInnerRadius(qreal r) {
    return std::max(r - 3, qreal(2));
}
qreal sakuraInnerRadius(qreal r) {
    return std::max(r - 5, qreal(6));
}

} // namespace tavrine::ThemeGeometry
