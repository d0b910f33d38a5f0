// The tray-less window as desktops read it (this program runs under tests/support/with-xvfb): it comes
// up at login, while the user types in another window, and asks for no keyboard at all.

#include "ui/shell/TraylessWindow.h"
#include "desktop/X11Connection.h"

#include "support/X11Property.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(TraylessWindowX11Test, WindowAsksForNoKeyboard) {
    if (!x11::connection())
        GTEST_SKIP() << "not on an X server";
    TraylessWindow window(ShellActions{}, false, false);
    window.show();
    const auto id = static_cast<xcb_window_t>(window.winId());

    // X11 window managers hold back the focus of a window shown with a user time of 0.
    EXPECT_EQ(testing::x11Property(id, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL), QList<std::uint32_t>{0});
    // Sway gives a new window the keyboard unless its input hint is off and it takes no WM_TAKE_FOCUS.
    constexpr std::uint32_t inputHint = 1u << 0;
    const QList<std::uint32_t> hints = testing::x11Property(id, "WM_HINTS", XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2);
    EXPECT_EQ(hints[0] & inputHint, inputHint);
    EXPECT_EQ(hints[1], 0u);
    const QList<std::uint32_t> protocols = testing::x11Property(id, "WM_PROTOCOLS", XCB_ATOM_ATOM);
    EXPECT_FALSE(protocols.contains(x11::atom("WM_TAKE_FOCUS")));
    // Its title bar's close still reaches it.
    EXPECT_TRUE(protocols.contains(x11::atom("WM_DELETE_WINDOW")));
}

} // namespace
} // namespace tavrine
