/*
 * Paints theme decorations straight onto the caller's painter, inside or slightly past the
 * rectangle it is given. Sprites come from ThemeAsset and go through drawBitmap(), and a missing
 * one is skipped. The moving parts are functions of a time passed in, so the same time gives the
 * same picture: medievalFlicker() feeds medievalGlowOpacity(), and fallingPetals() feeds
 * paintFallingPetals(). Glows and petals are rendered once into small caches keyed by device pixel
 * ratio, which leaves a frame with image copies to do.
 */
#include "ui/theme/PanelOverlays.h"

#include "core/appearance/AppearanceColor.h"
#include "ui/theme/BitmapLayer.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeAsset.h"
#include "ui/theme/ThemeGeometry.h"

#include <QCache>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tavrine {
namespace {

// x minus x truncated toward zero.
double fraction(double x) {
    return x - std::trunc(x);
}

QColor namedColor(SystemColor color, double alpha) {
    // The ambient overlays belong to light themes, whose scheme is always light.
    return toQColor(AppearanceColor::system(color, alpha),
                    ColorEnvironment{ColorScheme::light, std::nullopt});
}

// A glow at full strength, drawn once per device pixel ratio; each frame draws it at the
// flicker's opacity (the gradient's alpha scales linearly with it).
const QImage& glowImage(qreal ratio) {
    // Each image costs 1, so four ratios are kept. The cache owns them: a returned reference holds
    // until a later insert evicts its image.
    static QCache<qreal, QImage> images(4);
    if (QImage* cached = images.object(ratio))
        return *cached;
    // Rounded up so that a fractional ratio does not cut the edge: 84 at 1.1 is 92.4, hence 93
    // pixels.
    const int pixels = int(std::ceil(84 * ratio));
    auto* image = new QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter painter(image);
        // Scaled by hand while the image's own ratio is still 1. With the ratio set before
        // painting, QPainter would apply it as well and the glow would be scaled twice.
        painter.scale(ratio, ratio);
        const QPointF centre(42, 42);
        QRadialGradient gradient(centre, 42);
        // From orange at the start radius 2 to clear at the end radius 42.
        const QColor orange = namedColor(SystemColor::orange, 1);
        gradient.setColorAt(2.0 / 42.0, orange);
        gradient.setColorAt(0, orange);
        gradient.setColorAt(1, withOpacity(orange, 0));
        painter.fillRect(QRectF(0, 0, 84, 84), gradient);
    }
    image->setDevicePixelRatio(ratio);
    images.insert(ratio, image);
    return *image;
}

// One petal, a 7 by 12 capsule, drawn once per colour, ratio and turn (in steps of 5 degrees, finer
// than a 12-point petal shows), so a frame only copies small images.
constexpr int petalTurnSteps = 72;

const QImage& petalImage(bool pink, int turn, qreal ratio) {
    // Two colours in 72 turns make 144 images per ratio, so the 288 places hold full sets for two
    // ratios, such as two screens.
    static QCache<QString, QImage> images(4 * petalTurnSteps);
    const QString key = QString::number(pink) + u'|' + QString::number(turn) + u'|' + QString::number(ratio);
    if (QImage* cached = images.object(key))
        return *cached;
    // The capsule reaches 6 from its centre at most, so a 14-point square holds it at any turn
    // with a point to spare for the smoothed edge.
    const int pixels = int(std::ceil(14 * ratio));
    auto* image = new QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(7, 7);
        painter.rotate(turn * 360.0 / petalTurnSteps);
        const QColor color = pink ? namedColor(SystemColor::pink, 0.3) : srgb(0.72, 0.18, 0.35, 0.22);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(-3.5, -6, 7, 12), 3.5, 3.5);
        painter.fillPath(capsule, color);
    }
    image->setDevicePixelRatio(ratio);
    images.insert(key, image);
    return *image;
}

qreal ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

double ambientClockSeconds() {
    // 978307200: seconds from 1970 to 2001-01-01T00:00:00Z.
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0;
}

