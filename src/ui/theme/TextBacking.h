#pragma once

// What text has behind it at its faintest, and the colour that keeps its contrast there. A theme's
// surfaces are not flat: parchment has burnt patches, pixel art darker blocks and specks, the navy its
// grid lines, the rose paper its petals, and a selected row carries the accent's tint. Text that keeps
// its contrast against the part of its surface nearest its own lightness keeps it over the rest, so
// each backing here is that part: the darkest of a light look, the lightest of a dark one. A fill over a
// backing is `composited` (Contrast.h).

#include "core/appearance/AppearanceColor.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/ThemeScope.h"

#include <QColor>

namespace tavrine {

// The bare panel background, where the search header and the empty panel's lines sit.
QColor panelBacking(const ThemeContext& theme);

// The panel's footer: its fill over the panel background.
QColor footerBacking(const ThemeContext& theme);

// A selected result row over the panel, shaded as a row's foot and the boxes in cards are: what text
// in rows, cards, sheets and their boxes sits on at its faintest.
QColor rowBacking(const ThemeContext& theme);

// `color` as text over the opaque `backing`: as it is where it keeps `minimum` there, else made solid
// over the backing, its lightness moved just enough. Hue and saturation are kept.
QColor legibleTextOn(const QColor& color, const QColor& backing, double minimum = legibleTextContrast);

// A named colour as text over `backing`: the theme's own shade of it where that keeps `minimum`
// (ThemeTextShades), else the colour itself where it does (the desktop's orange on a dark footer),
// else the theme's shade moved just enough.
QColor legibleTextOn(const AppearanceColor& color, const QColor& backing, const ThemeContext& theme,
                     double minimum = legibleTextContrast);

// `color` as a fixed colour, for a label that draws the colour it is handed.
AppearanceColor fixedColor(const QColor& color);

} // namespace tavrine
