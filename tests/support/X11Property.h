#pragma once

// A window's property on the X server, for the tests on a virtual X server.

#include "desktop/X11Connection.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace tavrine::testing {

// The property's 32-bit values (at most 64); none when the window has no such property of that type.
inline QList<std::uint32_t> x11Property(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = x11::connection();
    QList<std::uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, x11::atom(name), type, 0, 64), nullptr);
    if (reply) {
        if (reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values = QList<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return values;
}

} // namespace tavrine::testing