void paintPixelRPGTrimOverlay(QPainter& painter, const QRectF& rect) {
    const QImage trim = ThemeAsset::cached(u"ThemeTextures/pixel-rpg-trim.png");
    if (trim.isNull())
        return;
    const QRectF frame(rect.left(), rect.bottom() - 18, rect.width(), 18);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Turned half a turn about the strip's centre: the strip's top edge becomes the panel's bottom.
    painter.translate(frame.center());
    painter.rotate(180);
    painter.translate(-frame.center());
    drawBitmap(painter, trim, frame, {BitmapScaling::fill, Qt::AlignCenter, true, 0.9});
    painter.restore();
}

void paintMedievalScrollEdgeOverlay(QPainter& painter, const QRectF& rect) {
    // The rolled edges: a dark-to-gilt-to-clear gradient 24 wide at each side, mirrored on the right.
    const std::array<QColor, 3> edge{srgb(0.24, 0.11, 0.03, 0.52), srgb(0.94, 0.72, 0.37, 0.34),
                                     srgb(0.94, 0.72, 0.37, 0)};
    // Mirroring swaps the gradient's ends and leaves the strip in place, so the dark end lies on
    // the outer side at both edges.
    auto paintEdge = [&](qreal x, bool mirrored) {
        const QRectF strip(x, rect.top(), 24, rect.height());
        QLinearGradient gradient(mirrored ? strip.topRight() : strip.topLeft(),
                                 mirrored ? strip.topLeft() : strip.topRight());
        gradient.setColorAt(0, edge[0]);
        gradient.setColorAt(0.5, edge[1]);
        gradient.setColorAt(1, edge[2]);
        painter.fillRect(strip, gradient);
    };
    paintEdge(rect.left(), false);
    paintEdge(rect.right() - 24, true);

    // The rules: a dark line 2 high with a gilt line 1 high under it, at the top and the bottom.
    auto paintRule = [&](qreal top) {
        painter.fillRect(QRectF(rect.left(), top, rect.width(), 2), srgb(0.3, 0.14, 0.04, 0.42));
        // Half a point of background stays between the lines: dark from 0 to 2 below `top`, gilt
        // from 2.5 to 3.5.
        painter.fillRect(QRectF(rect.left(), top + 0.5 + 2, rect.width(), 1), srgb(0.93, 0.68, 0.3, 0.32));
    };
    paintRule(rect.top());
    paintRule(rect.bottom() - 2);

    // A panel exactly at the minimum width gets no crest.
    if (rect.width() > ThemeGeometry::medievalCrestMinimumWidth) {
        const qreal side = SymbolRegistry::symbolSide(13);
        SymbolRegistry::paint(painter, QRectF(rect.center().x() - side / 2, rect.top() + 5, side, side),
                              u"shield.lefthalf.filled", SymbolWeight::bold, srgb(0.45, 0.17, 0.08, 0.48));
    }
}

double medievalFlicker(double t, bool animated) {
    // Maps the sine's -1 to 1 onto 0 to 1; one cycle takes 2π / 2.6, about 2.4 seconds.
    return animated ? (std::sin(t * 2.6) + 1) * 0.5 : stillMedievalFlicker;
}

double medievalGlowOpacity(double flicker) {
    // Runs from 0.06 to 0.11; the still flicker of 0.45 gives 0.0825.
    return 0.06 + 0.05 * flicker;
}

std::array<QPointF, 2> medievalGlowCentres(const QRectF& rect) {
    // The glow's radius is 42, so it runs 20 past the bottom edge. In a panel 500 wide the centres
    // lie 60 and 440 from the left.
    const qreal y = rect.bottom() - 22;
    return {QPointF(rect.left() + 0.12 * rect.width(), y), QPointF(rect.left() + 0.88 * rect.width(), y)};
}

