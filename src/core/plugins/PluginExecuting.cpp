/*
 * Assembles a run record by copying identifiers and titles out of the plugin, the command and the
 * context.
 */
#include "core/plugins/PluginExecuting.h"

namespace tavrine {

PluginRunRecord pluginRunRecord(const InstalledPlugin& plugin, const PluginCommand& command,
                                const PluginRunContext& context, Timestamp startedAt,
                                PluginRunStatus status) {
    PluginRunRecord record;
    record.id = context.runID;
    record.pluginID = plugin.manifest.id;
    record.pluginName = plugin.manifest.name;
    record.commandID = command.id;
    record.commandTitle = command.title;
    record.automationID = context.automationID;
    // A run without an event leaves eventID at its default.
    if (context.event)
        record.eventID = context.event->id;
    record.trigger = context.trigger;
    record.startedAt = startedAt;
    // The clock is read during this call, so call it once the run has ended.
    record.finishedAt = time::now();
    record.status = status;
    return record;
}

} // namespace tavrine
