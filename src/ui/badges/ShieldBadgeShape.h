#pragma once

// The heraldic shield the medieval theme draws its badge pills on: a flat top inset 8 % of the width
// at both corners, straight sides down to just above the middle (0.49 of the height), and two curves
// meeting in a point at the bottom centre.

#include <QPainterPath>
#include <QRectF>

namespace tavrine {

// The outline in `rect`. The side's end is measured from the rectangle's top, so the shield keeps
// its proportions wherever the rectangle lies.
QPainterPath shieldBadgePath(const QRectF& rect);

} // namespace tavrine
