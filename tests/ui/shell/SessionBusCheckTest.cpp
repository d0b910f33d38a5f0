// The start-up's look at the session bus: the sockets an address names, the messages that cross, and
// what each kind of bus in trouble gets counted as, against listeners of the test's own and a private
// dbus-daemon.

#include "ui/shell/SessionBusCheck.h"
#include "ui/shell/SessionBusWire.h"

#include "support/PrivateBus.h"
#include "support/TableRows.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrine {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SessionBusSocket; inside the unnamed namespace below it would not be found.
void PrintTo(const SessionBusSocket& socket, std::ostream* out) {
    testing::printFields(out, "name", QString::fromLocal8Bit(socket.name), "abstract", socket.abstract);
}

namespace buswire {
void PrintTo(const MessageHead& head, std::ostream* out) {
    testing::printFields(out, "type", int(head.type), "replySerial", head.replySerial);
}
} // namespace buswire

namespace {

using namespace std::chrono_literals;
using Outcome = SessionBusCheck::Outcome;

TEST(SessionBusCheckTest, AnAddressNamesTheUnixSocketsLibdbusWouldTry) {
    // Escapes are decoded, so a%20b%2c becomes "a b,", and a guid may stand before or after the
    // key that names the socket. A list counts as a whole: /a is a good socket, yet next to a tcp
    // entry it yields nothing.
    const struct {
        const char* address;
        QList<SessionBusSocket> sockets;
    } rows[] = {
        {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}},
        {"unix:abstract=/tmp/dbus-Ab3,guid=0123abcd", {{"/tmp/dbus-Ab3", true}}},
        {"unix:guid=0123abcd,path=/tmp/a%20b%2c", {{"/tmp/a b,", false}}},
        {"unix:path=/a;unix:abstract=b", {{"/a", false}, {"b", true}}},
        // Left to libdbus: other transports, a list with one, a listening address, a broken escape.
        {"tcp:host=localhost,port=4000", {}},
        {"unix:path=/a;tcp:host=localhost,port=4000", {}},
        {"autolaunch:", {}},
        {"unix:tmpdir=/tmp", {}},
        {"unix:path=/a%2", {}},
        {"unix:path=/a%zz", {}},
        {"unix:path=", {}},
        {"", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SessionBusCheck::socketsOf(QString::fromUtf8(row.address)), row.sockets) << row.address;
}

TEST(SessionBusCheckTest, WithoutAnAddressTheUsersRuntimeBusIsTheOne) {
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
    // The folder exists but holds no bus yet, so the lookup must look at the file system and not
    // just join the two names.
    EXPECT_TRUE(SessionBusCheck::socketsIn(environment).isEmpty()) << "no socket there";

    const QByteArray path = runtime.filePath(u"bus"_qs).toLocal8Bit();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.constData());
    // Binding alone creates the socket file. Nothing listens on it, so the lookup cannot depend on
    // a connection being accepted.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(SessionBusCheck::socketsIn(environment), (QList<SessionBusSocket>{{path, false}}));

    // An address set, even an empty one, is what libdbus takes.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:abstract=elsewhere"_qs);
    EXPECT_EQ(SessionBusCheck::socketsIn(environment), (QList<SessionBusSocket>{{"elsewhere", true}}));
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, QString());
    EXPECT_TRUE(SessionBusCheck::socketsIn(environment).isEmpty());
    ::close(listener);
}

TEST(SessionBusWireTest, TheClientIntroducesItselfByItsUserId) {
    // The user id goes out as the hex codes of its decimal digits: 1000 is the text "1000", hence
    // 31 30 30 30. The lengths are spelled out because the leading NUL byte would end a plain C
    // string at once: 1 + 14 + 8 + 2 = 25.
    EXPECT_EQ(buswire::authExternal(1000), QByteArray("\0AUTH EXTERNAL 31303030\r\n", 25));
    EXPECT_EQ(buswire::authExternal(0), QByteArray("\0AUTH EXTERNAL 30\r\n", 19));
}

