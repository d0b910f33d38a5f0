#pragma once

#include "core/text/Timestamp.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrine {

// The events the model hands the plugin engine.
enum class AutomationTrigger { appLaunch, libraryChanged };

// "app-launch", "library-changed".
QString rawValue(AutomationTrigger trigger);

// Why and when automations run: the plugin engine's event context, field for field.
struct AutomationEventContext {
    QString id;
    QString origin; // "user", "filesystem", "plugin" or "app-launch"
    std::optional<QString> originPluginID;
    std::optional<QStringList> originPluginIDs;
    Timestamp occurredAt = 0;
    std::optional<Timestamp> scheduledFor;
    std::optional<QString> libraryFingerprint;
    QStringList changedPaths;
    std::int64_t causalDepth = 0;
    std::optional<QString> causingRunID;
    std::optional<QStringList> causingRunIDs;

    friend bool operator==(const AutomationEventContext&, const AutomationEventContext&) = default;
};

// A succeeded run of a plugin that may write the library.
struct PluginLibraryWrite {
    QString pluginID;
    QString runID;
    // The causal depth of the event that started the run; 0 for a run without one.
    std::int64_t causalDepth = 0;

    friend bool operator==(const PluginLibraryWrite&, const PluginLibraryWrite&) = default;
};

// What the model needs of the plugin engine. Every call is made on the main thread.
class PluginManagerPort {
public:
    virtual ~PluginManagerPort() = default;

    virtual bool engineEnabled() const = 0;

    // The failure the plugins screen shows; the model writes the failures of its plugin hand-offs.
    virtual std::optional<QString> lastError() const = 0;
    virtual void setLastError(const std::optional<QString>& message) = 0;

    // Arms the automations the event triggers. Does nothing while the engine is off and ignores events
    // deeper than three causes. Throws when the automations cannot be queued.
    virtual void emitAutomations(AutomationTrigger trigger, const AutomationEventContext& context,
                                 const std::optional<QString>& libraryPath, Timestamp now,
                                 const QTimeZone& timeZone) = 0;

    // Called on the main thread after each succeeded run of a plugin that may write the library.
    virtual void setLibraryWriteHook(std::function<void(const PluginLibraryWrite&)> hook) = 0;

    // Asks every running plugin command to stop; the quit waits a little for them. An engine that runs
    // nothing has nothing to stop.
    virtual void cancelAllRuns() {}
    virtual bool hasRunningCommands() const { return false; }
};

} // namespace tavrine
