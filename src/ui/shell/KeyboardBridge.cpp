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
    ungrabSequence_.reset();
    onTheWay_ = 0;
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
    if (window && x11::hasInputFocus(static_cast<x11::WindowId>(window->winId())))
        end();
}

void KeyboardBridge::focusArrived(x11::WindowId window) {
    if (active_ && target_ && window == static_cast<x11::WindowId>(target_->winId()))
        end();
}

void KeyboardBridge::end() {
    if (!active_)
        return;
    flush();
    returnUndelivered();
    active_ = false;
    limit_.stop();
    waiting_.clear();
    if (xcb_connection_t* c = x11::connection()) {
        ungrabSequence_ = xcb_ungrab_keyboard(c, XCB_CURRENT_TIME).sequence;
        xcb_flush(c);
    }
}

void KeyboardBridge::release(QWindow* window) {
    if (!target_ || window != target_)
        return;
    end();
    target_ = nullptr;
    ungrabSequence_.reset();
    onTheWay_ = 0;
}

namespace {

// Whether the server reported the event before it handled the request (xcb counts both in 32 bits).
bool reportedBefore(const void* event, std::uint32_t request) {
    const std::uint32_t sequence = static_cast<const xcb_generic_event_t*>(event)->full_sequence;
    return static_cast<std::int32_t>(sequence - request) < 0;
}

} // namespace

bool KeyboardBridge::take(const void* keyEvent) {
    // A key the server sent here while the keyboard was still held may be read only after letting go.
    const bool caught = active_ || (target_ && ungrabSequence_ && reportedBefore(keyEvent, *ungrabSequence_));
    if (!caught)
        return false;
    keep(keyEvent);
    flush();
    return true;
}

bool KeyboardBridge::takeWindowKey(const void* keyEvent) {
    const auto* key = static_cast<const xcb_key_press_event_t*>(keyEvent);
    if (active_ && !target_ && (key->response_type & 0x80) == 0) {
        // Typed after the hot key but read before the keyboard was held: it waits with the caught keys.
        keep(keyEvent);
        return true;
    }
    if (!target_ || key->event != static_cast<xcb_window_t>(target_->winId()))
        return false;
    if ((key->response_type & 0x80) != 0) {
        // One of the keys sent on is back.
        if (onTheWay_ > 0)
            --onTheWay_;
        return false;
    }
    // Typed after the keyboard was given back: every caught key came before it.
    ungrabSequence_.reset();
    if (onTheWay_ == 0)
        return false;
    keep(keyEvent);
    flush();
    return true;
}

void KeyboardBridge::keep(const void* keyEvent) {
    static_assert(sizeof(xcb_key_press_event_t) == std::tuple_size_v<decltype(waiting_)::value_type>);
    if (waiting_.size() >= keptKeyEvents)
        return;
    std::array<char, sizeof(xcb_key_press_event_t)> bytes;
    std::memcpy(bytes.data(), keyEvent, bytes.size());
    waiting_.append(bytes);
}

// Every caught key travels the same road, back through the server to the panel's window, so the keys
// arrive in the order they were typed, also those that waited for the panel.
void KeyboardBridge::flush() {
    xcb_connection_t* c = x11::connection();
    if (!c || !target_ || waiting_.isEmpty())
        return;
    const auto window = static_cast<xcb_window_t>(target_->winId());
    for (const auto& bytes : std::as_const(waiting_)) {
        xcb_key_press_event_t key;
        std::memcpy(&key, bytes.data(), sizeof key);
        key.event = window;
        key.child = XCB_NONE;
        key.same_screen = 1;
        // An empty mask sends the event to the window's creator, this client.
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
    }
    onTheWay_ += static_cast<int>(waiting_.size());
    waiting_.clear();
    xcb_flush(c);
}

void KeyboardBridge::returnUndelivered() {
    xcb_connection_t* c = x11::connection();
    if (!c || target_ || waiting_.isEmpty())
        return;
    for (const auto& bytes : std::as_const(waiting_)) {
        xcb_key_press_event_t key;
        std::memcpy(&key, bytes.data(), sizeof key);
        if (key.event != x11::rootWindow())
            xcb_send_event(c, 0, key.event, XCB_EVENT_MASK_NO_EVENT, bytes.data());
    }
    waiting_.clear();
    xcb_flush(c);
}

} // namespace tavrine
