/*
 * Runs a libdbus connection from a poll loop. libdbus reports its sockets through the watch
 * callbacks, which keep `watches_` current; each turn polls the enabled ones, lets libdbus handle
 * at most one, and then dispatches the messages that have arrived.
 */
#include "desktop/DBusSocketLoop.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstdint>

#include <poll.h>
#include <unistd.h>

namespace tavrine {

namespace {

dbus_bool_t addWatch(DBusWatch* watch, void* watches) {
    static_cast<std::vector<DBusWatch*>*>(watches)->push_back(watch);
    return TRUE;
}

void removeWatch(DBusWatch* watch, void* watches) {
    std::erase(*static_cast<std::vector<DBusWatch*>*>(watches), watch);
}

} // namespace

DBusSocketLoop::DBusSocketLoop(DBusConnection* connection)
    : connection_(connection) {
    dbus_connection_set_watch_functions(connection_, addWatch, removeWatch, nullptr, &watches_, nullptr);
    // Timeouts are accepted and then ignored, so libdbus's own never fire.
    dbus_connection_set_timeout_functions(
        connection_, [](DBusTimeout*, void*) -> dbus_bool_t { return TRUE; }, nullptr, nullptr, nullptr,
        nullptr);
}

DBusSocketLoop::~DBusSocketLoop() {
    dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
}

DBusSocketLoop::Turn DBusSocketLoop::turn(std::chrono::steady_clock::duration wait, int wakeFd) {
    Turn turned;
    std::vector<pollfd> polled;
    std::vector<DBusWatch*> polledWatches;
    // The two lists run in parallel, and a null watch marks the entry of `wakeFd`.
    if (wakeFd >= 0) {
        polled.push_back({wakeFd, POLLIN, 0});
        polledWatches.push_back(nullptr);
    }
    for (DBusWatch* watch : watches_) {
        // libdbus switches watches on and off as it goes, for example when it has something to
        // write, so this is asked anew each turn.
        if (!dbus_watch_get_enabled(watch))
            continue;
        const unsigned int flags = dbus_watch_get_flags(watch);
        const short events = short(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) |
                                   ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
        polled.push_back({dbus_watch_get_unix_fd(watch), events, 0});
        polledWatches.push_back(watch);
    }
    // Rounded up: a wait of 0.4 ms becomes 1 ms, where rounding down would give 0 and make the
    // caller's loop spin until the time is reached.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    // A wait already past becomes 0, a poll that returns at once; a longer one is cut to a minute.
    const int limit = int(std::clamp<decltype(milliseconds)>(milliseconds, 0, 60000));
    if (::poll(polled.data(), polled.size(), limit) > 0) {
        bool handled = false;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const short ready = polled[i].revents;
            if (ready == 0)
                continue;
            if (!polledWatches[i]) {
                // Reading an eventfd takes eight bytes and resets its counter, so the next poll
                // does not wake for the same signal.
                std::uint64_t count = 0;
                (void)!::read(wakeFd, &count, sizeof count);
                turned.woken = true;
                continue;
            }
            // One watch per turn: handling one may remove the others.
            if (handled)
                continue;
            // Sockets passed over in this turn are still ready, so the next poll reports them
            // again.
            handled = true;
            if (ready & (POLLIN | POLLHUP))
                turned.heard = true;
            const unsigned int flags =
                ((ready & POLLIN) ? DBUS_WATCH_READABLE : 0) | ((ready & POLLOUT) ? DBUS_WATCH_WRITABLE : 0) |
                ((ready & POLLERR) ? DBUS_WATCH_ERROR : 0) | ((ready & POLLHUP) ? DBUS_WATCH_HANGUP : 0);
            dbus_watch_handle(polledWatches[i], flags);
        }
    }
    // Runs after a poll that timed out as well, since messages may already be waiting in libdbus's
    // queue.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    return turned;
}

} // namespace tavrine
