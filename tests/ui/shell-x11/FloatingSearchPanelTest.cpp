// The panel's window as window managers read it (this program runs under tests/support/with-xvfb): each
// must manage it as a window that takes the keyboard and stays above the others.

#include "desktop/X11Connection.h"
#include "ui/shell/SearchPanelController.h"
#include "ui/theme/MotionSettings.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tavrine {
namespace {

QList<xcb_atom_t> windowProperty(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = x11::connection();
    QList<xcb_atom_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, x11::atom(name), type, 0, 64), nullptr);
    if (reply) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        values = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return values;
}

class FloatingSearchPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::connection())
            GTEST_SKIP() << "not on an X server";
        MotionSettings::setReduceMotion(true);
        controller_.show();
    }
    void TearDown() override { MotionSettings::setReduceMotion(false); }

    QList<xcb_atom_t> property(const char* name, xcb_atom_t type) const {
        return windowProperty(static_cast<xcb_window_t>(controller_.panel().winId()), name, type);
    }

    SearchPanelController controller_{{}, {}, nullptr};
};

// KWin hides a transient window while its program is not the active one: a panel transient for Qt's
// hidden leader window vanished at a click on another window.
TEST_F(FloatingSearchPanelWindowTest, PanelIsTransientForNoWindow) {
    EXPECT_EQ(property("WM_TRANSIENT_FOR", XCB_ATOM_WINDOW), QList<xcb_atom_t>());
}

// Weston's XWayland reads only the first window type and maps a utility, menu, tooltip or
// drag-and-drop window as a surface that never takes the keyboard; mutter, xfwm4 and i3 read the first
// standard type they know, and a utility window stays out of their window lists and tiles.
TEST_F(FloatingSearchPanelWindowTest, PanelTypeKeepsTheKeyboardUnderXWaylandAndIsAUtilityElsewhere) {
    const QList<xcb_atom_t> types = property("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    ASSERT_FALSE(types.isEmpty());
    for (const char* withoutKeyboard :
         {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
          "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"})
        EXPECT_NE(types.first(), x11::atom(withoutKeyboard)) << "the first type is " << withoutKeyboard;

    QList<xcb_atom_t> standard;
    for (const char* type :
         {"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR",
          "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
          "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
          "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
          "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_WINDOW_TYPE_NORMAL"})
        standard.append(x11::atom(type));
    const auto firstStandard =
        std::find_if(types.begin(), types.end(), [&](xcb_atom_t type) { return standard.contains(type); });
    ASSERT_NE(firstStandard, types.end());
    EXPECT_EQ(*firstStandard, x11::atom("_NET_WM_WINDOW_TYPE_UTILITY"));
}

// Openbox and mutter stack a utility window above every other window of its application's group: in
// Qt's one group for all of the application's windows, Settings opened and stayed under the panel.
TEST_F(FloatingSearchPanelWindowTest, PanelLeadsAWindowGroupOfItsOwn) {
    const auto panel = static_cast<xcb_window_t>(controller_.panel().winId());
    EXPECT_EQ(property("WM_CLIENT_LEADER", XCB_ATOM_WINDOW), QList<xcb_window_t>{panel});
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon x and y, icon mask, group.
    constexpr xcb_window_t inputHint = 1u << 0;
    constexpr xcb_window_t groupHint = 1u << 6;
    const QList<xcb_window_t> hints = property("WM_HINTS", XCB_ATOM_WM_HINTS);
    ASSERT_EQ(hints.size(), 9);
    EXPECT_EQ(hints[0] & groupHint, groupHint);
    EXPECT_EQ(hints[8], panel);
    // Qt's own hints stay: the panel takes the keyboard.
    EXPECT_EQ(hints[0] & inputHint, inputHint);
    EXPECT_EQ(hints[1], 1u);
}

} // namespace
} // namespace tavrine
