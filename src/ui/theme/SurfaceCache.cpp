/*
 * Keeps drawn pictures in QPixmapCache and copies them instead of drawing them again. A call
 * brings a PictureKey, copyingScale decides whether the painter can copy pixel for pixel, and
 * keptPicture finds the pixmap or has RasterFills::paintPicture draw it; under other transforms
 * paint runs on the painter itself. Since paint is skipped when a picture is found, everything its
 * result depends on, apart from size and scale, must be in the key.
 */
#include "ui/theme/SurfaceCache.h"

#include "ui/theme/RasterFills.h"

#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>

#include <cmath>
#include <optional>

namespace tavrine {

PictureKey::PictureKey(QStringView kind)
    : text_(u"tavrine.picture:"_qs) {
    text_.append(kind);
}

PictureKey& PictureKey::operator<<(QStringView text) {
    // The length first, so that no two lists of texts run together into one key.
    text_ += u':' + QString::number(text.size()) + u'=';
    // The texts "ab" and "c" add ":2=ab:1=c", while "a" and "bc" add ":1=a:2=bc".
    text_.append(text);
    return *this;
}

PictureKey& PictureKey::operator<<(qint64 number) {
    text_ += u':' + QString::number(number);
    return *this;
}

PictureKey& PictureKey::operator<<(double number) {
    // 17 significant digits tell any two different doubles apart; the default of 6 would give
    // 0.1234567 and 0.1234568 the same text.
    text_ += u':' + QString::number(number, 'g', 17);
    return *this;
}

PictureKey& PictureKey::operator<<(const QColor& color) {
    const QRgba64 rgba = color.rgba64();
    text_ += u":#"_qs + QString::number(quint64(rgba), 16);
    return *this;
}

namespace {

// The scale of a painter that copies pictures pixel for pixel into `rect`: a plain scale that puts
// the rectangle's corner on a pixel. None under anything else (a transition's transform, say).
std::optional<qreal> copyingScale(const QPainter& painter, const QRectF& rect) {
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    const QPointF corner = device.map(rect.topLeft());
    // Rotation, shear and perspective rank above TxScale. The other tests turn down mirrored or
    // uneven scales and a corner mapped to, say, x = 10.5, where picture and device pixels would
    // not line up.
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale ||
        corner.x() != std::round(corner.x()) || corner.y() != std::round(corner.y()))
        return std::nullopt;
    return scale;
}

void paintDirectly(QPainter& painter, const QRectF& rect,
                   const std::function<void(QPainter&, const QRectF&)>& paint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    paint(painter, QRectF(QPointF(0, 0), rect.size()));
    painter.restore();
}

// The picture kept under `name`, drawn when missing: `area` in points, at `scale`.
QPixmap keptPicture(const QString& name, QSize pixels, qreal scale, const QRectF& area,
                    const std::function<void(QPainter&, const QRectF&)>& paint) {
    QPixmap picture;
    if (!QPixmapCache::find(name, &picture)) {
        // Drawn as an image on a pool thread, it becomes a pixmap only here, on the caller's
        // thread; the local copy stays valid even if the cache later drops its own.
        picture = QPixmap::fromImage(
            RasterFills::paintPicture(pixels, scale, [&](QPainter& surface) { paint(surface, area); }));
        QPixmapCache::insert(name, picture);
    }
    return picture;
}

QString pictureName(const PictureKey& key, QSize pixels, qreal scale) {
    return key.text() + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height()) +
           u'@' + QString::number(scale);
}

} // namespace

void paintCachedPicture(QPainter& painter, const QRectF& rect, const PictureKey& key,
                        const std::function<void(QPainter&, const QRectF&)>& paint) {
    const std::optional<qreal> scale = copyingScale(painter, rect);
    if (!scale) {
        paintDirectly(painter, rect, paint);
        return;
    }
    const QSize pixels(int(std::ceil(rect.width() * *scale)), int(std::ceil(rect.height() * *scale)));
    if (pixels.isEmpty())
        return;
    const QRectF area(QPointF(0, 0), rect.size());
    painter.drawPixmap(rect.topLeft(),
                       keptPicture(pictureName(key, pixels, *scale), pixels, *scale, area, paint));
}

void paintCachedBandedPicture(QPainter& painter, const QRectF& rect, qreal capHeight, const PictureKey& key,
                              const std::function<void(QPainter&, const QRectF&)>& paint) {
    const std::optional<qreal> scale = copyingScale(painter, rect);
    const qreal height = scale ? rect.height() * *scale : 0;
    // At scale 2 a capHeight of 10 gives cap = 20 and a picture of 41 rows, used from a height of
    // 42 pixels up; for 100 points, 200 pixels, the middle 160 rows all come from one.
    const int cap = scale ? int(std::ceil(capHeight * *scale)) : 0;
    // The bottom cap is copied to whole pixels only when the rectangle ends on one.
    if (!scale || height != std::round(height) || int(height) < 2 * cap + 2) {
        paintCachedPicture(painter, rect, key, paint);
        return;
    }
    // The shape drawn just tall enough for its caps and one row between them.
    const int width = int(std::ceil(rect.width() * *scale));
    const QSize pixels(width, 2 * cap + 1);
    const QRectF area(0, 0, rect.width(), pixels.height() / *scale);
    // The suffix keeps this apart from a whole picture of the same key and pixel size.
    const QPixmap picture =
        keptPicture(pictureName(key, pixels, *scale) + u"/banded"_qs, pixels, *scale, area, paint);
    // The rounded-up cap turned back into points, so that the cuts fall on whole device pixels
    // even when capHeight does not.
    const qreal capPoints = cap / *scale;
    painter.save();
    // Smoothing could blend the stretched row with the cap rows beside it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(QRectF(rect.left(), rect.top(), rect.width(), capPoints), picture,
                       QRectF(0, 0, width, cap));
    painter.drawPixmap(
        QRectF(rect.left(), rect.top() + capPoints, rect.width(), rect.height() - 2 * capPoints), picture,
        QRectF(0, cap, width, 1));
    painter.drawPixmap(QRectF(rect.left(), rect.bottom() - capPoints, rect.width(), capPoints), picture,
                       QRectF(0, cap + 1, width, cap));
    painter.restore();
}

void paintCachedSurface(QPainter& painter, const QRectF& rect, QStringView kind, const ThemeContext& theme,
                        int state, const std::function<void(QPainter&, const QRectF&)>& paint,
                        qreal capHeight) {
    // Surfaces of one kind and size that differ in anything but these values, such as a corner
    // radius, need another kind or state, or one picture is shown for both.
    PictureKey key(kind);
    key << qint64(theme.preset()) << qint64(theme.environment.scheme) << theme.color(theme.tokens.accent)
        << qint64(state);
    if (capHeight > 0)
        paintCachedBandedPicture(painter, rect, capHeight, key, paint);
    else
        paintCachedPicture(painter, rect, key, paint);
}

} // namespace tavrine
