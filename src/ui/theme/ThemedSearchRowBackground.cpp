/*
 * Paints a result row as a stack clipped to one rounded shape: the row fill, a gradient for three
 * of the presets, then the border on top. searchRowBackgroundCap() describes that painting to
 * callers, so a change to the layers here may need a change there.
 */
#include "ui/theme/ThemedSearchRowBackground.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemedBorder.h"

#include <QPainter>

#include <cmath>

namespace tavrine {

void paintSearchRowBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = theme.tokens.rowCornerRadius;
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.fillPath(shape, theme.color(theme.tokens.rowFill));
    const QPointF top(rect.center().x(), rect.top());
    const QPointF bottom(rect.center().x(), rect.bottom());
    switch (theme.preset()) {
    case AppThemePreset::medievalScroll:
        // The middle stop is fully transparent, so the row fill shows unchanged at half height: in
        // a row 40 high, the highlight fades out by 20 and the shade grows from there.
        painter.fillPath(
            shape, evenGradient(top, bottom, {srgb(1, 1, 1, 0.16), srgb(0, 0, 0, 0), srgb(0, 0, 0, 0.08)}));
        break;
    case AppThemePreset::pixelArt:
        painter.fillPath(
            shape, evenGradient(top, bottom,
                                {srgb(1, 1, 1, 0.12), srgb(0.94, 0.44, 0.08, 0.06), srgb(0, 0, 0, 0.08)}));
        break;
    case AppThemePreset::sakuraArchive:
        painter.fillPath(shape, evenGradient(rect.topLeft(), rect.bottomRight(),
                                             {srgb(1, 1, 1, 0.22), srgb(0.88, 0.48, 0.6, 0.035)}));
        break;
    default:
        break;
    }
    paintThemedBorder(painter, rect, radius, false, theme);
}

// Rounded up to whole units before the margin is added: a corner reaching 15.3 gives 16 + 2 = 18
// at the top and again at the bottom.
qreal searchRowBackgroundCap(const ThemeContext& theme) {
    if (theme.preset() != AppThemePreset::nativeGlass)
        return 0;
    // The continuous corner and its one-point stroke, and a pixel for the edge's antialiasing.
    return std::ceil(continuousCornerReach * theme.tokens.rowCornerRadius) + 2;
}

void ThemedSearchRowBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                             const ThemeContext& theme) {
    paintSearchRowBackground(painter, rect, theme);
}

} // namespace tavrine
