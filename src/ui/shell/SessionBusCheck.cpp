/*
 * Speaks just enough D-Bus over a raw Unix socket to learn whether the bus replies in time,
 * without involving Qt's or libdbus's connections. The address is turned into a list of sockets,
 * the first that accepts is authenticated, and the start's questions go out in one batch whose
 * replies are ticked off by serial. One deadline, fixed at the beginning, is handed down through
 * connecting, sending and receiving, so slow steps share the limit instead of each getting its
 * own. The sockets are non-blocking, which leaves the waiting to poll() and a short sleep between
 * connection attempts.
 */
#include "ui/shell/SessionBusCheck.h"

#include "ui/shell/SessionBusWire.h"

#include <QProcessEnvironment>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrine {

namespace {

using Clock = std::chrono::steady_clock;

const QString theBus = u"the session bus"_qs;

// What the application asks the bus synchronously while it starts, besides the greeting: Qt's tray
// check reads the watcher's property, its accessibility bridge the accessibility bus's.
struct Question {
    QString party;
    buswire::MethodCall call;
};

// The order matters: the bus expects Hello as the first message on a connection, and the position
// in this list becomes the serial. The property calls forbid auto-start, so asking does not launch
// a service; where none is running the bus replies with an error, which counts as an answer too.
QList<Question> startQuestions() {
    const auto property = [](const char* service, const char* path, const char* interface, const char* name) {
        return buswire::MethodCall{.destination = QString::fromLatin1(service),
                                   .path = QString::fromLatin1(path),
                                   .interface = u"org.freedesktop.DBus.Properties"_qs,
                                   .member = u"Get"_qs,
                                   .arguments = {QString::fromLatin1(interface), QString::fromLatin1(name)},
                                   .noAutoStart = true};
    };
    const buswire::MethodCall hello{.destination = u"org.freedesktop.DBus"_qs,
                                    .path = u"/org/freedesktop/DBus"_qs,
                                    .interface = u"org.freedesktop.DBus"_qs,
                                    .member = u"Hello"_qs,
                                    .arguments = {},
                                    .noAutoStart = false};
    return {
        {theBus, hello},
        {u"org.kde.StatusNotifierWatcher on the session bus"_qs,
         property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                  "IsStatusNotifierHostRegistered")},
        {u"org.a11y.Bus on the session bus"_qs,
         property("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "IsEnabled")},
    };
}

// Owns one descriptor and closes it on leaving scope; copying is forbidden because two owners
// would close it twice. A failed socket() leaves a negative descriptor, which connectTo() reports
// as refused.
class Socket {
public:
    Socket()
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

enum class Connection { made, refused, full };

// Tells a listener whose queue is full, worth trying again, from one that cannot be used, where
// the next address should be tried.
Connection connectTo(const Socket& socket, const SessionBusSocket& where) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name is marked by a leading zero byte, which the zeroed address already holds,
    // so the name is copied in one place further on.
    const qsizetype offset = where.abstract ? 1 : 0;
    // Equality is refused as well, since a path needs one more byte for its terminating zero.
    if (socket.fd() < 0 || offset + where.name.size() >= qsizetype(sizeof address.sun_path))
        return Connection::refused;
    std::memcpy(address.sun_path + offset, where.name.constData(), std::size_t(where.name.size()));
    // A path's length includes its terminating zero; an abstract name's must not, because every
    // counted byte belongs to the name. On Linux the path /run/user/1000/bus gives 2 + 0 + 18 + 1
    // = 21, the abstract name /tmp/x gives 2 + 1 + 6 + 0 = 9.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::size_t(offset) +
                                               std::size_t(where.name.size()) + (where.abstract ? 0 : 1));
    while (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EINTR)
            continue;
        // A listener that takes no more connections: libdbus would wait in its connect.
        return errno == EAGAIN ? Connection::full : Connection::refused;
    }
    return Connection::made;
}

