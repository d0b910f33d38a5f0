#include "ui/shell/AppImages.h"

#include "ui/theme/ResourceLocator.h"
#include "ui/theme/SymbolRegistry.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavrine::AppImages {

namespace {

// A blue of the application icon's family: the white glyph keeps 6:1 on it, and it keeps 3.4:1 on a
// black bar and 6:1 on a white one; its dark rim (16:1 on white) outlines it on a mid-grey one.
const QColor badgeFill(44, 92, 196);
const QColor badgeRim(14, 30, 76);
constexpr double badgeCornerRatio = 0.22;
// The symbol that stands in for the glyph takes this share of the badge.
constexpr double symbolRatio = 0.7;

QImage readImage(const QString& relativePath) {
    QImageReader reader(ResourceLocator::path(relativePath));
    return reader.read();
}

// The bounding box of the pixels the glyph covers.
QRect inkBounds(const QImage& glyph) {
    QRect bounds;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (qAlpha(glyph.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The glyph's shape in white on the badge, `side` pixels square, its ink centred on whole pixels so
// that its lines stay sharp.
QImage onBadge(const QImage& glyph, int side) {
    QImage white = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    white.setDevicePixelRatio(1);
    {
        QPainter tint(&white);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(white.rect(), Qt::white);
    }
    QImage badge(side, side, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    // A dark rim keeps the badge's edge on a bar as light as itself.
    const double rim = side / 18.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(badge.rect()), side * badgeCornerRatio, side * badgeCornerRatio);
    painter.fillPath(tile, badgeRim);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(badge.rect()).adjusted(rim, rim, -rim, -rim), side * badgeCornerRatio - rim,
                         side * badgeCornerRatio - rim);
    painter.fillPath(inner, badgeFill);
    const QRect ink = inkBounds(white);
    if (!ink.isEmpty())
        painter.drawImage(QPoint((side - ink.width()) / 2, (side - ink.height()) / 2), white, ink);
    return badge;
}

} // namespace

std::optional<QIcon> appIcon() {
    QIcon icon;
    // The window manager gets every size on every window: the 512 px picture, four times the pixels
    // of the rest together, is left to the desktop entry.
    for (const QString& name : {u"icons/TavrineIcon-64.png"_qs, u"icons/TavrineIcon-256.png"_qs}) {
        const QImage image = readImage(name);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

QIcon menuBarIcon() {
    QIcon icon;
    // Each glyph file is drawn for its size.
    for (const auto& [name, side] : {std::pair{u"icons/TavrineMenuBarIcon-18.png"_qs, 18},
                                     std::pair{u"icons/TavrineMenuBarIcon.png"_qs, 36}}) {
        const QImage glyph = readImage(name);
        if (!glyph.isNull())
            icon.addPixmap(QPixmap::fromImage(onBadge(glyph, side)));
    }
    if (!icon.isNull())
        return icon;
    for (const int side : {18, 36}) {
        const QImage symbol =
            SymbolRegistry::image(u"terminal", side * symbolRatio, SymbolWeight::bold, Qt::white, 1.0);
        if (!symbol.isNull())
            icon.addPixmap(QPixmap::fromImage(onBadge(symbol, side)));
    }
    return icon;
}

} // namespace tavrine::AppImages
