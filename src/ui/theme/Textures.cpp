/*
 * Builds line patterns as paths in a size's own coordinates, starting at (0, 0), and strokes them
 * at a rectangle's place on the painter. The path functions do no drawing; each paint function
 * passes such a path to `strokeAt`, which moves it to the rectangle. Nothing is kept between
 * calls, so a path is built again for each painting.
 */
#include "ui/theme/Textures.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"

#include <QPainter>

#include <array>

namespace tavrine {
namespace {

// Height 10 with step 4 gives lines at 0, 4 and 8; with step 5, at 0 and 5 but not 10. The negated
// test also turns away NaN, which `step <= 0` would let through.
void addHorizontalLines(QPainterPath& path, const QSizeF& size, qreal step) {
    if (!(step > 0))
        return;
    for (qreal y = 0; y < size.height(); y += step) {
        path.moveTo(0, y);
        path.lineTo(size.width(), y);
    }
}

void addVerticalLines(QPainterPath& path, const QSizeF& size, qreal step) {
    if (!(step > 0))
        return;
    for (qreal x = 0; x < size.width(); x += step) {
        path.moveTo(x, 0);
        path.lineTo(x, size.height());
    }
}

// The path starts at the origin, so the painter is moved to the rectangle's corner and restored
// afterwards. Strokes are not clipped to `rect` here; a caller that needs that sets the clip.
void strokeAt(QPainter& painter, const QRectF& rect, const QPainterPath& path, const QColor& color,
              const StrokeStyle& style) {
    if (color.alpha() == 0 || path.isEmpty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.strokePath(path, strokePen(color, style));
    painter.restore();
}

} // namespace

QPainterPath scanlinePath(const QSizeF& size, qreal spacing) {
    QPainterPath path;
    addHorizontalLines(path, size, spacing);
    return path;
}

QPainterPath gridPath(const QSizeF& size, qreal step) {
    QPainterPath path;
    addVerticalLines(path, size, step);
    addHorizontalLines(path, size, step);
    return path;
}

QPainterPath schematicTracePath(const QSizeF& size) {
    using Trace = std::array<QPointF, 4>;
    // Neighbouring points share an x or a y, so each segment is level or upright at any size. For
    // 200 by 100 the first trace runs (16, 22), (56, 22), (56, 34), (104, 34).
    static constexpr std::array<Trace, 3> traces{{
        {{{0.08, 0.22}, {0.28, 0.22}, {0.28, 0.34}, {0.52, 0.34}}},
        {{{0.62, 0.14}, {0.78, 0.14}, {0.78, 0.42}, {0.92, 0.42}}},
        {{{0.1, 0.78}, {0.3, 0.78}, {0.3, 0.66}, {0.5, 0.66}}},
    }};
    QPainterPath path;
    for (const Trace& trace : traces) {
        path.moveTo(trace[0].x() * size.width(), trace[0].y() * size.height());
        for (size_t i = 1; i < trace.size(); ++i)
            path.lineTo(trace[i].x() * size.width(), trace[i].y() * size.height());
    }
    return path;
}

void paintScanlineTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal spacing) {
    strokeAt(painter, rect, scanlinePath(rect.size(), spacing), color, StrokeStyle::centred(1));
}

void paintPixelGridTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal step) {
    strokeAt(painter, rect, gridPath(rect.size(), step), color, StrokeStyle::centred(1));
}

void paintBlueprintGridTexture(QPainter& painter, const QRectF& rect, const QColor& color, qreal minorStep,
                               qreal majorStep) {
    strokeAt(painter, rect, gridPath(rect.size(), minorStep), withOpacity(color, 0.55),
             StrokeStyle::centred(0.7));
    // Drawn second so that the major lines cover the minor ones they coincide with: with steps 10
    // and 50, those at 0, 50, 100 and so on.
    strokeAt(painter, rect, gridPath(rect.size(), majorStep), withOpacity(color, 0.95),
             StrokeStyle::centred(1.1));
}

void paintSchematicTraceTexture(QPainter& painter, const QRectF& rect, const QColor& color) {
    strokeAt(painter, rect, schematicTracePath(rect.size()), color, StrokeStyle::centred(1.2).rounded());
}

} // namespace tavrine
