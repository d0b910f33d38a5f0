#pragma once

// Everything the automation row shows and allows, derived from the plugin's current record, the
// automation's current state, its trigger and command, whether that command runs and whether a
// library is chosen: the switch and its tooltip, the status, the colours, the description of the
// trigger, the schedule picker's entries and the custom editor's first text.

#include "core/appearance/Tint.h"
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/PluginAutomationState.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrine {

// One entry of the schedule picker; "Plugin default" has no schedule.
struct AutomationScheduleOption {
    QString id;
    QString title;
    std::optional<PluginAutomationSchedule> schedule;

    friend bool operator==(const AutomationScheduleOption&, const AutomationScheduleOption&) = default;
};

struct AutomationRowState {
    // The trigger's title, or the command's.
    QString title;
    bool running = false;
    // The plugin declares library.read or library.write.
    bool needsLibrary = false;
    // May the switch be turned on / may "Run Now" be used.
    bool canEnable = false;
    bool canRunAutomation = false;
    // The switch shows the state; it can always be turned off, and on only when canEnable.
    bool switchOn = false;
    bool switchEnabled = false;
    QString enableHelp;
    QString statusSummary;
    Tint statusTint = Tint::secondary;
    Tint triggerTint = Tint::secondary;
    QString eventDescription;
    // Only scheduled triggers offer the picker and "Custom…".
    bool offersSchedule = false;
    // A library-changed trigger of a plugin that writes the library.
    bool warnsOfFeedbackLoops = false;
    QList<AutomationScheduleOption> scheduleOptions;
    // The entry whose schedule equals the override ("Plugin default" without one).
    qsizetype selectedScheduleOption = 0;
    QString customScheduleExpression;
    // Red when the last attempt failed, timed out or was blocked.
    bool lastAttemptFailed = false;

    static AutomationRowState derive(const InstalledPlugin& plugin, const PluginAutomationState& state,
                                     const PluginTriggerDefinition& trigger, const PluginCommand& command,
                                     bool running, bool hasLibrary);
};

} // namespace tavrine
