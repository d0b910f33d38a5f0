#pragma once

#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/PluginRunContext.h"
#include "model/PluginManager.h"
#include "model/ports/Choosers.h"
#include "model/ports/Clock.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

// The plugin engine as the application uses it: one front over PluginManager for the plugins screen
// and the model, and the automation loop. Each action hands one operation to the manager with what
// only the application knows (the library folder, the time, where the engine switch is kept); none
// throws: a failure becomes the manager's lastError and changes nothing else.
class PluginsModel : public QObject {
    Q_OBJECT

public:
    // The settings key of the plugin engine's switch.
    static inline const QString pluginEngineEnabledKey = u"tavrine.plugins.engineEnabled"_qs;

    // What the engine asks of the library as it is now: its folder (none until one is chosen) and its
    // fingerprint after the last import.
    struct Library {
        std::function<std::optional<QString>()> root;
        std::function<QString()> fingerprint;
    };

    // `engineSwitch` is where the engine's switch is stored; the loop runs every `automationPeriod`.
    PluginsModel(std::unique_ptr<PluginManager> manager, std::shared_ptr<QSettings> engineSwitch,
                 std::shared_ptr<Clock> clock, std::shared_ptr<Choosers> choosers, Library library,
                 std::chrono::milliseconds automationPeriod, QObject* parent = nullptr);
    ~PluginsModel() override;

    // The engine, for the plugins screen to observe.
    PluginManager& pluginManager() const { return *manager_; }
    // The time and calendar the actions use, for views that show times to come.
    const Clock& clock() const { return *clock_; }
    // The library folder plugin runs are given; libraryRootChanged follows it.
    std::optional<QString> libraryRoot() const { return library_.root(); }

    bool pluginEngineEnabled() const { return manager_->engineEnabled(); }
    // On success stores the switch; on starts the automation loop (with no app-launch event), off
    // stops it.
    void setPluginEngineEnabled(bool enabled);
    // Asks for a plugin folder and installs it.
    void choosePluginPackage();
    void setPluginEnabled(const QString& id, bool enabled);
    void trustAndEnablePlugin(const QString& id);
    void updatePluginSetting(const QString& pluginID, const QString& key, const QString& value);
    // Deletes the plugin's managed copy and record (refused while one of its commands runs).
    void removePlugin(const QString& id);
    void setPluginAutomationEnabled(const QString& pluginID, const QString& triggerID, bool enabled);
    // None brings back the trigger's declared schedule.
    void setPluginAutomationSchedule(const QString& pluginID, const QString& triggerID,
                                     const std::optional<PluginAutomationSchedule>& schedule);
    void runPluginAutomationNow(const QString& pluginID, const QString& triggerID);
    // Runs a command by hand; an unknown plugin is ignored, one with library access needs a library.
    void runPlugin(const QString& pluginID, const QString& commandID);
    // Asks the command's run to stop, when one is under way.
    void cancelPluginRun(const QString& pluginID, const QString& commandID);
    // The plugin's managed copy when it is a folder inside the engine's packages folder (the registry
    // file could have been edited to point anywhere); none otherwise.
    std::optional<QString> installedCopyFolder(const InstalledPlugin& plugin) const;

    // Arms the library-changed automations for a change of the library, at the time it occurred; a
    // failure is reported after `failurePrefix`.
    void announceLibraryChange(const PluginEventContext& context, const QString& root,
                               const QString& failurePrefix);

    // The automation loop: while the engine is on, due automations are launched every
    // automationPeriod. It starts after the initial load, announcing the application's launch when
    // asked to; the application stops it when it quits.
    void startPluginAutomations(bool emitAppLaunch);
    bool isAutomationLoopRunning() const { return automationLoop_.isActive(); }
    void stopPluginAutomations();

signals:
    void libraryRootChanged();

private:
    void processDueAutomations();
    // Runs one manager operation; its failure becomes the manager's lastError, after `prefix`.
    bool reportingFailure(const std::function<void()>& operation, const QString& prefix = {});

    std::unique_ptr<PluginManager> manager_;
    std::shared_ptr<QSettings> engineSwitch_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Choosers> choosers_;
    // Where the plugin folder chooser opens next.
    std::optional<QString> lastPluginFolder_;
    Library library_;
    QTimer automationLoop_; // repeats every automationPeriod while the engine is on
};

} // namespace tavrine
