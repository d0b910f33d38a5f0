/*
 * Paints the background of an overlay in layers: a base fill, a paper texture under three of the
 * presets, and the theme's border. The shape is computed once and used for the fills and the
 * texture's clip, and the border takes the same radius, so the layers share one outline.
 */
#include "ui/theme/ThemedOverlayChrome.h"

#include "ui/theme/BitmapLayer.h"
#include "ui/theme/Materials.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeAsset.h"
#include "ui/theme/ThemeGeometry.h"
#include "ui/theme/ThemedBorder.h"

#include <QPainter>

#include <optional>

namespace tavrine {

void paintOverlayChrome(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const qreal radius = ThemeGeometry::overlayChromeRadius(theme.tokens);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    const bool glass = theme.preset() == AppThemePreset::nativeGlass;
    // Under nativeGlass the material is the base and the overlay fill follows further down;
    // elsewhere the overlay fill is the base and lies beneath the paper.
    painter.fillPath(shape, glass ? materialColor(Material::regular, theme.environment.scheme)
                                  : theme.color(theme.tokens.overlayFill));
    struct Paper {
        QStringView name;
        ThemeAsset::Adjustments adjustments;
        bool pixelated;
        qreal opacity;
    };
    std::optional<Paper> paper;
    // The braces are saturation, contrast and brightness: {0.72, 1, 0} only mutes the colours.
    if (theme.preset() == AppThemePreset::medievalScroll)
        paper = Paper{u"ThemeTextures/medieval-parchment.png", {0.72, 1, 0}, false, 0.46};
    else if (theme.preset() == AppThemePreset::pixelArt)
        paper = Paper{u"ThemeTextures/pixel-rpg-paper-tile.png", {}, true, 0.34};
    else if (theme.preset() == AppThemePreset::sakuraArchive)
        paper = Paper{u"ThemeTextures/sakura-washi-tile.png", {0.66, 1, 0}, false, 0.24};
    if (paper) {
        painter.save();
        // The bitmap is drawn for the whole rect, so without the clip it would show outside the
        // rounded corners. Intersecting keeps a clip set by the caller in force.
        painter.setClipPath(shape, Qt::IntersectClip);
        drawBitmap(painter, ThemeAsset::cached(paper->name, paper->adjustments), rect,
                   {BitmapScaling::fill, Qt::AlignCenter, paper->pixelated, paper->opacity});
        painter.restore();
    }
    if (glass)
        painter.fillPath(shape, theme.color(theme.tokens.overlayFill));
    paintThemedBorder(painter, rect, radius, false, theme);
}

void ThemedOverlayChrome::paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    paintOverlayChrome(painter, rect, theme);
}

} // namespace tavrine
