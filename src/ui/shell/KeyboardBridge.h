#pragma once

// Keeps the keys typed between the global hot key and the search panel taking the keyboard focus.
// From the hot key's press the whole keyboard stays with this program (the press already holds it,
// and the bridge keeps holding it past the release); the keys it catches wait until the panel is shown
// and are then handed to the panel's window in the order they were typed. The bridge lets go as soon
// as the panel has the focus, when it is hidden again, or a second after the hot key's release at the
// most, so a window manager that never focuses the panel cannot keep the keyboard from the user.
// Keys the server still routed to this program while it let go, and those that reach the panel
// directly while caught ones are still on their way, take the caught keys' road, so none is lost or
// overtaken. So do keys typed after the hot key that reached one of this program's windows before the
// keyboard was held (the panel still on screen, fading out): they belong to the panel being shown.

#include "ui/shell/X11Desktop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tavrine {

class KeyboardBridge : public QObject {
public:
    // The longest the keyboard is held after the hot key's release.
    static constexpr std::chrono::milliseconds longestHold{1000};
    // Keys kept while the panel is not shown yet; more are dropped (nobody types this fast).
    static constexpr qsizetype keptKeyEvents = 256;

    explicit KeyboardBridge(QObject* parent = nullptr);
    ~KeyboardBridge() override;

    // Takes the keyboard at the hot key's press. Does nothing without an X server, when it already
    // holds it, or when another program holds it.
    void begin(x11::Timestamp time);
    // The hot key was released: from now on the bridge holds the keyboard for `longestHold` at most.
    void shortcutReleased();
    // The caught keys go to this window from now on; the bridge ends once the server gives it the focus.
    void deliverTo(QWindow* window);
    // The server gave this window the keyboard focus (a focus-in event).
    void focusArrived(x11::WindowId window);
    // Gives the keyboard back; keys caught and not yet delivered go to the window when there is one.
    void end();

    // The window was hidden: nothing more is handed to it. A hot key pressed since it was last shown
    // goes on holding the keys for the show it asks for.
    void release(QWindow* window);

    bool isActive() const { return active_; }
    // Holding the keyboard, or still handing keys over after letting go.
    bool isRouting() const { return active_ || (target_ && (ungrabSequence_ || onTheWay_ > 0)); }

    // A key event the X server reported on the root window (an xcb key press or release): true when the
    // bridge took it for the panel.
    bool take(const void* keyEvent);
    // A key event addressed to one of this program's windows: true when the bridge sent it on behind the
    // keys still on their way there.
    bool takeWindowKey(const void* keyEvent);

private:
    void keep(const void* keyEvent);
    void flush();
    // Without a window to go to, keys that were addressed to one of this program's windows go back there.
    void returnUndelivered();

    bool active_ = false;
    QPointer<QWindow> target_;
    // Key events as the server sent them (32 bytes each).
    QList<std::array<char, 32>> waiting_;
    QTimer limit_;
    // The request that gave the keyboard back: keys the server reported before it were caught.
    std::optional<std::uint32_t> ungrabSequence_;
    // Keys sent to the target that have not come back from the server yet.
    int onTheWay_ = 0;
};

} // namespace tavrine
