#pragma once

// Brings one of the application's windows to the front with the keyboard focus. A window manager with
// focus-stealing prevention may refuse a background program that asks for the focus; a window opened
// by the global hot key is asked for with the time of that key press, as a pager does on the user's
// behalf, and the keys typed meanwhile are handed to it. Without a window manager nobody gives a
// shown window the focus: it then takes it itself, and gives it back when it is hidden (FocusReturn).

#include "desktop/X11Desktop.h"

#include <QHash>

#include <functional>

class QWidget;

namespace tavrine {

class KeyboardBridge;

class WindowActivator {
public:
    // The time of the user's last hot key press (0 when none).
    void setUserTime(std::function<x11::Timestamp()> userTime) { userTime_ = std::move(userTime); }
    void setKeyboardBridge(KeyboardBridge* bridge) { bridge_ = bridge; }

    // Raises the shown window in level order and gives it the focus.
    void activate(QWidget& window) const;
    // The window was hidden: nothing goes on waiting for it, and without a window manager the focus
    // goes back where it was before the window took it.
    void released(QWidget& window) const;

private:
    std::function<x11::Timestamp()> userTime_;
    KeyboardBridge* bridge_ = nullptr;
    // Without a window manager: the focus each of our shown windows took, as it was before.
    mutable QHash<x11::WindowId, x11::InputFocus> focusBefore_;
};

} // namespace tavrine
