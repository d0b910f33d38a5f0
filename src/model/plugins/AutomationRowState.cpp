/*
 * Works out what an automation row displays and permits from the records passed in, without
 * keeping anything between calls. derive() first settles the permissions, then the texts and tints
 * that depend on them, and last the schedule picker. The helpers above it word the trigger and
 * build the picker's entries. The schedule override ties the last part together: it decides
 * whether a custom entry is added, which entry is selected and what the custom editor starts with.
 */
#include "model/plugins/AutomationRowState.h"

#include "model/CountedNoun.h"
#include "model/plugins/PluginAutomationRules.h"
#include "model/plugins/PluginPageTexts.h"

#include <array>
#include <utility>

namespace tavrine {
namespace {

// An automation without an outcome compares unequal to all three values and so does not count as
// failed.
bool isFailure(const std::optional<PluginAutomationOutcome>& outcome) {
    return outcome == PluginAutomationOutcome::failed || outcome == PluginAutomationOutcome::timedOut ||
           outcome == PluginAutomationOutcome::blocked;
}

QString declaredScheduleText(const PluginTriggerDefinition& trigger) {
    if (!trigger.schedule)
        return u"Scheduled"_qs;
    try {
        return PluginAutomationSchedule::parse(*trigger.schedule).formatted();
    } catch (const PluginAutomationScheduleError&) {
        // A declared schedule that does not parse is shown as the plugin wrote it, so the row
        // still has a description.
        return *trigger.schedule;
    }
}

QString describeEvent(const PluginTriggerDefinition& trigger) {
    switch (trigger.event) {
    case PluginTriggerEvent::manual:
        return u"Runs when requested."_qs;
    case PluginTriggerEvent::appLaunch:
        if (trigger.delaySeconds == 0)
            return u"Runs once after Tavrine and the selected library are ready."_qs;
        return u"Runs "_qs + countedNoun(trigger.delaySeconds, u"second"_qs, u"seconds"_qs) +
               u" after Tavrine and the selected library are ready."_qs;
    // A debounce of 30 reads "Runs after a successful rescan and 30-second quiet period."
    case PluginTriggerEvent::libraryChanged:
        return u"Runs after a successful rescan and "_qs + QString::number(trigger.debounceSeconds) +
               u"-second quiet period."_qs;
    case PluginTriggerEvent::scheduled:
        break;
    }
    return declaredScheduleText(trigger);
}

// Builds the picker's entries in display order: the plugin's default, the presets, then the
// override if none of those stands for it. The default must stay at index 0, since derive() leaves
// the selection there when nothing else matches.
QList<AutomationScheduleOption> optionsFor(const std::optional<PluginAutomationSchedule>& override) {
    static const std::array<std::pair<const char16_t*, const char16_t*>, 6> table{{
        {u"15m", u"every 15 minutes"},
        {u"hourly", u"every 1 hour"},
        {u"6h", u"every 6 hours"},
        {u"morning", u"daily at 09:00"},
        {u"evening", u"daily at 18:00"},
        {u"weekly", u"weekly on Monday at 09:00"},
    }};
    QList<AutomationScheduleOption> options{{u"default"_qs, u"Plugin default"_qs, std::nullopt}};
    // Title and schedule both come from the parsed expression, so the wording matches formatted()
    // elsewhere in the row. A preset that does not parse gets no entry.
    for (const auto& [id, expression] : table) {
        try {
            const PluginAutomationSchedule schedule =
                PluginAutomationSchedule::parse(QString::fromUtf16(expression));
            options.append({QString::fromUtf16(id), schedule.formatted(), schedule});
        } catch (const PluginAutomationScheduleError&) {
        }
    }
    if (override) {
        // Compares schedules, not titles or ids. An override equal to the "hourly" preset
        // therefore selects that entry and adds no "custom" one. The default entry has no schedule
        // and cannot equal an override that is present.
        const bool listed =
            std::any_of(options.cbegin(), options.cend(),
                        [&](const AutomationScheduleOption& option) { return option.schedule == override; });
        if (!listed)
            options.append({u"custom"_qs, u"Custom · "_qs + override->formatted(), override});
    }
    return options;
}

} // namespace

AutomationRowState AutomationRowState::derive(const InstalledPlugin& plugin,
                                              const PluginAutomationState& state,
                                              const PluginTriggerDefinition& trigger,
                                              const PluginCommand& command, bool running, bool hasLibrary) {
    AutomationRowState row;
    row.title = trigger.title.isEmpty() ? command.title : trigger.title;
    row.running = running;
    const QList<PluginCapability>& capabilities = plugin.manifest.capabilities;
    row.needsLibrary = capabilities.contains(PluginCapability::libraryRead) ||
                       capabilities.contains(PluginCapability::libraryWrite);
    const bool approved = plugin.hasApprovedCurrentCapabilities();
    const bool libraryReady = !row.needsLibrary || hasLibrary;
    // Turning the switch on needs the automation capability, an enabled and approved plugin and,
    // where the plugin uses the library, a chosen one. Running asks for the switch to be on
    // already in place of the capability check.
    row.canEnable =
        plugin.isEnabled && approved && capabilities.contains(PluginCapability::automation) && libraryReady;
    row.canRunAutomation = state.enabled && plugin.isEnabled && approved && libraryReady;
    row.switchOn = state.enabled;
    // An automation that is on keeps a working switch even when canEnable is false, for example
    // after its plugin was disabled; otherwise the user could not turn it off.
    row.switchEnabled = state.enabled || row.canEnable;

    // The first unmet condition wins, in the order in which the user has to deal with them: a
    // plugin both disabled and unapproved reads "Enable the plugin first".
    if (!plugin.isEnabled)
        row.enableHelp = u"Enable the plugin first"_qs;
    else if (!approved)
        row.enableHelp = u"Review the plugin first"_qs;
    else if (!libraryReady)
        row.enableHelp = u"Choose a library first"_qs;
    else if (state.enabled)
        row.enableHelp = u"Disable unattended execution"_qs;
    else
        row.enableHelp = u"Review unattended execution"_qs;

    row.lastAttemptFailed = isFailure(state.lastOutcome);
    // The order sets the priority. A current run hides an earlier failure, and a failure is still
    // shown after the automation has been switched off.
    if (running) {
        row.statusSummary = u"Running"_qs;
    } else if (row.lastAttemptFailed) {
        // lastAttemptFailed implies that lastOutcome holds a value, so it can be dereferenced
        // here.
        row.statusSummary = automation::titleCaseWords(rawValue(*state.lastOutcome));
    } else if (!state.enabled) {
        row.statusSummary = u"Off"_qs;
    } else if (!plugin.isEnabled) {
        row.statusSummary = u"Suspended"_qs;
    } else {
        switch (trigger.event) {
        case PluginTriggerEvent::manual:
            row.statusSummary = u"Manual"_qs;
            break;
        case PluginTriggerEvent::appLaunch:
            row.statusSummary = u"Next app launch"_qs;
            break;
        case PluginTriggerEvent::libraryChanged:
            row.statusSummary = u"Next library change"_qs;
            break;
        case PluginTriggerEvent::scheduled:
            // Without a computed next attempt the row falls back to the plain word.
            row.statusSummary =
                state.nextAttemptAt ? pluginpage::dateText(*state.nextAttemptAt) : u"Scheduled"_qs;
            break;
        }
    }
    // Follows the last outcome and the switch alone; whether the command is running plays no part
    // here, unlike in the trigger's tint below.
    row.statusTint = row.lastAttemptFailed ? Tint::red
                     : state.enabled       ? Tint::secondary
                                           : Tint::secondaryFaint;
    // Orange marks the same case as "Suspended": switched on, but held back by a disabled plugin.
    // It has to be tested before green, which asks only for the switch.
    if (running)
        row.triggerTint = Tint::blue;
    else if (state.enabled && !plugin.isEnabled)
        row.triggerTint = Tint::orange;
    else if (state.enabled)
        row.triggerTint = Tint::green;
    else
        row.triggerTint = Tint::secondary;

    row.eventDescription = describeEvent(trigger);
    row.offersSchedule = trigger.event == PluginTriggerEvent::scheduled;
    // A command that writes the library can itself bring about the change that starts it again.
    row.warnsOfFeedbackLoops = trigger.event == PluginTriggerEvent::libraryChanged &&
                               capabilities.contains(PluginCapability::libraryWrite);
    row.scheduleOptions = optionsFor(state.scheduleOverride);
    // Without an override the empty schedule of entry 0 matches at once. With all presets present,
    // an override equal to "hourly" selects index 2, after the default and "15m".
    for (qsizetype i = 0; i < row.scheduleOptions.size(); ++i) {
        if (row.scheduleOptions[i].schedule == state.scheduleOverride) {
            row.selectedScheduleOption = i;
            break;
        }
    }
    // The editor opens with the schedule in force: the override first, then the plugin's own
    // expression exactly as declared, and a sample expression when there is neither.
    if (state.scheduleOverride)
        row.customScheduleExpression = state.scheduleOverride->formatted();
    else if (trigger.schedule)
        row.customScheduleExpression = *trigger.schedule;
    else
        row.customScheduleExpression = u"daily at 09:00"_qs;
    return row;
}

} // namespace tavrine
