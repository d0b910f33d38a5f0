#include "desktop/HotKeyListener.h"

#include <xcb/xcb.h>
// xkb.h names a structure member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrine {

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

constexpr std::uint32_t focusMovedBit = 1u << 8;

// The focus has to move before the first key after the hot key, also on a loaded machine, where an
// ordinary thread may wait tens of milliseconds for a processor. Where the system lets a program have it
// (RLIMIT_RTPRIO, CAP_SYS_NICE), the thread runs at the lowest real-time priority, ahead of every
// ordinary thread; it only ever waits for the X server and answers at once. Elsewhere it asks for short
// slices, which lets the scheduler (EEVDF, Linux 6.12 and later) run it before busy threads; an older
// kernel ignores that.
void runFirstWhenWoken() {
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0)
        return;
    // The kernel's struct sched_attr in its first version (linux/sched/types.h clashes with glibc's).
    struct {
        std::uint32_t size;
        std::uint32_t policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime;
        std::uint64_t deadline;
        std::uint64_t period;
    } attributes{};
    static_assert(sizeof attributes == 48);
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.runtime = 100'000; // ns, the least a fair task may ask for
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}

} // namespace

std::array<std::uint32_t, 5> HotKeyNotice::encode() const {
    std::uint32_t first = static_cast<std::uint32_t>(kind);
    if (focusBefore)
        first |= focusMovedBit | (std::uint32_t{focusBefore->revertTo} << 16);
    return {first, time, keycode | (std::uint32_t{state} << 16), press,
            focusBefore ? focusBefore->window : 0};
}

std::optional<HotKeyNotice> HotKeyNotice::decode(const std::array<std::uint32_t, 5>& data) {
    const std::uint32_t kind = data[0] & 0xff;
    if (kind != static_cast<std::uint32_t>(Kind::press) &&
        kind != static_cast<std::uint32_t>(Kind::release) && kind != static_cast<std::uint32_t>(Kind::ping))
        return std::nullopt;
    HotKeyNotice notice;
    notice.kind = static_cast<Kind>(kind);
    notice.time = data[1];
    notice.keycode = static_cast<std::uint8_t>(data[2] & 0xff);
    notice.state = static_cast<std::uint16_t>(data[2] >> 16);
    notice.press = data[3];
    if (data[0] & focusMovedBit)
        notice.focusBefore = x11::InputFocus{data[4], static_cast<std::uint8_t>((data[0] >> 16) & 0xff)};
    return notice;
}

HotKeyListener::HotKeyListener(x11::WindowId catcher)
    : catcher_(catcher) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int skip = screen; skip > 0 && screens.rem > 1; --skip)
        xcb_screen_next(&screens);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (screens.rem == 0 || wakeFd_ < 0) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = screens.data->root;
    idMask_ = xcb_get_setup(c)->resource_id_mask;
    // The catcher's focus as this thread sees it, beside the interface thread's own look at it.
    const std::uint32_t focusEvents = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, catcher_, XCB_CW_EVENT_MASK, &focusEvents);
    ReplyPtr<xcb_intern_atom_reply_t> type(
        xcb_intern_atom_reply(
            c,
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(HotKeyNotice::messageType)),
                            HotKeyNotice::messageType),
            nullptr),
        &std::free);
    messageType_ = type ? type->atom : 0;
    // One release when a key is held down: the server then repeats presses only, which are dropped.
    xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    xcb_discard_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                                  XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                  XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                             .sequence);
    xcb_flush(c);
    thread_ = std::thread([this] { run(); });
}

HotKeyListener::~HotKeyListener() {
    if (!connection_)
        return;
    stopping_ = true;
    wake();
    thread_.join();
    xcb_disconnect(connection_);
    close(wakeFd_);
}

