// The hot key on a real X server (this program runs under tests/support/with-xvfb): the grab, its
// lock-key variants, the action on key up, re-recording, a combination another client holds, the keys
// typed before the panel has the focus and while the bridge lets go, and the panel's desktop hints.

#include "desktop/GlobalShortcutService.h"
#include "desktop/HotKeyListener.h"
#include "desktop/KeyboardBridge.h"
#include "desktop/X11Connection.h"
#include "ui/shell/SearchPanelController.h"
#include "ui/shell/WindowActivator.h"

#include "support/FocusedKeys.h"
#include "ui/theme/MotionSettings.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>

namespace tavrine {
namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(u"xdotool"_qs, arguments) == 0;
}

// Another program's window: it has the focus and counts the keys it gets.
class FrontWindow {
public:
    FrontWindow()
        : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t window = xcb_generate_id(c_);
        window_ = window;
        const std::uint32_t keyEvents = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &keyEvents);
        xcb_map_window(c_, window);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~FrontWindow() { xcb_disconnect(c_); }
    FrontWindow(const FrontWindow&) = delete;
    FrontWindow& operator=(const FrontWindow&) = delete;

    xcb_window_t id() const { return window_; }
    xcb_window_t focus() {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t focused = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focused;
    }
    // Gives it the keyboard focus, as a window manager or a click does.
    void takeFocus() {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        focus();
    }

    // The keys other than modifiers it got so far (the hot key's modifiers are its own).
    int keysTyped() {
        int keys = 0;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(
                    symbols, reinterpret_cast<xcb_key_press_event_t*>(event)->detail, 0);
                if (keysym < 0xffe1 || keysym > 0xffee)
                    ++keys;
            }
            std::free(event);
        }
        xcb_key_symbols_free(symbols);
        return keys;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};

// Keys pressed through the XTEST extension while the server serves this connection alone (a server
// grab), so the order in which the server meets a key and other programs' requests is the test's.
class HeldServer {
public:
    HeldServer()
        : c_(xcb_connect(nullptr, nullptr)) {
        xcb_query_extension_reply_t* xtest =
            xcb_query_extension_reply(c_, xcb_query_extension(c_, 5, "XTEST"), nullptr);
        opcode_ = xtest && xtest->present ? xtest->major_opcode : 0;
        std::free(xtest);
        symbols_ = xcb_key_symbols_alloc(c_);
        xcb_grab_server(c_);
    }
    ~HeldServer() {
        release();
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    bool hasKeys() const { return opcode_ != 0; }
    void press(xcb_keysym_t keysym) { fake(XCB_KEY_PRESS, keysym); }
    void release(xcb_keysym_t keysym) { fake(XCB_KEY_RELEASE, keysym); }
    void type(const char* letters) {
        for (const char* letter = letters; *letter; ++letter) {
            press(static_cast<xcb_keysym_t>(*letter));
            release(static_cast<xcb_keysym_t>(*letter));
        }
    }
    void giveFocus(xcb_window_t window) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    void release() {
        xcb_ungrab_server(c_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    void fake(std::uint8_t type, xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        // FakeInput: a key event at the server's time, on the core keyboard.
        std::uint8_t request[36] = {opcode_, 2, 9, 0, type, codes ? codes[0] : std::uint8_t(0)};
        std::free(codes);
        iovec parts[3];
        parts[2] = {request, sizeof request};
        xcb_protocol_request_t kind = {1, nullptr, 0, 1};
        xcb_send_request(c_, XCB_REQUEST_RAW, &parts[2], &kind);
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::uint8_t opcode_ = 0;
};

class GlobalShortcutServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::connection())
            GTEST_SKIP() << "not on an X server";
        if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        settings_ = std::make_shared<QSettings>(folder_.filePath(u"tavrine.conf"_qs), QSettings::IniFormat);
        service_ = std::make_unique<GlobalShortcutService>(settings_);
        service_->registry()->onKeyUp(ShortcutName::showSearch(), [this] { ++fired_; });
    }

    // The bridge the hot key starts, and an activator that hands the keyboard over through it.
    void connectBridge(KeyboardBridge& bridge, WindowActivator& activator) {
        service_->setKeyboardBridge(&bridge);
        activator.setKeyboardBridge(&bridge);
    }
    // The hot key shows the field's window at once and activates it, as it does the panel.
    void showOnHotKey(QLineEdit& field, WindowActivator& activator) {
        field.resize(300, 40);
        field.winId();
        service_->registry()->onKeyUp(ShortcutName::showSearch(), [&] {
            field.show();
            activator.activate(field);
        });
    }

    // The panel leaving with an old query, focused: the hot key shows it again with its query cleared.
    void showLeavingPanel(QLineEdit& field, WindowActivator& activator) {
        field.setWindowTitle(u"panel leaving"_qs);
        field.resize(300, 40);
        field.setText(u"old query"_qs);
        ASSERT_TRUE(testing::showFocused(field));
        service_->registry()->onKeyUp(ShortcutName::showSearch(), [&] {
            field.clear();
            field.show();
            activator.activate(field);
        });
    }

    // Lets the server's events arrive and the queued action run.
    void settle(int ms = 250) { QTest::qWait(ms); }
    // Expects `text` whole in `field` within `limit` ms and, a while later, no key in `front`.
    void expectOnlyIn(const QLineEdit& field, const QString& text, FrontWindow& front, int limit = 3000) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == text; }, limit))
            << "the field holds \"" << field.text().toStdString() << '"';
        settle();
        EXPECT_EQ(front.keysTyped(), 0);
    }
    // Lets the hot key the test holds down up, types `word`, and expects it as expectOnlyIn() does.
    void releaseAndType(const QString& word, const QLineEdit& field, FrontWindow& front) {
        ASSERT_TRUE(xdotool({u"keyup"_qs, u"space"_qs, u"keyup"_qs, u"ctrl+shift"_qs, u"type"_qs,
                             u"--delay"_qs, u"5"_qs, word}));
        expectOnlyIn(field, word, front);
    }
    bool firesOnce() {
        return QTest::qWaitFor([this] { return fired_ == 1; }, 3000) && (settle(), fired_ == 1);
    }

    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::unique_ptr<GlobalShortcutService> service_;
    int fired_ = 0;
};

