#pragma once

// Which session the desktop runs. Under Wayland the application reaches the screen through XWayland,
// where its key grab sees only the keys typed into other X11 windows.

class QProcessEnvironment;

namespace tavrine {

// WAYLAND_DISPLAY names a display, or XDG_SESSION_TYPE says "wayland".
bool isWaylandSession(const QProcessEnvironment& environment);

} // namespace tavrine
