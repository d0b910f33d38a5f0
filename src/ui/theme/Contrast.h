#pragma once

// Keeping coloured text readable. Badge colours are the desktop's bright named colours, which read
// well on glass and dark themes but fade on the warm paper themes (orange on parchment). Text and
// glyphs drawn in such a colour are darkened (or, on dark surfaces, lightened) in the same hue just
// enough to reach a minimum contrast with the surface they sit on.

#include "ui/theme/ThemeScope.h"

#include <QColor>

namespace tavrine {

// The contrast coloured labels keep: that of large or bold text.
inline constexpr double legibleTextContrast = 3.0;

// WCAG contrast ratio between two opaque colours (1 to 21).
double contrastRatio(const QColor& first, const QColor& second);

// `foreground` (composited over `surface` by its opacity) with its lightness moved away from the
// surface's until the ratio reaches `minimum`; unchanged when it already does. Hue, saturation
// and opacity are kept.
QColor legibleOn(const QColor& foreground, const QColor& surface, double minimum = legibleTextContrast);

// The colour text of the theme usually sits on: a result row over the panel background.
QColor textSurface(const ThemeContext& theme);

} // namespace tavrine