void paintMedievalArchiveSprite(QPainter& painter, const QRectF& rect) {
    const QImage sprite = ThemeAsset::cached(u"ThemeSprites/medieval-archive-rail.png");
    if (sprite.isNull())
        return;
    const qreal width = 0.92 * rect.width();
    // Full height but shifted down by 2, so the bottom-aligned sprite ends 2 below the panel's
    // edge.
    const QRectF frame(rect.center().x() - width / 2, rect.top() + 2, width, rect.height());
    drawBitmap(painter, sprite, frame, {BitmapScaling::fit, Qt::AlignHCenter | Qt::AlignBottom, false, 0.24});
}

void paintMedievalArchiveGlows(QPainter& painter, const QRectF& rect, double flicker) {
    const QImage& glow = glowImage(ratioOf(painter));
    painter.save();
    // Multiplied into the painter's present opacity, so a fade set by the caller still applies.
    painter.setOpacity(painter.opacity() * medievalGlowOpacity(flicker));
    for (const QPointF& centre : medievalGlowCentres(rect))
        painter.drawImage(QRectF(centre - QPointF(42, 42), QSizeF(84, 84)), glow);
    painter.restore();
}

void paintSakuraBranchSprite(QPainter& painter, const QRectF& rect) {
    const QImage sprite = ThemeAsset::cached(u"ThemeSprites/sakura-branch-petals.png");
    if (sprite.isNull())
        return;
    // The cap takes over at widths above about 796. In a panel 1000 wide the frame is 430 wide and
    // starts at 592, its right end 22 past the edge.
    const qreal width = std::min(0.54 * rect.width(), qreal(430));
    const QRectF frame(rect.right() - width + 22, rect.top() - 12, width, rect.height());
    drawBitmap(painter, sprite, frame, {BitmapScaling::fit, Qt::AlignRight | Qt::AlignTop, false, 0.14});
}

std::array<Petal, petalCount> fallingPetals(const QSizeF& size, double t, bool animated) {
    const double time = animated ? t : 0;
    std::array<Petal, petalCount> petals;
    for (int n = 0; n < petalCount; ++n) {
        // 37 and 101 share no factor, so the twelve phases all differ and look scattered: 0, 37,
        // 74, 10, 47 and so on, over 101.
        const double k = double((n * 37) % 101) / 101.0;
        // The share of the fall done, restarting every 7 to 11 seconds depending on the petal. It
        // needs a time of zero or more: a negative sum keeps its sign and would put the petal
        // above the top.
        const double f = fraction(time / double((n % 5) + 7) + k);
        // Drifts sideways by 0.24 of the width per fall. The remainder stays under 0.84, so with
        // 0.08 added x keeps between 0.08 and 0.92 of the width. Petal 1 at time 0 has k = f =
        // 0.366 and d = 0.711, which puts it at 0.791 across and 0.366 down, turned by about 227
        // degrees.
        const double d = std::fmod(k * 1.7 + f * 0.24, 0.84);
        petals[size_t(n)] =
            Petal{QPointF((d + 0.08) * size.width(), f * size.height()), f * 540 + n * 29, n % 3 == 0};
    }
    return petals;
}

void paintFallingPetals(QPainter& painter, const QRectF& rect, double t, bool animated) {
    const qreal ratio = ratioOf(painter);
    for (const Petal& petal : fallingPetals(rect.size(), t, animated)) {
        const double turns = std::fmod(petal.rotationDegrees, 360.0) / 360.0 * petalTurnSteps;
        // The remainder comes after rounding because 358 degrees is 71.6 steps and rounds to 72,
        // which is turn 0 again and would otherwise be cached twice.
        const int turn = int(std::lround(turns)) % petalTurnSteps;
        // On whole device pixels, so each petal is a plain copy.
        const QPointF centre = rect.topLeft() + petal.centre;
        // The 7 is half the petal image's side. At ratio 1.5 an origin of 10.2 is 15.3 device
        // pixels, rounded to 15 and so drawn at 10.
        const QPointF origin(std::round((centre.x() - 7) * ratio) / ratio,
                             std::round((centre.y() - 7) * ratio) / ratio);
        painter.drawImage(origin, petalImage(petal.pink, turn, ratio));
    }
}

} // namespace tavrine