TEST_F(GlobalShortcutServiceTest, TheDefaultHotKeyRunsItsActionOnceWhenReleased) {
    EXPECT_TRUE(service_->isGrabbed(ShortcutName::showSearch().name));
    ASSERT_TRUE(xdotool({u"keydown"_qs, u"ctrl+shift+space"_qs}));
    settle();
    EXPECT_EQ(fired_, 0); // nothing on the way down
    ASSERT_TRUE(xdotool({u"keyup"_qs, u"space"_qs}));
    EXPECT_TRUE(firesOnce());
    ASSERT_TRUE(xdotool({u"keyup"_qs, u"ctrl+shift"_qs}));
    EXPECT_NE(service_->lastActivationTime(), 0u);
}

TEST_F(GlobalShortcutServiceTest, CapsLockAndNumLockDoNotDisarmIt) {
    ASSERT_TRUE(xdotool({u"key"_qs, u"Caps_Lock"_qs, u"Num_Lock"_qs}));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs}));
    const bool fired = firesOnce();
    ASSERT_TRUE(xdotool({u"key"_qs, u"Caps_Lock"_qs, u"Num_Lock"_qs}));
    EXPECT_TRUE(fired);
}

TEST_F(GlobalShortcutServiceTest, OtherModifiersOrKeysDoNotRunIt) {
    ASSERT_TRUE(xdotool(
        {u"key"_qs, u"ctrl+space"_qs, u"shift+space"_qs, u"ctrl+shift+alt+space"_qs, u"ctrl+shift+a"_qs}));
    settle(400);
    EXPECT_EQ(fired_, 0);
}

TEST_F(GlobalShortcutServiceTest, ARecordedCombinationReplacesTheDefaultAndClearingReleasesIt) {
    const QKeyCombination recorded(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
    service_->registry()->setShortcut(ShortcutName::showSearch(), recorded);
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs}));
    settle(400);
    EXPECT_EQ(fired_, 0);
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+k"_qs}));
    EXPECT_TRUE(firesOnce());

    service_->registry()->setShortcut(ShortcutName::showSearch(), std::nullopt);
    EXPECT_FALSE(service_->isGrabbed(ShortcutName::showSearch().name));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+k"_qs, u"ctrl+shift+space"_qs}));
    settle(400);
    EXPECT_EQ(fired_, 1);
}

