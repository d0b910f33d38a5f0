#include "desktop/SessionBusCheck.h"

#include "desktop/DBusMessages.h"
#include "desktop/DBusQuestion.h"
#include "desktop/DBusSocketLoop.h"
#include "desktop/StatusNotifierWatcher.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tavrine {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = SessionBusCheck::Outcome;
using Tray = SessionBusCheck::Tray;

const QString theBus = u"the session bus"_qs;
const QString accessibilityBus = u"org.a11y.Bus on the session bus"_qs;
using Accessibility = SessionBusCheck::Accessibility;
const QString trayWatcher = u"org.kde.StatusNotifierWatcher on the session bus"_qs;

// The longest the thread sleeps before it looks whether anyone still waits for it: while the start
// waits, and while it only follows the tray.
constexpr std::chrono::milliseconds lookAgain{100};
constexpr std::chrono::milliseconds lookAgainLater{1000};

QString secondsOf(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0, 'g', 3);
}

} // namespace

struct SessionBusCheck::State {
    explicit State(Limits chosen)
        : limits(chosen) {}

    // The bus sent something, or the connection opened: the next answer has a limit of its own.
    void heard() {
        const std::lock_guard lock(mutex);
        const Clock::time_point now = Clock::now();
        if (outcome == Outcome::pending)
            slowestAnswer = std::max(slowestAnswer, now - lastAnswer);
        lastAnswer = now;
        changed.notify_all();
    }
    void decide(Outcome decided) {
        const std::lock_guard lock(mutex);
        decideLocked(decided);
    }
    void decideLocked(Outcome decided) {
        if (outcome != Outcome::pending)
            return;
        outcome = decided;
        changed.notify_all();
    }
    void answeredAccessibility(Accessibility answer) {
        const std::lock_guard lock(mutex);
        accessibility = answer;
        changed.notify_all();
    }
    void reportTray(Tray known) {
        const std::lock_guard lock(mutex);
        if (tray == known)
            return;
        tray = known;
        postTray();
    }
    // Under the lock, so that the owner cannot go meanwhile.
    void postTray() {
        if (!owner || tray == Tray::pending)
            return;
        SessionBusCheck* to = owner;
        const Tray known = tray;
        QMetaObject::invokeMethod(
            to, [to, known] { emit to->trayKnown(known); }, Qt::QueuedConnection);
    }
    bool trayIs(Tray known) {
        const std::lock_guard lock(mutex);
        return tray == known;
    }
    bool abandonedOrSilent() {
        const std::lock_guard lock(mutex);
        return abandoned || outcome == Outcome::silent;
    }
    Clock::time_point quietUntil() {
        const std::lock_guard lock(mutex);
        return quietLimitLocked().first;
    }
    bool silentAt(Clock::time_point now) {
        const std::lock_guard lock(mutex);
        return silentAtLocked(now);
    }

    // When the start stops waiting, and which limit that is.
    std::pair<Clock::time_point, std::chrono::milliseconds> quietLimitLocked() const {
        const Clock::time_point quiet = lastAnswer + limits.answer;
        const Clock::time_point all = started + limits.start;
        return quiet <= all ? std::pair{quiet, limits.answer} : std::pair{all, limits.start};
    }
    // The bus is silent once the limit has passed.
    bool silentAtLocked(Clock::time_point now) {
        if (outcome != Outcome::pending)
            return outcome == Outcome::silent;
        const auto [until, limit] = quietLimitLocked();
        if (now < until)
            return false;
        silentAfter = limit;
        decideLocked(Outcome::silent);
        return true;
    }

    const Limits limits;
    const Clock::time_point started = Clock::now();
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point lastAnswer = started;
    std::chrono::milliseconds silentAfter{0};
    Clock::duration slowestAnswer{0};
    Outcome outcome = Outcome::pending;
    Accessibility accessibility = Accessibility::pending;
    Tray tray = Tray::pending;
    SessionBusCheck* owner = nullptr;
    bool abandoned = false;
};

