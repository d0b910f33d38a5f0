// The start-up's look at the session bus: every address form libdbus knows, buses dead, silent and
// slow at each step, against listeners of the test's own and a private dbus-daemon, and the tray's
// watcher that answers late or never.

#include "desktop/SessionBusCheck.h"

#include "support/BusSockets.h"
#include "support/ModelHarness.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrine {
namespace {

using namespace std::chrono_literals;
using Outcome = SessionBusCheck::Outcome;
using Tray = SessionBusCheck::Tray;
using testing::Listener;
using testing::SlowRelay;

// Lets the tables compare outcomes as strings, so a failure prints a word rather than a number.
// The switch has no default, which lets a compiler warn when an enumerator is added; the last
// return serves values outside the enumeration.
const char* nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::pending:
        return "pending";
    case Outcome::answered:
        return "answered";
    case Outcome::silent:
        return "silent";
    case Outcome::absent:
        return "absent";
    }
    return "?";
}

// Limits short enough for tests, long enough for a busy machine's working bus.
SessionBusLimits shortLimits() {
    // Limits not named here, start among them, keep the defaults of SessionBusLimits.
    return {.answer = 400ms, .tray = 1000ms, .prompt = 50ms, .askAgain = 100ms};
}

// Does to each connection it takes what a bus in trouble does.
class TroubledBus {
public:
    enum class Behaviour {
        takesAndNeverAnswers,
        greetsThenFallsSilent,
        hangsUp,
        refusesTheClient,
        queueIsFull
    };

    TroubledBus(Behaviour behaviour, Listener::Where where)
        : listener_(where, folder_, behaviour == Behaviour::queueIsFull ? 0 : 8) {
        // No thread is started for this case: since nobody accepts, what fillQueue() put in the
        // queue stays there until the destructor releases it.
        if (behaviour == Behaviour::queueIsFull) {
            listener_.fillQueue();
            return;
        }
        // Started in the constructor's body, when listener_ and stop_, which serve() reads from
        // the other thread, are already built.
        server_ = std::thread([this, behaviour] { serve(behaviour); });
    }
    ~TroubledBus() {
        // The thread must have ended before the listener goes, because it polls and accepts on
        // that descriptor. With a full queue there is no thread, and joining one that was never
        // started would throw.
        stop_ = true;
        if (server_.joinable())
            server_.join();
        listener_.releaseQueue();
    }

    QString address() const { return listener_.address(); }

private:
    void serve(Behaviour behaviour) {
        std::vector<int> connections;
        while (!stop_) {
            // Polls in turns of 50 ms instead of blocking in accept(), so that stop_ is noticed
            // even when no client ever comes.
            pollfd incoming{listener_.fd(), POLLIN, 0};
            if (::poll(&incoming, 1, 50) != 1)
                continue;
            const int connection = ::accept(listener_.fd(), nullptr, nullptr);
            if (connection < 0)
                continue;
            char bytes[512];
            if (behaviour == Behaviour::hangsUp) {
                ::close(connection);
                continue;
            }
            // Waits up to 2 s for the client's first bytes, whose content is not looked at, then
            // sends one line of the D-Bus authentication exchange: an OK that lets the client
            // carry on, or a rejection. MSG_NOSIGNAL matters because a client that has already
            // left would otherwise end the test process with SIGPIPE. The behaviour that never
            // answers skips all this and just holds the connection.
            if (behaviour != Behaviour::takesAndNeverAnswers) {
                pollfd client{connection, POLLIN, 0};
                if (::poll(&client, 1, 2000) == 1 && ::read(connection, bytes, sizeof bytes) > 0) {
                    const char* line = behaviour == Behaviour::greetsThenFallsSilent
                                           ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                           : "REJECTED EXTERNAL\r\n";
                    (void)::send(connection, line, std::strlen(line), MSG_NOSIGNAL);
                }
            }
            // Kept open until the bus is stopped. Closing it here would tell the client that the
            // bus has gone, which is the absent case and not the silent one.
            connections.push_back(connection);
        }
        for (const int connection : connections)
            ::close(connection);
    }

    // Declared before listener_, whose constructor takes it, and therefore also removed after the
    // listener is gone.
    QTemporaryDir folder_;
    Listener listener_;
    std::atomic<bool> stop_ = false;
    std::thread server_;
};

struct Asked {
    Outcome outcome;
    qint64 milliseconds;
};

