#include "ui/shell/KeyboardThaw.h"

#include <QMetaObject>

#include <xcb/xcb.h>

namespace tavrine {

KeyboardThaw::KeyboardThaw(xcb_connection_t* connection, std::chrono::milliseconds period,
                           std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent)
    , connection_(connection)
    , period_(period)
    , patience_(patience)
    , watcher_([this] { watch(); }) {}

KeyboardThaw::~KeyboardThaw() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void KeyboardThaw::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::uint64_t ask = ++asked_;
        // Queued to this object, so a sign of life still on its way when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, ask] {
                {
                    const std::lock_guard answer(mutex_);
                    answered_ = ask;
                }
                changed_.notify_all();
            },
            Qt::QueuedConnection);
        const auto answered = [&] { return stopping_ || answered_ == ask; };
        while (!changed_.wait_for(lock, patience_, answered)) {
            lock.unlock();
            thaw();
            lock.lock();
        }
        changed_.wait_for(lock, period_, [&] { return stopping_; });
    }
}

void KeyboardThaw::thaw() {
    // Has no effect unless this program froze the keyboard.
    xcb_allow_events(connection_, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

} // namespace tavrine