// A method return for serial 7 from serial 5, in either byte order, with an empty body.
QByteArray reply(char order, std::uint8_t type = 2) {
    const bool little = order == 'l';
    // Byte i of the value, counted from the lowest, lands at index i or, big-endian, at 3 - i: 7
    // becomes 07 00 00 00 or 00 00 00 07.
    const auto u32 = [little](std::uint32_t value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[little ? i : 3 - i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    // In order: byte order, type, flags, protocol version, body length, serial, length of the
    // header fields. The one field is code 5, the reply serial, with signature u: 4 + 4 = 8 bytes.
    // That makes 24 in all, a multiple of 8, so the header needs no padding.
    return QByteArray(1, order) + char(type) + '\0' + '\1' + u32(0) + u32(5) + u32(8) +
           QByteArray("\x05\x01u\0", 4) + u32(7);
}

// The bus's NameAcquired signal after the greeting: a member, a signature and a string body.
QByteArray signalWithBody() {
    buswire::MethodCall call{
        {}, u"/org/freedesktop/DBus"_qs, u"org.freedesktop.DBus"_qs, u"NameAcquired"_qs, {u":1.42"_qs}};
    QByteArray bytes = buswire::encode(call, 2);
    // The second byte of a message is its type. encode writes a method call, and a signal carries
    // the same path, interface and member, so changing the byte to 4 is enough. It answers no
    // call, hence no reply serial in the table below.
    bytes[1] = 4;
    return bytes;
}

TEST(SessionBusWireTest, TheReaderCutsTheStreamIntoMessagesAndFindsWhatEachAnswers) {
    using buswire::MessageHead;
    using buswire::MessageType;
    const MessageHead answer{MessageType::methodReturn, 7};
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<MessageHead> heads;
    } rows[] = {
        {"little-endian return", reply('l'), {answer}},
        {"big-endian error", reply('B', 3), {{MessageType::error, 7}}},
        {"a signal with a body, then a return",
         signalWithBody() + reply('l'),
         {{MessageType::signal, std::nullopt}, answer}},
        {"a return and the first half of another", reply('l') + reply('l').left(10), {answer}},
    };
    for (const auto& row : rows) {
        // Each stream goes in whole and then byte by byte, so messages are cut at every possible
        // place, inside the length words as well.
        for (const qsizetype piece : {row.bytes.size(), qsizetype(1)}) {
            SCOPED_TRACE(::testing::Message() << row.name << ", in pieces of " << piece);
            buswire::MessageReader reader;
            std::vector<MessageHead> heads;
            for (qsizetype at = 0; at < row.bytes.size(); at += piece) {
                reader.append(row.bytes.mid(at, piece));
                while (const std::optional<MessageHead> head = reader.next())
                    heads.push_back(*head);
            }
            EXPECT_EQ(heads, row.heads);
            // Ten bytes of a 24-byte message are left over in the last row: an unfinished message
            // is waited for, not counted as a failure.
            EXPECT_FALSE(reader.failed());
        }
    }
}

TEST(SessionBusWireTest, BytesThatAreNoMessagesStopTheReader) {
    // Bytes 4 to 7 are the body length; ff 00 00 7f read little-endian is 2130706687, far beyond
    // the 128 MiB a D-Bus message may have.
    QByteArray tooLong = reply('l');
    tooLong[4] = '\xff';
    tooLong[7] = '\x7f'; // a body of almost 2 GB
    for (const QByteArray& bytes : {QByteArray("OK 0123456789abcdef\r\n"), tooLong}) {
        buswire::MessageReader reader;
        reader.append(bytes);
        EXPECT_EQ(reader.next(), std::nullopt);
        // An empty answer from next() also means that more bytes are needed; failed() tells the
        // two apart.
        EXPECT_TRUE(reader.failed());
    }
}

// A listener on a socket of the test's own that does, to the connection it takes, what a bus in
// trouble does.
class TroubledBus {
public:
    // All but the last are played by serve() on its own thread; queueIsFull starts none, as
    // accepting would free a place in the queue.
    enum class Behaviour {
        takesAndNeverAnswers,
        greetsThenFallsSilent,
        hangsUp,
        refusesTheClient,
        queueIsFull
    };

    // The socket is bound and listening before the constructor returns, so a client can connect at
    // once, even if the thread has not reached accept yet.
    explicit TroubledBus(Behaviour behaviour) {
        path_ = folder_.filePath(u"bus"_qs).toLocal8Bit();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.constData());
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, behaviour == Behaviour::queueIsFull ? 0 : 4);
        if (behaviour == Behaviour::queueIsFull) {
            // Connections nobody takes, until the queue turns the next one away.
            for (int i = 0; i < 64; ++i) {
                // Non-blocking, since a blocking connect to a full queue would wait here instead
                // of failing.
                const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                waiting_.push_back(waiting);
                if (::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    break;
            }
            return;
        }
        server_ = std::thread([this, behaviour] { serve(behaviour); });
    }
    // The shutdown wakes a serve() still waiting for a client, so the join does not sit out its
    // ten seconds. The listener is closed only after the join, because the thread uses its
    // descriptor until then.
    ~TroubledBus() {
        ::shutdown(listener_, SHUT_RDWR);
        if (server_.joinable())
            server_.join();
        for (const int fd : waiting_)
            ::close(fd);
        ::close(listener_);
    }

    QList<SessionBusSocket> sockets() const { return {{path_, false}}; }

private:
    // Serves one connection and ends. Each poll gives up after 10 s, so a client that stays away
    // or goes quiet cannot hold the thread, and with it the destructor, for good.
    void serve(Behaviour behaviour) {
        pollfd incoming{listener_, POLLIN, 0};
        if (::poll(&incoming, 1, 10000) != 1)
            return;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        char bytes[512];
        if (behaviour == Behaviour::greetsThenFallsSilent || behaviour == Behaviour::refusesTheClient) {
            // The client speaks first in the D-Bus handshake, so its AUTH line is awaited before
            // the reply. After the OK, whatever comes next is read and left unanswered.
            if (::read(connection, bytes, sizeof bytes) > 0) {
                const char* line = behaviour == Behaviour::greetsThenFallsSilent
                                       ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                       : "REJECTED EXTERNAL\r\n";
                (void)::write(connection, line, std::strlen(line));
            }
        }
        if (behaviour != Behaviour::hangsUp) {
            // Reads all the client sends and answers nothing, until it goes.
            pollfd client{connection, POLLIN, 0};
            while (::poll(&client, 1, 10000) == 1 && ::read(connection, bytes, sizeof bytes) > 0) {
            }
        }
        ::close(connection);
    }

    QTemporaryDir folder_;
    QByteArray path_;
    int listener_ = -1;
    std::vector<int> waiting_;
    std::thread server_;
};

