#pragma once

// Hands the keys typed between the global hot key and the search panel taking the keyboard focus to the
// panel. From the hot key's press the focus rests on the catcher, a window of this program's that shows
// nothing (HotKeyListener moved it there); the keys it gets wait until the panel is shown and are then handed
// to the panel's window in the order they were typed. No key is grabbed: should the program stop, the window
// manager's keys and clicks still work. The hand-over ends as soon as the panel has the focus, when it is
// hidden again, or a second after this thread reads the hot key's release at the most (only this thread,
// which reads the caught keys in order, ends it, so what was typed is never split); a focus still on the
// catcher then goes to the panel when it is shown, else back where it was with the keys caught for no panel.
// The focus leaves the catcher, and a hidden window's focus goes back, through the listener, which keeps it
// on the catcher when a press this thread has not read yet moved it there (the end of an earlier hand-over,
// or a hide, is no reason to move it then). Keys that reach the panel directly while caught ones are still on
// their way take the caught keys' road, so none is overtaken. So do keys typed after the hot key that reached
// one of this program's windows before the focus moved (the panel still on screen, fading out): they belong
// to the panel being shown.

#include "desktop/X11Desktop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavrine {

class KeyboardBridge : public QObject {
public:
    // A key event as the server sent it.
    using KeyBytes = std::array<char, 32>;

    // The longest the hand-over lasts after the hot key's release.
    static constexpr std::chrono::milliseconds longestHold{1000};
    // Keys kept while the panel is not shown yet; more are dropped (nobody types this fast).
    static constexpr qsizetype keptKeyEvents = 256;

    explicit KeyboardBridge(QObject* parent = nullptr);
    ~KeyboardBridge() override;

    // The focus on the catcher as the hot key's listener moves it: how many presses moved it there, and a
    // move that a later press cancels (the listener makes both on its own thread). Without them the
    // bridge moves the focus itself.
    using FocusCondition = std::function<bool(x11::InputFocus now)>;
    struct CatcherFocus {
        std::function<std::uint32_t()> presses;
        std::function<x11::Timestamp()> lastPressTime;
        std::function<void(x11::InputFocus to, std::uint32_t press, FocusCondition when)> moveFocus;
    };
    void setCatcherFocus(CatcherFocus focus) { catcherFocus_ = std::move(focus); }

    // Press number `press` of a hot key moved the focus from `before` to `catcher`: the keys typed from
    // now on are kept for the panel. A press during a hand-over keeps the focus it started from.
    void begin(x11::WindowId catcher, x11::InputFocus before, std::uint32_t press);
    // Press number `press` left the focus where it was: no key waits for it.
    void pressRead(std::uint32_t press);
    // The hot key was released: from now on the hand-over lasts `longestHold` at most.
    void shortcutReleased();
    // The caught keys go to this window from now on; the hand-over ends once the server gives it the
    // focus.
    void deliverTo(QWindow* window);
    // The server gave this window the keyboard focus (a focus-in event).
    void focusArrived(x11::WindowId window);
    // Ends the hand-over; keys caught and not yet delivered go to the window when there is one, and a
    // focus left on the catcher goes to that window when shown, else back where it was.
    void end();

    // The window was hidden: nothing more is handed to it. A hot key pressed since it was last shown
    // goes on keeping the keys for the show it asks for.
    void release(QWindow* window);
    // Gives the focus a hidden window had back to `to` when `when` holds for the focus as it is. Not when
    // a hot key this thread has not read yet moved it to the catcher: the keys typed after it are the
    // next panel's, and `to` is where the focus goes back after that panel.
    void giveFocusBack(x11::InputFocus to, const FocusCondition& when);

    bool isActive() const { return active_; }
    // Handing keys over, or still waiting for some sent on.
    bool isRouting() const { return active_ || (target_ && onTheWay_ > 0); }
    // Where the focus was before the hot key moved it to this window; none when it did not.
    std::optional<x11::InputFocus> focusBefore(x11::WindowId window) const;

    // A key event addressed to the catcher (an xcb key press or release): typed after the hot key, read
    // by the listener while the hot key was down (sent on, so synthetic) or by the catcher after.
    void takeCaught(const void* keyEvent);
    // A key event addressed to one of this program's windows: true when the bridge sent it on behind the
    // keys still on their way there.
    bool takeWindowKey(const void* keyEvent);

private:
    void keep(const void* keyEvent);
    void flush();
    // Without a window to go to, the keys go back where they were typed.
    void returnUndelivered();
    void sendBack(const KeyBytes& bytes);
    void moveFocusOffCatcher();
    // A press moved the focus to the catcher whose notice this thread has not read yet.
    bool pressUnread() const;
    // A key typed after such a press.
    bool typedAfterUnreadPress(const void* keyEvent) const;

    bool active_ = false;
    bool hotKeyDown_ = false;
    x11::WindowId catcher_ = 0;
    std::optional<x11::InputFocus> before_;
    QPointer<QWindow> target_;
    QList<KeyBytes> waiting_;
    // Keys the catcher got before the listener's notice of the release, which they followed.
    QList<KeyBytes> afterRelease_;
    // Keys the catcher got before the notice of the press that moved the focus there.
    QList<KeyBytes> early_;
    CatcherFocus catcherFocus_;
    std::uint32_t pressRead_ = 0;
    // The focus last given back, for a press that came as it was given (it found the focus nowhere).
    std::optional<x11::InputFocus> putOff_;
    QTimer limit_;
    // Keys sent to the target that have not come back from the server yet.
    int onTheWay_ = 0;
};

} // namespace tavrine
