/*
 * Cancels plugin runs, then quits at once or after a chain of timed checks. Each check either
 * finishes or hands the next one to wait_, carrying the count in the callback.
 */
#include "desktop/QuitCoordinator.h"

#include <QPointer>
#include <QTimer>

namespace tavrine {

QuitCoordinator::QuitCoordinator(Hooks hooks, Wait wait, QObject* parent)
    : QObject(parent)
    , hooks_(std::move(hooks))
    , wait_(std::move(wait)) {
    if (!wait_) {
        wait_ = [this](std::chrono::milliseconds interval, std::function<void()> step) {
            QTimer::singleShot(interval, this, std::move(step));
        };
    }
}

void QuitCoordinator::requestQuit() {
    if (hooks_.stopAutomations)
        hooks_.stopAutomations();
    PluginManagerPort* plugins = hooks_.plugins ? hooks_.plugins() : nullptr;
    if (!plugins) {
        finish();
        return;
    }
    plugins->cancelAllRuns();
    if (!plugins->hasRunningCommands()) {
        finish();
        return;
    }
    // A repeated request has cancelled the runs again, but must not start a second chain.
    if (pending_)
        return;
    pending_ = true;
    poll(0);
}

// Checks before every wait, so commands that stop at once cost no wait at all.
void QuitCoordinator::poll(int waitsDone) {
    // Fetched anew at each check, since the hook may return null by then. Counts 0 to 60 allow 61
    // checks around 60 waits.
    PluginManagerPort* plugins = hooks_.plugins ? hooks_.plugins() : nullptr;
    if (!plugins || !plugins->hasRunningCommands() || waitsDone == longestWaits) {
        finish();
        return;
    }
    // A supplied wait may keep the step after this object is gone; the step then does nothing.
    QPointer<QuitCoordinator> self(this);
    wait_(pollInterval, [self, waitsDone] {
        if (self)
            self->poll(waitsDone + 1);
    });
}

void QuitCoordinator::finish() {
    pending_ = false;
    if (hooks_.quit)
        hooks_.quit();
}

void QuitCoordinator::willTerminate() {
    if (hooks_.stopAutomations)
        hooks_.stopAutomations();
    if (PluginManagerPort* plugins = hooks_.plugins ? hooks_.plugins() : nullptr)
        plugins->cancelAllRuns();
}

} // namespace tavrine
