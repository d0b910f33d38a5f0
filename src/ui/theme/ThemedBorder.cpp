/*
 * Strokes the outline that belongs to each theme. paintThemedBorder picks the stroke token,
 * resolves it in the context and passes the colour to the painter of the preset; those painters
 * layer inner strokes along the rect, with the second frame's radius taken from ThemeGeometry. The
 * ASCII marks and blueprint ticks get their places from separate functions that only compute
 * geometry.
 */
#include "ui/theme/ThemedBorder.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

namespace tavrine {
namespace {

// An outline and a thinner inner frame inset inside it: the construction the ink and sakura borders
// share.
struct DoubleRule {
    qreal outerOpacity;
    qreal outerWidth;
    // Given outright rather than derived from the inset, so a caller that changes the inset must
    // see that this radius still fits.
    qreal innerRadius;
    qreal innerOpacity;
    qreal inset;
};

// With an inset of 3 a rect of 100 by 40 has an inner rule around 94 by 34; an outer rule 1.2 wide
// then leaves 1.8 clear between the two.
void paintDoubleRule(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius,
                     const DoubleRule& rule) {
    strokeRoundedRect(painter, rect, cornerRadius, withOpacity(color, rule.outerOpacity),
                      StrokeStyle::inner(rule.outerWidth));
    const QRectF inner = rect.adjusted(rule.inset, rule.inset, -rule.inset, -rule.inset);
    strokeRoundedRect(painter, inner, rule.innerRadius, withOpacity(color, rule.innerOpacity),
                      StrokeStyle::inner(0.8));
}

} // namespace

// The order is top left, top right, bottom left, bottom right. For a rect 100 by 40 at the origin
// and text 8 by 14, the boxes start at (2, -7), (90, -7), (2, 33) and (90, 33), so their middles
// lie exactly on the top and bottom edges; another text height shifts them slightly off.
std::array<QRectF, 4> asciiCornerMarkRects(const QRectF& rect, const QSizeF& textSize) {
    const qreal w = textSize.width();
    const qreal h = textSize.height();
    return {{
        QRectF(rect.left() + 2, rect.top() - 7, w, h),
        QRectF(rect.right() - w - 2, rect.top() - 7, w, h),
        QRectF(rect.left() + 2, rect.bottom() - h + 7, w, h),
        QRectF(rect.right() - w - 2, rect.bottom() - h + 7, w, h),
    }};
}

void paintASCIIBoxBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius) {
    strokeRoundedRect(painter, rect, cornerRadius, color, StrokeStyle::inner(1).dashed({5, 4}));
    // The font and the size of the mark do not depend on the theme, so they are made on the first
    // paint and kept.
    static const QFont font = toQFont(FontDesign::monospaced, 10, FontWeight::bold);
    static const QSizeF textSize = [] {
        const QFontMetricsF metrics(font);
        return QSizeF(metrics.horizontalAdvance(u'+'), metrics.height());
    }();
    // Saved so that the font and pen set for the marks do not leak into what the caller paints
    // next.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (const QRectF& box : asciiCornerMarkRects(rect, textSize))
        painter.drawText(box, Qt::AlignCenter, u"+"_qs);
    painter.restore();
}

void paintPixelBoxBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius) {
    strokeRoundedRect(painter, rect, cornerRadius, withOpacity(color, 0.82), StrokeStyle::inner(2));
    // The outer stroke covers the first 2 units and this one the fourth, leaving a gap of 1. Its
    // orange is fixed and does not follow the stroke token.
    strokeRoundedRect(painter, rect.adjusted(3, 3, -3, -3), ThemeGeometry::pixelBoxInnerRadius(cornerRadius),
                      QColor::fromRgbF(1.0f, 0.6f, 0.1f, 0.46f), StrokeStyle::inner(1));
    // Painted last because it lies over the inner frame's top line: it spans 4 to 11 across and 3
    // to 5 down.
    painter.fillRect(QRectF(rect.left() + 4, rect.top() + 3, 7, 2), QColor::fromRgbF(1, 1, 1, 0.22f));
}

void paintMedievalInkBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius) {
    paintDoubleRule(painter, rect, color, cornerRadius,
                    {0.92, 1.2, ThemeGeometry::medievalInkInnerRadius(cornerRadius), 0.28, 3});
}

// The inner rule ends 5 + 0.8 = 5.8 in, just within themedBorderDepth; a larger inset needs that
// constant raised too.
void paintSakuraBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius) {
    paintDoubleRule(painter, rect, color, cornerRadius,
                    {0.78, 1, ThemeGeometry::sakuraInnerRadius(cornerRadius), 0.18, 5});
}

// The ticks of neighbouring corners reach 15 in from their edges, so on a side shorter than 30
// they overlap.
QPainterPath blueprintCornerTicks(const QRectF& rect) {
    // One tick in its 20 by 20 box: the L's corner at (3, 3), arms 12 long.
    QPainterPath tick;
    tick.moveTo(3, 15);
    tick.lineTo(3, 3);
    tick.lineTo(15, 3);
    const qreal box = 20;
    struct Placement {
        QPointF boxOrigin;
        qreal degrees; // clockwise on screen, about the box's centre
    };
    const std::array<Placement, 4> placements{{
        {rect.topLeft(), 0},
        {QPointF(rect.right() - box, rect.top()), 90},
        {QPointF(rect.right() - box, rect.bottom() - box), 180},
        {QPointF(rect.left(), rect.bottom() - box), 270},
    }};
    QPainterPath ticks;
    for (const Placement& placement : placements) {
        QTransform transform;
        // The calls apply to a point in reverse: the box's centre moves to the origin, the tick
        // turns about it, then the box goes to its corner. At 90 degrees the corner (3, 3) becomes
        // (-7, -7), then (7, -7), then (17, 3) in its box, which is 3 in from the right and top
        // edges.
        transform.translate(placement.boxOrigin.x() + box / 2, placement.boxOrigin.y() + box / 2);
        transform.rotate(placement.degrees);
        transform.translate(-box / 2, -box / 2);
        ticks.addPath(transform.map(tick));
    }
    return ticks;
}

void paintBlueprintBorder(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius) {
    strokeRoundedRect(painter, rect, cornerRadius, withOpacity(color, 0.95), StrokeStyle::inner(1));
    strokeRoundedRect(painter, rect.adjusted(3, 3, -3, -3), ThemeGeometry::blueprintInnerRadius(cornerRadius),
                      withOpacity(color, 0.28), StrokeStyle::inner(0.8));
    painter.strokePath(blueprintCornerTicks(rect),
                       strokePen(withOpacity(color, 0.9), StrokeStyle::centred(1.5)));
}

void paintThemedBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius, bool commandStyle,
                       const ThemeContext& theme) {
    const QColor color = theme.color(commandStyle ? theme.tokens.commandStroke : theme.tokens.rowStroke);
    // There is no default: sakuraArchive leaves the switch to be painted below it, and so would a
    // value without a case of its own.
    switch (theme.preset()) {
    case AppThemePreset::nativeGlass:
        strokeRoundedRect(painter, rect, cornerRadius, color, StrokeStyle::inner(1));
        return;
    case AppThemePreset::terminalAscii:
        paintASCIIBoxBorder(painter, rect, withOpacity(color, 0.95), cornerRadius);
        return;
    case AppThemePreset::medievalScroll:
        paintMedievalInkBorder(painter, rect, color, cornerRadius);
        return;
    case AppThemePreset::pixelArt:
        paintPixelBoxBorder(painter, rect, color, cornerRadius);
        return;
    case AppThemePreset::blueprintLab:
        paintBlueprintBorder(painter, rect, color, cornerRadius);
        return;
    case AppThemePreset::sakuraArchive:
        break;
    }
    paintSakuraBorder(painter, rect, color, cornerRadius);
}

} // namespace tavrine
