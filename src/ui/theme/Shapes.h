#pragma once

// Shapes every themed view draws with: rounded rectangles with continuous (smoothed) corners,
// capsules, and strokes laid inside a shape's edge.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QVector>

class QPainter;

namespace tavrine {

// The radius a rounded rectangle of this size really gets: never more than half its shorter side,
// so a requested 999 makes a capsule at any height; never negative.
qreal effectiveCornerRadius(const QRectF& rect, qreal radius);

// A rounded rectangle whose corners ease into the straight edges (the curvature grows gradually
// instead of jumping, as a squircle's does). A corner of radius r reaches 1.528 r along each edge;
// where the rectangle is too small for that, the corners become circular arcs, up to a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The fully rounded shape of the rectangle: semicircles at the ends of its longer side.
QPainterPath capsule(const QRectF& rect);

// How a stroke is laid along a shape: inside its edge (inset by half the width, corners reduced by
// as much), or centred on it.
enum class StrokePlacement { inside, centred };

struct StrokeStyle {
    qreal width = 1;
    StrokePlacement placement = StrokePlacement::inside;
    QVector<qreal> dashes; // lengths in points, on and off; empty for a solid line
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;

    static StrokeStyle inner(qreal width) {
        return {width, StrokePlacement::inside, {}, Qt::FlatCap, Qt::MiterJoin};
    }
    static StrokeStyle centred(qreal width) {
        return {width, StrokePlacement::centred, {}, Qt::FlatCap, Qt::MiterJoin};
    }
    StrokeStyle dashed(QVector<qreal> pattern) const {
        StrokeStyle copy = *this;
        copy.dashes = std::move(pattern);
        return copy;
    }
    StrokeStyle rounded() const {
        StrokeStyle copy = *this;
        copy.cap = Qt::RoundCap;
        copy.join = Qt::RoundJoin;
        return copy;
    }
};

// The rectangle and radius a stroke of `width` follows to lie inside the edge of
// continuousRoundedRect(rect, radius).
QRectF innerStrokeRect(const QRectF& rect, qreal width);
qreal innerStrokeRadius(qreal radius, qreal width);

// The pen of a style, with dashes converted to Qt's pattern (in multiples of the pen width).
QPen strokePen(const QColor& color, const StrokeStyle& style);

void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush);
void strokeRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                       const StrokeStyle& style = {});
void fillCapsule(QPainter& painter, const QRectF& rect, const QBrush& brush);
void strokeCapsule(QPainter& painter, const QRectF& rect, const QColor& color, const StrokeStyle& style = {});

// How far a continuous corner of radius 1 reaches along each edge.
inline constexpr qreal continuousCornerReach = 1.52866483;

} // namespace tavrine