bool HotKeyListener::grab(const QList<std::uint8_t>& keycodes, const QList<x11::ModifierMask>& masks) {
    if (!connection_)
        return false;
    bool taken = true;
    {
        const std::lock_guard lock(requests_);
        QList<xcb_void_cookie_t> cookies;
        for (const std::uint8_t keycode : keycodes) {
            for (const x11::ModifierMask mask : masks) {
                // Asynchronous: the server goes on delivering every key while the grab lasts, and ends it
                // when the key comes up, whatever this program does.
                cookies.append(xcb_grab_key_checked(connection_, 0, root_, mask, keycode, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC));
            }
        }
        for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                taken = false; // BadAccess: another client grabbed it first
                std::free(error);
            }
        }
    }
    if (!taken)
        ungrab(keycodes, masks);
    // Events the checks read are waiting in the connection's queue.
    wake();
    return taken;
}

void HotKeyListener::ungrab(const QList<std::uint8_t>& keycodes, const QList<x11::ModifierMask>& masks) {
    if (!connection_)
        return;
    const std::lock_guard lock(requests_);
    for (const std::uint8_t keycode : keycodes) {
        for (const x11::ModifierMask mask : masks)
            xcb_ungrab_key(connection_, keycode, root_, mask);
    }
    xcb_flush(connection_);
}

void HotKeyListener::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void HotKeyListener::run() {
    pthread_setname_np(pthread_self(), "tavrine-hot-key");
    runFirstWhenWoken();
    pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        // The presses first: a move asked for before one of them is not made.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            std::free(event);
        }
        makeMoves();
        keepGuarding();
        if (xcb_connection_has_error(connection_))
            return;
        poll(watched, 2, guarding_ ? static_cast<int>(pingInterval.count()) : -1);
        if (watched[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        }
    }
}

void HotKeyListener::handle(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_OUT) {
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        // A keyboard grab's start moves no focus.
        if (focus->event == catcher_ && focus->mode != XCB_NOTIFY_MODE_GRAB &&
            focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            catcherLostFocus();
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (type == XCB_KEY_PRESS) {
        if (held_) {
            // While the hot key is down every key comes here: its own repeats go nowhere, others on.
            if (*held_ != key->detail)
                forwardKey(message);
            return;
        }
        held_ = key->detail;
        std::unique_lock lock(requests_);
        lastPressTime_ = key->time;
        HotKeyNotice notice{HotKeyNotice::Kind::press, key->time, key->detail, key->state, ++presses_, {}};
        if (movesFocus_) {
            // The focus as it was is asked for before the move, in the same write, so the move waits for
            // no answer. The move is timed now, not at the press: a focus given elsewhere since the press
            // (a hidden window's focus given back, a window manager's choice) would make the server
            // ignore a move timed before it, and the keys would go there.
            const xcb_get_input_focus_cookie_t before = xcb_get_input_focus(connection_);
            xcb_discard_reply(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT,
                                                                       catcher_, XCB_CURRENT_TIME)
                                               .sequence);
            xcb_flush(connection_);
            ReplyPtr<xcb_get_input_focus_reply_t> reply(
                xcb_get_input_focus_reply(connection_, before, nullptr), &std::free);
            if (reply)
                notice.focusBefore = x11::InputFocus{reply->focus, reply->revert_to};
            // The press is the first question: the interface thread has the silence's length to read it.
            guarding_ = true;
            lastPing_ = clock();
            answeredPing_ = lastPing_;
        }
        lock.unlock();
        tellCatcher(notice);
        return;
    }
    if (!held_)
        return;
    if (*held_ != key->detail) {
        forwardKey(message);
        return;
    }
    held_.reset();
    tellCatcher({HotKeyNotice::Kind::release, key->time, key->detail, key->state, presses_, {}});
}

