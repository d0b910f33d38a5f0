#pragma once

// The few X11 requests the application makes beside Qt: window manager hints Qt has no API for, and
// activation with the time of the key press that asked for it. Every function does nothing (or
// answers false) when the application does not run on the xcb platform, so the same code runs
// offscreen in tests and under Wayland through XWayland.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

class QWidget;

namespace tavrine::x11 {

using WindowId = std::uint32_t;
using Timestamp = std::uint32_t; // the server's milliseconds; 0 is "now"

// The name weston's XWayland window manager gives itself (see windowManagerName()).
inline constexpr char westonWindowManagerName[] = "Weston WM";

// True when Qt talks to an X server.
bool available();

// A window manager that follows the desktop hints (EWMH) is running.
bool windowManagerPresent();

// The running window manager's name (`_NET_WM_NAME` of its `_NET_SUPPORTING_WM_CHECK` window), or empty.
QByteArray windowManagerName();

// Properties of a window that is not mapped yet: adds the `_NET_WM_STATE` atoms (keeping any already
// set) and sets `_NET_WM_DESKTOP` to every desktop when `allDesktops`.
void setInitialState(WindowId window, const QList<QByteArray>& states, bool allDesktops);

// Sets the window types (`_NET_WM_WINDOW_TYPE`) of a window that is not mapped yet, the preferred first.
void setWindowTypes(WindowId window, const QList<QByteArray>& types);

// Makes a window that is not mapped yet the leader of a group of its own (`WM_HINTS` and
// `WM_CLIENT_LEADER`), out of the one Qt puts all of the application's windows in.
void setOwnGroup(WindowId window);

// Makes a window transient for another (`WM_TRANSIENT_FOR`), which window managers keep it above;
// `parent` 0 makes it transient for none.
void setTransientFor(WindowId window, WindowId parent);

// Asks the window manager to stack a mapped window right above another (`_NET_RESTACK_WINDOW`, as a
// pager does): unlike a raise, xfwm4 gives it no keyboard for it.
void requestStackAbove(WindowId window, WindowId sibling);

// Stacks the window manager's frame of a mapped window (its top-level ancestor) right above the frame
// of another, at the X server, past the window manager: for i3, which keeps floating windows in the
// order they were focused and ignores the requests to raise one.
void stackFrameAbove(WindowId window, WindowId below);

// Whether the window manager's frame of a mapped window lies below that of another, at the X server.
bool isFrameBelow(WindowId window, WindowId other);

// Asks the X server for the root window's property changes (keeping the events Qt asked for).
void watchRootProperties();

// Drops WM_TAKE_FOCUS from the protocols of a window that is not mapped yet: with the input hint off
// the window then asks for no keyboard at all.
void dropTakeFocus(WindowId window);

// Asks the window manager to add the `_NET_WM_STATE` atoms to a mapped window (at most two per request,
// as the hint allows).
void addState(WindowId window, const QList<QByteArray>& states);

// Gives a window that has been mapped the keyboard focus now. Without a window manager nothing else
// does, and Qt does so only once it has read the map's notice: keys typed meanwhile would go elsewhere.
void focusMappedWindow(WindowId window);

// The keyboard focus as the server holds it: a window, or nowhere (0) or the window under the pointer
// (1), and where it goes when that window is hidden.
struct InputFocus {
    WindowId window = 0;
    std::uint8_t revertTo = 0;

    friend bool operator==(const InputFocus&, const InputFocus&) = default;
};
std::optional<InputFocus> inputFocus();

// The window exists and is viewable (mapped, and every window it lies in too).
bool isViewable(WindowId window);

// Gives the window the keyboard focus; a window that went meanwhile leaves it where it is.
void giveFocus(const InputFocus& focus);

// Whether the server gives the window the keyboard focus now (Qt learns of a change only later, and
// may still name a window that was hidden and shown again).
bool hasInputFocus(WindowId window);

// Creates and maps a window of this program's out of sight, which no window manager manages and which
// can take the keyboard focus: it gets the keys typed while no other window of the program can have
// the focus yet. 0 without a connection.
WindowId createKeyCatcher();
// Destroys a window this program created itself; 0 is none.
void destroyWindow(WindowId window);

// Asks the window manager to activate the window on behalf of the user's key press at `time` (a pager's
// request, which focus-stealing prevention honours).
void requestActivation(WindowId window, Timestamp time);

} // namespace tavrine::x11
