#pragma once

#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginManifest.h"
#include "core/plugins/PluginRunContext.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/plugins/ScheduleCalendar.h"
#include "core/text/Timestamp.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavrine {

// What the model needs of the plugin engine. Every call is made on the main thread.
class PluginManagerPort {
public:
    // Called after each succeeded run of a plugin that may write the library.
    using LibraryWriteHook =
        std::function<void(const InstalledPlugin&, const PluginRunContext&, const PluginRunRecord&)>;

    virtual ~PluginManagerPort() = default;

    virtual bool engineEnabled() const = 0;

    // The failure the plugins screen shows; the model writes the failures of its plugin hand-offs.
    virtual std::optional<QString> lastError() const = 0;
    virtual void setLastError(const std::optional<QString>& message) = 0;

    // Arms the automations an app-launch or library-changed event triggers, and launches those due at
    // once; ignores events deeper than three causes. Throws while the engine is off, when the
    // automations cannot be queued, and for any other event.
    virtual void emitAutomations(PluginTriggerEvent event, const PluginEventContext& context,
                                 const std::optional<QString>& libraryPath, Timestamp now,
                                 const ScheduleCalendar& calendar) = 0;

    virtual void setLibraryWriteHook(LibraryWriteHook hook) = 0;

    // Asks every running plugin command to stop; the quit waits a little for them. An engine that runs
    // nothing has nothing to stop.
    virtual void cancelAllRuns() {}
    virtual bool hasRunningCommands() const { return false; }
};

} // namespace tavrine
