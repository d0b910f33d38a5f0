#pragma once

// Where the application's windows open on a screen's available area (the screen without panels and
// docks). Pure.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavrine {

// How far the search panel's top edge lies below the top of the available area.
inline constexpr int searchPanelTopMargin = 96;

// The search panel's top-left corner: centred across the area, its top edge 96 px below the area's
// top. On an area too small for that the panel moves up and left only as far as it must to stay on
// it, never past its top-left corner.
QPoint searchPanelOrigin(const QRect& available, QSize panel);

// A window centred on the area, kept inside its top-left corner.
QPoint centredOrigin(const QRect& available, QSize window);

// Whether the window manager of that name places a window only where the window was created. Weston's
// XWayland ignores a window's moves and maps a window shown again where it last put it, less the
// invisible 32-px frame it keeps around it: a window hidden and shown climbs 32 px up and left each time.
bool placesWindowsWhereCreated(const QByteArray& windowManagerName);

} // namespace tavrine
