// Activation on an X server without a window manager (this program runs under tests/support/with-xvfb):
// nothing but the program itself gives a window the focus there.

#include "ui/shell/WindowActivator.h"
#include "desktop/FocusReturn.h"
#include "desktop/X11Connection.h"

#include "support/FocusedKeys.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tavrine {
namespace {

// A busy program reads that its window is mapped only later; keys typed at once already go to it.
TEST(WindowActivatorX11Test, AShownWindowTakesTheKeysTypedBeforeTheProgramReadsItsMapping) {
    if (!x11::connection())
        GTEST_SKIP() << "not on an X server";
    if (x11::windowManagerPresent())
        GTEST_SKIP() << "a window manager gives the focus here";
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";

    // This window holds the focus first, so that keys which miss the shown window land somewhere
    // the test can look: its text has to stay empty to the end.
    QLineEdit before;
    before.setWindowTitle(u"focused before"_qs);
    before.resize(300, 40);
    ASSERT_TRUE(testing::showFocused(before));

    QLineEdit shown;
    shown.setWindowTitle(u"shown"_qs);
    shown.resize(300, 40);
    shown.show();
    // No event is processed between show() and this call. The activator is a temporary that is
    // gone at the end of the statement, so what it asked for has to hold without it.
    WindowActivator().activate(shown);
    // The whole typing happens while this program reads no event.
    QProcess typing;
    // xdotool sends the four letters 20 ms apart from a process of its own. Waiting for that
    // process blocks this thread, so the keys queue up unread.
    typing.start(u"xdotool"_qs, {u"type"_qs, u"--delay"_qs, u"20"_qs, u"kept"_qs});
    ASSERT_TRUE(typing.waitForFinished(5000));

    // The wait runs the event loop, and only here do the queued keys reach the field.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.text() == u"kept"_qs; }, 3000))
        << "the shown window holds " << shown.text().toStdString() << ", the one before "
        << before.text().toStdString();
    EXPECT_EQ(before.text(), QString());
}

// Another program on the same server: its own connection and its windows.
class OtherProgram {
public:
    // xcb_connect reports a failure through the connection's error state, not by a null pointer,
    // so connected() has to be asked before map(), which reads the screen from the setup data.
    OtherProgram()
        : connection_(xcb_connect(nullptr, nullptr)) {}
    // Ending the connection makes the server destroy the windows it created, including those left
    // by a row that an assertion cut short.
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // A mapped window, once the server has mapped it.
    xcb_window_t map() {
        const xcb_window_t window = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // With no window manager to redirect the request, the server maps the window itself. It
        // has to be viewable before focus() names it, or the server refuses the focus with a Match
        // error.
        xcb_map_window(connection_, window);
        sync();
        return window;
    }
    void focus(xcb_window_t window) {
        // The request is unchecked, so a refusal does not show here; callers compare
        // focusedWindow() instead.
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        sync();
    }
    void unmap(xcb_window_t window) {
        xcb_unmap_window(connection_, window);
        sync();
    }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        sync();
    }

private:
    // A round trip: every request before it has been carried out.
    void sync() {
        // Waiting for the reply also flushes the requests that xcb still buffers. Without it the
        // test could look at the server through its other connection before they had arrived.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
};

// Gives 0 when the focus cannot be read, the same value as XCB_NONE, so it equals no real window.
x11::WindowId focusedWindow() {
    const std::optional<x11::InputFocus> focus = x11::inputFocus();
    return focus ? focus->window : 0;
}

// Without a window manager nothing gives the keyboard back when the panel hides: the focus would fall
// to the root window, and the keys to whatever lies under the pointer.
TEST(WindowActivatorX11Test, AHiddenWindowGivesTheFocusBackToTheWindowThatHadIt) {
    if (!x11::connection())
        GTEST_SKIP() << "not on an X server";
    if (x11::windowManagerPresent())
        GTEST_SKIP() << "a window manager gives the focus back here";
    enum class Meanwhile { nothing, anotherWindowTakesTheFocus, itIsUnmapped, itIsDestroyed };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        bool focusGoesBack;
    } rows[] = {
        {"nothing happens", Meanwhile::nothing, true},
        {"the user focuses another window", Meanwhile::anotherWindowTakesTheFocus, false},
        {"the window is unmapped", Meanwhile::itIsUnmapped, false},
        {"the window is destroyed", Meanwhile::itIsDestroyed, false},
    };
    OtherProgram other;
    ASSERT_TRUE(other.connected());
    // One activator serves all rows, so what it remembered in one row must not decide the next.
    const WindowActivator activator;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t before = other.map();
        other.focus(before);
        // The focus has to be here before the panel is activated, since this is the window
        // expected to get it back.
        ASSERT_EQ(focusedWindow(), before);

