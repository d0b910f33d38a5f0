#include "desktop/FocusReturn.h"

#include <xcb/xproto.h>

namespace tavrine {

namespace {

// The focus rests in no window of anyone's: nowhere, under the pointer, or on the root window.
bool isNowhere(x11::WindowId window, x11::WindowId root) {
    return window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root;
}

} // namespace

bool FocusReturn::worthRemembering(const x11::InputFocus& focus, x11::WindowId shown, x11::WindowId root) {
    return !isNowhere(focus.window, root) && focus.window != shown;
}

std::optional<x11::InputFocus> FocusReturn::toGiveBack(const AfterHiding& state) {
    const bool fell = isNowhere(state.now.window, state.root) || state.now.window == state.hidden;
    if (!fell || !state.rememberedViewable || !worthRemembering(state.remembered, state.hidden, state.root))
        return std::nullopt;
    return state.remembered;
}

} // namespace tavrine
