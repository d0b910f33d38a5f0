// An XEmbed tray on a virtual X server: a client of the test's own owns the tray's selection.

#include "desktop/X11Connection.h"
#include "ui/shell/MenuBarExtra.h"

#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// Owns `_NET_SYSTEM_TRAY_S<screen>` through a window of its own, as an XEmbed tray does.
class XEmbedTrayOwner {
public:
    XEmbedTrayOwner()
        : connection_(xcb_connect(nullptr, nullptr)) {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11::screenNumber());
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                nullptr),
            &std::free);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window, atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE),
                                XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~XEmbedTrayOwner() { xcb_disconnect(connection_); }
    XEmbedTrayOwner(const XEmbedTrayOwner&) = delete;
    XEmbedTrayOwner& operator=(const XEmbedTrayOwner&) = delete;

private:
    xcb_connection_t* connection_;
};

TEST(MenuBarExtraX11Test, AnXEmbedTrayIsFoundByItsSelection) {
    if (!x11::connection())
        GTEST_SKIP() << "not on an X server";
    EXPECT_FALSE(MenuBarExtra::hasXEmbedTray()) << "a bare virtual X server has no tray";
    {
        const XEmbedTrayOwner tray;
        EXPECT_TRUE(MenuBarExtra::hasXEmbedTray());
    }
    // The server lets the selection go once it has seen the client end.
    EXPECT_TRUE(QTest::qWaitFor([] { return !MenuBarExtra::hasXEmbedTray(); }, 3000))
        << "the tray's client has ended";
}

} // namespace
} // namespace tavrine
