/*
 * Paints a strip of artwork for two presets and fixes the widget's height to suit the preset of
 * its nearest scope. The height is worked out at construction and again on a palette or parent
 * change, while each paint reads the theme afresh, so the picture and the height follow the same
 * scope.
 */
#include "ui/theme/ThemedArtworkRail.h"

#include "ui/theme/BitmapLayer.h"
#include "ui/theme/ThemeAsset.h"
#include "ui/theme/ThemeGeometry.h"

#include <QEvent>
#include <QPainter>

namespace tavrine {

void paintArtworkRail(QPainter& painter, const QRectF& rect, const ThemeContext& theme) {
    // `rect` is the rail's frame below its top padding.
    switch (theme.preset()) {
    case AppThemePreset::pixelArt:
        // Pixelated and filled, top-aligned, moved up by 8.
        drawBitmap(painter, ThemeAsset::cached(u"ThemeSprites/pixel-rpg-rail.png"), rect.translated(0, -8),
                   {BitmapScaling::fill, Qt::AlignHCenter | Qt::AlignTop, true, 1});
        return;
    case AppThemePreset::medievalScroll: {
        // Smooth and fitted, at most 44 high, full width, moved up by 2.
        const qreal height = std::min(rect.height(), qreal(44));
        // In a rail 50 high the frame is 44 high and starts at 25 - 22 - 2 = 1, leaving 1 above
        // and 5 below.
        const QRectF frame(rect.left(), rect.center().y() - height / 2 - 2, rect.width(), height);
        drawBitmap(painter, ThemeAsset::cached(u"ThemeSprites/medieval-archive-rail.png"), frame,
                   {BitmapScaling::fit, Qt::AlignCenter, false, 1});
        return;
    }
    default:
        return;
    }
}

ThemedArtworkRail::ThemedArtworkRail(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"artworkRail"_qs);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName({});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyHeight();
}

// The padding is part of the height: pixelArt gives 72 + 6 = 78, medievalScroll 50 + 0.
QSize ThemedArtworkRail::sizeHint() const {
    const AppThemePreset preset = ThemeScope::context(this).preset();
    return {0, int(ThemeGeometry::artworkRailHeight(preset) + ThemeGeometry::artworkRailTopPadding(preset))};
}

void ThemedArtworkRail::applyHeight() {
    setFixedHeight(sizeHint().height());
}

void ThemedArtworkRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    const qreal padding = ThemeGeometry::artworkRailTopPadding(theme.preset());
    painter.setClipRect(rect());
    paintArtworkRail(painter, QRectF(0, padding, width(), height() - padding), theme);
}

void ThemedArtworkRail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The scope switches the palette with the theme: the height follows.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyHeight();
}

} // namespace tavrine
