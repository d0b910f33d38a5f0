/*
 * Judges the session from two environment variables alone; one that is unset reads as empty.
 */
#include "desktop/DesktopSession.h"

#include <QProcessEnvironment>

namespace tavrine {

bool isWaylandSession(const QProcessEnvironment& environment) {
    return !environment.value(u"WAYLAND_DISPLAY"_qs).isEmpty() ||
           environment.value(u"XDG_SESSION_TYPE"_qs).trimmed().compare(u"wayland", Qt::CaseInsensitive) == 0;
}

} // namespace tavrine