TEST(SessionBusCheckTest, ABusInTroubleIsAnsweredForWithinTheLimit) {
    using Behaviour = TroubledBus::Behaviour;
    const QString theBus = u"the session bus"_qs;
    const struct {
        const char* name;
        Behaviour behaviour;
        Outcome outcome;
        QString silentParty;
    } rows[] = {
        {"takes the connection and never answers", Behaviour::takesAndNeverAnswers, Outcome::silent, theBus},
        {"greets the client, then falls silent", Behaviour::greetsThenFallsSilent, Outcome::silent, theBus},
        {"its queue of connections is full", Behaviour::queueIsFull, Outcome::silent, theBus},
        // Nothing waits on these: libdbus hears the answer at once too.
        {"hangs up", Behaviour::hangsUp, Outcome::answered, {}},
        {"refuses the client", Behaviour::refusesTheClient, Outcome::answered, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TroubledBus bus(row.behaviour);
        QElapsedTimer clock;
        clock.start();
        const SessionBusCheck check = SessionBusCheck::ask(bus.sockets(), 300ms);
        EXPECT_EQ(check.outcome, row.outcome);
        EXPECT_EQ(check.silentParty, row.silentParty);
        // Loose enough for a busy machine, yet below the 10 s after which serve() itself would
        // hang up, so a check that ignored its 300 ms limit would fail here.
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST(SessionBusCheckTest, NoBusIsNotAsked) {
    QTemporaryDir folder;
    const QList<SessionBusSocket> nothing{{folder.filePath(u"bus"_qs).toLocal8Bit(), false}};
    EXPECT_EQ(SessionBusCheck::ask(nothing, 300ms).outcome, Outcome::notAsked);
    EXPECT_EQ(SessionBusCheck::ask({}, 300ms).outcome, Outcome::notAsked);
}

TEST(SessionBusCheckTest, TheLineLoggedNamesWhatDidNotAnswer) {
    const SessionBusCheck check{Outcome::silent, u"the session bus"_qs};
    EXPECT_EQ(check.message(), u"the session bus did not answer within 2 s; tavrine goes on without the "
                               u"session bus."_qs);
}

// A service that takes every call and never answers, as a hung desktop service does.
class HungService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true claims the call as handled, and the delayed reply keeps Qt from answering by
    // itself, so the caller hears nothing, not even an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        message.setDelayedReply(true);
        held.append(message);
        return true;
    }
    QList<QDBusMessage> held;
};

SessionBusCheck askDaemon(const testing::PrivateBus& bus) {
    return SessionBusCheck::ask(SessionBusCheck::socketsOf(bus.address()), 1000ms);
}

TEST(SessionBusCheckOnADaemonTest, ABusThatWorksAnswersEverything) {
    const testing::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const SessionBusCheck check = askDaemon(bus);
    EXPECT_EQ(check.outcome, Outcome::answered) << check.silentParty.toStdString();
}

TEST(SessionBusCheckOnADaemonTest, AHungServiceThatQtAsksAtStartIsNamed) {
    const struct {
        const char* name;
        const char* path;
        const char* party;
    } rows[] = {
        {"org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
         "org.kde.StatusNotifierWatcher on the session bus"},
        {"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus on the session bus"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh daemon for each row, so the hung service of the row before cannot be the one
        // found silent.
        testing::PrivateBus bus;
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon is not installed";
        HungService hung;
        QDBusConnection service = bus.connect(u"service"_qs);
        ASSERT_TRUE(service.registerVirtualObject(QString::fromUtf8(row.path), &hung));
        ASSERT_TRUE(service.registerService(QString::fromUtf8(row.name)));
        const SessionBusCheck check = askDaemon(bus);
        EXPECT_EQ(check.outcome, Outcome::silent);
        EXPECT_EQ(check.silentParty, QString::fromUtf8(row.party));
        // hung is destroyed before bus, so it is taken off the connection while it still exists.
        service.unregisterObject(QString::fromUtf8(row.path));
    }
}

} // namespace
} // namespace tavrine