TEST_F(GlobalShortcutServiceTest, ACombinationAnotherProgramHoldsIsReportedAsNotTaken) {
    // Another client grabs Ctrl+Alt+J on the root window first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, 'j');
    ASSERT_NE(keycodes, nullptr);
    const xcb_keycode_t j = keycodes[0];
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    ASSERT_NE(j, 0);
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      j, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    int failures = 0;
    QObject::connect(service_.get(), &GlobalShortcutService::grabFailed, [&] { ++failures; });
    service_->registry()->setShortcut(ShortcutName::showSearch(),
                                      QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J));
    EXPECT_FALSE(service_->isGrabbed(ShortcutName::showSearch().name));
    EXPECT_EQ(failures, 1);
    xcb_disconnect(other);
    QTest::qWait(200); // the server lets the other client's grabs go

    // Once the other program lets go, recording it again takes it.
    service_->registry()->setShortcut(ShortcutName::showSearch(),
                                      QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J));
    EXPECT_TRUE(service_->isGrabbed(ShortcutName::showSearch().name));
}

TEST_F(GlobalShortcutServiceTest, KeysTypedBeforeTheWindowIsShownReachItInOrder) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    activator.setUserTime([this] { return service_->lastActivationTime(); });

    QLineEdit field;
    field.setWindowTitle(u"bridge target"_qs);
    field.resize(300, 40);
    field.winId();
    // The window opens well after the typing has started, as a slow first show would.
    service_->registry()->onKeyUp(ShortcutName::showSearch(), [&] {
        QTimer::singleShot(300, [&] {
            field.show();
            activator.activate(field);
        });
    });
    // The typing runs beside the event loop, as a user's would.
    QProcess typing;
    typing.start(u"xdotool"_qs,
                 {u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"5"_qs, u"Kept keys 42"_qs});
    ASSERT_TRUE(QTest::qWaitFor([&] { return typing.state() == QProcess::NotRunning; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == u"Kept keys 42"_qs; }, 3000))
        << "the field holds " << field.text().toStdString() << (bridge.isActive() ? " (bridge active)" : "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.isActive(); }, 3000));

    // Once the window has the focus the keyboard is the user's again: keys go where the focus is.
    ASSERT_TRUE(xdotool({u"type"_qs, u"!"_qs}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"Kept keys 42!"_qs; }, 3000));
}

// A busy program reads the keys late: some the server sent through the grab arrive after the bridge let
// go, and keys typed meanwhile reach the window directly before the caught ones are back from the server.
TEST_F(GlobalShortcutServiceTest, KeysTypedWhileTheBridgeLetsGoAreKeptInOrder) {
    QLineEdit field;
    field.setWindowTitle(u"bridge target"_qs);
    field.resize(300, 40);
    field.winId();
    // Busy when the window takes the focus, before the bridge lets go and again after.
    const auto busy = [&](QWindow* focused) {
        if (focused == field.windowHandle())
            QThread::msleep(250);
    };
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &field, busy);
    KeyboardBridge bridge;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &field, busy);
    WindowActivator activator;
    connectBridge(bridge, activator);
    showOnHotKey(field, activator);
    QProcess typing;
    typing.start(u"xdotool"_qs, {u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"80"_qs,
                                 u"Kept keys 42"_qs});
    ASSERT_TRUE(QTest::qWaitFor([&] { return typing.state() == QProcess::NotRunning; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"Kept keys 42"_qs; }, 3000))
        << "the field holds " << field.text().toStdString();
    EXPECT_FALSE(bridge.isActive());
}

// The hot key pressed again while the panel is on its way out, with the query typed at once. The
// show clears the query, as a panel coming back from hidden does; every key typed after the hot key
// belongs to the new query. Either the panel is still on screen when the program reads the keys (they
// reached its window before the keyboard was held), or it finished hiding before the show arrived.
struct HotKeyDuringHide {
    const char* name;
    bool hiddenBeforeShow;
    friend std::ostream& operator<<(std::ostream& out, const HotKeyDuringHide& row) {
        return out << row.name;
    }
};

class KeysAfterAHotKeyDuringHideTest : public GlobalShortcutServiceTest,
                                       public ::testing::WithParamInterface<HotKeyDuringHide> {};

