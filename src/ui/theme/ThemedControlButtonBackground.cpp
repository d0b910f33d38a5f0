/*
 * Fills a rounded rectangle with the theme's control fill and outlines it with a weakened row
 * stroke; the widget only forwards to the free function, so the same background can be drawn
 * without a widget.
 */
#include "ui/theme/ThemedControlButtonBackground.h"

#include "ui/theme/Shapes.h"

#include <QPainter>

namespace tavrine {

void paintControlButtonBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = theme.tokens.controlCornerRadius;
    fillRoundedRect(painter, rect, radius, theme.color(theme.tokens.controlFill));
    strokeRoundedRect(painter, rect, radius, theme.color(theme.tokens.rowStroke.opacity(0.42)),
                      StrokeStyle::inner(1));
}

void ThemedControlButtonBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                                 const ThemeContext& theme) {
    paintControlButtonBackground(painter, rect, theme);
}

} // namespace tavrine
