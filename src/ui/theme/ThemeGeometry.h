#pragma once

// The size and radius rules of the themed surfaces and borders, as plain functions of the tokens,
// so that they are tested as numbers and every view takes them from one place.

#include "core/appearance/ThemeTokens.h"

#include <QtGlobal>

namespace tavrine::ThemeGeometry {

// The glass panel's radius: the requested one, no more than the theme's panel radius, at least 6.
qreal glassPanelRadius(qreal requested, const ThemeTokens& tokens);
inline constexpr qreal glassPanelPadding = 14;
// The glass panel's border: 1.5 wide under pixelArt, 1 under every other theme.
qreal glassPanelBorderWidth(AppThemePreset preset);

qreal searchInputRadius(const ThemeTokens& tokens);
qreal commandCapsuleRadius(const ThemeTokens& tokens, bool compact);
qreal overlayChromeRadius(const ThemeTokens& tokens);

qreal artworkRailHeight(AppThemePreset preset);
qreal artworkRailTopPadding(AppThemePreset preset);

// The inner frames of the theme borders for an outer radius r.
qreal pixelBoxInnerRadius(qreal r);
qreal medievalInkInnerRadius(qreal r);
qreal blueprintInnerRadius(qreal r);
qreal sakuraInnerRadius(qreal r);

// The scroll-edge crest is drawn only on panels wider than this.
inline constexpr qreal medievalCrestMinimumWidth = 420;

} // namespace tavrine::ThemeGeometry
