#include "ui/shell/WindowActivator.h"

#include "ui/shell/KeyboardBridge.h"
#include "ui/shell/TavrineWindowLevel.h"

#include <QWidget>
#include <QWindow>

namespace tavrine {

void WindowActivator::activate(QWidget& window) const {
    TavrineWindowLevel::raise(window);
    window.activateWindow();
    const auto id = static_cast<x11::WindowId>(window.winId());
    if (x11::windowManagerPresent())
        x11::requestActivation(id, userTime_ ? userTime_() : 0);
    else if (window.isVisible())
        x11::focusMappedWindow(id);
    if (bridge_)
        bridge_->deliverTo(window.windowHandle());
}

void WindowActivator::released(QWidget& window) const {
    if (bridge_)
        bridge_->release(window.windowHandle());
}

} // namespace tavrine
