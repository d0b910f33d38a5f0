// The medieval archive rail and the sakura branch: silhouettes on a transparent ground.

#include "Generators.h"
#include "Noise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace assets {
namespace {

const QColor ink(62, 32, 12);
const QColor inkLight(112, 64, 26);
const QColor gilt(214, 160, 72);

// `spine` is the upright book in image coordinates. The origin moves to its lower left corner, so
// the book turns about its foot and a positive `tilt` leans it to the right. The save and restore
// keep the transform, pen and brush from reaching the next item.
void drawBook(QPainter& painter, QRectF spine, double tilt, Random& random) {
    painter.save();
    painter.translate(spine.bottomLeft());
    painter.rotate(tilt);
    const QRectF local(0, -spine.height(), spine.width(), spine.height());
    QPainterPath body;
    body.addRoundedRect(local, 1.5, 1.5);
    painter.fillPath(body, ink);
    // Bands across the spine, and sometimes a label.
    painter.setPen(Qt::NoPen);
    painter.setBrush(inkLight);
    const int bands = 2 + random.below(2);
    for (int band = 0; band < bands; ++band) {
        // Spreads the bands from 12% to 88% of the height: three fall at 0.12, 0.5 and 0.88, two
        // at the ends only. The `max` avoids a division by zero should the count ever be 1.
        const double y = local.top() + local.height() * (0.12 + 0.76 * band / std::max(1, bands - 1));
        painter.drawRect(QRectF(local.left() + 1.5, y - 1, local.width() - 3, 2));
    }
    if (random.next() < 0.5) {
        painter.setBrush(gilt);
        // The label covers 40% to 54% of the height, so it has to follow the bands to lie over the
        // middle one when there are three.
        painter.drawRect(QRectF(local.left() + local.width() * 0.25, local.top() + local.height() * 0.4,
                                local.width() * 0.5, local.height() * 0.14));
    }
    painter.restore();
}

// `height` is the wax alone. The candle's foot is 13 above `baseY` and the glow reaches 19 above
// the wax, so a candle of 30 takes 62 pixels in total.
void drawCandle(QPainter& painter, double x, double baseY, double height) {
    // Holder, candle, wax drip and flame.
    QPainterPath holder;
    holder.moveTo(x - 11, baseY);
    holder.quadTo(x, baseY - 7, x + 11, baseY);
    holder.closeSubpath();
    painter.fillPath(holder, ink);
    painter.fillRect(QRectF(x - 2, baseY - 10, 4, 6), ink);
    painter.fillRect(QRectF(x - 7, baseY - 13, 14, 3), ink);
    const QRectF candle(x - 4, baseY - 13 - height, 8, height);
    painter.fillRect(candle, inkLight);
    painter.fillRect(QRectF(candle.left(), candle.top(), 3, height * 0.4), ink);
    painter.fillRect(QRectF(x - 0.6, candle.top() - 4, 1.2, 4), ink);
    // The gradient fades to zero alpha at the same radius of 10 as the circle it fills, so the
    // glow has no visible rim. It comes before the flame, which stays opaque on top.
    QRadialGradient glow(QPointF(x, candle.top() - 9), 10);
    glow.setColorAt(0, QColor(255, 214, 120, 200));
    glow.setColorAt(1, QColor(255, 190, 90, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(x, candle.top() - 9), 10, 10);
    QPainterPath flame;
    flame.moveTo(x, candle.top() - 16);
    flame.cubicTo(x + 4, candle.top() - 9, x + 3, candle.top() - 4, x, candle.top() - 3);
    flame.cubicTo(x - 3, candle.top() - 4, x - 4, candle.top() - 9, x, candle.top() - 16);
    painter.fillPath(flame, QColor(250, 196, 92));
}

// The roll is built around the origin and then moved and turned, so `angle` pivots about the
// middle, where the gilt tie sits.
void drawScroll(QPainter& painter, QPointF centre, double length, double radius, double angle) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    QPainterPath roll;
    roll.addRoundedRect(QRectF(-length / 2, -radius, length, radius * 2), radius, radius);
    painter.fillPath(roll, ink);
    painter.setPen(QPen(inkLight, 1.2));
    painter.drawEllipse(QPointF(length / 2 - radius * 0.6, 0), radius * 0.55, radius * 0.8);
    painter.fillRect(QRectF(-2, -radius, 4, radius * 2), gilt);
    painter.restore();
}

void drawQuill(QPainter& painter, double x, double baseY) {
    // An inkpot with a quill leaning out of it.
    QPainterPath pot;
    pot.moveTo(x - 12, baseY);
    pot.lineTo(x + 12, baseY);
    pot.quadTo(x + 14, baseY - 14, x + 6, baseY - 16);
    pot.lineTo(x - 6, baseY - 16);
    pot.quadTo(x - 14, baseY - 14, x - 12, baseY);
    painter.fillPath(pot, ink);
    painter.fillRect(QRectF(x - 7, baseY - 20, 14, 4), ink);
    QPainterPath quill;
    // The tip lies within the pot's neck, which spans baseY - 20 to baseY - 16, so the quill
    // appears to come out of the opening.
    const QPointF tip(x - 2, baseY - 18);
    quill.moveTo(tip);
    // One curve runs out to the feather's end at (x + 40, baseY - 78) and the next returns lower
    // down, giving a blade that narrows at both ends. The lighter shaft is drawn over it.
    quill.cubicTo(x + 10, baseY - 40, x + 26, baseY - 62, x + 40, baseY - 78);
    quill.cubicTo(x + 30, baseY - 58, x + 22, baseY - 44, x + 4, baseY - 24);
    quill.closeSubpath();
    painter.fillPath(quill, ink);
    painter.setPen(QPen(inkLight, 1));
    painter.drawLine(tip, QPointF(x + 36, baseY - 72));
}

} // namespace

// Fills the shelf from left to right with randomly chosen items, `x` being the next free position.
// The fixed seed makes the row repeatable, but all choices share one sequence, so an extra draw
// anywhere changes everything after it.
QImage medievalArchiveRail() {
    const int width = 1040, height = 88;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(3);
    const double shelf = height - 6;
    // The shelf board runs the whole width, with brackets.
    painter.fillRect(QRectF(0, shelf, width, 6), ink);
    painter.fillRect(QRectF(0, shelf, width, 1.5), inkLight);
    for (double x = 60; x < width; x += 240) {
        QPainterPath bracket;
        bracket.moveTo(x, shelf + 6);
        bracket.lineTo(x + 10, shelf + 6);
        bracket.lineTo(x, height);
        bracket.closeSubpath();
        painter.fillPath(bracket, ink);
    }
    double x = 8;
    // Every pass moves `x` forward, the book branch by at least 4 even when no book fits any more,
    // so the loop ends.
    while (x < width - 8) {
        const double pick = random.next();
        // One draw selects the item: 8% candle, 6% scrolls, 3% quill, otherwise books. The limits
        // on `x` keep wide items off the right edge; a pick that fails its limit falls through to
        // the books.
        if (pick < 0.08 && x < width - 60) {
            drawCandle(painter, x + 14, shelf, random.range(18, 30));
            x += 32;
        } else if (pick < 0.14 && x < width - 80) {
            drawScroll(painter, QPointF(x + 30, shelf - 8), 56, 7, 0);
            drawScroll(painter, QPointF(x + 30, shelf - 22), 50, 6.5, -4);
            x += 66;
        } else if (pick < 0.17 && x < width - 70) {
            drawQuill(painter, x + 16, shelf);
            // The quill's drawing spans roughly x + 2 to x + 56 once its own offset of 16 is
            // added, so a smaller advance would let the next item run into the feather.
            x += 56;
        } else {
            // A run of books.
            const int run = 3 + random.below(6);
            for (int book = 0; book < run && x < width - 14; ++book) {
                const double bookWidth = random.range(8, 15);
                const double bookHeight = random.range(38, 70);
                // Only the last book of a run may lean, so it has no neighbour of its own run to
                // cut into. At 16 degrees a book 15 wide dips about 4 pixels at its right corner,
                // which stays within the 6-pixel board.
                const double tilt = (book == run - 1 && random.next() < 0.4) ? random.range(6, 16) : 0;
                drawBook(painter, QRectF(x, shelf - bookHeight, bookWidth, bookHeight), tilt, random);
                x += bookWidth + (tilt > 0 ? 10 : 1);
            }
            x += random.range(4, 12);
        }
    }
    return image;
}

namespace {

// A branch from `start` in direction `angle`, tapering from `width`, with twigs and blossoms.
struct BranchPainter {
    QPainter& painter;
    Random& random;
    QVector<QPointF> blossoms;
    QVector<QPointF> buds;

    // Draws the wood at once but only collects the flower positions, so the caller can paint
    // blossoms over the finished branches. Angles are in radians with y pointing down: 3.0 heads
    // left and slightly downward.
    void branch(QPointF start, double angle, double length, double width, int depth) {
        QPointF point = start;
        // Segments are about 14 pixels long, with at least four per branch: a length of 620 gives
        // 44 steps, a length of 40 gives four steps of 10.
        const int steps = std::max(4, int(length / 14));
        const double step = length / steps;
        for (int i = 0; i < steps; ++i) {
            // The change adds to the previous direction, so the branch wanders in a curve instead
            // of jittering about a straight line.
            angle += random.range(-0.22, 0.22);
            const QPointF next = point + QPointF(std::cos(angle) * step, std::sin(angle) * step);
            // The width falls towards a quarter of its start: a branch of 16 ends at about 4.3
            // after 44 steps.
            const double w = width * (1 - 0.75 * double(i) / steps);
            painter.setPen(QPen(QColor(88, 48, 56), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(point, next);
            // Twigs start at the third segment and stop at depth 3, which bounds the recursion.
            // They are at most half as long as their parent and start at 60% of its width at that
            // point.
            if (depth < 3 && i > 1 && random.next() < 0.28) {
                const double side = random.next() < 0.5 ? -1 : 1;
                branch(next, angle + side * random.range(0.5, 0.9), length * random.range(0.3, 0.5), w * 0.6,
                       depth + 1);
            }
            if (i > steps / 3 && random.next() < 0.35)
                blossoms << next + QPointF(random.range(-8, 8), random.range(-8, 8));
            point = next;
        }
        // Twigs end in a bud, while a branch started at depth 0 ends in an open blossom.
        if (depth > 0)
            buds << point;
        else
            blossoms << point;
    }
};

// `open` changes only the petals' middle colour; the size comes from `radius`. As the five petals
// repeat every 72 degrees, a `rotation` between 0 and 72 covers every distinct position.
void drawBlossom(QPainter& painter, QPointF centre, double radius, double rotation, bool open) {
    painter.save();
    painter.translate(centre);
    painter.rotate(rotation);
    const QColor petal = open ? QColor(248, 186, 208) : QColor(240, 160, 190);
    const QColor edge(252, 220, 232);
    for (int i = 0; i < 5; ++i) {
        painter.save();
        painter.rotate(i * 72);
        QPainterPath shape;
        // A petal with the small notch of a cherry blossom at its tip.
        shape.moveTo(0, 0);
        shape.cubicTo(-radius * 0.55, -radius * 0.3, -radius * 0.6, -radius * 0.95, -radius * 0.16, -radius);
        // The notch dips from the full radius to 0.86 of it, about 2 pixels on a blossom of radius
        // 14.
        shape.lineTo(0, -radius * 0.86);
        shape.lineTo(radius * 0.16, -radius);
        shape.cubicTo(radius * 0.6, -radius * 0.95, radius * 0.55, -radius * 0.3, 0, 0);
        // The gradient is in the petal's own coordinates, so it turns with the petal and stays
        // darkest at the flower's centre.
        QLinearGradient gradient(0, 0, 0, -radius);
        gradient.setColorAt(0, QColor(226, 112, 150));
        gradient.setColorAt(0.35, petal);
        gradient.setColorAt(1, edge);
        painter.fillPath(shape, gradient);
        painter.restore();
    }
    painter.setPen(QPen(QColor(196, 70, 110), 0.9));
    for (int i = 0; i < 8; ++i) {
        // 0.785 is close to an eighth of a turn in radians, which spreads the eight stamens
        // evenly.
        const double a = i * 0.785 + 0.3;
        const QPointF tip(std::cos(a) * radius * 0.42, std::sin(a) * radius * 0.42);
        painter.drawLine(QPointF(0, 0), tip);
        painter.setBrush(QColor(236, 178, 72));
        painter.drawEllipse(tip, 1.1, 1.1);
    }
    painter.restore();
}

} // namespace

QImage sakuraBranch() {
    const int width = 860, height = 400;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(17);
    BranchPainter branches{painter, random, {}, {}};
    // The branch enters from the top-right corner and reaches left and down.
    branches.branch(QPointF(width + 10, 30), 3.0, 620, 16, 0);
    // Starting at depth 1 gives this thinner branch a bud at its end and one level of twigs fewer
    // than the main one.
    branches.branch(QPointF(width + 10, 120), 2.75, 360, 10, 1);
    // Buds go first so that open blossoms lie over them where they meet.
    for (const QPointF& bud : branches.buds)
        drawBlossom(painter, bud, random.range(6, 9), random.range(0, 72), false);
    for (const QPointF& blossom : branches.blossoms)
        drawBlossom(painter, blossom, random.range(11, 17), random.range(0, 72), true);
    // Loose petals drifting below the branch.
    for (int i = 0; i < 26; ++i) {
        painter.save();
        // Centres stay between rows 180 and 390. A petal reaches 6 pixels from its centre, so none
        // is cut off by the border.
        painter.translate(random.range(40, width - 40), random.range(height * 0.45, height - 10));
        painter.rotate(random.range(0, 360));
        QPainterPath petal;
        petal.addEllipse(QRectF(-3.5, -6, 7, 12));
        painter.fillPath(petal, QColor(244, 170, 196, int(random.range(150, 230))));
        painter.restore();
    }
    return image;
}

} // namespace assets