// The time covers building the check and waiting for the bus, but not destroying the check, since
// the result is made while the check still exists.
Asked ask(const QString& address, SessionBusLimits limits = shortLimits()) {
    QElapsedTimer clock;
    clock.start();
    SessionBusCheck check(address, limits);
    const Outcome outcome = check.waitForBus();
    return {outcome, clock.elapsed()};
}

TEST(SessionBusCheckTest, EveryAddressFormIsAnsweredForWithinTheLimit) {
    using Behaviour = TroubledBus::Behaviour;
    using Where = Listener::Where;
    QTemporaryDir folder;
    const QString nothing = u"unix:path="_qs + folder.filePath(u"nothing-listens"_qs);
    const QFileInfo noncefile(folder.filePath(u"nonce"_qs));
    {
        QFile nonce(noncefile.filePath());
        ASSERT_TRUE(nonce.open(QIODevice::WriteOnly));
        // A nonce-tcp client must be able to read 16 bytes from this file before it can present
        // them to the server, so the row would not get as far as a silent bus without it.
        nonce.write(QByteArray(16, 'n'));
    }
    int closedPort = 0;
    {
        // Lives only in this block, so its port number is known while nothing listens there any
        // more. The number is what follows the last equals sign: an address ending in port=40123
        // gives 40123.
        const Listener closed(Where::tcp, folder);
        closedPort = closed.address().section(u'=', -1).toInt();
    }
    const QString deadPort = u"tcp:host=127.0.0.1,port="_qs + QString::number(closedPort);

    const struct {
        const char* name;
        // Receives the address of a silent tcp listener made for the row. Rows that ignore it
        // describe addresses that lead to no bus at all; the others end at that listener, with a
        // changed prefix, an added key or dead entries in front.
        std::function<QString(const QString& silentTcp)> address;
        Outcome outcome;
    } addresses[] = {
        {"nothing listens at the path", [&](const QString&) { return nothing; }, Outcome::absent},
        {"nothing in the abstract namespace",
         [](const QString&) { return u"unix:abstract=tavrine-nobody"_qs; }, Outcome::absent},
        {"nothing on the port", [&](const QString&) { return deadPort; }, Outcome::absent},
        {"addresses to listen on, not to connect to",
         [](const QString&) { return u"unix:tmpdir=/tmp;unix:dir=/tmp;unix:runtime=yes;systemd:"_qs; },
         Outcome::absent},
        {"a transport of another system", [](const QString&) { return u"launchd:env=DBUS_LAUNCHD"_qs; },
         Outcome::absent},
        {"a broken escape", [](const QString&) { return u"unix:path=/tmp/a%zz"_qs; }, Outcome::absent},
        {"no address", [](const QString&) { return QString(); }, Outcome::absent},
        {"no address at all", [](const QString&) { return u"bus"_qs; }, Outcome::absent},
        {"tcp, silent", [](const QString& tcp) { return tcp; }, Outcome::silent},
        {"tcp with a family, silent", [](const QString& tcp) { return tcp + u",family=ipv4"_qs; },
         Outcome::silent},
        {"a dead path, then tcp, silent",
         [&](const QString& tcp) { return nothing + u";"_qs + deadPort + u";"_qs + tcp; }, Outcome::silent},
        {"nonce-tcp, silent",
         [&](const QString& tcp) { return u"nonce-"_qs + tcp + u",noncefile="_qs + noncefile.filePath(); },
         Outcome::silent},
    };
    for (const auto& row : addresses) {
        SCOPED_TRACE(row.name);
        const TroubledBus bus(Behaviour::takesAndNeverAnswers, Where::tcp);
        const Asked asked = ask(row.address(bus.address()));
        EXPECT_STREQ(nameOf(asked.outcome), nameOf(row.outcome));
        // Far above the 400 ms answer limit on purpose: it catches a start that hangs, without
        // failing on a slow machine.
        EXPECT_LT(asked.milliseconds, 3000);
    }

    // Here the address form is plain and the bus's conduct varies. An open connection on which
    // nothing more is said counts as silent; one that is closed or rejected counts as absent.
    const struct {
        const char* name;
        Behaviour behaviour;
        Where where;
        Outcome outcome;
    } buses[] = {
        {"takes the connection and never answers, at an escaped path", Behaviour::takesAndNeverAnswers,
         Where::path, Outcome::silent},
        {"takes the connection and never answers, in the abstract namespace", Behaviour::takesAndNeverAnswers,
         Where::abstract, Outcome::silent},
        {"greets the client, then falls silent", Behaviour::greetsThenFallsSilent, Where::path,
         Outcome::silent},
        {"greets over tcp, then falls silent", Behaviour::greetsThenFallsSilent, Where::tcp, Outcome::silent},
        {"its queue of connections is full", Behaviour::queueIsFull, Where::path, Outcome::silent},
        // Nothing waits on these: libdbus hears the answer at once too.
        {"hangs up", Behaviour::hangsUp, Where::path, Outcome::absent},
        {"refuses the client", Behaviour::refusesTheClient, Where::tcp, Outcome::absent},
    };
    for (const auto& row : buses) {
        SCOPED_TRACE(row.name);
        const TroubledBus bus(row.behaviour, row.where);
        const Asked asked = ask(bus.address());
        EXPECT_STREQ(nameOf(asked.outcome), nameOf(row.outcome));
        EXPECT_LT(asked.milliseconds, 3000);
    }
}

