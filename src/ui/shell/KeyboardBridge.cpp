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
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyboardBridge::~KeyboardBridge() {
    end();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KeyboardBridge::begin(x11::Timestamp time) {
    xcb_connection_t* c = x11::connection();
    if (!c || active_)
        return;
    // Every key reaches this client through the root window, whatever had the focus.
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x11::rootWindow(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!grabbed)
        return;
    active_ = true;
    time_ = time;
    target_ = nullptr;
    waiting_.clear();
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

bool KeyboardBridge::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!active_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Keys typed before the hot key's release belong to whoever had them.
    if (key->event != x11::rootWindow() || (event->response_type & 0x80) != 0 || key->time < time_)
        return false;
    forward(QByteArray(static_cast<const char*>(message), sizeof(xcb_key_press_event_t)));
    return true;
}

// Every caught key travels the same road, back through the server to the panel's window, so the
// keys arrive in the order they were typed, also those that waited for the panel.
void KeyboardBridge::forward(QByteArray event) {
    if (waiting_.size() < keptKeyEvents)
        waiting_.append(std::move(event));
    flush();
}

void KeyboardBridge::flush() {
    xcb_connection_t* c = x11::connection();
    if (!c || !target_ || waiting_.isEmpty())
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(target_->winId());
    for (QByteArray& bytes : waiting_) {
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
