#pragma once

// Keeping coloured text readable. Badge colours are the desktop's bright named colours, which read
// well on glass and dark themes but fade on the warm paper themes (orange on parchment). Text and
// glyphs drawn in such a colour are darkened (or, on dark surfaces, lightened) in the same hue just
// enough to reach a minimum contrast with the surface they sit on.

#include "ui/theme/ThemeScope.h"

#include <QColor>

namespace tavrine {

// The contrast coloured text keeps: that of body text.
inline constexpr double legibleTextContrast = 4.5;
// What a symbol that is not text, or large text (24 px, 18.7 px bold), keeps.
inline constexpr double legibleSymbolContrast = 3.0;

// `top` drawn over `bottom` by its opacity, as an opaque colour (over white where `bottom` is translucent).
QColor composited(const QColor& top, const QColor& bottom);

// WCAG contrast ratio between two opaque colours (1 to 21).
double contrastRatio(const QColor& first, const QColor& second);

// `foreground` (composited over `surface` by its opacity) made just strong enough for the ratio to
// reach `minimum`; unchanged when it already does. A translucent colour first gains opacity (black at
// half opacity fades into a grey surface whatever its lightness); then its lightness moves away from
// the surface's. Hue and saturation are kept.
QColor legibleOn(const QColor& foreground, const QColor& surface, double minimum = legibleTextContrast);

// The colour text of the theme sits on: a result row over the panel background, shaded as the boxes
// nested in rows and cards shade it. Text that keeps its contrast here keeps it on the row, on the
// settings' cards and on their boxes too.
QColor textSurface(const ThemeContext& theme);

} // namespace tavrine
