/*
 * Computes window corners by integer arithmetic on the rectangles passed in, keeping no state.
 */
#include "ui/shell/WindowPlacement.h"

#include "desktop/X11Desktop.h"

#include <algorithm>

namespace tavrine {

QPoint searchPanelOrigin(const QRect& available, QSize panel) {
    const int x = std::max(available.left(), available.left() + (available.width() - panel.width()) / 2);
    // Top plus height, because QRect::bottom() lies one pixel short of the edge.
    const int lowestTop = available.top() + available.height() - panel.height();
    // In a 600 px area at top 0, a 560 px panel opens at 40, a 700 px one at 0.
    const int y = std::max(available.top(), std::min(available.top() + searchPanelTopMargin, lowestTop));
    return {x, y};
}

QPoint centredOrigin(const QRect& available, QSize window) {
    return {std::max(available.left(), available.left() + (available.width() - window.width()) / 2),
            std::max(available.top(), available.top() + (available.height() - window.height()) / 2)};
}

bool placesWindowsWhereCreated(const QByteArray& windowManagerName) {
    return windowManagerName == x11::westonWindowManagerName;
}

} // namespace tavrine
