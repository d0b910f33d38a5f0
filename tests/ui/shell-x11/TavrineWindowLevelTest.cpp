// The links between the windows of the application's levels on an X server (this program runs under
// tests/support/with-xvfb), seen as a window manager sees them: the test takes the window manager's
// part, and reads the links as each map request comes in.

#include "ui/shell/TavrineWindowLevel.h"
#include "desktop/X11Connection.h"
#include "support/X11Property.h"
#include "ui/shell/SearchPanelController.h"
#include "ui/theme/MotionSettings.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace tavrine {
namespace {

using testing::x11Property;

// Takes the window manager's part on the X server for as long as it lives: map requests come to it,
// and it maps each window asked for.
class RedirectingManager {
public:
    RedirectingManager()
        : connection_(xcb_connect(nullptr, nullptr)) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, x11::rootWindow(), XCB_CW_EVENT_MASK, &mask));
        redirecting_ = error == nullptr;
        std::free(error);
    }
    ~RedirectingManager() { xcb_disconnect(connection_); }
    RedirectingManager(const RedirectingManager&) = delete;
    RedirectingManager& operator=(const RedirectingManager&) = delete;

    bool redirecting() const { return redirecting_; }

    // Maps the windows asked for so far; answers whether `window` was one of them, and calls `atRequest`
    // just before mapping it.
    template <typename Seen> bool mapRequested(xcb_window_t window, const Seen& atRequest) {
        bool seen = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_REQUEST) {
                const xcb_window_t requested = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                if (requested == window) {
                    atRequest();
                    seen = true;
                }
                // Mapped before the connection may end.
                std::free(xcb_request_check(connection_, xcb_map_window_checked(connection_, requested)));
            }
            std::free(event);
        }
        return seen;
    }

private:
    xcb_connection_t* connection_;
    bool redirecting_ = false;
};

class TavrineWindowLevelX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::connection())
            GTEST_SKIP() << "not on an X server";
        if (x11::windowManagerPresent())
            GTEST_SKIP() << "another window manager takes the map requests";
        MotionSettings::setReduceMotion(true);
    }
    void TearDown() override { MotionSettings::setReduceMotion(false); }
};

// Xfwm4 stacks Settings above the panel only as it raises the panel, which it does as it activates it
// right after mapping it, and it takes no request to restack: with Settings open, a panel that the hot
// key shows came up above Settings. Settings is transient for the panel by the time the window manager
// is asked to map the panel, and for none once the panel hides.
TEST_F(TavrineWindowLevelX11Test, SettingsIsTransientForThePanelBeforeThePanelIsMapped) {
    QWidget settings;
    settings.setWindowTitle(u"tavrine Settings"_qs);
    settings.resize(320, 240);
    TavrineWindowLevel::apply(settings, TavrineWindowLevel::settings);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const auto settingsWindow = static_cast<xcb_window_t>(settings.winId());
    auto link = [&] { return x11Property(settingsWindow, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW); };
    EXPECT_EQ(link(), QList<std::uint32_t>());

    SearchPanelController controller({}, {}, nullptr);
    const auto panel = static_cast<xcb_window_t>(controller.panel().winId());
    std::optional<QList<std::uint32_t>> linkAtMapRequest;
    {
        RedirectingManager manager;
        ASSERT_TRUE(manager.redirecting());
        controller.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return manager.mapRequested(panel, [&] { linkAtMapRequest = link(); }); }, 3000));
    }
    ASSERT_TRUE(linkAtMapRequest);
    EXPECT_EQ(*linkAtMapRequest, QList<std::uint32_t>{panel});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.panel()));
    EXPECT_EQ(link(), QList<std::uint32_t>{panel});

    controller.animateOut();
    EXPECT_TRUE(QTest::qWaitFor([&] { return link().isEmpty(); }, 3000));
}

} // namespace
} // namespace tavrine
