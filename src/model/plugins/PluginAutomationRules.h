#pragma once

// The plugin manager's rules that need no state: the keys it files runs and automations under, the
// dedupe key of an automation occurrence, how waiting library events merge, and how a run's status
// maps onto its job and its automation's message.

#include "core/plugins/PluginJobStatus.h"
#include "core/plugins/PluginManifest.h"
#include "core/plugins/PluginRunContext.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/text/Timestamp.h"

#include <QString>

namespace tavrine::automation {

// Events deeper than this arm nothing: a chain of plugins writing the library stops here.
inline constexpr qint64 maximumCausalDepth = 3;
// Runs that automations may have under way at once.
inline constexpr qsizetype maximumConcurrentRuns = 3;
// Failed, timed-out or blocked attempts in a row after which an automation is paused.
inline constexpr qint64 failuresBeforePause = 3;
// The newest ledger jobs the manager publishes.
inline constexpr qsizetype publishedJobs = 100;
// Occurrences missed while the disk refused writes that are kept to be recorded; older ones are dropped.
inline constexpr qsizetype mostMissedLaunches = 100;

// "<pluginID>:<commandID>": one run at a time per key.
QString commandKey(const QString& pluginID, const QString& commandID);
// "<pluginID>:<triggerID>".
QString automationID(const QString& pluginID, const QString& triggerID);

// The key of one occurrence: "<automationID>:scheduled:<due time in ms>" for a scheduled trigger,
// "<automationID>:event:<event id>" for the others. The due time counts whole seconds only (times
// 1000, rounded down), because the automation states keep their next attempt in whole seconds: an
// occurrence launched again after a restart gets the key it had before. Times past the 64-bit range are
// written as the decimal number SQLite would be given, never cast.
QString dedupeKey(const QString& automationID, PluginTriggerEvent event, Timestamp scheduledFor,
                  const QString& eventID);

// A library change that arrives while another waits for the same automation: one event carrying
// both. The newer event's id, origin plugins and causing runs of both in code-point order, the
// changed paths of both, the later time and the greater causal depth.
PluginEventContext mergedLibraryEvent(const PluginEventContext& waiting, const PluginEventContext& incoming);

// The job status of the same name.
PluginJobStatus jobStatus(PluginRunStatus status);
// A raw value as words: "timed-out" -> "Timed Out".
QString titleCaseWords(const QString& rawValue);

} // namespace tavrine::automation
