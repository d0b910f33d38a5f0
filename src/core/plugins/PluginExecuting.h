#pragma once

#include "core/plugins/CancelToken.h"
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginManifest.h"
#include "core/plugins/PluginRunContext.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/text/Timestamp.h"

#include <QFuture>

namespace tavrine {

// Runs one command of one installed plugin. A run never throws: every refusal, failure to start,
// time-out and cancellation comes back as the record's status. Any thread may call run(), and
// several runs may be under way at once.
class PluginExecuting {
public:
    virtual ~PluginExecuting() = default;

    // The future finishes with exactly one record, never with an exception and never cancelled.
    // Cancelling `token` ends the run (every process it started is terminated, then killed after a
    // second) and gives a cancelled record.
    virtual QFuture<PluginRunRecord> run(const InstalledPlugin& plugin, const PluginCommand& command,
                                         const PluginRunContext& context, CancelToken token) = 0;
};

// A record of this run with the fields it takes from the plugin, the command and the context,
// started at `startedAt`, finished now, with `status`, no exit code and no output.
PluginRunRecord pluginRunRecord(const InstalledPlugin& plugin, const PluginCommand& command,
                                const PluginRunContext& context, Timestamp startedAt, PluginRunStatus status);

} // namespace tavrine
