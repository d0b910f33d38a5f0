#pragma once

// Soft drop shadows of rounded shapes, pre-rendered once per corner, blur and colour and kept (up to
// 24 MB of pixels, the least recently used going first), so a card with a shadow costs a few image
// draws per paint. A shape larger than its corners and their blur need is drawn from a small one's
// shadow stretched along its sides, which is the same there: a card of a new size renders nothing.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tavrine {

// Draws the shadow a rounded rectangle (continuous corners) would cast: its shape filled with
// `color`, blurred by `blurRadius` (a Gaussian of about half that deviation) and moved by `offset`.
void drawRoundedRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                           qreal blurRadius, QPointF offset);

// The blurred image itself, with `margin` transparent points around the shape on every side, at
// the device pixel ratio given. Exposed for tests.
QImage renderRoundedRectShadow(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal blurRadius,
                               qreal devicePixelRatio);
qreal shadowMargin(qreal blurRadius);

} // namespace tavrine
