#pragma once

// Whether the session bus answers, asked before anything in the process connects to it. Qt's D-Bus
// thread waits without end for a bus that accepts the connection and never answers, and so does every
// caller after it on the main thread: the tray check, the accessibility bridge at the first label set,
// the file manager's call. So the start asks the bus itself, within a time limit, what those ask of it
// while the application starts (its greeting, the tray's watcher, the accessibility bus); when anything
// stays silent, the process leaves the bus alone for good and does without it: no tray icon (the
// tray-less window), folders opened without the file manager's call.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

class QProcessEnvironment;

namespace tavrine {

// A Unix socket the bus listens on: a path, or a name in the abstract namespace.
struct SessionBusSocket {
    QByteArray name;
    bool abstract = false;
    bool operator==(const SessionBusSocket&) const = default;
};

struct SessionBusCheck {
    // How long the bus may take to answer everything it is asked at start.
    static constexpr std::chrono::milliseconds answerLimit{2000};

    enum class Outcome {
        // Every question was answered, or the bus hung up: nothing will wait on it.
        answered,
        // Something did not answer in time.
        silent,
        // Not asked: no bus (libdbus finds that out at once), or an address other than a Unix socket.
        notAsked,
    };

    Outcome outcome = Outcome::notAsked;
    // What did not answer: the bus itself or a service on it.
    QString silentParty;

    // The one line logged when the bus is left alone.
    QString message() const;

    // The sockets an address names (`unix:path=` or `unix:abstract=`, escapes undone), in the order
    // libdbus tries them; none when it names anything else, which is then left to libdbus.
    static QList<SessionBusSocket> socketsOf(const QString& address);
    // The session bus's sockets as libdbus finds them: DBUS_SESSION_BUS_ADDRESS, else the user's
    // $XDG_RUNTIME_DIR/bus when that is a socket.
    static QList<SessionBusSocket> socketsIn(const QProcessEnvironment& environment);

    // Connects to the first socket that takes the connection and asks; blocks for `limit` at most.
    static SessionBusCheck ask(const QList<SessionBusSocket>& sockets, std::chrono::milliseconds limit);

    // From now on this process and the programs it starts find no session bus, at once: the address
    // names a file no bus listens on.
    static void leaveBusAlone();
};

} // namespace tavrine
