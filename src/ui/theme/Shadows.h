#pragma once

// Soft drop shadows of rounded shapes, pre-rendered once per size, blur and colour and kept (up to
// 24 MB of pixels, the least recently used going first), so a card with a shadow costs one image
// draw per paint.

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
