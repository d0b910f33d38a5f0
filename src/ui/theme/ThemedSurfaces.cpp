/*
 * Paints the search panel's small surfaces, mostly by one recipe: take a corner radius from the
 * theme, fill that rounded shape, lay a gradient or paper over it where the preset has one, and
 * finish with the border. The free functions hold the painting and keep no state, so views can
 * call them directly. The widgets share one paintEvent(), which sets up the painter and theme and
 * calls the subclass's paintSurface(), and that forwards to the matching function.
 */
#include "ui/theme/ThemedSurfaces.h"

#include "ui/theme/BitmapLayer.h"
#include "ui/theme/Materials.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeAsset.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemedBorder.h"

#include <QLinearGradient>
#include <QPainter>

#include <initializer_list>

namespace tavrine {
namespace {

QColor rgb(double red, double green, double blue, double alpha = 1) {
    return toQColor(SrgbColor{red, green, blue, alpha});
}

// A sheen over a shape, clipped to it: a gradient from `start` to `end` with evenly spaced stops.
void paintSheen(QPainter& painter, const QPainterPath& shape, QPointF start, QPointF end,
                std::initializer_list<QColor> colors) {
    QLinearGradient gradient(start, end);
    // The divisor is one less than the number of colours, so the first lands on 0 and the last on
    // 1: three colours give 0, 0.5 and 1. Pass at least two, as a single colour would divide zero
    // by zero.
    const qreal last = qreal(colors.size() - 1);
    qreal index = 0;
    for (const QColor& color : colors)
        gradient.setColorAt(index++ / last, color);
    painter.fillPath(shape, gradient);
}

// The middle stop of the medieval sheens, which lets the fill show through unchanged at half
// height.
QColor clearColor() {
    return QColor(0, 0, 0, 0);
}

} // namespace

// The sheens are translucent, so they need the row fill beneath them; the border comes last so
// that neither tints it.
void paintSearchRowBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = theme.tokens.rowCornerRadius;
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.fillPath(shape, theme.color(theme.tokens.rowFill));
    const QPointF top(rect.center().x(), rect.top());
    const QPointF bottom(rect.center().x(), rect.bottom());
    switch (theme.preset()) {
    case AppThemePreset::medievalScroll:
        paintSheen(painter, shape, top, bottom, {rgb(1, 1, 1, 0.16), clearColor(), rgb(0, 0, 0, 0.08)});
        break;
    case AppThemePreset::pixelArt:
        paintSheen(painter, shape, top, bottom,
                   {rgb(1, 1, 1, 0.12), rgb(0.94, 0.44, 0.08, 0.06), rgb(0, 0, 0, 0.08)});
        break;
    case AppThemePreset::sakuraArchive:
        // Runs corner to corner, unlike the two sheens above, which run straight down the centre
        // line.
        paintSheen(painter, shape, rect.topLeft(), rect.bottomRight(),
                   {rgb(1, 1, 1, 0.22), rgb(0.88, 0.48, 0.6, 0.035)});
        break;
    default:
        break;
    }
    paintThemedBorder(painter, rect, radius, false, theme);
}

void paintSearchInputBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = ThemeGeometry::searchInputRadius(theme.tokens);
    // Under nativeGlass the field has no fill and just its border is painted, so whatever lies
    // behind shows through.
    if (theme.preset() != AppThemePreset::nativeGlass)
        fillRoundedRect(painter, rect, radius, theme.color(theme.tokens.commandFill));
    paintThemedBorder(painter, rect, radius, true, theme);
}

// `compact` affects just the corner radius; the colours and the sheen are the same in both forms.
void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact) {
    const qreal radius = ThemeGeometry::commandCapsuleRadius(theme.tokens, compact);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.fillPath(shape, theme.color(theme.tokens.commandFill));
    const QPointF top(rect.center().x(), rect.top());
    const QPointF bottom(rect.center().x(), rect.bottom());
    // Presets other than these two get the plain command fill.
    if (theme.preset() == AppThemePreset::medievalScroll)
        paintSheen(painter, shape, top, bottom, {rgb(1, 1, 1, 0.04), clearColor(), rgb(0, 0, 0, 0.16)});
    else if (theme.preset() == AppThemePreset::pixelArt)
        paintSheen(painter, shape, top, bottom,
                   {rgb(1, 1, 1, 0.06), rgb(0.96, 0.48, 0.08, 0.08), rgb(0, 0, 0, 0.16)});
    paintThemedBorder(painter, rect, radius, true, theme);
}

