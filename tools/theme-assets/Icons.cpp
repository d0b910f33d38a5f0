// The application icon (a stack of entry cards under a magnifier, on a deep blue tile) and the
// tray icon's glyph of the same motif.

#include "Generators.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace assets {
namespace {

// A rounded square with eased corners, like the continuous corners the interface draws.
QPainterPath tile(double size) {
    QPainterPath path;
    // The margin and corner radius are fractions of the size, so the shape scales freely: at 256
    // the tile starts at 15.36, is 225.28 wide and has corners of radius 51.2.
    const double inset = size * 0.06;
    path.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.2, size * 0.2);
    return path;
}

// Coordinates are on a 32-unit grid, with the front card at (6, 7), 15 by 11 units. In outline
// mode only `front` and `penWidth` matter; in filled mode `penWidth` is ignored. The painter's
// pen, and in outline mode its brush, stay changed afterwards.
void drawCards(QPainter& painter, double size, const QColor& front, const QColor& back, const QColor& lines,
               bool outlinedOnly, double penWidth) {
    const double unit = size / 32.0;
    // Counting down paints the rearmost card first, so the front card covers the others. Each step
    // back moves a card 2.2 units right and down: card 2 starts at (10.4, 11.4).
    for (int card = 2; card >= 0; --card) {
        const QRectF rect(unit * (6 + card * 2.2), unit * (7 + card * 2.2), unit * 15, unit * 11);
        QPainterPath shape;
        shape.addRoundedRect(rect, unit * 2, unit * 2);
        if (outlinedOnly) {
            painter.setPen(QPen(front, penWidth));
            painter.setBrush(Qt::NoBrush);
            if (card == 0)
                painter.drawPath(shape);
            else {
                // Only the edges that show behind the front card.
                painter.drawLine(QPointF(rect.left() + unit * 2, rect.top()),
                                 QPointF(rect.right() - unit * 2, rect.top()));
                painter.drawLine(QPointF(rect.right(), rect.top() + unit * 2),
                                 QPointF(rect.right(), rect.bottom() - unit * 2));
            }
            continue;
        }
        painter.fillPath(shape, card == 0 ? front : back);
        // Only the front card carries marks: a chevron with its point at (11.5, 12.5) units and a
        // short stroke to the right of its foot.
        if (card == 0) {
            painter.setPen(QPen(lines, unit * 1.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(rect.left() + unit * 2.5, rect.top() + unit * 3.5),
                             QPointF(rect.left() + unit * 5.5, rect.top() + unit * 5.5));
            painter.drawLine(QPointF(rect.left() + unit * 5.5, rect.top() + unit * 5.5),
                             QPointF(rect.left() + unit * 2.5, rect.top() + unit * 7.5));
            painter.drawLine(QPointF(rect.left() + unit * 7, rect.top() + unit * 7.5),
                             QPointF(rect.left() + unit * 11, rect.top() + unit * 7.5));
        }
    }
}

// Uses the same 32-unit grid as drawCards. The centre (19.5, 18.5) is repeated in trayIcon, which
// clears a disc there first, so the two must move together.
void drawMagnifier(QPainter& painter, double size, const QColor& ring, const QColor& glass,
                   double ringWidth) {
    const double unit = size / 32.0;
    const QPointF centre(unit * 19.5, unit * 18.5);
    const double radius = unit * 5;
    painter.setBrush(glass);
    painter.setPen(QPen(ring, ringWidth));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(ring, ringWidth * 1.35, Qt::SolidLine, Qt::RoundCap));
    // The handle runs along the diagonal. An offset of 0.72 radius on both axes is about 1.02
    // radii from the centre, so it starts on the ring and leaves the glass clear.
    painter.drawLine(centre + QPointF(radius * 0.72, radius * 0.72),
                     centre + QPointF(radius * 1.6, radius * 1.6));
}

} // namespace

QImage applicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = tile(size);
    QLinearGradient background(0, 0, size, size);
    background.setColorAt(0, QColor(40, 64, 150));
    background.setColorAt(0.55, QColor(24, 44, 110));
    background.setColorAt(1, QColor(18, 104, 132));
    painter.fillPath(shape, background);
    QLinearGradient sheen(0, 0, 0, size);
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);
    // This outline relies on the painter still having no brush, because drawPath also fills with
    // the current one. fillPath leaves the brush alone, but drawMagnifier sets it, so the outline
    // comes first.
    painter.setPen(QPen(QColor(255, 255, 255, 40), size / 128.0));
    painter.drawPath(shape);
    drawCards(painter, size, QColor(248, 250, 255), QColor(170, 196, 240), QColor(40, 64, 150), false, 0);
    // Drawn last, with glass of alpha 70, so the cards stay visible through the lens.
    drawMagnifier(painter, size, QColor(255, 196, 72), QColor(255, 255, 255, 70), size / 22.0);
    return image;
}

QImage trayIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A template: only the shape counts; the tray sets it in white on a badge.
    const QColor ink(255, 255, 255);
    // The stroke scales with the icon, about 2.3 pixels at size 32, but stops at one pixel for
    // sizes of 14 and below.
    const double pen = std::max(1.0, size / 14.0);
    drawCards(painter, size, ink, ink, ink, true, pen);
    // The magnifier cuts its own space out of the cards so the two read apart at small sizes.
    const double unit = size / 32.0;
    // Clear mode makes the covered pixels transparent whatever the brush colour; the brush only
    // has to be solid. This needs the alpha channel of the image's format.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // At size 32 the ring's outer edge lies about 6.4 units from the centre, so a radius of 7.2
    // leaves a gap of roughly 0.8 units.
    painter.drawEllipse(QPointF(unit * 19.5, unit * 18.5), unit * 7.2, unit * 7.2);
    // Without this switch back, the magnifier would erase pixels too.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawMagnifier(painter, size, ink, Qt::transparent, pen * 1.2);
    return image;
}

} // namespace assets
