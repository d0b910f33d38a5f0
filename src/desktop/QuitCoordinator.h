#pragma once

// Quitting the application: plugin activity is stopped first, and while plugin commands are still
// running the quit waits for them, checking every 50 ms, 60 times at the most (about three seconds),
// then quits regardless. QtCore only.

#include "model/ports/PluginManagerPort.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace tavrine {

class QuitCoordinator : public QObject {
public:
    static constexpr std::chrono::milliseconds pollInterval{50};
    static constexpr int longestWaits = 60;

    // Runs `step` once `interval` has passed; the default runs it on a timer of this object.
    using Wait = std::function<void(std::chrono::milliseconds interval, std::function<void()> step)>;

    struct Hooks {
        // The plugin engine; null once the model is gone.
        std::function<PluginManagerPort*()> plugins;
        // Stops the automation loop.
        std::function<void()> stopAutomations;
        // Ends the application (QCoreApplication::quit).
        std::function<void()> quit;
    };

    explicit QuitCoordinator(Hooks hooks, Wait wait = {}, QObject* parent = nullptr);

    // A request to quit (the menu's Quit, a termination signal): quits now, or after the running
    // commands have stopped. A request made while the quit waits starts no second wait.
    void requestQuit();
    // The application is ending: stops plugin activity once more.
    void willTerminate();

    bool isQuitPending() const { return pending_; }

private:
    void poll(int waitsDone);
    void finish();

    Hooks hooks_;
    Wait wait_;
    bool pending_ = false;
};

} // namespace tavrine
