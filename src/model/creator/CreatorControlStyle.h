#pragma once

// The rules of the creator's form controls that depend on the theme but not on drawing: corner
// radii, which fill a field takes, the text colour of fields and editors, the script language
// buttons and the variant titles.

#include "core/appearance/ThemeTokens.h"

#include <QString>
#include <QStringList>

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

// Editors lie on the command fill at 0.55, bordered by the command stroke.
AppearanceColor editorFill(const ThemeTokens& tokens);
AppearanceColor editorTextColor(AppThemePreset preset);

// The languages the script form offers as buttons.
const QStringList& scriptLanguages();
// A language button is lit when the selection, lower-cased, is its name exactly.
bool languageLit(const QString& selection, const QString& language);

// "Variant 1" for the variant at index 0.
QString variantTitle(qsizetype index);

} // namespace tavrine::CreatorControlStyle
