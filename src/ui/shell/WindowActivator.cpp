#include "ui/shell/WindowActivator.h"

#include "desktop/FocusReturn.h"
#include "desktop/KeyboardBridge.h"
#include "desktop/X11Connection.h"
#include "ui/shell/TavrineWindowLevel.h"

#include <QWidget>
#include <QWindow>

namespace tavrine {

void WindowActivator::activate(QWidget& window) const {
    const auto id = static_cast<x11::WindowId>(window.winId());
    const bool managed = x11::windowManagerPresent();
    // Read before Qt moves the focus: a mapped window takes it in activateWindow().
    if (!managed) {
        std::optional<x11::InputFocus> focus = x11::inputFocus();
        // The hot key moved the focus to the bridge's catcher: the window before it gets it back.
        if (focus && bridge_ && bridge_->focusBefore(focus->window))
            focus = bridge_->focusBefore(focus->window);
        if (focus && FocusReturn::worthRemembering(*focus, id, x11::rootWindow()))
            focusBefore_.insert(id, *focus);
    }
    TavrineWindowLevel::raise(window);
    window.activateWindow();
    if (managed)
        x11::requestActivation(id, userTime_ ? userTime_() : 0);
    else if (window.isVisible())
        x11::focusMappedWindow(id);
    if (bridge_)
        bridge_->deliverTo(window.windowHandle());
}

void WindowActivator::released(QWidget& window) const {
    if (bridge_)
        bridge_->release(window.windowHandle());
    const auto id = static_cast<x11::WindowId>(window.winId());
    const std::optional<x11::InputFocus> before =
        focusBefore_.contains(id) ? std::optional(focusBefore_.take(id)) : std::nullopt;
    if (!before || x11::windowManagerPresent())
        return;
    const bool viewable = x11::isViewable(before->window);
    const x11::WindowId root = x11::rootWindow();
    // Looked at after the window's unmapping: the server has let the focus fall.
    const auto fell = [before = *before, viewable, id, root](x11::InputFocus now) {
        return FocusReturn::toGiveBack({before, viewable, id, now, root}).has_value();
    };
    if (bridge_) {
        // Through the hot key's connection, so a hot key pressed meanwhile keeps the focus it took.
        bridge_->giveFocusBack(*before, fell);
        return;
    }
    const std::optional<x11::InputFocus> now = x11::inputFocus();
    if (now && fell(*now))
        x11::giveFocus(*before);
}

} // namespace tavrine
