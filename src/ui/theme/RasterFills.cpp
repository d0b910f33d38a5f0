/*
 * Draws a whole picture in one pool job and returns it once that job has ended.
 */
#include "ui/theme/RasterFills.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace tavrine::RasterFills {

QImage paintPicture(QSize pixels, qreal ratio, const std::function<void(QPainter&)>& paint) {
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const auto draw = [&] {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    // Waiting here for another pool thread could deadlock once every thread of the pool waits so,
    // hence a pool thread draws in place.
    if (pool->contains(QThread::currentThread())) {
        draw();
        return picture;
    }
    QSemaphore drawn;
    pool->start([&] {
        draw();
        drawn.release();
    });
    drawn.acquire();
    return picture;
}

} // namespace tavrine::RasterFills