TEST_P(KeysAfterAHotKeyDuringHideTest, ReachTheShownPanelAfterItsQueryIsCleared) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    ASSERT_NO_FATAL_FAILURE(showLeavingPanel(field, activator));

    if (GetParam().hiddenBeforeShow) {
        // The hot key is held while the fade-out ends and the panel is hidden.
        ASSERT_TRUE(xdotool({u"keydown"_qs, u"ctrl+shift+space"_qs}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isActive(); }, 3000));
        field.hide();
        activator.released(field);
        ASSERT_TRUE(xdotool({u"keyup"_qs, u"space"_qs, u"keyup"_qs, u"ctrl+shift"_qs, u"type"_qs,
                             u"--delay"_qs, u"5"_qs, u"new"_qs}));
    } else {
        // The program reads nothing while the hot key and the keys are typed.
        ASSERT_TRUE(
            xdotool({u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"5"_qs, u"new"_qs}));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"new"_qs; }, 3000))
        << "the field holds " << field.text().toStdString() << (field.isVisible() ? "" : " (hidden)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.isActive(); }, 3000));
}

// The hot key pressed while the panel fades out, and the query typed before the listener has moved the
// focus: the first letters reach the panel directly, before the program has read the press. They belong
// to the query the show starts afresh, as do those the catcher gets.
TEST_F(GlobalShortcutServiceTest, KeysThatReachThePanelBeforeTheFocusMovesBelongToTheNewQuery) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    ASSERT_NO_FATAL_FAILURE(showLeavingPanel(field, activator));
    {
        // The listener's focus move waits behind the keys.
        HeldServer server;
        if (!server.hasKeys())
            GTEST_SKIP() << "the X server has no XTEST extension";
        for (const xcb_keysym_t keysym : {0xffe3u, 0xffe1u, 0x20u}) // Control_L, Shift_L, space
            server.press(keysym);
        for (const xcb_keysym_t keysym : {0x20u, 0xffe1u, 0xffe3u})
            server.release(keysym);
        server.type("ne");
    }
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"w"_qs}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"new"_qs; }, 3000))
        << "the field holds " << field.text().toStdString();
    settle();
    EXPECT_EQ(field.text(), u"new"_qs);
}

INSTANTIATE_TEST_SUITE_P(, KeysAfterAHotKeyDuringHideTest,
                         ::testing::Values(HotKeyDuringHide{"PanelStillOnScreen", false},
                                           HotKeyDuringHide{"PanelHiddenBeforeTheShow", true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Shown again after it finished hiding, the panel is focused by the window manager a moment later; until
// then the keys go on reaching it through the catcher, though the program still names the panel as its
// focus window.
TEST_F(GlobalShortcutServiceTest, TheBridgeHandsTheKeysOverUntilTheServerFocusesTheWindow) {
    KeyboardBridge bridge;
    service_->setKeyboardBridge(&bridge);
    QLineEdit field;
    field.setWindowTitle(u"panel shown again"_qs);
    field.resize(300, 40);
    ASSERT_TRUE(testing::showFocused(field));
    ASSERT_TRUE(xdotool({u"keydown"_qs, u"ctrl+shift+space"_qs}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isActive(); }, 3000));
    bridge.deliverTo(field.windowHandle());
    EXPECT_TRUE(bridge.isActive());

    ASSERT_TRUE(xdotool({u"keyup"_qs, u"space"_qs, u"keyup"_qs, u"ctrl+shift"_qs, u"type"_qs, u"--delay"_qs,
                         u"5"_qs, u"held"_qs}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"held"_qs; }, 3000))
        << "the field holds " << field.text().toStdString();
    // The window manager focuses the panel: the hand-over ends.
    xcb_connection_t* manager = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    std::free(xcb_get_input_focus_reply(
        manager,
        (xcb_set_input_focus(manager, XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(field.winId()),
                             XCB_CURRENT_TIME),
         xcb_get_input_focus(manager)),
        nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.isActive(); }, 3000));
    xcb_disconnect(manager);
}

// The hot key held down until the server repeats it: no repeat reaches the window shown, and keys typed
// while it is still down come before those typed after it, though the program reads nothing meanwhile.
TEST_F(GlobalShortcutServiceTest, AHeldHotKeyTypesNothingAndKeysTypedWhileItIsDownComeFirst) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    field.setWindowTitle(u"shown after a long press"_qs);
    showOnHotKey(field, activator);
    FrontWindow front;
    // xdotool's "type" takes every word after it.
    ASSERT_TRUE(xdotool(
        {u"keydown"_qs, u"ctrl+shift+space"_qs, u"sleep"_qs, u"1.2"_qs, u"keyup"_qs, u"ctrl+shift"_qs}));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"ab"_qs}));
    ASSERT_TRUE(xdotool({u"keyup"_qs, u"space"_qs}));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"cd"_qs}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == u"abcd"_qs; }, 3000))
        << "the field holds \"" << field.text().toStdString() << '"';
    settle();
    EXPECT_EQ(field.text(), u"abcd"_qs);
    EXPECT_EQ(front.keysTyped(), 0);
}

