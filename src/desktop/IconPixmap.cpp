/*
 * Renders a QIcon into raw ARGB pixmaps and writes them into a D-Bus message. The list made by
 * iconPixmapsOf is what appendIconPixmaps expects: the pixel bytes are already in wire order, so
 * the second step copies them unchanged. Neither function keeps state between calls.
 */
#include "desktop/IconPixmap.h"

#include <QIcon>
#include <QImage>

#include <dbus/dbus.h>

#include <algorithm>

namespace tavrine {

std::vector<IconPixmap> iconPixmapsOf(const QIcon& icon) {
    QList<QSize> sizes = icon.availableSizes();
    // An icon that reports no sizes of its own is rendered at these fixed ones instead.
    if (sizes.isEmpty())
        sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    std::vector<IconPixmap> pixmaps;
    for (const QSize& size : sizes) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // Compares the rendered size, not the requested one: an icon may return a smaller pixmap
        // than asked for, so two requests can give the same image.
        if (image.isNull() || std::any_of(pixmaps.begin(), pixmaps.end(), [&image](const IconPixmap& made) {
                return made.width == image.width() && made.height == image.height();
            }))
            continue;
        IconPixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.reserve(qsizetype(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Shifting takes alpha first and blue last whatever the host's byte order:
                // 0x80FF4020 becomes 80 FF 40 20.
                for (const int shift : {24, 16, 8, 0})
                    pixmap.argb.append(char((line[x] >> shift) & 0xff));
            }
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

void appendIconPixmaps(DBusMessageIter* to, const std::vector<IconPixmap>& pixmaps) {
    DBusMessageIter array;
    // With the element signature given here, an empty list still makes a valid empty array.
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "(iiay)", &array);
    for (const IconPixmap& pixmap : pixmaps) {
        DBusMessageIter record;
        DBusMessageIter bytes;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &record);
        const dbus_int32_t width = pixmap.width;
        const dbus_int32_t height = pixmap.height;
        dbus_message_iter_append_basic(&record, DBUS_TYPE_INT32, &width);
        dbus_message_iter_append_basic(&record, DBUS_TYPE_INT32, &height);
        dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = pixmap.argb.constData();
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(pixmap.argb.size()));
        // Containers close innermost first; the parent iterator must not be appended to while a
        // child is open.
        dbus_message_iter_close_container(&record, &bytes);
        dbus_message_iter_close_container(&array, &record);
    }
    dbus_message_iter_close_container(to, &array);
}

} // namespace tavrine
