#pragma once

// The outlines that give each theme its character: an ASCII box with "+" corners, a double pixel
// frame, an inked double rule, a blueprint frame with corner ticks, a soft double line, and a plain
// inner stroke for nativeGlass. Each outlines a rounded rectangle of the given radius filling `rect`.

#include "ui/theme/ThemeScope.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tavrine {

// How far any theme's outline reaches into its rect along the sides (sakura's inner rule lies 5 in and
// is 0.8 wide): content that scrolls inside an outlined surface stops short of it.
inline constexpr qreal themedBorderDepth = 6;

// Rows and overlay cards use the theme's rowStroke; fields and command capsules (commandStyle) its
// commandStroke.
void paintThemedBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius, bool commandStyle,
                       const ThemeContext& theme);

void paintASCIIBoxBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius);
void paintPixelBoxBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius);
void paintMedievalInkBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius);
void paintBlueprintBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius);
void paintSakuraBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius);

// Where the ASCII box puts its four "+" marks: each corner's text box moved 2 inwards and 7 outwards
// across the outline, so the mark sits on the line. `textSize` is the size of the "+" text.
std::array<QRectF, 4> asciiCornerMarkRects(const QRectF& rect, const QSizeF& textSize);

// The blueprint frame's four corner ticks: an L with 12-point arms, its corner 3 points in from the
// frame's corner, turned so that each lies in its own corner.
QPainterPath blueprintCornerTicks(const QRectF& rect);

} // namespace tavrine
