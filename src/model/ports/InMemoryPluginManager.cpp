/*
 * Stands in for the engine by storing accepted events in a short queue and passing library writes
 * straight to the hook, without running any plugin.
 */
#include "model/ports/InMemoryPluginManager.h"

#include "core/plugins/PluginSystemError.h"

namespace tavrine {

InMemoryPluginManager::InMemoryPluginManager(QString rootPath, bool engineEnabled)
    : rootPath_(std::move(rootPath))
    , engineEnabled_(engineEnabled) {}

void InMemoryPluginManager::reportLibraryWrite(const InstalledPlugin& plugin, const PluginRunContext& context,
                                               const PluginRunRecord& record) {
    // The hook may not be set yet, and calling an empty std::function throws.
    if (hook_)
        hook_(plugin, context, record);
}

void InMemoryPluginManager::emitAutomations(PluginTriggerEvent event, const PluginEventContext& context,
                                            const std::optional<QString>& libraryPath, Timestamp now,
                                            const ScheduleCalendar&) {
    if (!engineEnabled_)
        return;
    if (event != PluginTriggerEvent::appLaunch && event != PluginTriggerEvent::libraryChanged)
        throw PluginSystemError::executionFailed(u"Use the scheduler for scheduled automations."_qs);
    // Depth 3 is still accepted and depth 4 is dropped, which ends a chain of library writes.
    if (context.causalDepth > maxCausalDepth)
        return;
    emitted_.push_back({event, context, libraryPath, now});
    // The 65th event pushes out the oldest, so the queue stays in order of arrival.
    if (emitted_.size() > keptEvents)
        emitted_.pop_front();
}

} // namespace tavrine
