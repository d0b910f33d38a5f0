/*
 * Builds a closed shield outline from straight lines and two quadratic curves, all scaled from the
 * given rectangle.
 */
#include "ui/badges/ShieldBadgeShape.h"

namespace tavrine {

QPainterPath shieldBadgePath(const QRectF& rect) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal inset = 0.08 * w;
    // 0.98 of the middle's height above the top: 0.49 h.
    const qreal sideEnd = rect.top() + 0.98 * (h / 2);
    QPainterPath path;
    path.moveTo(rect.left() + inset, rect.top());
    path.lineTo(rect.right() - inset, rect.top());
    path.lineTo(rect.right(), sideEnd);
    // At 100 by 40 from the origin, the curve leaves (100, 19.6), bends towards (82, 38.8) and
    // ends at (50, 40).
    path.quadTo(QPointF(rect.right() - 0.18 * w, rect.bottom() - 0.03 * h),
                QPointF(rect.center().x(), rect.bottom()));
    path.quadTo(QPointF(rect.left() + 0.18 * w, rect.bottom() - 0.03 * h), QPointF(rect.left(), sideEnd));
    path.closeSubpath();
    return path;
}

} // namespace tavrine