TEST(SessionBusCheckTest, WithoutAnAddressLibdbusLooksInTheRuntimeFolderThenAutolaunches) {
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
    // The runtime folder exists but holds no bus socket yet, so the autolaunch fallback is
    // expected.
    EXPECT_EQ(SessionBusCheck::addressIn(environment), u"autolaunch:"_qs);

    const QByteArray path = runtime.filePath(u"bus"_qs).toLocal8Bit();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.constData());
    // Binding alone creates the socket file. There is no listen(), so the address is expected from
    // the socket's presence and not from a connection that succeeds.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(SessionBusCheck::addressIn(environment), u"unix:path="_qs + QString::fromLocal8Bit(path));

    // An address set, even an empty one, is what libdbus takes.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:abstract=elsewhere"_qs);
    EXPECT_EQ(SessionBusCheck::addressIn(environment), u"unix:abstract=elsewhere"_qs);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, QString());
    EXPECT_EQ(SessionBusCheck::addressIn(environment), QString());
    ::close(listener);
}

TEST(SessionBusCheckTest, TheLineLoggedNamesWhatDidNotAnswer) {
    const TroubledBus bus(TroubledBus::Behaviour::takesAndNeverAnswers, Listener::Where::path);
    SessionBusCheck check(bus.address(), {.answer = 300ms});
    ASSERT_EQ(check.waitForBus(), Outcome::silent);
    // The limit is written in seconds without padding: 300 ms reads 0.3 s here, and 250 ms reads
    // 0.25 s in a later test.
    EXPECT_EQ(check.message(), u"the session bus did not answer within 0.3 s; tavrine goes on without the "
                               u"session bus."_qs);
}

// A service on the bus that answers Properties.Get with `answer`, `answerAfter` late for its first
// `slowAnswers` calls (never, with a negative delay).
class Service final : public QDBusVirtualObject {
public:
    Service(int answerAfter, int slowAnswers, bool answer = true)
        : answerAfter_(answerAfter)
        , slowAnswers_(slowAnswers)
        , answer_(answer) {}

    QString introspect(const QString&) const override { return {}; }
    // Answers whatever call arrives with the same boolean, without looking at the message. The
    // delayed-reply mark keeps Qt from sending a reply of its own when this returns. The real one
    // leaves from a timer, so the thread has to keep its event loop running for a caller to hear
    // anything.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        message.setDelayedReply(true);
        ++calls;
        // The call is counted before the comparison: with slowAnswers 1, call 1 is slow (1 <= 1)
        // and call 2 is answered without delay.
        const bool slow = calls <= slowAnswers_;
        if (slow && answerAfter_ < 0) {
            // Returns true although no reply will follow; false would tell Qt that the call was
            // not handled, and the caller would get an error instead of silence.
            held_.append(message);
            return true;
        }
        const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusVariant(answer_)));
        QTimer::singleShot(slow ? answerAfter_ : 0,
                           [connection, reply] { QDBusConnection(connection).send(reply); });
        return true;
    }

    int calls = 0;

private:
    int answerAfter_;
    int slowAnswers_;
    bool answer_;
    QList<QDBusMessage> held_;
};

class SessionBusCheckOnADaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test's body from running, so the tests may take a
        // running daemon for granted.
        if (!bus_.running())
            GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Puts `service` on the bus as `name` at `path`.
    void offer(Service& service, const QString& name, const QString& path) {
        QDBusConnection connection = bus_.connect(u"service"_qs);
        // The object is registered before the name, so whoever sees the name appear finds
        // something at the path that answers.
        ASSERT_TRUE(connection.registerVirtualObject(path, &service));
        ASSERT_TRUE(connection.registerService(name));
    }
    // What the check says of the tray, in order, until it says `last` or a second passes.
    std::vector<Tray> trayReports(SessionBusCheck& check, Tray last) {
        std::vector<Tray> reports;
        QObject::connect(&check, &SessionBusCheck::trayKnown,
                         [&reports](Tray tray) { reports.push_back(tray); });
        // Called after the connection is made, so that a report given during the call is not
        // missed.
        check.watchTray();
        // Running out of time is no failure here: whatever was reported is returned, and the
        // callers compare the whole list, so a missing or extra report shows there.
        testing::waitUntil([&] { return !reports.empty() && reports.back() == last; }, 3000);
        return reports;
    }

    testing::PrivateBus bus_;
};

