#pragma once

#include "core/plugins/PluginManifest.h"
#include "core/plugins/PluginRunContext.h"
#include "core/plugins/ScheduleCalendar.h"
#include "core/text/Timestamp.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrine {

// The events the model hands the plugin engine (app launch, library changes) and their context.
using AutomationTrigger = PluginTriggerEvent;
using AutomationEventContext = PluginEventContext;

// A succeeded run of a plugin that may write the library.
struct PluginLibraryWrite {
    QString pluginID;
    QString runID;
    // The causal depth of the event that started the run; 0 for a run without one.
    std::int64_t causalDepth = 0;

    friend bool operator==(const PluginLibraryWrite&, const PluginLibraryWrite&) = default;
};

// What the model's hand-offs and the application's quit need of the plugin engine. Every call is made
// on the main thread.
class PluginManagerPort {
public:
    virtual ~PluginManagerPort() = default;

    virtual bool engineEnabled() const = 0;

    // The failure the plugins screen shows; the model writes the failures of its plugin hand-offs.
    virtual std::optional<QString> lastError() const = 0;
    virtual void setLastError(const std::optional<QString>& message) = 0;

    // Arms the automations the event triggers, and launches those due at once. Ignores events deeper
    // than three causes. Throws while the engine is off and when the automations cannot be queued.
    virtual void emitAutomations(AutomationTrigger trigger, const AutomationEventContext& context,
                                 const std::optional<QString>& libraryPath, Timestamp now,
                                 const ScheduleCalendar& calendar) = 0;

    // Called on the main thread after each succeeded run of a plugin that may write the library.
    virtual void setLibraryWriteHook(std::function<void(const PluginLibraryWrite&)> hook) = 0;

    // Asks every running plugin command to stop; the quit waits a little for them. An engine that runs
    // nothing has nothing to stop.
    virtual void cancelAllRuns() {}
    virtual bool hasRunningCommands() const { return false; }
};

} // namespace tavrine