// Rounded up, so that 0.4 ms left still waits 1 ms instead of timing out early. A deadline already
// past gives 0, as poll() would take a negative number for no limit.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True means the descriptor has something to report, which may be an error or a hang-up; the
// caller's next send or recv finds out which. After an interrupting signal the remaining time is
// worked out afresh, so signals do not stretch the wait.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(const Socket& socket, const QByteArray& bytes, Clock::time_point deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, so the next pass goes on from there.
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which would end
        // the process by default.
        const ssize_t written =
            ::send(socket.fd(), bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitFor(socket.fd(), POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

enum class Received { bytes, closed, timedOut };

// Reads what has arrived, waiting until the deadline for something to.
Received receive(const Socket& socket, QByteArray& into, Clock::time_point deadline) {
    // Returns after the first successful read, at most 4096 bytes appended to what the caller
    // already has, so a message may need several calls. Errors other than an interruption or an
    // empty socket are reported as closed.
    for (;;) {
        char chunk[4096];
        const ssize_t count = ::recv(socket.fd(), chunk, sizeof chunk, 0);
        if (count > 0) {
            into.append(chunk, count);
            return Received::bytes;
        }
        if (count == 0)
            return Received::closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Received::closed;
        if (!waitFor(socket.fd(), POLLIN, deadline))
            return Received::timedOut;
    }
}

SessionBusCheck silent(const QString& party) {
    return {SessionBusCheck::Outcome::silent, party};
}

SessionBusCheck answered() {
    return {SessionBusCheck::Outcome::answered, {}};
}

// The greeting and the start's questions, on a connection just made.
SessionBusCheck askOn(const Socket& socket, Clock::time_point deadline) {
    if (!sendAll(socket, buswire::authExternal(::getuid()), deadline))
        return silent(theBus);
    QByteArray line;
    // The reply may arrive in pieces; they gather in one buffer until a line end shows up.
    while (!line.contains("\r\n")) {
        switch (receive(socket, line, deadline)) {
        case Received::bytes:
            break;
        case Received::closed:
            return answered();
        case Received::timedOut:
            return silent(theBus);
        }
    }
    // A bus that turns this way down has answered; libdbus tries its other ways and gets answers too.
    if (!line.startsWith("OK "))
        return answered();

    const QList<Question> questions = startQuestions();
    // BEGIN ends the text part of the exchange; the binary messages may follow it directly, so the
    // questions go out together without waiting for the greeting's reply.
    QByteArray calls = "BEGIN\r\n";
    std::map<std::uint32_t, QString> unanswered;
    for (qsizetype i = 0; i < questions.size(); ++i) {
        // Serials count from 1 because D-Bus does not allow 0. The map keeps them in order, so its
        // first entry is the earliest question still open.
        const auto serial = static_cast<std::uint32_t>(i + 1);
        calls += buswire::encode(questions[i].call, serial);
        unanswered.emplace(serial, questions[i].party);
    }
    if (!sendAll(socket, calls, deadline))
        return silent(theBus);

    buswire::MessageReader reader;
    while (!unanswered.empty()) {
        QByteArray bytes;
        switch (receive(socket, bytes, deadline)) {
        case Received::bytes:
            break;
        case Received::closed:
            return answered();
        case Received::timedOut:
            // The greeting's party first: a bus that does not greet answers nothing.
            return silent(unanswered.begin()->second);
        }
        reader.append(bytes);
        // One read can bring several messages or only part of one; complete ones are taken out and
        // the rest stays in the reader.
        while (const std::optional<buswire::MessageHead> head = reader.next()) {
            // Error replies carry the serial as well and settle their question. Signals carry none
            // and are passed over.
            if (head->replySerial)
                unanswered.erase(*head->replySerial);
        }
        // Bytes that are no messages: libdbus drops such a bus at once.
        if (reader.failed())
            return answered();
    }
    return answered();
}

// A missing path, another kind of file or a socket of another user gives false.
bool isOwnSocket(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid();
}

} // namespace

// Whole seconds: 2000 ms is written as 2 s.
QString SessionBusCheck::message() const {
    return silentParty + u" did not answer within "_qs + QString::number(answerLimit.count() / 1000) +
           u" s; tavrine goes on without the session bus."_qs;
}

// Entries are separated by semicolons, their key=value pairs by commas; keys other than path and
// abstract, such as guid, are skipped. For unix:path=/tmp/a%20b,guid=12;unix:abstract=x the result
// is the path "/tmp/a b" and the abstract name "x". One entry that cannot be used empties the
// whole result, not just its own place.
QList<SessionBusSocket> SessionBusCheck::socketsOf(const QString& address) {
    QList<SessionBusSocket> sockets;
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0 || entry.left(colon) != u"unix"_qs)
            return {};
        std::optional<SessionBusSocket> socket;
        for (const QString& pair : entry.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            const QString key = pair.left(equals);
            if (equals < 0 || (key != u"path"_qs && key != u"abstract"_qs))
                continue;
            const QByteArray escaped = pair.mid(equals + 1).toUtf8();
            // Only escapes of two hexadecimal digits; libdbus refuses anything else.
            for (qsizetype at = escaped.indexOf('%'); at >= 0; at = escaped.indexOf('%', at + 1)) {
                // At the end of the text mid() returns fewer than two characters, so a trailing %4
                // is refused by the size test before its digits are read.
                const QByteArray digits = escaped.mid(at + 1, 2);
                if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(digits[1])))
                    return {};
            }
            socket = SessionBusSocket{QByteArray::fromPercentEncoding(escaped), key == u"abstract"_qs};
        }
        if (!socket || socket->name.isEmpty())
            return {};
        sockets.append(*socket);
    }
    return sockets;
}

QList<SessionBusSocket> SessionBusCheck::socketsIn(const QProcessEnvironment& environment) {
    // A variable that is set decides alone: even an empty one yields no sockets here, and the
    // runtime directory is not consulted.
    if (environment.contains(u"DBUS_SESSION_BUS_ADDRESS"_qs))
        return socketsOf(environment.value(u"DBUS_SESSION_BUS_ADDRESS"_qs));
    const QString runtime = environment.value(u"XDG_RUNTIME_DIR"_qs);
    if (runtime.isEmpty())
        return {};
    const QByteArray path = (runtime + u"/bus"_qs).toLocal8Bit();
    return isOwnSocket(path) ? QList<SessionBusSocket>{{path, false}} : QList<SessionBusSocket>{};
}

// A refusing socket leads on to the next one; a full one is tried again every 20 ms until the
// deadline, which all sockets share. Once a connection is made its outcome is final, and later
// sockets are not tried.
SessionBusCheck SessionBusCheck::ask(const QList<SessionBusSocket>& sockets,
                                     std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (const SessionBusSocket& where : sockets) {
        for (;;) {
            // Each attempt has a socket of its own, closed at the end of the pass.
            const Socket socket;
            const Connection connection = connectTo(socket, where);
            if (connection == Connection::made)
                return askOn(socket, deadline);
            if (connection == Connection::refused)
                break;
            if (Clock::now() >= deadline)
                return silent(theBus);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // No socket accepted, or there were none: the default outcome is notAsked.
    return {};
}

// Connections already open are not affected, so this has to come before the first one.
void SessionBusCheck::leaveBusAlone() {
    // Not unset: libdbus would then look for the bus where it usually listens, and find this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null");
}

} // namespace tavrine
