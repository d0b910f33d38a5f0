#include "ui/shell/AppImages.h"

#include "ui/theme/ResourceLocator.h"
#include "ui/theme/SymbolRegistry.h"

#include <QImageReader>
#include <QPixmap>

namespace tavrine::AppImages {

namespace {

QPixmap readPixmap(const QString& relativePath) {
    QImageReader reader(ResourceLocator::path(relativePath));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

std::optional<QIcon> appIcon() {
    QIcon icon;
    // The window manager gets every size on every window: the 512 px picture, four times the pixels
    // of the rest together, is left to the desktop entry.
    for (const QString& name : {u"icons/TavrineIcon-64.png"_qs, u"icons/TavrineIcon-256.png"_qs}) {
        const QPixmap pixmap = readPixmap(name);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

QIcon menuBarIcon(ColorScheme trayScheme) {
    const bool darkTray = trayScheme == ColorScheme::dark;
    const QString stem = darkTray ? u"icons/TavrineMenuBarIcon"_qs : u"icons/TavrineMenuBarIcon-light"_qs;
    QIcon icon;
    for (const QString& name : {stem + u"-18.png"_qs, stem + u".png"_qs}) {
        const QPixmap pixmap = readPixmap(name);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    if (!icon.isNull())
        return icon;
    const QColor ink = darkTray ? QColor(255, 255, 255) : QColor(20, 20, 22);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage symbol = SymbolRegistry::image(u"terminal", 18, SymbolWeight::regular, ink, ratio);
        if (!symbol.isNull())
            icon.addPixmap(QPixmap::fromImage(symbol));
    }
    return icon;
}

} // namespace tavrine::AppImages
