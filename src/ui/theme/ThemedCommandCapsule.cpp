#include "ui/theme/ThemedCommandCapsule.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemedBorder.h"

#include <QPainter>

namespace tavrine {

void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact) {
    const qreal radius = ThemeGeometry::commandCapsuleRadius(theme.tokens, compact);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.fillPath(shape, theme.color(theme.tokens.commandFill));
    const QPointF top(rect.center().x(), rect.top());
    const QPointF bottom(rect.center().x(), rect.bottom());
    if (theme.preset() == AppThemePreset::medievalScroll)
        painter.fillPath(
            shape, evenGradient(top, bottom, {srgb(1, 1, 1, 0.04), srgb(0, 0, 0, 0), srgb(0, 0, 0, 0.16)}));
    else if (theme.preset() == AppThemePreset::pixelArt)
        painter.fillPath(
            shape, evenGradient(top, bottom,
                                {srgb(1, 1, 1, 0.06), srgb(0.96, 0.48, 0.08, 0.08), srgb(0, 0, 0, 0.16)}));
    paintThemedBorder(painter, rect, radius, true, theme);
}

ThemedCommandCapsule::ThemedCommandCapsule(bool compact, QWidget* parent)
    : ThemedSurfaceWidget(parent)
    , compact_(compact) {}

void ThemedCommandCapsule::setCompact(bool compact) {
    compact_ = compact;
    update();
}

void ThemedCommandCapsule::paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    paintCommandCapsule(painter, rect, theme, compact_);
}

} // namespace tavrine
