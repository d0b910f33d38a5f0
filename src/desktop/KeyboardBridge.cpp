#include "desktop/KeyboardBridge.h"

#include "desktop/X11Connection.h"

#include <cstring>
#include <utility>

namespace tavrine {

namespace {

static_assert(sizeof(xcb_key_press_event_t) == std::tuple_size_v<KeyboardBridge::KeyBytes>);

KeyboardBridge::KeyBytes bytesOf(const void* keyEvent) {
    KeyboardBridge::KeyBytes bytes;
    std::memcpy(bytes.data(), keyEvent, bytes.size());
    return bytes;
}

bool isSynthetic(const void* event) {
    return (static_cast<const xcb_generic_event_t*>(event)->response_type & 0x80) != 0;
}

} // namespace

KeyboardBridge::KeyboardBridge(QObject* parent)
    : QObject(parent) {
    limit_.setSingleShot(true);
    limit_.setInterval(longestHold);
    connect(&limit_, &QTimer::timeout, this, &KeyboardBridge::end);
}

KeyboardBridge::~KeyboardBridge() {
    end();
}

void KeyboardBridge::begin(x11::WindowId catcher, x11::InputFocus before, std::uint32_t press) {
    pressRead_ = press;
    if (!x11::connection())
        return;
    if (!active_) {
        active_ = true;
        target_ = nullptr;
        waiting_.clear();
        // Typed after the hot key came up, read before its press: they follow the keys typed while it
        // was down.
        afterRelease_ = std::exchange(early_, {});
        onTheWay_ = 0;
        before_ = before;
        // The press came as a window of this program's hid, and put off its focus's going back (the
        // focus it found is that window's, or where it fell): it goes back there after this show.
        if (putOff_ && (before.window <= XCB_INPUT_FOCUS_POINTER_ROOT || before.window == x11::rootWindow() ||
                        !x11::isViewable(before.window)))
            before_ = putOff_;
    } else if (before.window == catcher) {
        // Pressed again during the hand-over: the focus it started from still counts.
    } else {
        before_ = before;
    }
    catcher_ = catcher;
    hotKeyDown_ = true;
    putOff_.reset();
    limit_.stop();
}

void KeyboardBridge::pressRead(std::uint32_t press) {
    pressRead_ = press;
    const QList<KeyBytes> kept = std::exchange(early_, {});
    if (!x11::connection() || kept.isEmpty())
        return;
    // Keys kept for it go where they were typed.
    for (const KeyBytes& bytes : kept)
        sendBack(bytes);
    xcb_flush(x11::connection());
}

void KeyboardBridge::shortcutReleased() {
    hotKeyDown_ = false;
    waiting_.append(afterRelease_);
    afterRelease_.clear();
    flush();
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
    waiting_.append(afterRelease_);
    afterRelease_.clear();
    flush();
    returnUndelivered();
    active_ = false;
    hotKeyDown_ = false;
    limit_.stop();
    waiting_.clear();
    moveFocusOffCatcher();
}

void KeyboardBridge::release(QWindow* window) {
    if (!target_ || window != target_)
        return;
    end();
    target_ = nullptr;
    onTheWay_ = 0;
    // Hidden while the hand-over went on (an Escape among the caught keys): the focus goes back.
    moveFocusOffCatcher();
}

std::optional<x11::InputFocus> KeyboardBridge::focusBefore(x11::WindowId window) const {
    if (catcher_ == 0 || window != catcher_)
        return std::nullopt;
    return before_;
}

void KeyboardBridge::moveFocusOffCatcher() {
    if (catcher_ == 0)
        return;
    // The window that had it is gone: the keys go where the pointer is, as when a focused window goes.
    x11::InputFocus to{XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT};
    if (target_ && target_->isVisible()) {
        // The window manager did not give the shown panel the focus: it takes it itself.
        to = {static_cast<x11::WindowId>(target_->winId()), XCB_INPUT_FOCUS_PARENT};
    } else if (before_ && before_->window != catcher_ &&
               (before_->window <= XCB_INPUT_FOCUS_POINTER_ROOT || x11::isViewable(before_->window))) {
        to = *before_;
    }
    // A press this thread has not read yet may have moved the focus to the catcher again: only the
    // listener, which moved it, knows, and leaves it there then.
    const x11::WindowId catcher = catcher_;
    if (catcherFocus_.moveFocus)
        catcherFocus_.moveFocus(to, pressRead_,
                                [catcher](x11::InputFocus now) { return now.window == catcher; });
    else if (x11::hasInputFocus(catcher_))
        x11::giveFocus(to);
}

void KeyboardBridge::giveFocusBack(x11::InputFocus to, const FocusCondition& when) {
    if (!catcherFocus_.moveFocus) {
        const std::optional<x11::InputFocus> now = x11::inputFocus();
        if (now && when(*now))
            x11::giveFocus(to);
        return;
    }
    catcherFocus_.moveFocus(to, pressRead_, when);
    putOff_ = to;
}

bool KeyboardBridge::pressUnread() const {
    return catcherFocus_.presses && catcherFocus_.presses() != pressRead_;
}

bool KeyboardBridge::typedAfterUnreadPress(const void* keyEvent) const {
    if (isSynthetic(keyEvent) || !pressUnread() || !catcherFocus_.lastPressTime)
        return false;
    // The server's milliseconds wrap around.
    const auto* key = static_cast<const xcb_key_press_event_t*>(keyEvent);
    return static_cast<std::int32_t>(key->time - catcherFocus_.lastPressTime()) >= 0;
}

void KeyboardBridge::takeCaught(const void* keyEvent) {
    if (!isSynthetic(keyEvent) && hotKeyDown_) {
        // Typed after the hot key came up, read before the listener's word of it: it follows the keys
        // the listener read while the hot key was down.
        if (afterRelease_.size() < keptKeyEvents)
            afterRelease_.append(bytesOf(keyEvent));
        return;
    }
    if (!active_ && pressUnread()) {
        // The focus moved here for a press whose notice is still on its way: it starts a hand-over.
        if (early_.size() < keptKeyEvents)
            early_.append(bytesOf(keyEvent));
        return;
    }
    if (!active_ && !target_) {
        // Nothing to hand it to: the key and the keyboard go back to the user.
        if (x11::connection()) {
            sendBack(bytesOf(keyEvent));
            x11::inputFocus();
        }
        moveFocusOffCatcher();
        return;
    }
    keep(keyEvent);
    flush();
}

bool KeyboardBridge::takeWindowKey(const void* keyEvent) {
    const auto* key = static_cast<const xcb_key_press_event_t*>(keyEvent);
    if (!active_ && typedAfterUnreadPress(keyEvent)) {
        // Typed after a hot key whose notice is still on its way, before its press moved the focus (the
        // panel still on screen, fading out): it waits for the panel that press shows.
        if (early_.size() < keptKeyEvents)
            early_.append(bytesOf(keyEvent));
        return true;
    }
    if (active_ && !target_ && !isSynthetic(keyEvent)) {
        // Typed after the hot key but before the focus moved: it waits with the caught keys.
        keep(keyEvent);
        return true;
    }
    if (!target_ || key->event != static_cast<xcb_window_t>(target_->winId()))
        return false;
    if (isSynthetic(keyEvent)) {
        // One of the keys sent on is back.
        if (onTheWay_ > 0)
            --onTheWay_;
        return false;
    }
    if (onTheWay_ == 0)
        return false;
    keep(keyEvent);
    flush();
    return true;
}

void KeyboardBridge::keep(const void* keyEvent) {
    if (waiting_.size() < keptKeyEvents)
        waiting_.append(bytesOf(keyEvent));
}

// Every caught key travels the same road, back through the server to the panel's window, so the keys
// arrive in the order they were typed, also those that waited for the panel.
void KeyboardBridge::flush() {
    xcb_connection_t* c = x11::connection();
    if (!c || !target_ || waiting_.isEmpty())
        return;
    const auto window = static_cast<xcb_window_t>(target_->winId());
    for (const KeyBytes& bytes : std::as_const(waiting_)) {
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
    if (!x11::connection() || target_ || waiting_.isEmpty())
        return;
    for (const KeyBytes& bytes : std::as_const(waiting_))
        sendBack(bytes);
    waiting_.clear();
    // The server has them before the focus moves back (on the listener's connection): later keys follow.
    x11::inputFocus();
}

// A key caught for a panel that never came goes where it would have gone without the hot key, ahead of
// the keys typed once the focus is back there.
void KeyboardBridge::sendBack(const KeyBytes& bytes) {
    xcb_key_press_event_t key;
    std::memcpy(&key, bytes.data(), sizeof key);
    if (key.event == catcher_) {
        if (!before_ || before_->window <= XCB_INPUT_FOCUS_POINTER_ROOT || before_->window == catcher_ ||
            !x11::isViewable(before_->window))
            return;
        key.event = before_->window;
        key.child = XCB_NONE;
    }
    if (key.event == x11::rootWindow())
        return;
    xcb_send_event(x11::connection(), 0, key.event, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&key));
}

} // namespace tavrine
