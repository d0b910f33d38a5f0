// PluginManager: installing, approving, configuring and removing plugins, and the engine switch.

#include "model/PluginManager.h"

#include "core/plugins/PluginSystemError.h"
#include "model/plugins/PluginAutomationRules.h"
#include "model/plugins/PluginConfigurationCheck.h"

namespace tavrine {

// Each operation checks what it needs before it changes anything, and throws.

InstalledPlugin PluginManager::install(const QString& packagePath) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    InstalledPlugin installed = registry_.install(packagePath);
    // The order the operations share: first the list, then the automation states, then error and
    // notice. An exception on the way therefore never leaves a success notice behind.
    setPlugins(registry_.loadPlugins());
    reconcileAutomationStates(currentTime(), currentCalendar());
    setLastError(std::nullopt);
    setLastNotice(u"Installed "_qs + installed.manifest.name + u". Review its access before enabling it."_qs);
    return installed;
}

// Approves a plugin as it is now and enables it in the same save. The approval consists of the
// content hash and the capabilities copied from the refreshed record; setEnabled() and run() later
// ask hasApprovedCurrentCapabilities() before they let the plugin go on.
void PluginManager::trustAndEnable(const QString& id) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    InstalledPlugin plugin = registry_.refreshIntegrity(id);
    // Can stop the operation only by throwing, and does so before any field of the approval is
    // set.
    validatePluginConfiguration(plugin);
    plugin.isTrusted = true;
    plugin.approvedContentHash = plugin.contentHash;
    plugin.approvedCapabilities = plugin.manifest.capabilities;
    plugin.isEnabled = true;
    // `plugin` is a copy, so the approval reaches the manager's list only through the list that
    // save() returns.
    setPlugins(registry_.save(plugin));
    reconcileAutomationStates(currentTime(), currentCalendar());
    setLastError(std::nullopt);
    setLastNotice(u"Enabled "_qs + plugin.manifest.name + u"."_qs);
}

// Takes the id by value because cancelAll() still needs it after setPlugins() has replaced the
// list; a reference to an id inside that list would not survive this.
void PluginManager::setEnabled(QString id, bool enabled) {
    // Only switching on needs the engine. A plugin can be disabled while the engine is off.
    if (enabled && !engineEnabled_)
        throw PluginSystemError::engineDisabled();
    InstalledPlugin plugin = registry_.refreshIntegrity(id);
    if (enabled) {
        if (!plugin.hasApprovedCurrentCapabilities())
            throw PluginSystemError::permissionsNotApproved();
        validatePluginConfiguration(plugin);
    }
    plugin.isEnabled = enabled;
    setPlugins(registry_.save(plugin));
    reconcileAutomationStates(currentTime(), currentCalendar());
    // Runs are cancelled once the disabled state is saved. If saving throws, the plugin stays
    // enabled and its runs go on.
    if (!enabled)
        cancelAll(id);
    setLastError(std::nullopt);
}

// Stores one value of a setting that the manifest declares. Approval and the enabled flag are
// saved as they stand, and the configuration is validated later, on enabling and before a run.
void PluginManager::updateConfiguration(const QString& pluginID, const QString& key, const QString& value) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    InstalledPlugin plugin = installedPlugin(pluginID);
    const bool declared =
        std::any_of(plugin.manifest.settings.cbegin(), plugin.manifest.settings.cend(),
                    [&](const PluginSettingDefinition& setting) { return setting.key == key; });
    if (!declared)
        throw PluginSystemError::invalidManifest(u"Unknown plugin setting "_qs + key + u"."_qs);
    plugin.configuration.insert(key, value);
    setPlugins(registry_.save(plugin));
    setLastError(std::nullopt);
}

void PluginManager::remove(const QString& id) {
    // The colon belongs to the prefix: for the id "git" it is "git:", which a key such as
    // "github:sync" does not start with.
    const QString prefix = id + u':';
    // Reads runningCommands_ anew on each call, so the second call below sees what has changed
    // since the first.
    const auto runs = [&] {
        return std::any_of(runningCommands_.cbegin(), runningCommands_.cend(),
                           [&](const QString& key) { return key.startsWith(prefix); });
    };
    if (runs())
        throw PluginSystemError::executionFailed(
            u"Cancel this plugin's running commands before removing it."_qs);
    setPlugins(registry_.remove(id));
    reconcileAutomationStates(currentTime(), currentCalendar());
    // Looks again after the removal and the reconciliation, so that no command of a plugin that is
    // gone stays listed as running. The set is published again only if there is something to drop.
    if (runs()) {
        QSet<QString> keys = runningCommands_;
        keys.removeIf([&](const QString& key) { return key.startsWith(prefix); });
        setRunningCommands(std::move(keys));
    }
    setLastError(std::nullopt);
    setLastNotice(u"Plugin removed. Its original source folder was not changed."_qs);
}

