#pragma once

// The Plugins page's texts and symbols that follow a rule: counts with their plurals, how a run's
// status and length read, when an automation runs, and the dates the page shows.

#include "core/appearance/Tint.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/text/Timestamp.h"
#include "model/plugins/PluginAutomationDescriptor.h"

#include <QString>
#include <QTimeZone>

namespace tavrine::pluginpage {

// "No plugins installed", "1 plugin saved and inactive", "3 plugins saved and inactive".
QString pausedHeadline(qsizetype pluginCount);

// A point in time with the locale's abbreviated date and short time ("1 May 2024, 10:00"), in the
// system's time zone unless another is given.
QString dateText(Timestamp instant, const QTimeZone& zone = QTimeZone::systemTimeZone());

// How a finished run reads in the history.
struct RunStatusLook {
    QString symbol;
    Tint tint;
    // "Succeeded", "Timed Out".
    QString word;
};
RunStatusLook runStatusLook(PluginRunStatus status);
// "0.43s": seconds from start to finish with two decimals.
QString durationText(const PluginRunRecord& run);

// The symbol of a capability on the plugin card ("books.vertical" for library.read).
QString capabilitySymbol(PluginCapability capability);
// The symbol of a trigger's event on the automation row ("clock" for scheduled).
QString triggerSymbol(PluginTriggerEvent event);

// When the automation would run, as the consent sheet says it: the schedule override, the declared
// schedule (formatted when it parses, as written when not) or a sentence per event.
QString triggerSummary(const PluginAutomationDescriptor& automation);

} // namespace tavrine::pluginpage