        QLineEdit panel;
        panel.setWindowTitle(u"shown"_qs);
        panel.resize(300, 40);
        panel.show();
        activator.activate(panel);
        const auto id = static_cast<x11::WindowId>(panel.winId());
        // The row's change comes only after the server reports the panel focused; otherwise a late
        // activation could undo it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == id; }, 3000));

        xcb_window_t another = 0;
        switch (row.meanwhile) {
        case Meanwhile::nothing:
            break;
        case Meanwhile::anotherWindowTakesTheFocus:
            another = other.map();
            other.focus(another);
            break;
        case Meanwhile::itIsUnmapped:
            other.unmap(before);
            break;
        case Meanwhile::itIsDestroyed:
            other.destroy(before);
            break;
        }
        // Hiding comes first, because released() is to act on where the focus went once the panel
        // left.
        panel.hide();
        activator.released(panel);

        // With nothing in between this is `before`; after a focus change it is `another`; for an
        // unmapped or destroyed window `another` is still 0, which leaves the root window.
        const x11::WindowId expected = row.focusGoesBack ? before : another ? another : x11::rootWindow();
        EXPECT_EQ(focusedWindow(), expected);
        // The destroyed row's id no longer names a window, so it is not destroyed twice.
        if (row.meanwhile != Meanwhile::itIsDestroyed)
            other.destroy(before);
        if (another)
            other.destroy(another);
    }
}

// The decision is tested on plain values, viewability included, so it needs no skip without a
// server. The ids are made up and need only differ from each other, from XCB_NONE and from the
// pointer root.
TEST(FocusReturnTest, TheFocusGoesBackOnlyWhereItFellFromTheHiddenWindow) {
    constexpr x11::WindowId root = 0x100;
    constexpr x11::WindowId panel = 0x400001;
    constexpr x11::WindowId terminal = 0x200001;
    constexpr x11::WindowId editor = 0x300001;
    constexpr x11::WindowId none = XCB_NONE;
    constexpr x11::WindowId pointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;
    const x11::InputFocus terminalFocus{terminal, XCB_INPUT_FOCUS_PARENT};
    // The focus goes back if the remembered window is viewable and the present focus is the root,
    // none, the pointer root or the hidden panel. Remembering 0x200001 with the focus now on 0x100
    // gives it back; with it on 0x300001 that window keeps it. A remembered root or pointer root
    // is never restored.
    const struct {
        const char* name;
        x11::InputFocus remembered;
        bool viewable;
        x11::WindowId now;
        bool givenBack;
    } rows[] = {
        {"fell to the root window", terminalFocus, true, root, true},
        {"fell nowhere", terminalFocus, true, none, true},
        {"fell under the pointer", terminalFocus, true, pointerRoot, true},
        {"still on the hidden window", terminalFocus, true, panel, true},
        {"taken by another window", terminalFocus, true, editor, false},
        {"taken back by the remembered window", terminalFocus, true, terminal, false},
        {"the remembered window is no longer viewable", terminalFocus, false, root, false},
        {"it was under the pointer before", {pointerRoot, XCB_INPUT_FOCUS_PARENT}, true, root, false},
        {"it was on the root window before", {root, XCB_INPUT_FOCUS_PARENT}, true, root, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The present focus carries a revert-to of 0, unlike the remembered one, so the check
        // below fails if the two are mixed up.
        const std::optional<x11::InputFocus> back =
            FocusReturn::toGiveBack({row.remembered, row.viewable, panel, {row.now, 0}, root});
        EXPECT_EQ(back.has_value(), row.givenBack);
        if (back) {
            EXPECT_EQ(back->window, row.remembered.window);
            EXPECT_EQ(back->revertTo, row.remembered.revertTo);
        }
    }
    // Remembering the panel itself would mean handing the focus to the very window that is hiding.
    EXPECT_FALSE(FocusReturn::worthRemembering({panel, 0}, panel, root)) << "the shown window itself";
    EXPECT_TRUE(FocusReturn::worthRemembering(terminalFocus, panel, root));
}

} // namespace
} // namespace tavrine
