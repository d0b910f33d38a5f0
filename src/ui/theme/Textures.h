#pragma once

// Procedural textures: thin line patterns drawn from code, so they scale to any panel size. Each
// draws strokes only, over the whole rectangle it is given. Lines start at 0 and advance by the step
// while strictly below the far edge: a line at 0, never at the edge itself.

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

class QPainter;
class QRectF;

namespace tavrine {

// Horizontal lines every `spacing` points, in a size's coordinates. A step that is not positive
// draws nothing (it would never reach the edge).
QPainterPath scanlinePath(const QSizeF& size, qreal spacing);
// Vertical lines every `step`, then horizontal lines every `step`.
QPainterPath gridPath(const QSizeF& size, qreal step);
// Three circuit traces, each a move and three straight lines, at fixed fractions of the size.
QPainterPath schematicTracePath(const QSizeF& size);

void paintScanlineTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal spacing);
void paintPixelGridTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal step);
// A minor grid (the colour at 0.55, 0.7 wide) under a major grid (at 0.95, 1.1 wide).
void paintBlueprintGridTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal minorStep,
                               qreal majorStep);
void paintSchematicTraceTexture(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace tavrine