// Waits for the bus while this thread serves the test's own services.
Outcome waitServing(SessionBusCheck& check) {
    std::atomic<Outcome> outcome = Outcome::pending;
    // waitForBus() blocks the thread it is called on, while a Service replies from timers of this
    // one. Called directly, it would keep the service from answering until the wait was over. The
    // outcome is atomic because both threads touch it, and pending stands for not finished yet.
    std::thread waiter([&] { outcome = check.waitForBus(); });
    testing::waitUntil([&] { return outcome != Outcome::pending; }, 5000);
    // Joined even when the time above ran out, so the value returned is read after the waiter has
    // written it.
    waiter.join();
    return outcome;
}

TEST_F(SessionBusCheckOnADaemonTest, AWorkingBusIsKeptInEveryForm) {
    QTemporaryDir folder;
    int closedPort = 0;
    {
        const Listener closed(Listener::Where::tcp, folder);
        closedPort = closed.address().section(u'=', -1).toInt();
    }
    // The daemon's own address comes first alone, then behind a dead port, then behind a dead
    // path: a failed entry must lead on to the next one after the semicolon.
    for (const QString& address :
         {bus_.address(),
          u"tcp:host=127.0.0.1,port="_qs + QString::number(closedPort) + u";"_qs + bus_.address(),
          u"unix:path="_qs + folder.filePath(u"dead"_qs) + u";"_qs + bus_.address()}) {
        SCOPED_TRACE(address.toStdString());
        SessionBusCheck check(address, shortLimits());
        EXPECT_EQ(check.waitForBus(), Outcome::answered);
        EXPECT_TRUE(check.answeredPromptly());
        EXPECT_EQ(check.accessibility(), SessionBusCheck::Accessibility::off) << "no accessibility bus";
        EXPECT_EQ(trayReports(check, Tray::none), std::vector<Tray>{Tray::none}) << "no watcher on this bus";
    }
}

TEST_F(SessionBusCheckOnADaemonTest, ABusThatAnswersEachMessageLateIsKept) {
    // Each piece later than the whole exchange may take at the limit's pace, each within the limit.
    const SlowRelay relay(bus_.address(), 150ms);
    // A delay of 150 ms is within the 400 ms answer limit, yet three of them already make 450 ms.
    // The bus is kept only if the limit runs anew with each answer. At 150 ms against a prompt
    // limit of 50 ms, it still does not count as prompt.
    SessionBusCheck check(relay.address(), shortLimits());
    EXPECT_EQ(check.waitForBus(), Outcome::answered);
    EXPECT_FALSE(check.answeredPromptly());

    // However it keeps answering, the start waits so long at most.
    const SlowRelay slower(bus_.address(), 150ms);
    SessionBusLimits limits = shortLimits();
    // Bounds the whole wait: two delayed pieces take 300 ms and overrun it, though each is within
    // the answer limit. The message must therefore name 0.25 s and not 0.4 s.
    limits.start = 250ms;
    SessionBusCheck impatient(slower.address(), limits);
    EXPECT_EQ(impatient.waitForBus(), Outcome::silent);
    EXPECT_EQ(impatient.message(),
              u"the session bus did not answer within 0.25 s; tavrine goes on without the "
              u"session bus."_qs);
}

