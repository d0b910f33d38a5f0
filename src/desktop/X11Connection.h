#pragma once

// Qt's own connection to the X server, for the X11 code of the desktop layer and the shell's windows
// (this header names xcb types).

#include <xcb/xcb.h>

namespace tavrine::x11 {

// Null when the application does not run on the xcb platform.
xcb_connection_t* connection();
// The number of the default screen, the one DISPLAY names (0 when it names none).
int screenNumber();
// The default screen's root window; 0 without a connection.
xcb_window_t rootWindow();
// The atom of `name`, interned once per process.
xcb_atom_t atom(const char* name);

} // namespace tavrine::x11
