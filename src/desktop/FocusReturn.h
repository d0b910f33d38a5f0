#pragma once

// Where the keyboard goes back to when one of the application's windows is hidden on an X server
// without a window manager. A window manager gives the focus to another window itself; without one,
// the focus of a hidden window falls to the root window, and the keys to whatever lies under the
// pointer. So the window that had the focus when ours was shown gets it back, if it is still there
// and nobody has taken the focus meanwhile.

#include "desktop/X11Desktop.h"

#include <optional>

namespace tavrine {

struct FocusReturn {
    // The focus before `shown` was shown: worth returning to when it was in another window, not
    // nowhere, under the pointer, or on the root window.
    static bool worthRemembering(const x11::InputFocus& focus, x11::WindowId shown, x11::WindowId root);

    struct AfterHiding {
        x11::InputFocus remembered;
        bool rememberedViewable = false;
        x11::WindowId hidden = 0;
        x11::InputFocus now;
        x11::WindowId root = 0;
    };
    // The focus to give back once `hidden` is hidden: none when a window holds the focus now (the
    // user gave it one), or when the remembered window is gone or unmapped.
    static std::optional<x11::InputFocus> toGiveBack(const AfterHiding& state);
};

} // namespace tavrine