namespace {

// One conversation with the bus through libdbus, driven by a loop of its own so that every byte the bus
// sends counts as an answer.
class Conversation {
public:
    Conversation(SessionBusCheck::State& state, DBusConnection* connection)
        : state_(state)
        , connection_(connection)
        , loop_(connection) {
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    }
    ~Conversation() {
        for (DBusQuestion* question : {&hello_, &busId_, &accessibility_, &watcher_})
            question->drop();
        if (following_)
            dbus_connection_remove_filter(connection_, noteTray, this);
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    void run() {
        // The greeting and a question the bus answers itself, then what Qt's accessibility bridge asks
        // as the event loop starts, then the tray's question, all at once.
        hello_.ask(connection_, dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                             "org.freedesktop.DBus", "Hello"));
        busId_.ask(connection_, dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                             "org.freedesktop.DBus", "GetId"));
        accessibility_.ask(connection_,
                           propertyCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "IsEnabled"));
        askWatcher();
        const SessionBusCheck::Limits& limits = state_.limits;
        bool started = false;
        Clock::time_point greeted = Clock::time_point::min();
        Clock::duration askAgainAfter = limits.askAgain;
        Clock::time_point askAgainAt = Clock::time_point::max();
        for (;;) {
            if (greeted == Clock::time_point::min() && hello_.answered() && busId_.answered()) {
                // The bus answers: what stays silent from now on costs the one who asked it alone.
                greeted = Clock::now();
                busId_.drop();
                state_.decide(Outcome::answered);
            }
            if (!started && greeted != Clock::time_point::min()) {
                if (accessibility_.answered()) {
                    started = true;
                    state_.answeredAccessibility(accessibility_.answerIsTrue() ? Accessibility::on
                                                                               : Accessibility::off);
                } else if (Clock::now() >= greeted + limits.answer) {
                    started = true;
                    accessibility_.drop();
                    state_.answeredAccessibility(Accessibility::silent);
                }
            }
            if (watcher_.answered()) {
                // Counted from the greeting: the first question waits for it.
                const bool prompt = Clock::now() - std::max(watcher_.sentAt(), greeted) <= limits.prompt;
                const bool hosted = watcher_.answerIsTrue();
                if (hosted) {
                    // However late: the icon is served off the main thread.
                    state_.reportTray(Tray::hosted);
                } else if (prompt) {
                    // A tray may start later: the watcher's arrival or a tray's says so.
                    state_.reportTray(Tray::none);
                    followTheTray();
                } else {
                    // Too slow for Qt's X11 tray icon, which asks the watcher on the main thread first. A bus
                    // or a desktop still starting: asked again, less often the longer it stays slow.
                    state_.reportTray(Tray::slow);
                    askAgainAt = Clock::now() + askAgainAfter;
                    askAgainAfter = std::min<Clock::duration>(askAgainAfter * 2, std::chrono::minutes(1));
                }
            }
            if (started && state_.trayIs(Tray::hosted))
                return;
            if (!dbus_connection_get_is_connected(connection_)) {
                state_.decide(Outcome::absent);
                state_.reportTray(Tray::none);
                return;
            }
            if (state_.abandonedOrSilent())
                return;
            const Clock::time_point now = Clock::now();
            // A question the watcher has not answered in time is asked anew too, in case it was lost.
            if ((!watcher_.asked() || watcherOverdue_) && (now >= askAgainAt || trayMayHaveCome_)) {
                askAgainAt = Clock::time_point::max();
                trayMayHaveCome_ = false;
                askWatcher();
            }
            if (started && !watcherOverdue_ && watcher_.asked() && now >= watcher_.sentAt() + limits.tray) {
                // A watcher busy for longer (a desktop still starting) may still answer: its answer is
                // awaited, and it is asked again, less and less often, until it answers promptly.
                watcherOverdue_ = true;
                state_.reportTray(Tray::silent);
                followTheTray();
                askAgainAt = now + askAgainAfter;
                askAgainAfter = std::min<Clock::duration>(askAgainAfter * 2, std::chrono::minutes(1));
            }
            if (greeted == Clock::time_point::min() && state_.silentAt(now))
                return;
            Clock::time_point deadline = started                               ? now + lookAgainLater
                                         : greeted == Clock::time_point::min() ? state_.quietUntil()
                                                                               : greeted + limits.answer;
            if (started && watcher_.asked() && !watcherOverdue_)
                deadline = std::min(deadline, watcher_.sentAt() + limits.tray);
            deadline = std::min(deadline, askAgainAt);
            turn(std::min<Clock::duration>(deadline - now, started ? lookAgainLater : lookAgain));
        }
    }

private:
    // From now on a watcher that starts (or starts again) or a tray that comes is asked about anew.
    void followTheTray() {
        if (following_)
            return;
        following_ = true;
        dbus_connection_add_filter(connection_, noteTray, this, nullptr);
        // Without an error to fill in, libdbus sends these without waiting for the bus.
        dbus_bus_add_match(connection_, statusNotifierWatcher::ownerChangedRule, nullptr);
        dbus_bus_add_match(connection_,
                           "type='signal',interface='org.kde.StatusNotifierWatcher',"
                           "member='StatusNotifierHostRegistered'",
                           nullptr);
    }
    static DBusHandlerResult noteTray(DBusConnection*, DBusMessage* message, void* conversation) {
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged") ||
            dbus_message_is_signal(message, statusNotifierWatcher::service, "StatusNotifierHostRegistered"))
            static_cast<Conversation*>(conversation)->trayMayHaveCome_ = true;
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    void askWatcher() {
        watcherOverdue_ = false;
        // Asked anew: the limit counts from now, for this copy alone.
        watcher_.drop();
        watcher_.ask(connection_, statusNotifierWatcher::hostRegisteredCall());
    }

    // Every byte the bus sends counts as an answer.
    void turn(Clock::duration wait) {
        if (loop_.turn(wait).heard)
            state_.heard();
    }

    SessionBusCheck::State& state_;
    DBusConnection* connection_;
    DBusSocketLoop loop_;
    DBusQuestion hello_;
    DBusQuestion busId_;
    DBusQuestion accessibility_;
    DBusQuestion watcher_;
    bool following_ = false;
    bool trayMayHaveCome_ = false;
    // The watcher's question has passed its limit unanswered.
    bool watcherOverdue_ = false;
};

