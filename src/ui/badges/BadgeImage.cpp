/*
 * Turns an image file into a square, transparent-padded picture and keeps the results in one cache
 * shared by all callers. Both loads and paint go through render, which looks at the file's details
 * on each call and decodes only when no entry matches. The mutex covers lookup, decoding and
 * insertion, so two callers cannot decode the same entry at once.
 */
#include "ui/badges/BadgeImage.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tavrine::BadgeImage {
namespace {

QMutex mutex;

// The file's identity: its path, modification time and size, so an edited file is read again.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    // An empty key makes render return early and store nothing, so a file that turns up later is
    // found on the next call.
    if (!info.isFile())
        return {};
    return path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' +
           QString::number(info.size());
}

QImage renderFile(const QString& path, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (path.endsWith(u".svg"_qs, Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        QSizeF size = renderer.defaultSize();
        // A drawing without a usable default size is treated as square, since an empty size could
        // not be scaled to the frame.
        if (size.isEmpty())
            size = QSizeF(1, 1);
        // A 48 by 24 drawing in 36 pixels becomes 36 by 18 and is then placed 9 pixels down.
        size.scale(pixels, pixels, Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter,
                        QRectF(QPointF((pixels - size.width()) / 2, (pixels - size.height()) / 2), size));
        return image;
    }
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways is drawn upright.
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};
    const QImage scaled = decoded.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage(QPointF((pixels - scaled.width()) / 2.0, (pixels - scaled.height()) / 2.0), scaled);
    return image;
}

} // namespace

QImage render(const QString& path, qreal side, qreal devicePixelRatio, const QColor& tint) {
    const QString file = fileKey(path);
    if (file.isEmpty() || side <= 0)
        return {};
    // A side of 24 at a ratio of 1.5 gives 36 pixels; the lower bound keeps a tiny side from
    // rounding to an empty image.
    const int pixels = std::max(1, int(std::lround(side * devicePixelRatio)));
    const QString key = file + u'|' + QString::number(pixels) + u'|' +
                        (tint.isValid() ? QString::number(tint.rgba(), 16) : QString());
    static QCache<QString, QImage> images(256);
    QMutexLocker lock(&mutex);
    if (const QImage* cached = images.object(key))
        return *cached;
    QImage image = renderFile(path, pixels);
    if (!image.isNull() && tint.isValid()) {
        QPainter painter(&image);
        // Source-in keeps the alpha already in the image and replaces its colour with the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this copy. A null result is stored too, so a file that does not decode is not
    // tried again at each paint until it changes.
    images.insert(key, new QImage(image));
    return image;
}

bool loads(const QString& path) {
    return !render(path, 16, 1).isNull();
}

bool paint(QPainter& painter, const QRectF& rect, const QString& path, const QColor& tint) {
    const qreal side = std::min(rect.width(), rect.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = render(path, side, ratio, tint);
    if (image.isNull())
        return false;
    painter.drawImage(QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), image);
    return true;
}

} // namespace tavrine::BadgeImage
