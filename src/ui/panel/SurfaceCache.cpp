/*
 * Keeps drawn backgrounds in Qt's global pixmap cache: a miss runs paint on a transparent picture
 * at the origin, and either way the picture is copied to the corner of rect, so surfaces at
 * different places can share one.
 */
#include "ui/panel/SurfaceCache.h"

#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace tavrine {

void paintCachedSurface(QPainter& painter, const QRectF& rect, QStringView kind, const ThemeContext& theme,
                        int state, const std::function<void(QPainter&, const QRectF&)>& paint) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so a fractional size is not cut: 100.5 at ratio 1.5 is 150.75, which takes 151
    // pixels.
    const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    if (pixels.isEmpty())
        return;
    const QColor accent = theme.color(theme.tokens.accent);
    const QString key = u"tavrine.surface:"_qs + kind.toString() + u':' + QString::number(pixels.width()) +
                        u'x' + QString::number(pixels.height()) + u':' +
                        QString::number(int(theme.preset())) + u':' +
                        QString::number(int(theme.environment.scheme)) + u':' +
                        QString::number(accent.rgba()) + u':' + QString::number(state);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(pixels);
        // Set before the painter opens, so paint works in logical units.
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter surface(&picture);
        surface.setRenderHint(QPainter::Antialiasing);
        paint(surface, QRectF(QPointF(0, 0), rect.size()));
        // The painter must let go of the picture before it is cached and drawn.
        surface.end();
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(rect.topLeft(), picture);
}

} // namespace tavrine
