#pragma once

// The styling of the creator's form controls, per theme, without drawing: corner radii, which fill a
// field takes, the text colour of fields and editors.

#include "core/appearance/ThemeTokens.h"

namespace tavrine::CreatorControlStyle {

// A field's corners: the control radius, where 999 (a capsule) counts as 9, at least 6.
double fieldCornerRadius(double controlCornerRadius);
// An editor's corners: the row radius less 4, at least 6.
double editorCornerRadius(double rowCornerRadius);
// A command variant's box: the row radius, at least 8.
double variantCornerRadius(double rowCornerRadius);

// A field's fill: the row fill under pixelArt, the control fill under every other theme, at 0.78.
AppearanceColor fieldFill(const ThemeTokens& tokens);
AppearanceColor fieldStroke(const ThemeTokens& tokens);
// The text typed into a field: the primary colour, except on the medieval scroll's dark leather
// fields, where it is the light ink its editors use.
AppearanceColor fieldTextColor(AppThemePreset preset);

// Editors lie on the command fill at 0.55 (0.68 on the pixel theme's light card), bordered by the
// command stroke.
AppearanceColor editorFill(const ThemeTokens& tokens);
AppearanceColor editorTextColor(AppThemePreset preset);

} // namespace tavrine::CreatorControlStyle