void converse(const std::shared_ptr<SessionBusCheck::State>& state, const QByteArray& address) {
    DBusError error;
    dbus_error_init(&error);
    // Opens the connection as Qt's will: the same address parsing, transports and autolaunch. It may
    // block (a listener whose queue is full, a host that does not answer); the start does not wait.
    DBusConnection* connection = dbus_connection_open_private(address.constData(), &error);
    if (!connection) {
        dbus_error_free(&error);
        state->decide(Outcome::absent);
        state->reportTray(Tray::none);
        return;
    }
    state->heard();
    Conversation(*state, connection).run();
    // Closed once the conversation's loop has handed the sockets back.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    // A bus that went away meanwhile has nothing to say of the accessibility bus either.
    const std::lock_guard lock(state->mutex);
    if (state->accessibility == Accessibility::pending) {
        state->accessibility = Accessibility::off;
        state->changed.notify_all();
    }
}

} // namespace

SessionBusCheck::SessionBusCheck(const QString& address, Limits limits)
    : state_(std::make_shared<State>(limits)) {
    std::thread(converse, state_, address.toUtf8()).detach();
}

SessionBusCheck::~SessionBusCheck() {
    const std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    state_->abandoned = true;
}

SessionBusCheck::Outcome SessionBusCheck::waitForBus() {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.outcome == Outcome::answered) {
            // The thread decides on the accessibility bus within the limit.
            if (state.accessibility != Accessibility::pending)
                return state.outcome;
            state.changed.wait_for(lock, lookAgain);
            continue;
        }
        if (state.outcome != Outcome::pending || state.silentAtLocked(Clock::now()))
            return state.outcome;
        state.changed.wait_until(lock, state.quietLimitLocked().first);
    }
}

bool SessionBusCheck::answeredPromptly() const {
    const std::lock_guard lock(state_->mutex);
    return state_->slowestAnswer <= state_->limits.prompt;
}

SessionBusCheck::Accessibility SessionBusCheck::accessibility() const {
    const std::lock_guard lock(state_->mutex);
    return state_->accessibility;
}

QString SessionBusCheck::message() const {
    const std::lock_guard lock(state_->mutex);
    return theBus + u" did not answer within "_qs + secondsOf(state_->silentAfter) +
           u" s; tavrine goes on without the session bus."_qs;
}

QString SessionBusCheck::accessibilityMessage() const {
    return accessibilityBus + u" did not answer within "_qs + secondsOf(state_->limits.answer) +
           u" s; tavrine goes on without the accessibility bus."_qs;
}

void SessionBusCheck::watchTray() {
    const std::lock_guard lock(state_->mutex);
    state_->owner = this;
    state_->postTray();
}

SessionBusCheck::Tray SessionBusCheck::tray() const {
    const std::lock_guard lock(state_->mutex);
    return state_->tray;
}

QString SessionBusCheck::whyNoTray() const {
    const std::lock_guard lock(state_->mutex);
    if (state_->tray == Tray::silent)
        return trayWatcher + u" did not answer within "_qs + secondsOf(state_->limits.tray) + u" s"_qs;
    return trayWatcher + u" says no tray runs, too slowly for an icon in an X11 tray"_qs;
}

QString SessionBusCheck::addressIn(const QProcessEnvironment& environment) {
    if (environment.contains(u"DBUS_SESSION_BUS_ADDRESS"_qs))
        return environment.value(u"DBUS_SESSION_BUS_ADDRESS"_qs);
    const QString runtime = environment.value(u"XDG_RUNTIME_DIR"_qs);
    if (!runtime.isEmpty()) {
        const QByteArray path = (runtime + u"/bus"_qs).toLocal8Bit();
        struct stat status {};
        if (::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
            status.st_uid == ::getuid()) {
            char* escaped = dbus_address_escape_value(path.constData());
            const QString address = u"unix:path="_qs + QString::fromLocal8Bit(escaped);
            dbus_free(escaped);
            return address;
        }
    }
    return u"autolaunch:"_qs;
}

bool SessionBusCheck::keepAccessibilityOffTheBus() {
    if (qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS"))
        return false;
    // The bridge takes this address instead of asking the session bus for one; nothing listens there.
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null");
    return true;
}

void SessionBusCheck::letAccessibilityBe() {
    qunsetenv("AT_SPI_BUS_ADDRESS");
}

void SessionBusCheck::leaveBusAlone() {
    // Not unset: libdbus would then look for the bus where it usually listens, and find this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null");
}

} // namespace tavrine
