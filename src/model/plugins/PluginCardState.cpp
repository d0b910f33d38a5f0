/*
 * Derives a plugin card's state afresh from the plugin record, the set of running command keys and
 * a lookup of stored automation states, keeping nothing between calls. The status is settled
 * first, then the triggers are counted. The text helpers read those counts, while the command
 * helpers work without a card state.
 */
#include "model/plugins/PluginCardState.h"

#include "model/CountedNoun.h"
#include "model/plugins/PluginAutomationRules.h"

namespace tavrine {

PluginCardState PluginCardState::of(const InstalledPlugin& plugin, const QSet<QString>& runningCommands,
                                    const StateLookup& automationState) {
    PluginCardState state;
    // The colon ends the id, so a running "notes2:sync" does not mark a plugin "notes" as running.
    const QString prefix = plugin.manifest.id + u':';
    for (const QString& key : runningCommands)
        state.running = state.running || key.startsWith(prefix);
    state.approved = plugin.hasApprovedCurrentCapabilities();
    const qsizetype commands = plugin.manifest.commands.size();
    // The first match wins: a running plugin reads "Running" whether or not it is enabled, and
    // approval decides the text only for a plugin that is neither running nor enabled.
    if (state.running) {
        state.statusText = u"Running"_qs;
        state.statusTint = Tint::blue;
    } else if (plugin.isEnabled) {
        state.statusText = u"Enabled · "_qs + countedNoun(commands, u"command"_qs, u"commands"_qs);
        state.statusTint = Tint::green;
    } else if (state.approved) {
        state.statusText = u"Disabled"_qs;
        state.statusTint = Tint::secondary;
    } else {
        state.statusText = u"Needs trust review"_qs;
        state.statusTint = Tint::orange;
    }
    for (const PluginTriggerDefinition& trigger : plugin.manifest.triggers) {
        if (trigger.event == PluginTriggerEvent::manual)
            continue;
        ++state.automationCount;
        // An empty std::function would throw when called, so it is tested first. A trigger without
        // stored state still counts as an automation, but not as an enabled one.
        const std::optional<PluginAutomationState> stored =
            automationState ? automationState(plugin.manifest.id, trigger.id) : std::nullopt;
        state.enabledAutomationCount += stored && stored->enabled ? 1 : 0;
    }
    return state;
}

QString PluginCardState::automationCountText() const {
    return countedNoun(automationCount, u"automation"_qs, u"automations"_qs);
}

QString PluginCardState::enabledAutomationText() const {
    return u"· "_qs + QString::number(enabledAutomationCount) +
           u" enabled · Managed in the Automations panel above"_qs;
}

bool PluginCardState::isCommandRunning(const InstalledPlugin& plugin, const QString& commandID,
                                       const QSet<QString>& runningCommands) {
    return runningCommands.contains(automation::commandKey(plugin.manifest.id, commandID));
}

QString PluginCardState::commandSubtitle(const PluginCommand& command) {
    if (!command.detail.isEmpty())
        return command.detail;
    return title(command.runtime) + u" · "_qs + QString::number(command.timeoutSeconds) + u"s timeout"_qs;
}

} // namespace tavrine
