/*
 * Places an image in a frame at its own proportions and paints it there, clipped, smoothed and
 * faded as its placement asks.
 */
#include "ui/theme/BitmapLayer.h"

#include <QPainter>

#include <algorithm>

namespace tavrine {

// A 100 by 50 image in a 200 by 200 frame has ratios 2 and 4: fit takes 2, giving 200 by 100 with
// 50 free above and below; otherwise 4 gives 400 by 200, overhanging 100 at each side.
QRectF scaledImageRect(const QSizeF& imageSize, const QRectF& frame, BitmapScaling scaling,
                       Qt::Alignment alignment) {
    if (imageSize.isEmpty() || frame.isEmpty())
        return {};
    const qreal horizontal = frame.width() / imageSize.width();
    const qreal vertical = frame.height() / imageSize.height();
    const qreal scale =
        scaling == BitmapScaling::fit ? std::min(horizontal, vertical) : std::max(horizontal, vertical);
    const QSizeF size = imageSize * scale;
    qreal x = frame.left() + (frame.width() - size.width()) / 2;
    qreal y = frame.top() + (frame.height() - size.height()) / 2;
    // An axis without an alignment flag stays centred.
    if (alignment & Qt::AlignLeft)
        x = frame.left();
    else if (alignment & Qt::AlignRight)
        x = frame.right() - size.width();
    if (alignment & Qt::AlignTop)
        y = frame.top();
    else if (alignment & Qt::AlignBottom)
        y = frame.bottom() - size.height();
    return {QPointF(x, y), size};
}

void drawBitmap(QPainter& painter, const QImage& image, const QRectF& frame,
                const BitmapPlacement& placement) {
    if (image.isNull() || frame.isEmpty() || placement.opacity <= 0)
        return;
    const QRectF target =
        scaledImageRect(image.deviceIndependentSize(), frame, placement.scaling, placement.alignment);
    painter.save();
    // Only a filling image can overhang the frame. Intersecting keeps the caller's own clip.
    if (placement.scaling == BitmapScaling::fill)
        painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !placement.pixelated);
    // Multiplied, so a layer inside a half-faded painter fades further.
    painter.setOpacity(painter.opacity() * placement.opacity);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace tavrine
