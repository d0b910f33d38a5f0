#include "ui/theme/Shadows.h"

#include "ui/theme/Shapes.h"

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace tavrine {
namespace {

// Room for the shadows of the panel, the detail overlay and the creator at a high scale.
constexpr qsizetype shadowCacheKilobytes = 24 * 1024;

// One pass of a running-sum box blur of `radius` pixels over one row or column of alpha values.
void boxBlurLine(uchar* data, int count, int stride, int radius, std::vector<int>& scratch) {
    if (radius <= 0 || count <= 0)
        return;
    scratch.assign(static_cast<size_t>(count), 0);
    const int window = 2 * radius + 1;
    int sum = 0;
    auto at = [&](int index) { return index < 0 || index >= count ? 0 : int(data[index * stride]); };
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<size_t>(i)] = sum / window;
        sum += at(i + radius + 1) - at(i - radius);
    }
    for (int i = 0; i < count; ++i)
        data[i * stride] = static_cast<uchar>(scratch[static_cast<size_t>(i)]);
}

// Three box blurs approximate a Gaussian of deviation sigma (the boxes' widths follow from sigma).
void gaussianBlurAlpha(QImage& alpha, qreal sigma) {
    if (sigma <= 0)
        return;
    const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1) / 2)));
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < alpha.height(); ++y)
            boxBlurLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
        for (int x = 0; x < alpha.width(); ++x)
            boxBlurLine(alpha.bits() + x, alpha.height(), int(alpha.bytesPerLine()), radius, scratch);
    }
}

// What a pre-rendered shadow depends on: hashed as numbers, since a paint of the panel asks for one.
struct ShadowKey {
    qreal width;
    qreal height;
    qreal cornerRadius;
    qreal blurRadius;
    QRgb color;
    qreal ratio;

    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

size_t qHash(const ShadowKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.width, key.height, key.cornerRadius, key.blurRadius, key.color, key.ratio);
}

} // namespace

qreal shadowMargin(qreal blurRadius) {
    return std::ceil(std::max(blurRadius, qreal(0)) * 1.5) + 1;
}

QImage renderRoundedRectShadow(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal blurRadius,
                               qreal devicePixelRatio) {
    const qreal margin = shadowMargin(blurRadius);
    const QSize pixels = ((size + QSizeF(2 * margin, 2 * margin)) * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius),
                         Qt::black);
    }
    gaussianBlurAlpha(alpha, blurRadius / 2 * devicePixelRatio);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.drawImage(0, 0, alpha);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), color);
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

void drawRoundedRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                           qreal blurRadius, QPointF offset) {
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal margin = shadowMargin(blurRadius);
    // Past its corners and their blur, a shadow is the same along each side: it is rendered for a
    // rectangle just large enough to hold its corners and stretched, so that a card of any size (a
    // detail is as tall as its entry) costs no more than a small one, and takes one cached image.
    const qreal corner = std::ceil(2 * cornerRadius + margin) + 1;
    const QSizeF drawn(std::min(rect.width(), 2 * corner + 1), std::min(rect.height(), 2 * corner + 1));
    // Bounded by their pixels, not their count: a card's shadow takes megabytes, and every size a
    // window is given makes another.
    static QCache<ShadowKey, QImage> images(shadowCacheKilobytes);
    const ShadowKey key{drawn.width(), drawn.height(), cornerRadius, blurRadius, color.rgba(), ratio};
    const QPointF at = rect.topLeft() + offset - QPointF(margin, margin);
    QImage* image = images.object(key);
    QImage uncached;
    if (!image) {
        QImage rendered = renderRoundedRectShadow(drawn, cornerRadius, color, blurRadius, ratio);
        const qsizetype cost = std::max<qsizetype>(1, rendered.sizeInBytes() / 1024);
        if (cost > images.maxCost()) {
            uncached = std::move(rendered);
            image = &uncached;
        } else {
            image = new QImage(std::move(rendered));
            images.insert(key, image, cost);
        }
    }
    if (drawn == rect.size()) {
        painter.drawImage(at, *image);
        return;
    }
    // Nine pieces: the corners as rendered, the sides and middle stretched from the rendered middle
    // row and column.
    const auto cuts = [&](qreal whole, qreal small) -> std::array<std::pair<qreal, qreal>, 3> {
        // Pairs of (where in the drawn shadow, where in the rendered one), in points, at each cut.
        const qreal outer = small + 2 * margin;
        if (whole == small)
            return {{{0, 0}, {outer, outer}, {outer, outer}}};
        const qreal first = margin + corner;
        return {{{0, 0}, {first, first}, {whole + 2 * margin - (outer - first - 1), first + 1}}};
    };
    const auto xs = cuts(rect.width(), drawn.width());
    const auto ys = cuts(rect.height(), drawn.height());
    const qreal outerWidth = rect.width() + 2 * margin;
    const qreal outerHeight = rect.height() + 2 * margin;
    const qreal sourceWidth = drawn.width() + 2 * margin;
    const qreal sourceHeight = drawn.height() + 2 * margin;
    // A piece's extent along one axis, in the drawn shadow and in the rendered one.
    struct Span {
        qreal target;
        qreal targetEnd;
        qreal source;
        qreal sourceEnd;
        bool isEmpty() const { return targetEnd <= target || sourceEnd <= source; }
    };
    const auto span = [](const std::array<std::pair<qreal, qreal>, 3>& cut, size_t piece, qreal targetEnd,
                         qreal sourceEnd) {
        const bool last = piece + 1 == cut.size();
        return Span{cut[piece].first, last ? targetEnd : cut[piece + 1].first, cut[piece].second,
                    last ? sourceEnd : cut[piece + 1].second};
    };
    for (size_t column = 0; column < 3; ++column) {
        const Span x = span(xs, column, outerWidth, sourceWidth);
        if (x.isEmpty())
            continue;
        for (size_t line = 0; line < 3; ++line) {
            const Span y = span(ys, line, outerHeight, sourceHeight);
            if (y.isEmpty())
                continue;
            painter.drawImage(
                QRectF(at + QPointF(x.target, y.target), at + QPointF(x.targetEnd, y.targetEnd)), *image,
                QRectF(QPointF(x.source, y.source) * ratio, QPointF(x.sourceEnd, y.sourceEnd) * ratio));
        }
    }
}

} // namespace tavrine