// A busy program reads the hot key's press only after the key is up again and the typing has begun:
// the keys typed meanwhile wait for it, and none reaches the window that had the focus.
TEST_F(GlobalShortcutServiceTest, KeysTypedBeforeABusyProgramReadsTheHotKeyReachTheWindowItShows) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    field.setWindowTitle(u"shown late"_qs);
    showOnHotKey(field, activator);

    FrontWindow front;
    QProcess typing;
    typing.start(u"xdotool"_qs,
                 {u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"5"_qs, u"late"_qs});
    ASSERT_TRUE(typing.waitForStarted(5000));
    // The program reads nothing while the hot key is pressed and released and the keys are typed.
    ASSERT_TRUE(typing.waitForFinished(5000));
    expectOnlyIn(field, u"late"_qs, front);
}

// An interface thread held up for seconds (a loaded machine, swapping) keeps the keys typed after the
// hot key for the window it shows once it answers, also those typed more than a second after the hot
// key: none of them reaches the window in front, so a word is never split between the two. (A click or
// the window manager's keys still take the keyboard elsewhere: no key is grabbed.)
TEST_F(GlobalShortcutServiceTest, AnInterfaceHeldUpKeepsEveryLaterKeyForItsWindow) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    showOnHotKey(field, activator);
    FrontWindow front;
    QProcess typing;
    // "type" takes every word after it: the pause lies between two runs of xdotool.
    typing.start(u"sh"_qs, {u"-c"_qs, u"xdotool key ctrl+shift+space type --delay 5 la; sleep 1.5; "
                                      u"xdotool type --delay 5 te"_qs});
    ASSERT_TRUE(typing.waitForStarted(5000));
    // The interface thread reads nothing from before the hot key until well after the keys are typed.
    QThread::msleep(3000);
    ASSERT_TRUE(typing.waitForFinished(5000));
    expectOnlyIn(field, u"late"_qs, front);
}

// A hot key whose action shows no window: the keys caught after it go back to the window in front when
// the hand-over ends, ahead of the keys typed there later, and so does the keyboard.
TEST_F(GlobalShortcutServiceTest, KeysCaughtForNoWindowGoBackToTheWindowInFront) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    FrontWindow front;
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"5"_qs, u"gone"_qs}));
    ASSERT_TRUE(firesOnce());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.isActive(); }, 3000));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"back"_qs}));
    settle();
    EXPECT_EQ(front.keysTyped(), 8);
}

// The window an earlier hot key showed hides (its fade-out ends) after the hot key is pressed again but
// before the interface has read that press: the focus stays where the press moved it, and the keys
// typed next reach the window the press shows, none the window in front. Without a window manager, the
// focus still goes back to the window in front once that window hides in turn.
TEST_F(GlobalShortcutServiceTest, AnEarlierHandOverEndingLeavesTheFocusToAPressNotReadYet) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    showOnHotKey(field, activator);
    FrontWindow front;
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs, u"type"_qs, u"--delay"_qs, u"5"_qs, u"ab"_qs}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == u"ab"_qs; }, 3000));
    settle();
    // The interface thread reads nothing from here until the keys are typed.
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs}));
    QThread::msleep(200);
    field.hide();
    activator.released(field);
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"cd"_qs}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == u"abcd"_qs; }, 3000))
        << "the field holds " << field.text().toStdString();
    EXPECT_EQ(front.keysTyped(), 0);
    if (x11::windowManagerPresent())
        return; // a window manager gives the focus back itself
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.isActive(); }, 3000));
    field.hide();
    activator.released(field);
    EXPECT_TRUE(QTest::qWaitFor([&] { return front.focus() == front.id(); }, 3000))
        << "the focus is on " << front.focus();
    EXPECT_EQ(front.keysTyped(), 0);
}

