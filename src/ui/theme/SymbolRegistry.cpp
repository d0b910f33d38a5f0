/*
 * Turns a symbol name into a tinted square picture. The name is looked up in a table read from the
 * resource folder, its one or two SVG icons are drawn into an image at device pixels and combined,
 * and the colour is laid over the result, which is then kept for the next call. The painting
 * functions all go through `image`. One mutex guards the table, the parsed SVGs and the kept
 * images; it is not recursive, so `table` must have released it before `image` locks it.
 */
#include "ui/theme/SymbolRegistry.h"

#include "ui/theme/ResourceLocator.h"

#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace tavrine {

// The step is at Bold itself: DemiBold still takes the regular icons.
SymbolWeight symbolWeight(QFont::Weight weight) {
    return weight >= QFont::Bold ? SymbolWeight::bold : SymbolWeight::regular;
}

namespace SymbolRegistry {
namespace {

// One icon of the set: its name and an optional style that holds for every weight.
struct IconSource {
    QString icon;
    QString style; // "", "fill", "bold" or "regular"
};

enum class Composite { none, badge, cut, inside };

// `inner` counts only when `composite` is not `none`.
struct Entry {
    IconSource base;
    Composite composite = Composite::none;
    IconSource inner;
};

// `root` is kept with the entries so that `table` can notice a changed folder, and so that icon
// paths come from the folder the entries were read from.
struct Table {
    QString root;
    QHash<QString, Entry> entries;
};

// "bell:fill" gives icon "bell" with style "fill"; without a colon the style stays empty and the
// weight picks the folder.
IconSource parseIcon(const QString& spec) {
    const qsizetype colon = spec.indexOf(u':');
    if (colon < 0)
        return {spec, {}};
    return {spec.left(colon), spec.mid(colon + 1)};
}

QString iconPath(const QString& root, const IconSource& source, SymbolWeight weight) {
    QString folder = source.style;
    if (folder.isEmpty())
        folder = weight == SymbolWeight::bold ? u"bold"_qs : u"regular"_qs;
    return root + u"/symbols/"_qs + folder + u'/' + source.icon + u".svg"_qs;
}

// Both weights must be present, since either may be asked for later. With a fixed style the two
// paths are the same file.
bool iconExists(const QString& root, const IconSource& source) {
    return QFileInfo::exists(iconPath(root, source, SymbolWeight::regular)) &&
           QFileInfo::exists(iconPath(root, source, SymbolWeight::bold));
}

// A file that can't be opened gives an empty table that still carries `root`, so `table` doesn't
// try again until the folder changes.
Table readTable(const QString& root) {
    Table table{root, {}};
    QFile file(root + u"/symbols/symbols.tsv"_qs);
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 2)
            continue;
        Entry entry{parseIcon(fields[1]), Composite::none, {}};
        if (fields.size() >= 3) {
            const QString& composite = fields[2];
            // Only the first colon splits, so "badge:plus:bold" is a badge whose inner icon is
            // "plus" in style "bold". An unknown kind becomes `none` and leaves the base icon
            // alone.
            const qsizetype colon = composite.indexOf(u':');
            const QString kind = composite.left(colon);
            entry.inner = parseIcon(composite.mid(colon + 1));
            entry.composite = kind == u"badge" ? Composite::badge
                              : kind == u"cut" ? Composite::cut
                              : kind == u"in"  ? Composite::inside
                                               : Composite::none;
        }
        // A symbol whose icon files are missing is no symbol.
        if (!iconExists(root, entry.base) ||
            (entry.composite != Composite::none && !iconExists(root, entry.inner)))
            continue;
        // A name listed twice takes its last line whose icons exist.
        table.entries.insert(fields[0], entry);
    }
    return table;
}

QMutex mutex;

// The table of the current resource folder, read again when the folder changes.
std::shared_ptr<const Table> table() {
    static std::shared_ptr<const Table> current;
    const QString root = ResourceLocator::root();
    QMutexLocker lock(&mutex);
    // Replacing `current` doesn't disturb callers still using the old table: their shared pointer
    // keeps it alive.
    if (!current || current->root != root)
        current = std::make_shared<const Table>(readTable(root));
    return current;
}