// The focus left the catcher while the keys typed after a hot key gather there. Unless it went to a
// window of this program's (the panel), someone else moved it: a window manager giving it, late, to the
// window before a hidden panel, or this program's focus given back when that panel hid. The keys typed
// next would go there, so it comes back; while the interface thread answers only, so a hung or stopped
// program does not keep the keyboard from the user's clicks.
void HotKeyListener::catcherLostFocus() {
    keepGuarding();
    if (!guarding_)
        return;
    ReplyPtr<xcb_get_input_focus_reply_t> now(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
    if (!now || now->focus == catcher_)
        return;
    if (isOwnWindow(now->focus)) {
        guarding_ = false;
        return;
    }
    xcb_discard_reply(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, catcher_,
                                                               XCB_CURRENT_TIME)
                                       .sequence);
    xcb_flush(connection_);
}

// Milliseconds on a clock that wraps around, as the server's does.
std::uint32_t HotKeyListener::clock() const {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void HotKeyListener::pingRead(const HotKeyNotice& ping) {
    // Pings are read in the order they were sent: a later answer never goes back in time.
    answeredPing_ = ping.time;
}

// What the interface thread last read was sent before the pings it has not read yet: the time since
// then is how far behind it is. A stopped program counts its stop, since both threads stopped.
void HotKeyListener::keepGuarding() {
    if (!guarding_)
        return;
    const std::uint32_t now = clock();
    if (static_cast<std::int32_t>(now - answeredPing_.load()) >
        static_cast<std::int32_t>((longestSilence + pingInterval).count())) {
        guarding_ = false;
        return;
    }
    if (static_cast<std::int32_t>(now - lastPing_) < static_cast<std::int32_t>(pingInterval.count()))
        return;
    lastPing_ = now;
    tellCatcher({HotKeyNotice::Kind::ping, now, 0, 0, ++pings_, {}});
}

bool HotKeyListener::isOwnWindow(x11::WindowId window) const {
    // Windows are named out of the range the server gave their creator's connection.
    return window > XCB_INPUT_FOCUS_POINTER_ROOT && (window & ~idMask_) == (catcher_ & ~idMask_);
}

void HotKeyListener::tellCatcher(const HotKeyNotice& notice) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = catcher_;
    event.type = messageType_;
    const std::array<std::uint32_t, 5> data = notice.encode();
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    const std::lock_guard lock(requests_);
    // An empty mask sends the event to the window's creator, the interface thread's connection.
    xcb_send_event(connection_, 0, catcher_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void HotKeyListener::moveFocus(x11::InputFocus to, std::uint32_t press, FocusCondition when) {
    if (!connection_)
        return;
    {
        const std::lock_guard lock(movesLock_);
        moves_.append({to, press, std::move(when)});
    }
    wake();
}

void HotKeyListener::makeMoves() {
    while (true) {
        FocusMove move;
        {
            const std::lock_guard lock(movesLock_);
            if (moves_.isEmpty())
                return;
            move = moves_.takeFirst();
        }
        // A later press moved the focus to the catcher for keys the interface thread has not read yet.
        if (presses_ != move.press)
            continue;
        guarding_ = false;
        ReplyPtr<xcb_get_input_focus_reply_t> now(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        if (!now || !move.when({now->focus, now->revert_to}))
            continue;
        // Checked, and the answer dropped: a window destroyed since it was looked at is no error to report.
        xcb_discard_reply(connection_, xcb_set_input_focus_checked(connection_, move.to.revertTo,
                                                                   move.to.window, XCB_CURRENT_TIME)
                                           .sequence);
        xcb_flush(connection_);
        // Presses the server sent meanwhile come first: the focus they moved stays on the catcher.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            std::free(event);
        }
    }
}

void HotKeyListener::forwardKey(const void* keyEvent) {
    xcb_key_press_event_t key;
    std::memcpy(&key, keyEvent, sizeof key);
    key.event = catcher_;
    key.child = XCB_NONE;
    const std::lock_guard lock(requests_);
    xcb_send_event(connection_, 0, catcher_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
    xcb_flush(connection_);
}

} // namespace tavrine
