#include "ui/theme/SurfaceCache.h"

#include "ui/theme/RasterFills.h"

#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>

#include <cmath>

namespace tavrine {

PictureKey::PictureKey(QStringView kind)
    : text_(u"tavrine.picture:"_qs) {
    text_.append(kind);
}

PictureKey& PictureKey::operator<<(QStringView text) {
    // The length first, so that no two lists of texts run together into one key.
    text_ += u':' + QString::number(text.size()) + u'=';
    text_.append(text);
    return *this;
}

PictureKey& PictureKey::operator<<(qint64 number) {
    text_ += u':' + QString::number(number);
    return *this;
}

PictureKey& PictureKey::operator<<(double number) {
    text_ += u':' + QString::number(number, 'g', 17);
    return *this;
}

PictureKey& PictureKey::operator<<(const QColor& color) {
    const QRgba64 rgba = color.rgba64();
    text_ += u":#"_qs + QString::number(quint64(rgba), 16);
    return *this;
}

void paintCachedPicture(QPainter& painter, const QRectF& rect, const PictureKey& key,
                        const std::function<void(QPainter&, const QRectF&)>& paint) {
    const QRectF area(QPointF(0, 0), rect.size());
    // A picture is copied pixel for pixel only under a plain scale that puts its corner on a pixel;
    // under anything else (a transition's transform, say) the shapes are drawn as they are.
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    const QPointF corner = device.map(rect.topLeft());
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale ||
        corner.x() != std::round(corner.x()) || corner.y() != std::round(corner.y())) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        paint(painter, area);
        painter.restore();
        return;
    }
    const QSize pixels(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale)));
    if (pixels.isEmpty())
        return;
    const QString name = key.text() + u'@' + QString::number(pixels.width()) + u'x' +
                         QString::number(pixels.height()) + u'@' + QString::number(scale);
    QPixmap picture;
    if (!QPixmapCache::find(name, &picture)) {
        picture = QPixmap::fromImage(
            RasterFills::paintPicture(pixels, scale, [&](QPainter& surface) { paint(surface, area); }));
        QPixmapCache::insert(name, picture);
    }
    painter.drawPixmap(rect.topLeft(), picture);
}

void paintCachedSurface(QPainter& painter, const QRectF& rect, QStringView kind, const ThemeContext& theme,
                        int state, const std::function<void(QPainter&, const QRectF&)>& paint) {
    PictureKey key(kind);
    key << qint64(theme.preset()) << qint64(theme.environment.scheme) << theme.color(theme.tokens.accent)
        << qint64(state);
    paintCachedPicture(painter, rect, key, paint);
}

} // namespace tavrine