// Call with `mutex` held, as `image` does around `renderEntry`. Each path is parsed once; a file
// that fails to parse is kept too and gives null each time. The map owns the renderer.
QSvgRenderer* renderer(const QString& path) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto& slot = renderers[path];
    if (!slot)
        slot = std::make_shared<QSvgRenderer>(path);
    return slot->isValid() ? slot.get() : nullptr;
}

void renderIcon(QPainter& painter, const QString& path, const QRectF& target) {
    if (QSvgRenderer* svg = renderer(path))
        svg->render(&painter, target);
}

// Works in layers whose order matters: base icon, then inner icon, then tint over the finished
// shape.
QImage renderEntry(const QString& root, const Entry& entry, int pixels, SymbolWeight weight,
                   const QColor& color) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = pixels;
    renderIcon(painter, iconPath(root, entry.base, weight), QRectF(0, 0, side, side));
    const QString innerPath = iconPath(root, entry.inner, weight);
    switch (entry.composite) {
    case Composite::none:
        break;
    case Composite::badge: {
        // A small icon at the lower-right corner, with a ring cleared around it so it reads apart
        // from the base.
        const QPointF centre(side * 0.76, side * 0.76);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // At 100 pixels the cleared circle has radius 27 around (76, 76), while the badge's square
        // reaches 26 to each side. Clear mode erases whatever the brush colour.
        painter.drawEllipse(centre, side * 0.27, side * 0.27);
        // Back to normal drawing, or the badge would erase as well.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const qreal badge = side * 0.52;
        renderIcon(painter, innerPath, QRectF(centre - QPointF(badge / 2, badge / 2), QSizeF(badge, badge)));
        break;
    }
    case Composite::cut:
    case Composite::inside: {
        const qreal inner = side * 0.5;
        // Half the side, set 2% below the middle: at 100 pixels a 50 pixel square from (25, 27).
        const QRectF target((side - inner) / 2, (side - inner) / 2 + side * 0.02, inner, inner);
        // A cut uses the inner icon's coverage to punch a hole in the base. Drawn inside, it adds
        // coverage instead, and because the tint makes everything one colour it shows only where
        // the base leaves space.
        if (entry.composite == Composite::cut)
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        renderIcon(painter, innerPath, target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    }
    // Tint: only the icon's coverage counts, whatever colour its file draws in.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

bool contains(QStringView name) {
    return table()->entries.contains(name.toString());
}

// Rounded up to a whole number: size 13 gives 14.95, so 15.
qreal symbolSide(qreal fontSize) {
    return std::ceil(fontSize * 1.15);
}

QImage image(QStringView name, qreal side, SymbolWeight weight, const QColor& color, qreal devicePixelRatio) {
    const std::shared_ptr<const Table> current = table();
    const auto found = current->entries.constFind(name.toString());
    if (found == current->entries.constEnd() || side <= 0)
        return {};
    // Side 16 at ratio 1.5 gives 24 pixels. The minimum of 1 keeps a tiny side from making an
    // empty image.
    const int pixels = std::max(1, int(std::lround(side * devicePixelRatio)));
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(current->root, name.toString())
                            .arg(pixels)
                            .arg(int(weight))
                            .arg(color.rgba(), 0, 16);
    // Each image costs 1, so 1024 are kept and the least recently used go first. The cache owns
    // and deletes what is inserted.
    static QCache<QString, QImage> images(1024);
    // Held through the rendering too, because `renderer` changes its shared map without locking.
    QMutexLocker lock(&mutex);
    if (const QImage* cached = images.object(key))
        return *cached;
    QImage rendered = renderEntry(current->root, *found, pixels, weight, color);
    rendered.setDevicePixelRatio(devicePixelRatio);
    images.insert(key, new QImage(rendered));
    return rendered;
}

bool paint(QPainter& painter, const QRectF& rect, QStringView name, SymbolWeight weight,
           const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    // Only the device's ratio counts here; a scale set on the painter doesn't change the pixels
    // rendered.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage symbol = image(name, side, weight, color, ratio);
    if (symbol.isNull())
        return false;
    const QRectF target(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.drawImage(target, symbol);
    return true;
}

bool paintAtFontSize(QPainter& painter, const QRectF& rect, QStringView name, qreal fontSize,
                     SymbolWeight weight, const QColor& color) {
    const qreal side = symbolSide(fontSize);
    return paint(painter, QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), name,
                 weight, color);
}

} // namespace SymbolRegistry
} // namespace tavrine
