// AppModel: the plugin engine's actions and the automation loop.

#include "model/AppModel.h"

#include "core/text/Uuid.h"
#include "model/StatusTexts.h"

namespace tavrine {
namespace {

// Passes the user's plugin actions on to pluginManager_ and drives automationLoop_. The manager's
// operations run inside reportingFailure, which turns an exception into the manager's last error,
// so a failed action shows up there and not at the caller. Switching the engine on or off stores
// the choice and then starts or stops the loop; starting can announce the app launch and handles
// what is already due. The library folder is handed over as it stands and may be unset.
bool declaresLibraryAccess(const InstalledPlugin& plugin) {
    // Either capability is enough: a plugin that declares only writing needs a library as much as
    // one that only reads.
    return plugin.manifest.capabilities.contains(PluginCapability::libraryRead) ||
           plugin.manifest.capabilities.contains(PluginCapability::libraryWrite);
}

// Runs one plugin manager operation; its failure becomes the manager's lastError, after `prefix`.
template <typename Operation>
bool reportingFailure(PluginManager& manager, Operation&& operation, const QString& prefix = {}) {
    // Only exceptions derived from std::exception are caught; others pass through to the caller.
    // Success leaves an earlier last error as it is, and the returned bool lets a caller skip the
    // steps that depend on the operation.
    try {
        operation();
        return true;
    } catch (const std::exception& error) {
        manager.setLastError(prefix + status::describe(error));
        return false;
    }
}

} // namespace

void AppModel::setPluginEngineEnabled(bool enabled) {
    if (!reportingFailure(*pluginManager_, [&] {
            pluginManager_->setEngineEnabled(enabled, clock_->now(), clock_->calendar());
        }))
        return;
    // Reached only once the manager has accepted the switch; after a failure the stored choice and
    // the loop both stay as they were.
    pluginEngineUserDefaults_->setValue(pluginEngineEnabledKey, enabled);
    pluginEngineUserDefaults_->sync();
    // No launch event here: switching the engine on in a running app is not a launch.
    if (enabled)
        startPluginAutomations(false);
    else
        stopPluginAutomations();
}

void AppModel::choosePluginPackage() {
    const std::optional<QString> folder = choosers_->chooseFolder(u"Choose Plugin Folder"_qs, u"Install"_qs);
    if (!folder)
        return;
    reportingFailure(*pluginManager_, [&] { pluginManager_->install(*folder); });
}

void AppModel::setPluginEnabled(const QString& id, bool enabled) {
    reportingFailure(*pluginManager_, [&] { pluginManager_->setEnabled(id, enabled); });
}

void AppModel::trustAndEnablePlugin(const QString& id) {
    reportingFailure(*pluginManager_, [&] { pluginManager_->trustAndEnable(id); });
}

void AppModel::updatePluginSetting(const QString& pluginID, const QString& key, const QString& value) {
    reportingFailure(*pluginManager_, [&] { pluginManager_->updateConfiguration(pluginID, key, value); });
}

void AppModel::setPluginAutomationEnabled(const QString& pluginID, const QString& triggerID, bool enabled) {
    reportingFailure(*pluginManager_, [&] {
        pluginManager_->setAutomationEnabled(pluginID, triggerID, enabled, importRootURL_, clock_->now(),
                                             clock_->calendar());
    });
}

void AppModel::setPluginAutomationSchedule(const QString& pluginID, const QString& triggerID,
                                           const std::optional<PluginAutomationSchedule>& schedule) {
    reportingFailure(*pluginManager_, [&] {
        pluginManager_->setAutomationSchedule(pluginID, triggerID, schedule, clock_->now(),
                                              clock_->calendar());
    });
}

void AppModel::runPluginAutomationNow(const QString& pluginID, const QString& triggerID) {
    reportingFailure(*pluginManager_, [&] {
        pluginManager_->runAutomationNow(pluginID, triggerID, importRootURL_, clock_->now());
    });
}

void AppModel::runPlugin(const QString& pluginID, const QString& commandID) {
    const QList<InstalledPlugin>& plugins = pluginManager_->plugins();
    const auto plugin = std::find_if(plugins.cbegin(), plugins.cend(), [&](const InstalledPlugin& candidate) {
        return candidate.id() == pluginID;
    });
    // An unknown plugin ID is ignored without an error.
    if (plugin == plugins.cend())
        return;
    // Checked before the manager is called, so a plugin that needs no library can still run while
    // none is chosen.
    if (declaresLibraryAccess(*plugin) && !importRootURL_) {
        pluginManager_->setLastError(u"Choose a library before running this plugin."_qs);
        return;
    }
    reportingFailure(*pluginManager_, [&] {
        pluginManager_->run(pluginID, commandID, PluginTriggerEvent::manual, newUuidText(), std::nullopt,
                            std::nullopt, importRootURL_);
    });
}

// The loop.

void AppModel::startPluginAutomations(bool emitAppLaunch) {
    // Stopped before the engine check, so that a call with the engine off leaves no loop running.
    automationLoop_.stop();
    if (!pluginManager_->engineEnabled())
        return;
    const QString prefix = u"Automations could not start: "_qs;
    // Starts as true so that a start without a launch event still goes on to the due automations.
    bool emitted = true;
    if (emitAppLaunch) {
        const Timestamp now = clock_->now();
        PluginEventContext launch;
        launch.id = newUuidText();
        launch.origin = u"app-launch"_qs;
        launch.occurredAt = now;
        // The fingerprint is empty until a library state has been taken in; the event then carries
        // none.
        if (!lastFingerprint_.isEmpty())
            launch.libraryFingerprint = lastFingerprint_;
        emitted = reportingFailure(
            *pluginManager_,
            [&] {
                pluginManager_->emitAutomations(PluginTriggerEvent::appLaunch, launch, importRootURL_, now,
                                                clock_->calendar());
            },
            prefix);
    }
    // When the launch event could not be emitted, the due automations are skipped for now. The
    // loop is started below in either case, so one failure at the start does not end scheduling.
    if (emitted)
        reportingFailure(
            *pluginManager_,
            [&] { pluginManager_->processDueAutomations(importRootURL_, clock_->now(), clock_->calendar()); },
            prefix);
    automationLoop_.start();
}

void AppModel::processDueAutomations() {
    if (!pluginManager_->engineEnabled()) {
        // The loop does not come back by itself: switching the engine on starts a new one.
        automationLoop_.stop();
        return;
    }
    // A failure is recorded with the prefix, and automationLoop_ is left as it is; only a disabled
    // engine stops it here.
    reportingFailure(
        *pluginManager_,
        [&] { pluginManager_->processDueAutomations(importRootURL_, clock_->now(), clock_->calendar()); },
        u"Automation scheduling paused: "_qs);
}

void AppModel::stopPluginAutomations() {
    automationLoop_.stop();
}

} // namespace tavrine