// The icon is served off the main thread: a tray said late is a tray. Only Qt's icon in an X11 tray needs
// a prompt "no" first, so a slow one is asked again until it comes promptly.
TEST_F(SessionBusCheckOnADaemonTest, AWatcherThatAnswersLateStillHasTheTray) {
    // The first reply takes 300 ms, which is past the 50 ms prompt limit but within the 1000 ms
    // tray limit. Being a yes, it is reported as hosted straight away, with no slow report before
    // it.
    Service watcher(300, 1);
    offer(watcher, u"org.kde.StatusNotifierWatcher"_qs, u"/StatusNotifierWatcher"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    EXPECT_EQ(waitServing(check), Outcome::answered);
    EXPECT_EQ(trayReports(check, Tray::hosted), std::vector<Tray>{Tray::hosted});
}

TEST_F(SessionBusCheckOnADaemonTest, AWatcherThatSaysLateThatNoTrayRunsIsAskedAgain) {
    // The same delay, but the answer is no: the first call gives slow, and the repeated one, no
    // longer delayed, gives none.
    Service watcher(300, 1, false);
    offer(watcher, u"org.kde.StatusNotifierWatcher"_qs, u"/StatusNotifierWatcher"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    EXPECT_EQ(waitServing(check), Outcome::answered);
    EXPECT_EQ(trayReports(check, Tray::none), (std::vector<Tray>{Tray::slow, Tray::none}));
}

TEST_F(SessionBusCheckOnADaemonTest, ATrayThatStartsLaterIsHeardOf) {
    SessionBusCheck check(bus_.address(), shortLimits());
    EXPECT_EQ(check.waitForBus(), Outcome::answered);
    std::vector<Tray> reports;
    QObject::connect(&check, &SessionBusCheck::trayKnown, [&reports](Tray tray) { reports.push_back(tray); });
    check.watchTray();
    // The first report has to be in before the watcher is offered; otherwise the first look could
    // already find it, and the later arrival would go untested.
    ASSERT_TRUE(testing::waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<Tray>{Tray::none});

    Service watcher(0, 0);
    offer(watcher, u"org.kde.StatusNotifierWatcher"_qs, u"/StatusNotifierWatcher"_qs);
    // watchTray() is not called again: the check itself has to notice that the name has appeared
    // on the bus.
    EXPECT_TRUE(testing::waitUntil([&] { return reports.back() == Tray::hosted; }, 3000));
    EXPECT_EQ(reports, (std::vector<Tray>{Tray::none, Tray::hosted}));
}

TEST_F(SessionBusCheckOnADaemonTest, AWatcherThatNeverAnswersCostsTheTrayAlone) {
    // The largest int makes every call a slow one, and the negative delay holds each of them, so
    // asking again does not help either.
    Service watcher(-1, std::numeric_limits<int>::max());
    offer(watcher, u"org.kde.StatusNotifierWatcher"_qs, u"/StatusNotifierWatcher"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    // Called on this thread without waitServing(), since a watcher that never replies needs no
    // event loop to serve it.
    EXPECT_EQ(check.waitForBus(), Outcome::answered);
    EXPECT_EQ(trayReports(check, Tray::silent), std::vector<Tray>{Tray::silent});
    EXPECT_TRUE(
        check.whyNoTray().startsWith(u"org.kde.StatusNotifierWatcher on the session bus did not answer"_qs));
}

// A desktop busy past the limit as it starts: its watcher is asked again, and the tray comes once it
// answers promptly, though it never started anew.
TEST_F(SessionBusCheckOnADaemonTest, AWatcherThatAnswersPastItsLimitStillBringsTheTray) {
    // The first answer, at 1300 ms, is past the 1000 ms tray limit, so silent is reported first.
    // The next call is not delayed and brings hosted.
    Service watcher(1300, 1);
    offer(watcher, u"org.kde.StatusNotifierWatcher"_qs, u"/StatusNotifierWatcher"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    EXPECT_EQ(waitServing(check), Outcome::answered);
    EXPECT_EQ(trayReports(check, Tray::hosted), (std::vector<Tray>{Tray::silent, Tray::hosted}));
}

TEST_F(SessionBusCheckOnADaemonTest, ASilentAccessibilityBusCostsTheAccessibilityAlone) {
    // One held call is enough to leave the question open. The bus must still count as answered,
    // and the message names the 400 ms answer limit as 0.4 s.
    Service hung(-1, 1);
    offer(hung, u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(check.waitForBus(), Outcome::answered);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(check.accessibility(), SessionBusCheck::Accessibility::silent);
    EXPECT_EQ(check.accessibilityMessage(), u"org.a11y.Bus on the session bus did not answer within 0.4 s; "
                                            u"tavrine goes on without the accessibility bus."_qs);
}

TEST_F(SessionBusCheckOnADaemonTest, AnAccessibilityBusThatIsOnIsHeard) {
    Service accessibility(0, 0);
    offer(accessibility, u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs);
    SessionBusCheck check(bus_.address(), shortLimits());
    // Unlike the hung service above, this one has to reply while the check waits, so the wait runs
    // on another thread.
    EXPECT_EQ(waitServing(check), Outcome::answered);
    EXPECT_EQ(check.accessibility(), SessionBusCheck::Accessibility::on);
}

} // namespace
} // namespace tavrine
