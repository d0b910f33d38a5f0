#pragma once

// The one place where colour is made legible. A theme's text sits on surfaces that are not flat
// (parchment's burnt patches, the pixel theme's darker blocks, the navy's grid lines, the rose paper's
// petals, a selected row's tint); `textBacking` names, per theme, the part of each surface nearest the
// text's own lightness, so that text legible there is legible over the rest. `legibleOn` moves a
// colour's OKLCH lightness just enough to reach a role's contrast on such a backing, keeping its hue
// and as much chroma as sRGB allows: an orange pill stays orange, a warning stays red.

#include "ui/theme/ThemeScope.h"

#include <QColor>

#include <optional>

namespace tavrine {

// The contrast each role keeps with what it is drawn on.
// Body text (and text on a control): WCAG's 4.5:1.
inline constexpr double bodyTextContrast = 4.5;
// A symbol that is not text, large text (24 px, 18.7 px bold), a control's boundary: 3:1.
inline constexpr double symbolContrast = 3.0;
// A focus ring: drawn over textures and tints, it aims at body text's contrast, well past a
// boundary's 3:1.
inline constexpr double focusRingContrast = bodyTextContrast;
// A hairline that must be seen, not read (a field's edge).
inline constexpr double edgeContrast = 1.25;

// What text sits on, per theme (the surfaces are named in ThemeScope.h): the scope's own surface, or
// the one named.
QColor textBacking(const ThemeContext& theme);
QColor textBacking(const ThemeContext& theme, Backing backing);

// `top` drawn over `bottom` by its opacity, as an opaque colour (over white where `bottom` is translucent).
QColor composited(const QColor& top, const QColor& bottom);

// WCAG contrast ratio between two opaque colours (1 to 21).
double contrastRatio(const QColor& first, const QColor& second);

// `color` drawn over `backing` (made opaque over white), made to reach `minimum` there: itself (its
// solid equivalent over the backing, where it is translucent) where it does; else that with its OKLCH
// lightness moved the least that reaches it, hue kept. Found once per colour, backing and aim, then kept:
// rows repaint at each keystroke, a theme change asks anew.
QColor legibleOn(const QColor& color, const QColor& backing, double minimum = bodyTextContrast);

// The colour `legibleOn` made `shown` from, where it moved one to give it (a check that hues are
// kept reads it); none for a colour it never gave.
std::optional<QColor> legibleSource(const QColor& shown);

// The face of a control filled with the opaque `fill` (a default button): white text where it keeps
// body text's contrast; near-black text on a fill too light for white to come near it (a bright green
// or cyan accent); else white text on the fill moved darker in its hue just enough.
struct FilledFace {
    QColor fill;
    QColor text;

    friend bool operator==(const FilledFace&, const FilledFace&) = default;
};
FilledFace filledFace(const QColor& fill);

// The border of a control filled with `fill` on the theme's cards: `edge` where the fill or the edge
// shows there, else the secondary text colour, faintly (nativeGlass's light fields are white on a
// light card, with a white border that would leave nothing to see where a field is).
QColor visibleEdge(const QColor& edge, const QColor& fill, const ThemeContext& theme);

} // namespace tavrine