// Someone gives the focus to another window after the hot key's press but before the listener moves it
// (the window a hidden panel's focus goes back to, a window manager's late choice): the keys typed next
// still reach the window shown, none that other window.
TEST_F(GlobalShortcutServiceTest, AFocusGivenElsewhereBeforeTheListenerMovesItKeepsNoKey) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    showOnHotKey(field, activator);
    FrontWindow front;
    {
        HeldServer server;
        if (!server.hasKeys())
            GTEST_SKIP() << "the X server has no XTEST extension";
        for (const xcb_keysym_t keysym : {0xffe3u, 0xffe1u, 0x20u}) // Control_L, Shift_L, space
            server.press(keysym);
        // The server's clock moves on: the focus given next is later than the press.
        QThread::msleep(20);
        server.giveFocus(front.id());
    }
    releaseAndType(u"kept"_qs, field, front);
}

// The focus taken from the catcher while the keys typed after the hot key gather there (a window manager
// focusing the window before a panel that finished hiding, after the press): it comes back at once, and
// the keys typed next reach the window shown.
TEST_F(GlobalShortcutServiceTest, TheFocusTakenFromTheCatcherDuringAHandOverComesBack) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    showOnHotKey(field, activator);
    FrontWindow front;
    ASSERT_TRUE(xdotool({u"keydown"_qs, u"ctrl+shift+space"_qs}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (front.focus() == front.id() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    ASSERT_NE(front.focus(), front.id());
    front.takeFocus();
    QThread::msleep(100);
    releaseAndType(u"back"_qs, field, front);
}

// An interface thread held up after the hot key (a loaded machine) that then reads on and shows its window
// late, more than a second after the release: the focus a window manager gives another window meanwhile
// comes back to the catcher, and the keys typed next reach the window shown, none the other one.
TEST_F(GlobalShortcutServiceTest, ASlowInterfaceKeepsTheFocusItIsHandingOverPastASecond) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    QLineEdit field;
    field.resize(300, 40);
    field.winId();
    service_->registry()->onKeyUp(ShortcutName::showSearch(), [&] {
        QTimer::singleShot(800, &field, [&] {
            field.show();
            activator.activate(field);
        });
    });
    FrontWindow front;
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs}));
    // Busy: nothing of the hot key is read yet.
    QThread::msleep(700);
    // Reading on, and a second after the release the window manager focuses the window in front.
    QTimer::singleShot(500, [&] { front.takeFocus(); });
    QProcess typing;
    QTimer::singleShot(600, [&] {
        typing.start(u"xdotool"_qs, {u"type"_qs, u"--delay"_qs, u"5"_qs, u"late"_qs});
    });
    expectOnlyIn(field, u"late"_qs, front, 4000);
}

// An interface thread that does not answer the hot key keeps the keyboard from the user a short while
// only: a window given the focus well after the release keeps it, and gets the keys typed there.
TEST_F(GlobalShortcutServiceTest, AHungProgramLeavesTheFocusTheUserGivesAfterAWhile) {
    KeyboardBridge bridge;
    WindowActivator activator;
    connectBridge(bridge, activator);
    FrontWindow front;
    // The interface thread reads nothing from here until the keys are typed.
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+shift+space"_qs}));
    QThread::msleep(
        std::chrono::milliseconds(HotKeyListener::longestSilence + HotKeyListener::pingInterval).count() +
        300);
    front.takeFocus();
    QThread::msleep(100);
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, u"mine"_qs}));
    EXPECT_EQ(front.focus(), front.id());
    settle();
    EXPECT_EQ(front.keysTyped(), 4);
}

// The panel's window asks the window manager for what Qt has no words for.
TEST(FloatingSearchPanelX11Test, PanelIsAboveOnEveryDesktopAndInNoTaskbar) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        GTEST_SKIP() << "not on an X server";
    MotionSettings::setReduceMotion(true);
    SearchPanelController controller({}, {}, nullptr);
    controller.show();
    const auto window = static_cast<xcb_window_t>(controller.panel().winId());

    const auto property = [&](const char* name, xcb_atom_t type) {
        QList<std::uint32_t> values;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, x11::atom(name), type, 0, 64), nullptr);
        if (reply) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values = QList<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
            std::free(reply);
        }
        return values;
    };
    const QList<std::uint32_t> states = property("_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(x11::atom(state))) << state;
    EXPECT_EQ(property("_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<std::uint32_t>{0xFFFFFFFF});
    MotionSettings::setReduceMotion(false);
}

} // namespace
} // namespace tavrine
