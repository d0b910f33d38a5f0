/*
 * Paints the search field's rounded fill and border, and works out the colour its text ends up on.
 */
#include "ui/theme/ThemedSearchInputBackground.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemedBorder.h"

#include <QPainter>

namespace tavrine {

void paintSearchInputBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = ThemeGeometry::searchInputRadius(theme.tokens);
    if (theme.preset() != AppThemePreset::nativeGlass)
        fillRoundedRect(painter, rect, radius, theme.color(theme.tokens.commandFill));
    paintThemedBorder(painter, rect, radius, true, theme);
}

// Must branch on the same preset test as paintSearchInputBackground(): under nativeGlass no fill
// is painted, so the text lies directly on `under`; otherwise the command fill is blended over it.
QColor searchInputBacking(const ThemeContext& theme, const QColor& under) {
    if (theme.preset() == AppThemePreset::nativeGlass)
        return under;
    return composited(theme.color(theme.tokens.commandFill), under);
}

void ThemedSearchInputBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                               const ThemeContext& theme) {
    paintSearchInputBackground(painter, rect, theme);
}

} // namespace tavrine
