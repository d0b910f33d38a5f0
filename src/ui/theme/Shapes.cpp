#include "ui/theme/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace tavrine {
namespace {

// One continuous corner, for the top-right corner of a rectangle whose corner point is the origin,
// x running left along the top edge and y down along the right edge, in multiples of the radius:
// a cubic easing off the top edge, a cubic around the corner (symmetric about the diagonal), and the
// mirror of the first onto the right edge, joined by two very short straight pieces.
struct CornerSegment {
    bool straight;
    QPointF control1, control2, end;
};
constexpr QPointF cornerStart{continuousCornerReach, 0};
constexpr std::array<CornerSegment, 5> cornerSegments{{
    {false, {1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.06549600}},
    {true, {}, {}, {0.63149399, 0.07491100}},
    {false, {0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399}},
    {true, {}, {}, {0.06549600, 0.66993427}},
    {false, {0, 0.86840689}, {0, 1.08849323}, {0, continuousCornerReach}},
}};

// Maps corner coordinates (distance from the corner along the two edges) into the rectangle.
struct Corner {
    QPointF point;     // the rectangle's corner
    QPointF alongFrom; // unit step back along the edge the path arrives on
    QPointF alongTo;   // unit step along the edge the path leaves on
};

void appendCorner(QPainterPath& path, const Corner& corner, qreal radius) {
    auto map = [&](QPointF local) {
        return corner.point + corner.alongFrom * (local.x() * radius) + corner.alongTo * (local.y() * radius);
    };
    path.lineTo(map(cornerStart));
    for (const CornerSegment& segment : cornerSegments) {
        if (segment.straight)
            path.lineTo(map(segment.end));
        else
            path.cubicTo(map(segment.control1), map(segment.control2), map(segment.end));
    }
}

} // namespace

qreal effectiveCornerRadius(const QRectF& rect, qreal radius) {
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    return std::clamp(radius, qreal(0), std::max(half, qreal(0)));
}

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal r = effectiveCornerRadius(rect, radius);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    if (r * continuousCornerReach > half) {
        // No room for the eased corners: circular ones, which meet in a capsule at r == half.
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal reach = r * continuousCornerReach;
    path.moveTo(rect.left() + reach, rect.top());
    appendCorner(path, {rect.topRight(), {-1, 0}, {0, 1}}, r);
    appendCorner(path, {rect.bottomRight(), {0, -1}, {-1, 0}}, r);
    appendCorner(path, {rect.bottomLeft(), {1, 0}, {0, -1}}, r);
    appendCorner(path, {rect.topLeft(), {0, 1}, {1, 0}}, r);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QRectF innerStrokeRect(const QRectF& rect, qreal width) {
    const qreal inset = width / 2;
    return rect.adjusted(inset, inset, -inset, -inset);
}

qreal innerStrokeRadius(qreal radius, qreal width) {
    return std::max(radius - width / 2, qreal(0));
}

QPen strokePen(const QColor& color, const StrokeStyle& style) {
    QPen pen(color, style.width, Qt::SolidLine, style.cap, style.join);
    pen.setMiterLimit(10);
    if (!style.dashes.isEmpty() && style.width > 0) {
        QVector<qreal> pattern;
        pattern.reserve(style.dashes.size());
        for (qreal length : style.dashes)
            pattern << length / style.width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush) {
    painter.fillPath(continuousRoundedRect(rect, radius), brush);
}

void strokeRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                       const StrokeStyle& style) {
    if (style.width <= 0 || color.alpha() == 0)
        return;
    // The radius a capsule really has, so an inner stroke of a capsule is a capsule again.
    const qreal outerRadius = effectiveCornerRadius(rect, radius);
    const QPainterPath path = style.placement == StrokePlacement::inside
                                  ? continuousRoundedRect(innerStrokeRect(rect, style.width),
                                                          innerStrokeRadius(outerRadius, style.width))
                                  : continuousRoundedRect(rect, outerRadius);
    painter.strokePath(path, strokePen(color, style));
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    painter.fillPath(capsule(rect), brush);
}

void strokeCapsule(QPainter& painter, const QRectF& rect, const QColor& color, const StrokeStyle& style) {
    if (style.width <= 0 || color.alpha() == 0)
        return;
    const QRectF shape =
        style.placement == StrokePlacement::inside ? innerStrokeRect(rect, style.width) : rect;
    painter.strokePath(capsule(shape), strokePen(color, style));
}

} // namespace tavrine
