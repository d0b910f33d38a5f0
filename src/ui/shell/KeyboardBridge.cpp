#include "ui/shell/KeyboardBridge.h"

#include "ui/shell/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace tavrine {

KeyboardBridge::KeyboardBridge(QObject* parent)
    : QObject(parent) {
    limit_.setSingleShot(true);
    limit_.setInterval(longestHold);
    connect(&limit_, &QTimer::timeout, this, &KeyboardBridge::end);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            if (active_ && focused && focused == target_)
                end();
        });
    }
}

KeyboardBridge::~KeyboardBridge() {
    end();
}

void KeyboardBridge::begin(x11::Timestamp time) {
    xcb_connection_t* c = x11::connection();
    if (!c || active_)
        return;
    // The hot key's passive grab becomes an active one that outlasts the key: every key reaches this
    // client through the root window, whatever had the focus.
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x11::rootWindow(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!grabbed)
        return;
    active_ = true;
    target_ = nullptr;
    waiting_.clear();
}

void KeyboardBridge::shortcutReleased() {
    if (active_)
        limit_.start();
}

void KeyboardBridge::deliverTo(QWindow* window) {
    if (!active_)
        return;
    target_ = window;
    flush();
    if (window && QGuiApplication::focusWindow() == window)
        end();
}

void KeyboardBridge::end() {
    if (!active_)
        return;
    flush();
    active_ = false;
    limit_.stop();
    waiting_.clear();
    if (xcb_connection_t* c = x11::connection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}

bool KeyboardBridge::take(const void* keyEvent) {
    if (!active_)
        return false;
    if (waiting_.size() < keptKeyEvents)
        waiting_.append(QByteArray(static_cast<const char*>(keyEvent), sizeof(xcb_key_press_event_t)));
    flush();
    return true;
}

// Every caught key travels the same road, back through the server to the panel's window, so the keys
// arrive in the order they were typed, also those that waited for the panel.
void KeyboardBridge::flush() {
    xcb_connection_t* c = x11::connection();
    if (!c || !target_ || waiting_.isEmpty())
        return;
    const auto window = static_cast<xcb_window_t>(target_->winId());
    for (const QByteArray& bytes : std::as_const(waiting_)) {
        xcb_key_press_event_t key;
        std::memcpy(&key, bytes.constData(), sizeof key);
        key.event = window;
        key.child = XCB_NONE;
        key.same_screen = 1;
        // An empty mask sends the event to the window's creator, this client.
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
    }
    waiting_.clear();
    xcb_flush(c);
}

} // namespace tavrine