void paintOverlayChrome(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = ThemeGeometry::overlayChromeRadius(theme.tokens);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    const bool glass = theme.preset() == AppThemePreset::nativeGlass;
    // For glass the material is the base and the overlay fill follows as a tint further down; for
    // the other presets the overlay fill is itself the base.
    painter.fillPath(shape, glass ? materialColor(Material::regular, theme.environment.scheme)
                                  : theme.color(theme.tokens.overlayFill));
    struct Paper {
        // A view, not a copy: it stays valid because the names below are string literals.
        QStringView name;
        ThemeAsset::Adjustments adjustments;
        bool pixelated;
        qreal opacity;
    };
    // Stays empty for the presets without paper, which skip the bitmap step altogether.
    std::optional<Paper> paper;
    if (theme.preset() == AppThemePreset::medievalScroll)
        paper = Paper{u"ThemeTextures/medieval-parchment.png", {0.72, 1, 0}, false, 0.46};
    else if (theme.preset() == AppThemePreset::pixelArt)
        paper = Paper{u"ThemeTextures/pixel-rpg-paper-tile.png", {}, true, 0.34};
    else if (theme.preset() == AppThemePreset::sakuraArchive)
        paper = Paper{u"ThemeTextures/sakura-washi-tile.png", {0.66, 1, 0}, false, 0.24};
    if (paper) {
        painter.save();
        // The bitmap is drawn over the whole rectangle, so without the clip it would show outside
        // the rounded corners. Intersecting keeps a clip the caller has already set, and the
        // restore lifts this one before the border is drawn.
        painter.setClipPath(shape, Qt::IntersectClip);
        drawBitmap(painter, ThemeAsset::cached(paper->name, paper->adjustments), rect,
                   {BitmapScaling::fill, Qt::AlignCenter, paper->pixelated, paper->opacity});
        painter.restore();
    }
    // Needs the material already in place, since it is laid over it.
    if (glass)
        painter.fillPath(shape, theme.color(theme.tokens.overlayFill));
    paintThemedBorder(painter, rect, radius, false, theme);
}

// Strokes its own faint line from the row stroke colour instead of calling paintThemedBorder(), so
// this function has no preset-specific branch.
void paintControlButtonBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = theme.tokens.controlCornerRadius;
    fillRoundedRect(painter, rect, radius, theme.color(theme.tokens.controlFill));
    strokeRoundedRect(painter, rect, radius, theme.color(theme.tokens.rowStroke.opacity(0.42)),
                      StrokeStyle::inner(1));
}

// The theme is looked up at each paint and not stored, so a repaint is enough to pick up a new
// one.
void ThemedSurfaceWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter, rect(), ThemeScope::context(this));
}

void ThemedSearchRowBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                             const ThemeContext& theme) {
    paintSearchRowBackground(painter, rect, theme);
}

void ThemedSearchInputBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                               const ThemeContext& theme) {
    paintSearchInputBackground(painter, rect, theme);
}

ThemedCommandCapsule::ThemedCommandCapsule(bool compact, QWidget* parent)
    : ThemedSurfaceWidget(parent)
    , compact_(compact) {}

// The radius is worked out from compact_ while painting, so a repaint is all the change needs.
void ThemedCommandCapsule::setCompact(bool compact) {
    compact_ = compact;
    update();
}

void ThemedCommandCapsule::paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    paintCommandCapsule(painter, rect, theme, compact_);
}

void ThemedOverlayChrome::paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    paintOverlayChrome(painter, rect, theme);
}

void ThemedControlButtonBackground::paintSurface(QPainter& painter, const QRectF& rect,
                                                 const ThemeContext& theme) {
    paintControlButtonBackground(painter, rect, theme);
}

} // namespace tavrine