// Acts only on a real change: setting the state it already has returns early and leaves error and
// notice alone.
void PluginManager::setEngineEnabled(bool enabled, Timestamp now, const ScheduleCalendar& calendar) {
    if (enabled == engineEnabled_)
        return;
    QString notice;
    if (enabled) {
        setEngineEnabledValue(true);
        try {
            reconcileAutomationStates(now, calendar);
        } catch (...) {
            // Whatever was thrown, the switch goes back to off and the automations are suspended
            // before the exception moves on, so a failed start does not leave the engine half on.
            setEngineEnabledValue(false);
            suspendEngine();
            throw;
        }
        notice = u"Plugin Engine is on. Only enabled, trusted plugins can run."_qs;
    } else {
        setEngineEnabledValue(false);
        suspendEngine();
        notice = u"Plugin Engine is off. Installed plugins and approvals were preserved."_qs;
    }
    setLastError(std::nullopt);
    setLastNotice(notice);
}

// Brings runs and automations to rest: asks each run to cancel, drops the events still waiting and
// the record of dispatched launches, and takes the next attempt from every automation state. Both
// callers set the engine's flag to off first.
void PluginManager::suspendEngine() {
    cancelAllRuns();
    pendingAutomationEvents_.clear();
    dispatchedAppLaunchAutomations_.clear();
    QList<PluginAutomationState> states = automationStates_;
    for (PluginAutomationState& state : states) {
        state.nextAttemptAt.reset();
        state.lastMessage = u"Suspended while the Plugin Engine is off."_qs;
    }
    // Published before saving, because the save below writes the member and not the local copy.
    setAutomationStates(std::move(states));
    try {
        if (mayWriteAutomationStates())
            registry_.saveAutomationStates(automationStates_);
    } catch (const std::exception&) {
        // The states are shown as suspended; the next save writes them.
    }
}

// Cancelling only asks: each run leaves the bookkeeping itself when its runner has returned. The
// loops go over copies, so that nothing they walk changes under them.

void PluginManager::cancelAllRuns() {
    const QList<std::shared_ptr<RunTask>> tasks = runTasks_.values();
    for (const std::shared_ptr<RunTask>& task : tasks)
        task->token.cancel();
}

// Does nothing when the command has no run: value() then returns a null pointer.
void PluginManager::cancel(const QString& pluginID, const QString& commandID) {
    if (const std::shared_ptr<RunTask> task = runTasks_.value(automation::commandKey(pluginID, commandID)))
        task->token.cancel();
}

void PluginManager::cancelAll(const QString& pluginID) {
    const QString prefix = pluginID + u':';
    const QHash<QString, std::shared_ptr<RunTask>> tasks = runTasks_;
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it)
        if (it.key().startsWith(prefix))
            it.value()->token.cancel();
}

// The map leads from command key to automation, so the automation has to be searched among the
// values. The loop does not stop at the first match, and a key whose run has already left
// runTasks_ is passed over.
void PluginManager::cancelAutomationRun(const QString& automationID) {
    const QHash<QString, QString> byCommand = automationRunByCommand_;
    for (auto it = byCommand.cbegin(); it != byCommand.cend(); ++it)
        if (it.value() == automationID)
            if (const std::shared_ptr<RunTask> task = runTasks_.value(it.key()))
                task->token.cancel();
}

// Looks only at the list in memory and returns a copy, which stays valid when the list is
// replaced. An unknown id throws, so callers need no test for an empty result.
InstalledPlugin PluginManager::installedPlugin(const QString& id) const {
    for (const InstalledPlugin& plugin : plugins_)
        if (plugin.id() == id)
            return plugin;
    throw PluginSystemError::notInstalled(id);
}

// Refreshes one plugin in the registry, then reloads the whole list and the automation states from
// it. The answer comes from the new list; the refreshed record serves only when the id is not in
// there.
InstalledPlugin PluginManager::refreshPluginIntegrity(const QString& id) {
    const InstalledPlugin refreshed = registry_.refreshIntegrity(id);
    setPlugins(registry_.loadPlugins());
    reconcileAutomationStates(currentTime(), currentCalendar());
    for (const InstalledPlugin& plugin : plugins_)
        if (plugin.id() == id)
            return plugin;
    return refreshed;
}

// Resolves a trigger to its plugin and command. All three parts come from one copy of the plugin,
// so they match each other even if the list changes afterwards. A missing trigger and a trigger
// that names a missing command throw different errors.
PluginAutomationComponents PluginManager::automationComponents(const QString& pluginID,
                                                               const QString& triggerID) const {
    PluginAutomationComponents components;
    components.plugin = installedPlugin(pluginID);
    const QList<PluginTriggerDefinition>& triggers = components.plugin.manifest.triggers;
    const auto trigger = std::find_if(triggers.cbegin(), triggers.cend(),
                                      [&](const PluginTriggerDefinition& t) { return t.id == triggerID; });
    if (trigger == triggers.cend())
        throw PluginSystemError::invalidManifest(u"Trigger "_qs + triggerID + u" was not found."_qs);
    components.trigger = *trigger;
    const QList<PluginCommand>& commands = components.plugin.manifest.commands;
    const auto command = std::find_if(commands.cbegin(), commands.cend(),
                                      [&](const PluginCommand& c) { return c.id == trigger->commandID; });
    if (command == commands.cend())
        throw PluginSystemError::commandNotFound(trigger->commandID);
    components.command = *command;
    return components;
}

} // namespace tavrine
