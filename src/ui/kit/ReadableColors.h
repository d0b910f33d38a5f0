#pragma once

// Text colours that stay readable on a control's own fill. Several themes fill controls darker
// than their surface (leather on the medieval scroll, navy on pixel art), where the scheme's primary
// text colour would vanish.

#include "ui/theme/ThemeScope.h"

#include <QColor>

namespace tavrine {

// The contrast text on a control keeps: that of body text.
inline constexpr double controlTextContrast = 4.5;

// The opaque colour `fill` makes over the theme's surface.
QColor surfaceWith(const QColor& fill, const ThemeContext& theme);

// Text on `fill` (composited over the theme's surface): the primary text colour where it reads,
// else white or near-black, whichever reads better; at `opacity`.
QColor readableTextOn(const QColor& fill, const ThemeContext& theme, qreal opacity = 1);

// `color` as text on `fill` over the theme's surface (on the surface itself where `fill` is transparent):
// the theme's own shade of it, moved just enough to keep controlTextContrast there.
QColor textColorOn(const AppearanceColor& color, const QColor& fill, const ThemeContext& theme);

// A filled control's face (a default button): its fill and the text on it.
struct FilledFace {
    QColor fill;
    QColor text;

    friend bool operator==(const FilledFace&, const FilledFace&) = default;
};

// The face of a control filled with the opaque `fill`: white text where it keeps controlTextContrast;
// near-black text on a fill too light for white to come near it (a bright green or cyan accent); else
// white text on the fill deepened in its hue just enough.
FilledFace filledFace(const QColor& fill);

// The border of a control filled with `fill`: `edge` where the fill or the edge shows on the
// theme's surface, else the secondary text colour, faintly. nativeGlass's light fields are white on a light
// surface, with a white border that would leave nothing to see where a field is.
QColor visibleEdge(const QColor& edge, const QColor& fill, const ThemeContext& theme);

} // namespace tavrine
