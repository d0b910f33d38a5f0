// Whether the panel has the keyboard, as `tavrine --toggle` decides on it, on an X server without a
// window manager (this program runs under tests/support/with-xvfb).

#include "ui/shell/SearchPanelController.h"
#include "desktop/X11Connection.h"
#include "ui/shell/WindowActivator.h"
#include "ui/theme/MotionSettings.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tavrine {
namespace {

class SearchPanelControllerX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::connection())
            GTEST_SKIP() << "not on an X server";
        if (x11::windowManagerPresent())
            GTEST_SKIP() << "a window manager decides on the focus here";
        MotionSettings::setReduceMotion(true);
        controller_ = std::make_unique<SearchPanelController>(
            [](auto) { return std::make_unique<QLineEdit>(); }, nullptr, &activator_);
    }
    void TearDown() override { MotionSettings::setReduceMotion(false); }

    xcb_window_t panelWindow() const { return static_cast<xcb_window_t>(controller_->panel().winId()); }
    bool serverFocusesPanel() const { return x11::hasInputFocus(panelWindow()); }

    // Another client (a window manager, a click elsewhere) moves the focus.
    static void focusElsewhere(xcb_window_t window) {
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(other), 0);
        std::free(xcb_get_input_focus_reply(
            other,
            (xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME),
             xcb_get_input_focus(other)),
            nullptr));
        xcb_disconnect(other);
    }

    WindowActivator activator_;
    std::unique_ptr<SearchPanelController> controller_;
};

// Shown again right after it hid, the panel is still Qt's focus window (Qt lets it go only a moment
// after the focus left), so Qt does not activate it anew when the server gives it the keyboard: the
// panel counts as active all the same, and its field takes the focus (and draws its caret).
TEST_F(SearchPanelControllerX11Test, APanelShownAgainRightAfterItHidIsActiveOnceTheServerFocusesIt) {
    controller_->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return serverFocusesPanel() && controller_->panel().isActiveWindow(); }, 3000));
    controller_->animateOut();
    ASSERT_FALSE(controller_->isPanelVisible());
    controller_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverFocusesPanel(); }, 3000));
    QTest::qWait(300); // the program reads what the server did
    EXPECT_TRUE(controller_->isPanelActive());
    auto* field = controller_->panel().findChild<QLineEdit*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 3000));
}

// The focus went to another window, which the program has not read yet: the panel is not the one at
// hand, so a toggle brings it forward instead of hiding it.
TEST_F(SearchPanelControllerX11Test, APanelWithoutTheServersFocusIsNotActive) {
    QLineEdit other;
    other.setWindowTitle(u"the window in front"_qs);
    other.resize(300, 40);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    controller_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->isPanelActive(); }, 3000));
    focusElsewhere(static_cast<xcb_window_t>(other.winId()));
    EXPECT_FALSE(controller_->isPanelActive());
}

} // namespace
} // namespace tavrine
