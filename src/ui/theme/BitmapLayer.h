#pragma once

// Drawing a theme bitmap into a frame: scaled to fit inside it or to fill it (aspect ratio kept,
// the overflow clipped), aligned within the frame, with interpolation off for pixel art.

#include <QImage>
#include <QRectF>

class QPainter;

namespace tavrine {

enum class BitmapScaling { fit, fill };

struct BitmapPlacement {
    BitmapScaling scaling = BitmapScaling::fill;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool pixelated = false;
    qreal opacity = 1;
};

// Where an image of `imageSize` lands in `frame`.
QRectF scaledImageRect(const QSizeF& imageSize, const QRectF& frame, BitmapScaling scaling,
                       Qt::Alignment alignment = Qt::AlignCenter);

void drawBitmap(QPainter& painter, const QImage& image, const QRectF& frame,
                const BitmapPlacement& placement);

} // namespace tavrine
