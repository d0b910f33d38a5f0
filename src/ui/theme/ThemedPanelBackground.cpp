/*
 * Paints a panel background in two passes: still layers rendered once into an image and reused,
 * and moving layers drawn over it at each paint. The widget's paintEvent() looks up the theme and
 * the ambient time and hands them to PanelBackgroundPainter, which redraws its image when the
 * size, pixel ratio or theme differs from the last one. Whether shapes move is decided by
 * ambientRunning(), which both the paint and the frame driver frames_ ask. Showing the widget,
 * setAnimated() and palette changes sync that driver; hiding stops it.
 */
#include "ui/theme/ThemedPanelBackground.h"

#include "ui/theme/BitmapLayer.h"
#include "ui/theme/Materials.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/PanelOverlays.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Textures.h"
#include "ui/theme/ThemeAsset.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <initializer_list>

namespace tavrine {
namespace {

// A linear gradient from the top-leading to the bottom-trailing corner, stops evenly spaced.
void fillDiagonalGradient(QPainter& painter, const QRectF& rect, std::initializer_list<QColor> colors) {
    painter.fillRect(rect, evenGradient(rect.topLeft(), rect.bottomRight(), colors));
}

void drawPaper(QPainter& painter, const QRectF& rect, QStringView name,
               const ThemeAsset::Adjustments& adjustments, bool pixelated, qreal opacity) {
    drawBitmap(painter, ThemeAsset::cached(name, adjustments), rect,
               {BitmapScaling::fill, Qt::AlignCenter, pixelated, opacity});
}

} // namespace

bool panelBackgroundMoves(AppThemePreset preset) {
    return preset == AppThemePreset::medievalScroll || preset == AppThemePreset::sakuraArchive;
}

// Presets other than medievalScroll get the sakura rate, even those with no moving layers, so the
// number means something just when panelBackgroundMoves() is true for the preset.
int panelBackgroundFramesPerSecond(AppThemePreset preset) {
    return preset == AppThemePreset::medievalScroll ? medievalAmbientFramesPerSecond
                                                    : sakuraAmbientFramesPerSecond;
}

// Layers go back to front, so the order within a case matters: a base fill or gradient first, then
// paper, tint and texture, then the edge overlays and sprites. Sakura leaves the switch with a
// break and is painted by the code below it; the other cases return.
void paintPanelBackgroundStill(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    const QColor cyan = theme.system(SystemColor::cyan);
    switch (theme.preset()) {
    case AppThemePreset::nativeGlass:
        painter.fillRect(rect, materialColor(Material::ultraThin, theme.environment.scheme));
        // Three colours put the stops at 0, 0.5 and 1: white at 0.08 in the top-leading corner,
        // the accent at 0.06 in the middle, white at 0.03 in the far corner.
        fillDiagonalGradient(
            painter, rect,
            {srgb(1, 1, 1, 0.08), theme.system(SystemColor::accent, 0.06), srgb(1, 1, 1, 0.03)});
        return;
    case AppThemePreset::terminalAscii:
        fillDiagonalGradient(painter, rect, {srgb(0.01, 0.025, 0.02), srgb(0.02, 0.065, 0.052)});
        paintScanlineTexture(painter, rect, theme.system(SystemColor::green, 0.08), 7);
        return;
    case AppThemePreset::medievalScroll:
        painter.fillRect(rect, srgb(0.8, 0.61, 0.31));
        drawPaper(painter, rect, u"ThemeTextures/medieval-parchment.png", {0.76, 1.04, 0}, false, 0.76);
        fillDiagonalGradient(
            painter, rect,
            {srgb(0.98, 0.84, 0.53, 0.18), srgb(0.73, 0.45, 0.18, 0.1), srgb(0.3, 0.14, 0.04, 0.16)});
        paintMedievalScrollEdgeOverlay(painter, rect);
        paintMedievalArchiveSprite(painter, rect);
        return;
    case AppThemePreset::pixelArt:
        painter.fillRect(rect, srgb(0.98, 0.72, 0.3));
        drawPaper(painter, rect, u"ThemeTextures/pixel-rpg-paper-tile.png", {0.88, 1, -0.015}, true, 0.82);
        fillDiagonalGradient(
            painter, rect, {srgb(1, 1, 1, 0.1), srgb(0.96, 0.58, 0.16, 0.06), srgb(0.02, 0.16, 0.38, 0.05)});
        paintPixelGridTexture(painter, rect, srgb(0.12, 0.055, 0.015, 0.035), 12);
        paintPixelRPGTrimOverlay(painter, rect);
        return;
    case AppThemePreset::blueprintLab:
        fillDiagonalGradient(painter, rect,
                             {srgb(0.015, 0.055, 0.13), srgb(0.02, 0.12, 0.24), srgb(0.0, 0.035, 0.1)});
        paintBlueprintGridTexture(painter, rect, withOpacity(cyan, 0.16), 18, 72);
        paintSchematicTraceTexture(painter, rect, withOpacity(cyan, 0.11));
        return;
    case AppThemePreset::sakuraArchive:
        break;
    }
    drawPaper(painter, rect, u"ThemeTextures/sakura-washi-tile.png", {0.72, 1, 0}, false, 0.6);
    fillDiagonalGradient(painter, rect,
                         {srgb(1.0, 0.985, 0.965), srgb(0.99, 0.94, 0.95), srgb(0.96, 0.84, 0.87)});
    // A blush from the top-leading corner: start radius 18, end radius 460.
    QRadialGradient blush(rect.topLeft(), 460, rect.topLeft(), 18);
    // Both stops share one colour and differ just in alpha, so the blush fades without shifting
    // hue: 0.1 up to radius 18, 0.05 at radius 239 (halfway), nothing from 460 on.
    blush.setColorAt(0, srgb(0.94, 0.42, 0.58, 0.1));
    blush.setColorAt(1, srgb(0.94, 0.42, 0.58, 0));
    painter.fillRect(rect, blush);
    paintSakuraBranchSprite(painter, rect);
}

// With `ambient` false the glows or petals are still drawn, so a background that stops moving
// keeps them.
void paintPanelBackgroundMotion(QPainter& painter, const QRectF& rect, const ThemeContext& theme, double t,
                                bool ambient) {
    switch (theme.preset()) {
    case AppThemePreset::medievalScroll:
        paintMedievalArchiveGlows(painter, rect, medievalFlicker(t, ambient));
        return;
    case AppThemePreset::sakuraArchive:
        paintFallingPetals(painter, rect, t, ambient);
        return;
    default:
        return;
    }
}

// The rectangle's position is not in the key: the picture is painted at the origin and drawn at
// rect.topLeft(), so moving the rectangle reuses it while resizing it does not.
void PanelBackgroundPainter::paint(QPainter& painter, const QRectF& rect, const ThemeContext& theme, double t,
                                   bool ambient) {
    if (rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Key key{rect.size(), ratio, theme};
    // The null check is what makes invalidate() work, since that clears the picture but leaves
    // key_ in place.
    if (!key_ || !(*key_ == key) || still_.isNull()) {
        // Device pixels, so the picture stays sharp on dense screens: 300 by 200.5 at ratio 2
        // gives 600 by 401.
        const QSize pixels = (rect.size() * ratio).toSize();
        still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the layers are painted in the same logical units as
        // `rect` and not in device pixels.
        still_.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised pixels, and translucent layers would blend with them.
        still_.fill(Qt::transparent);
        QPainter layers(&still_);
        layers.setRenderHint(QPainter::Antialiasing);
        paintPanelBackgroundStill(layers, QRectF(QPointF(0, 0), rect.size()), theme);
        key_ = key;
    }
    painter.drawImage(rect.topLeft(), still_);
    // The moving shapes are painted with the caller's painter, so its hints and state are put back
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPanelBackgroundMotion(painter, rect, theme, t, ambient);
    painter.restore();
}

// animated_ is declared before frames_ in the class, so it is already set when frames_ receives a
// predicate that reads it.
ThemedPanelBackground::ThemedPanelBackground(bool animated, QWidget* parent)
    : QWidget(parent)
    , animated_(animated)
    , frames_(this, [this] { return ambientRunning(); }) {
    setObjectName(u"panelBackground"_qs);
}

// The flag changes before the sync because the predicate of frames_ reads it. The update()
// repaints once even if no frames follow, which puts the shapes in their still positions.
void ThemedPanelBackground::setAnimated(bool animated) {
    animated_ = animated;
    frames_.sync();
    update();
}

bool ThemedPanelBackground::ambientRunning() const {
    return animated_ && !MotionSettings::reduceMotion() &&
           panelBackgroundMoves(ThemeScope::context(this).preset());
}

void ThemedPanelBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    painter_.paint(painter, rect(), theme, ambientClockSeconds(), ambientRunning());
    frames_.followPaint();
}

void ThemedPanelBackground::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frames_.sync();
}

// Stops outright instead of syncing: ambientRunning() does not look at visibility and could still
// answer true for a hidden widget.
void ThemedPanelBackground::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frames_.stop();
}

// The answer of ambientRunning() depends on the preset, so it is checked again here: going from
// pixelArt to sakuraArchive can turn it from false to true.
void ThemedPanelBackground::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        frames_.sync();
}

} // namespace tavrine
