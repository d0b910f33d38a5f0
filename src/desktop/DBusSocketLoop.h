#pragma once

// A libdbus connection's sockets, polled by a loop of the caller's own on the caller's thread, so that
// every wait has the caller's limit and libdbus never waits on its own. Calls are sent without a timeout
// of libdbus's: the limits are the loop's to keep.

#include <chrono>
#include <vector>

struct DBusConnection;
struct DBusWatch;

namespace tavrine {

class DBusSocketLoop {
public:
    explicit DBusSocketLoop(DBusConnection* connection);
    // Hands the connection's sockets back to libdbus: closing it later tells this loop nothing.
    ~DBusSocketLoop();
    DBusSocketLoop(const DBusSocketLoop&) = delete;
    DBusSocketLoop& operator=(const DBusSocketLoop&) = delete;

    struct Turn {
        // The bus sent something, or hung up.
        bool heard = false;
        // `wakeFd` was readable (it is drained).
        bool woken = false;
    };
    // Waits at most `wait` for the sockets (and `wakeFd`, an eventfd, when one is given), lets libdbus
    // read or write what it can and hands out what came.
    Turn turn(std::chrono::steady_clock::duration wait, int wakeFd = -1);

private:
    DBusConnection* connection_;
    std::vector<DBusWatch*> watches_;
};

} // namespace tavrine
