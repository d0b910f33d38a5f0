/*
 * Paints a command capsule in layers, the command fill, a sheen under some presets and the command
 * border, and works out which colours those layers produce so that text can be kept readable on
 * them. Painting and prediction take the sheen from the same function, so a change to its stops
 * reaches both. The border is left out of the prediction.
 */
#include "ui/theme/ThemedCommandCapsule.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemedBorder.h"

#include <QPainter>

#include <array>
#include <optional>

namespace tavrine {
namespace {

// The sheen over the fill, top, middle and bottom, where the theme has one.
std::optional<std::array<QColor, 3>> sheen(AppThemePreset preset) {
    if (preset == AppThemePreset::medievalScroll)
        return std::array{srgb(1, 1, 1, 0.04), srgb(0, 0, 0, 0), srgb(0, 0, 0, 0.16)};
    if (preset == AppThemePreset::pixelArt)
        return std::array{srgb(1, 1, 1, 0.06), srgb(0.96, 0.48, 0.08, 0.08), srgb(0, 0, 0, 0.16)};
    return std::nullopt;
}

} // namespace

void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact) {
    // One radius serves the fill, the sheen and the border, so their corners coincide.
    const qreal radius = ThemeGeometry::commandCapsuleRadius(theme.tokens, compact);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.fillPath(shape, theme.color(theme.tokens.commandFill));
    const QPointF top(rect.center().x(), rect.top());
    const QPointF bottom(rect.center().x(), rect.bottom());
    if (const auto stops = sheen(theme.preset()))
        painter.fillPath(shape, evenGradient(top, bottom, {(*stops)[0], (*stops)[1], (*stops)[2]}));
    paintThemedBorder(painter, rect, radius, true, theme);
}

std::array<QColor, 2> commandCapsuleExtremes(const ThemeContext& theme, const QColor& under) {
    // The fill may be translucent, so it is laid over `under` first and the sheen is then judged
    // on the result.
    const QColor fill = composited(theme.color(theme.tokens.commandFill), under);
    const auto stops = sheen(theme.preset());
    if (!stops)
        return {fill, fill};
    // Both ends start at the middle stop; more contrast with black means lighter, more with white
    // darker. On a mid grey fill of 0.5 the medieval stops give about 0.52, 0.5 and 0.42, so the
    // result is 0.52 and 0.42.
    std::array<QColor, 2> extremes{composited((*stops)[1], fill), composited((*stops)[1], fill)};
    for (const QColor& stop : *stops) {
        const QColor shown = composited(stop, fill);
        if (contrastRatio(shown, Qt::black) > contrastRatio(extremes[0], Qt::black))
            extremes[0] = shown;
        if (contrastRatio(shown, Qt::white) > contrastRatio(extremes[1], Qt::white))
            extremes[1] = shown;
    }
    return extremes;
}

// The lightest part decides whether the capsule counts as dark: it does when white contrasts with
// that part more than black does.
QColor commandCapsuleBacking(const ThemeContext& theme, const QColor& under) {
    const std::array<QColor, 2> extremes = commandCapsuleExtremes(theme, under);
    // Text is light on a dark capsule and dark on a light one.
    const bool dark = contrastRatio(extremes[0], Qt::white) > contrastRatio(extremes[0], Qt::black);
    return dark ? extremes[0] : extremes[1];
}

ThemedCommandCapsule::ThemedCommandCapsule(bool compact, QWidget* parent)
    : ThemedSurfaceWidget(parent)
    , compact_(compact) {}

// The flag affects only the radius, so a repaint is enough and no new layout is requested.
void ThemedCommandCapsule::setCompact(bool compact) {
    compact_ = compact;
    update();
}

void ThemedCommandCapsule::paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    paintCommandCapsule(painter, rect, theme, compact_);
}

} // namespace tavrine
