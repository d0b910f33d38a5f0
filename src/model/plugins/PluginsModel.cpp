/*
 * Passes the plugin screen's actions to the manager and drives its automations from a repeating
 * timer. Nearly every manager operation goes through one wrapper that turns an exception into the
 * manager's last error, so callers see failures there and not as exceptions. The library folder,
 * time and calendar are read at the moment of each call, so a changed folder is picked up by the
 * next action or tick. The engine switch governs the timer: starting does nothing further while
 * the engine is off, and a tick that finds it off stops the loop.
 */
#include "model/plugins/PluginsModel.h"

#include "core/text/Uuid.h"
#include "model/ChooserStart.h"
#include "model/StatusTexts.h"

#include <QDir>

#include <algorithm>

namespace tavrine {
namespace {

// Reading or writing alone is enough: either capability makes a manual run need a library folder.
bool declaresLibraryAccess(const InstalledPlugin& plugin) {
    return plugin.manifest.capabilities.contains(PluginCapability::libraryRead) ||
           plugin.manifest.capabilities.contains(PluginCapability::libraryWrite);
}

} // namespace

PluginsModel::PluginsModel(std::unique_ptr<PluginManager> manager, std::shared_ptr<QSettings> engineSwitch,
                           std::shared_ptr<Clock> clock, std::shared_ptr<Choosers> choosers, Library library,
                           std::chrono::milliseconds automationPeriod, QObject* parent)
    : QObject(parent)
    , manager_(std::move(manager))
    , engineSwitch_(std::move(engineSwitch))
    , clock_(std::move(clock))
    , choosers_(std::move(choosers))
    , library_(std::move(library)) {
    // Sets the period without starting the timer; ticks begin with startPluginAutomations.
    automationLoop_.setInterval(automationPeriod);
    connect(&automationLoop_, &QTimer::timeout, this, [this] { processDueAutomations(); });
}

PluginsModel::~PluginsModel() {
    automationLoop_.stop();
}

// Catches what derives from std::exception; anything else passes through. The result lets callers
// skip steps that depend on success. A success leaves an earlier error message in place.
bool PluginsModel::reportingFailure(const std::function<void()>& operation, const QString& prefix) {
    try {
        operation();
        return true;
    } catch (const std::exception& error) {
        manager_->setLastError(prefix + status::describe(error));
        return false;
    }
}

void PluginsModel::setPluginEngineEnabled(bool enabled) {
    // The manager goes first: if it refuses, neither the stored switch nor the loop is touched, so
    // the setting never records a change that failed.
    if (!reportingFailure([&] { manager_->setEngineEnabled(enabled, clock_->now(), clock_->calendar()); }))
        return;
    engineSwitch_->setValue(pluginEngineEnabledKey, enabled);
    // Writes the setting out now instead of waiting for QSettings to do so later.
    engineSwitch_->sync();
    if (enabled)
        startPluginAutomations(false);
    else
        stopPluginAutomations();
}

void PluginsModel::choosePluginPackage() {
    const std::optional<QString> folder = choosers_->chooseFolder(
        u"Choose Plugin Folder"_qs, u"Install"_qs,
        chooserStartFolder(ChooserKind::pluginPackage, {std::nullopt, lastPluginFolder_, QDir::homePath()}));
    if (!folder)
        return;
    // Remembered before installing, so the next chooser starts from this choice even when the
    // install fails.
    lastPluginFolder_ = chosenFolder(ChooserKind::pluginPackage, *folder);
    reportingFailure([&] { manager_->install(*folder); });
}

void PluginsModel::setPluginEnabled(const QString& id, bool enabled) {
    reportingFailure([&] { manager_->setEnabled(id, enabled); });
}

void PluginsModel::trustAndEnablePlugin(const QString& id) {
    reportingFailure([&] { manager_->trustAndEnable(id); });
}

void PluginsModel::updatePluginSetting(const QString& pluginID, const QString& key, const QString& value) {
    reportingFailure([&] { manager_->updateConfiguration(pluginID, key, value); });
}

void PluginsModel::removePlugin(const QString& id) {
    reportingFailure([&] { manager_->remove(id); });
}

void PluginsModel::setPluginAutomationEnabled(const QString& pluginID, const QString& triggerID,
                                              bool enabled) {
    reportingFailure([&] {
        manager_->setAutomationEnabled(pluginID, triggerID, enabled, library_.root(), clock_->now(),
                                       clock_->calendar());
    });
}

void PluginsModel::setPluginAutomationSchedule(const QString& pluginID, const QString& triggerID,
                                               const std::optional<PluginAutomationSchedule>& schedule) {
    reportingFailure([&] {
        manager_->setAutomationSchedule(pluginID, triggerID, schedule, clock_->now(), clock_->calendar());
    });
}

void PluginsModel::runPluginAutomationNow(const QString& pluginID, const QString& triggerID) {
    reportingFailure(
        [&] { manager_->runAutomationNow(pluginID, triggerID, library_.root(), clock_->now()); });
}

void PluginsModel::runPlugin(const QString& pluginID, const QString& commandID) {
    const QList<InstalledPlugin>& plugins = manager_->plugins();
    const auto plugin = std::find_if(plugins.cbegin(), plugins.cend(), [&](const InstalledPlugin& candidate) {
        return candidate.id() == pluginID;
    });
    // An id that is no longer installed ends here without an error message.
    if (plugin == plugins.cend())
        return;
    // Read once, so the folder that was checked is the one the run receives.
    const std::optional<QString> root = library_.root();
    if (declaresLibraryAccess(*plugin) && !root) {
        manager_->setLastError(u"Choose a library before running this plugin."_qs);
        return;
    }
    reportingFailure([&] {
        manager_->run(pluginID, commandID, PluginTriggerEvent::manual, newUuidText(), std::nullopt,
                      std::nullopt, root);
    });
}

void PluginsModel::cancelPluginRun(const QString& pluginID, const QString& commandID) {
    reportingFailure([&] { manager_->cancel(pluginID, commandID); });
}

std::optional<QString> PluginsModel::installedCopyFolder(const InstalledPlugin& plugin) const {
    return manager_->registry().managedCopyFolder(plugin);
}

void PluginsModel::announceLibraryChange(const PluginEventContext& context, const QString& root,
                                         const QString& failurePrefix) {
    reportingFailure(
        [&] {
            manager_->emitAutomations(PluginTriggerEvent::libraryChanged, context, root, context.occurredAt,
                                      clock_->calendar());
        },
        failurePrefix);
}

// The loop.

void PluginsModel::startPluginAutomations(bool emitAppLaunch) {
    // Stopped first, so a call with the engine off leaves no loop running.
    automationLoop_.stop();
    if (!manager_->engineEnabled())
        return;
    const QString prefix = u"Automations could not start: "_qs;
    bool emitted = true;
    if (emitAppLaunch) {
        // One clock reading serves both the event and its emission, so the two times cannot
        // differ.
        const Timestamp now = clock_->now();
        PluginEventContext launch;
        launch.id = newUuidText();
        launch.origin = u"app-launch"_qs;
        launch.occurredAt = now;
        // An empty fingerprint leaves the field unset, so the event does not carry an empty text
        // as if it were a fingerprint.
        if (const QString fingerprint = library_.fingerprint(); !fingerprint.isEmpty())
            launch.libraryFingerprint = fingerprint;
        emitted = reportingFailure(
            [&] {
                manager_->emitAutomations(PluginTriggerEvent::appLaunch, launch, library_.root(), now,
                                          clock_->calendar());
            },
            prefix);
    }
    // Due automations are processed at once because the timer first fires a full period later.
    // After a failed launch event this pass is skipped, so a second failure cannot replace the
    // first message.
    if (emitted)
        reportingFailure(
            [&] { manager_->processDueAutomations(library_.root(), clock_->now(), clock_->calendar()); },
            prefix);
    // Starts even after a failure above, so the next tick tries the due automations again.
    automationLoop_.start();
}

void PluginsModel::processDueAutomations() {
    if (!manager_->engineEnabled()) {
        // The loop does not come back by itself: switching the engine on starts a new one.
        automationLoop_.stop();
        return;
    }
    // A failure leaves the timer running, and the next tick tries again.
    reportingFailure(
        [&] { manager_->processDueAutomations(library_.root(), clock_->now(), clock_->calendar()); },
        u"Automation scheduling paused: "_qs);
}

// Ends the ticks and nothing else: no run is cancelled here, and the stored engine switch keeps
// its value.
void PluginsModel::stopPluginAutomations() {
    automationLoop_.stop();
}

} // namespace tavrine
