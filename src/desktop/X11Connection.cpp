/*
 * Gives the X11 code access to the connection Qt already holds, with the default root window and a
 * cache of atoms. The other functions build on connection() and give zero values when the
 * application has no X11 connection.
 */
#include "desktop/X11Connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>

#include <cstdlib>
#include <cstring>

namespace tavrine::x11 {

xcb_connection_t* connection() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    const auto* native = application->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

int screenNumber() {
    // Qt connects to the display DISPLAY names, and takes its screen as the default one.
    int display = 0;
    int screen = 0;
    char* host = nullptr;
    // For ":0.1" the screen is 1, for ":0" it is 0. The host string is allocated by xcb and freed
    // here.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops at the last screen if the number is beyond those the server has.
    for (int skip = screenNumber(); skip > 0 && screens.rem > 1; --skip)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : 0;
}

xcb_atom_t atom(const char* name) {
    static QHash<QByteArray, xcb_atom_t> interned;
    const QByteArray key(name);
    if (const auto found = interned.constFind(key); found != interned.cend())
        return *found;
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // A failed request is not remembered, so a later call asks again; known names need no round
    // trip.
    if (value != XCB_ATOM_NONE)
        interned.insert(key, value);
    return value;
}

} // namespace tavrine::x11
