#pragma once

// Whether the session bus answers, asked before anything in the process connects to it. Qt asks the bus
// on the main thread and waits for each answer as long as the bus takes (or without end, for a
// connection that never opens): its accessibility bridge as the event loop starts, its tray, the file
// manager's call. So the start asks first, on a thread of its own, through libdbus as Qt will (every
// address form libdbus knows, opened the way Qt's connection will open it), and waits for it only as
// long as each answer comes within a limit. A bus that stays silent longer is left alone for good; a
// slow one is kept; a silent accessibility bus costs the accessibility alone. The tray's watcher is asked
// too, but the start does not wait for it: whether a tray runs decides whether the window stands in for the
// icon, which is served on a thread of its own (StatusNotifierItem) however slowly the watcher answers.

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QProcessEnvironment;

namespace tavrine {

struct SessionBusLimits {
    // How long a working bus takes at most to open the connection or to answer one message.
    std::chrono::milliseconds answer{2000};
    // How long the start waits for the bus in all, however it keeps answering: a second start hands
    // its request over within 10 s.
    std::chrono::milliseconds start{8000};
    // How long the tray's watcher may take to answer.
    std::chrono::milliseconds tray{10000};
    // The slowest answer of a bus that Qt may ask on the main thread.
    std::chrono::milliseconds prompt{50};
    // How soon a watcher that answered too slowly is asked again.
    std::chrono::milliseconds askAgain{2000};
};

class SessionBusCheck : public QObject {
    Q_OBJECT

public:
    using Limits = SessionBusLimits;

    enum class Outcome {
        // Still asking.
        pending,
        // The bus greeted the client and answered what Qt asks it while the application starts.
        answered,
        // It stopped answering for longer than a limit: nothing may wait on it.
        silent,
        // There is no bus to be had (nothing listens, the address is not one to connect to, the bus
        // turned the client down or hung up): libdbus finds that out at once, so Qt will too.
        absent,
    };

    // What is known of the tray; anything but `hosted` may change later.
    enum class Tray {
        pending,
        // The watcher says, however late, that a tray shows icons.
        hosted,
        // No watcher, or no tray behind it (said promptly); a tray of the older X11 kind may exist.
        // The watcher is asked again when it or a tray starts.
        none,
        // The watcher says no tray runs, but too slowly for Qt's icon in an X11 tray (Qt asks the watcher
        // first, on the main thread); it is asked again, less and less often, until it answers promptly.
        slow,
        // The watcher did not answer in time; it is asked again, less and less often, and when it
        // starts anew.
        silent,
    };

    // What the accessibility bus said, once the bus has answered.
    enum class Accessibility {
        pending,
        off,
        on,
        // It did not answer in time: Qt's accessibility bridge would wait for it at start.
        silent,
    };

    // Starts asking the bus at `address` (as DBUS_SESSION_BUS_ADDRESS names it).
    explicit SessionBusCheck(const QString& address, Limits limits = {});
    // Leaves a thread that is stuck in opening the connection to end with the process.
    ~SessionBusCheck() override;

    // Waits until the bus has answered what the start needs (the accessibility bus's state too), or a
    // limit has passed.
    Outcome waitForBus();
    // Every answer while the start waited came within the prompt limit.
    bool answeredPromptly() const;
    Accessibility accessibility() const;
    // The one line logged when the bus is left alone.
    QString message() const;
    // The one line logged when the accessibility bus is left alone.
    QString accessibilityMessage() const;

    // From now on `trayKnown` is emitted on this object's thread whenever what is known of the tray
    // changes (at once when something is known already).
    void watchTray();
    Tray tray() const;
    // Why there is no tray icon while the watcher is slow or silent.
    QString whyNoTray() const;

    // The address libdbus connects to for the session bus: DBUS_SESSION_BUS_ADDRESS when set, else the
    // user's $XDG_RUNTIME_DIR/bus when that is a socket, else the autolaunch address.
    static QString addressIn(const QProcessEnvironment& environment);

    // From now on this process and the programs it starts find no session bus, at once: the address
    // names a file no bus listens on.
    static void leaveBusAlone();
    // Qt's accessibility bridge finds no accessibility bus and leaves the session bus alone: for a slow
    // bus or a silent accessibility bus, which it would otherwise ask on the main thread as the event
    // loop starts. False when the bridge has an address of its own anyway.
    static bool keepAccessibilityOffTheBus();
    // Once the bridge has started: the programs started later (a file manager) find the desktop's
    // accessibility as it is.
    static void letAccessibilityBe();

signals:
    void trayKnown(tavrine::SessionBusCheck::Tray tray);

public:
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrine
