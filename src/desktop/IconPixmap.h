#pragma once

// An icon as org.kde.StatusNotifierItem carries it, in the pixels the tray draws: no image goes over
// the bus, only width, height and ARGB pixels in network byte order.

#include <QByteArray>

#include <vector>

class QIcon;
struct DBusMessageIter;

namespace tavrine {

struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    bool operator==(const IconPixmap&) const = default;
};

// The icon in the sizes it is drawn for (the tray scales the nearest), each once.
std::vector<IconPixmap> iconPixmapsOf(const QIcon& icon);
// An array of icons, a(iiay), as the item's pixmaps and its tool tip carry them.
void appendIconPixmaps(DBusMessageIter* to, const std::vector<IconPixmap>& pixmaps);

} // namespace tavrine
