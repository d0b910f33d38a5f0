#pragma once

#include "core/plugins/CancelToken.h"
#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginAutomationState.h"
#include "core/plugins/PluginExecuting.h"
#include "core/plugins/PluginJobRecord.h"
#include "core/plugins/PluginJobStore.h"
#include "core/plugins/PluginRegistry.h"
#include "core/plugins/PluginRunContext.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/plugins/ScheduleCalendar.h"
#include "core/store/FileLock.h"
#include "model/ports/Clock.h"
#include "model/ports/PluginManagerPort.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

// One automation as it runs: the installed plugin, the trigger and the command the trigger names.
struct PluginAutomationComponents {
    InstalledPlugin plugin;
    PluginTriggerDefinition trigger;
    PluginCommand command;
};

// The plugin engine at run time, and the one owner of its state: the installed plugins, the run
// history, the automation states (all three kept by the registry's files under the plugin root),
// the newest jobs of the automation job ledger, and the runs under way. It installs, approves,
// configures and removes plugins, runs their commands, and turns app-launch, library-changed and
// scheduled triggers into automation runs: each occurrence becomes one job of the ledger, so an
// occurrence never runs twice; at most three automation runs go at once, events deeper than three
// plugin writes arm nothing, and an automation is paused after three failed attempts in a row.
//
// It lives on the main thread and is used from it only: every operation, every change of its
// published state and every completion of a run happens there. Only the runner's process work and
// the reading and writing of the history file (on a worker of its own) run elsewhere. Operations report
// failure by throwing (PluginSystemError, the registry's and the ledger's errors); callers write the
// description into lastError. Bookkeeping that fails after an operation has done its work only sets
// lastError.
//
// One process at a time owns the plugin root: the ledger's recovery at start marks every open job
// interrupted, which is right only when no other process runs them. A second manager on the same root
// in another live process opens no ledger and writes no automation state.
class PluginManager : public QObject, public PluginManagerPort {
    Q_OBJECT
    Q_PROPERTY(bool engineEnabled READ engineEnabled NOTIFY engineEnabledChanged)
    Q_PROPERTY(QList<tavrine::InstalledPlugin> plugins READ plugins NOTIFY pluginsChanged)
    Q_PROPERTY(QList<tavrine::PluginRunRecord> history READ history NOTIFY historyChanged)
    Q_PROPERTY(QList<tavrine::PluginAutomationState> automationStates READ automationStates NOTIFY
                   automationStatesChanged)
    Q_PROPERTY(QList<tavrine::PluginJobRecord> recentJobs READ recentJobs NOTIFY recentJobsChanged)
    Q_PROPERTY(QSet<QString> runningCommands READ runningCommands NOTIFY runningCommandsChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<QString> lastNotice READ lastNotice NOTIFY lastNoticeChanged)

public:
    // Makes the ids of runs, jobs and events; the default makes upper-case UUID texts.
    using IDSource = std::function<QString()>;

    // Takes the plugin root for this process (the lock file "engine.lock" in it), opens the registry
    // on it and the ledger in it ("automation-jobs.sqlite"), loads the plugins (re-hashing each
    // package), the history and the automation states, and marks the jobs an earlier process left
    // open as interrupted. Never throws: what fails is reported in lastError, and without a ledger
    // (also when another live process holds the root) every automation launch is refused. `clock`
    // gives the time and the calendar of the operations that take none.
    PluginManager(const QString& rootPath, bool engineEnabled, std::shared_ptr<PluginExecuting> executor,
                  std::shared_ptr<Clock> clock = {}, IDSource newID = {}, QObject* parent = nullptr);
    ~PluginManager() override;

    // Published state.
    bool engineEnabled() const override { return engineEnabled_; }
    // In the registry's order.
    const QList<InstalledPlugin>& plugins() const { return plugins_; }
    // Newest first, at most 100.
    const QList<PluginRunRecord>& history() const { return history_; }
    // One per non-manual trigger of every installed plugin, by automation id in code-point order.
    const QList<PluginAutomationState>& automationStates() const { return automationStates_; }
    // The ledger's newest 100 jobs.
    const QList<PluginJobRecord>& recentJobs() const { return recentJobs_; }
    // The command keys ("<pluginID>:<commandID>") of the runs under way, by hand or by automation.
    const QSet<QString>& runningCommands() const { return runningCommands_; }
    std::optional<QString> lastError() const override { return lastError_; }
    const std::optional<QString>& lastNotice() const { return lastNotice_; }

    // The one published value others write: callers put the failures of the operations they call here.
    void setLastError(const std::optional<QString>& message) override;
    // Called after each succeeded run of a plugin that declares library.write, while the engine is on.
    void setLibraryWriteHook(LibraryWriteHook hook) override;

    const QString& rootPath() const { return registry_.rootPath(); }
    const PluginRegistry& registry() const { return registry_; }
    // Whether the ledger could be opened.
    bool hasJobLedger() const { return jobStore_ != nullptr; }

    // Plugins and the engine. Operations that re-hash a plugin replace the published lists, so they
    // take the ids they go on using by value: an id read from those lists stays valid.

    // Validates and copies the folder into managed storage, disabled and awaiting review.
    InstalledPlugin install(const QString& packagePath);
    // Approves the plugin's current content and declared access, and enables it.
    void trustAndEnable(const QString& id);
    // Enabling needs the engine on and the current content approved; disabling cancels its runs.
    void setEnabled(QString id, bool enabled);
    // Stores one setting value as given; it is checked when the plugin is next approved, enabled or run.
    void updateConfiguration(const QString& pluginID, const QString& key, const QString& value);
    // Deletes the managed copy and the record; refused while one of its commands runs. Its history,
    // jobs and automation events stay.
    void remove(const QString& id);
    // Off keeps every plugin, approval, setting and automation switch but stops all runs and
    // forgets waiting events; on gives enabled scheduled automations their next attempt.
    void setEngineEnabled(bool enabled, Timestamp now, const ScheduleCalendar& calendar);
    // Asks every run to stop; each leaves runningCommands when its runner has returned.
    void cancelAllRuns() override;
    bool hasRunningCommands() const override { return !runningCommands_.isEmpty(); }
    // Whether the history file is being read or written. A run stays in runningCommands until its
    // record is written.
    bool isSavingHistory() const { return pendingHistoryTasks_ > 0; }
    // Whether a command of a plugin that declares library.write runs: a change of the library meanwhile
    // is taken to be its writing, for the rescan its success asks for to announce as the plugin's.
    bool isWritingLibrary() const;

    // Runs.

    // Starts one command after checking the engine, the package (re-hashed), the approval, the
    // settings, the library and that the command is not running already; returns once the run is
    // started. Its record goes to the history when it ends.
    void run(QString pluginID, QString commandID, PluginTriggerEvent trigger, QString runID,
             const std::optional<QString>& automationID, const std::optional<PluginEventContext>& event,
             const std::optional<QString>& libraryPath);
    // Asks the command's run to stop, when one is under way.
    void cancel(const QString& pluginID, const QString& commandID);

    // Automations.

    // Switched-on automations, suspended ones included.
    qsizetype enabledAutomationCount() const;
    std::optional<PluginAutomationState> automationState(const QString& pluginID,
                                                         const QString& triggerID) const;
    // On needs the engine, an enabled plugin whose access (automation included) is approved, valid
    // settings and, for plugins with library access, a library. Off cancels the automation's run and
    // drops its waiting event.
    void setAutomationEnabled(QString pluginID, QString triggerID, bool enabled,
                              const std::optional<QString>& libraryPath, Timestamp now,
                              const ScheduleCalendar& calendar);
    // Overrides a scheduled automation's schedule; none brings back the declared one.
    void setAutomationSchedule(const QString& pluginID, const QString& triggerID,
                               const std::optional<PluginAutomationSchedule>& schedule, Timestamp now,
                               const ScheduleCalendar& calendar);
    // Arms the switched-on automations of an app-launch or library-changed event: each waits for its
    // delay or quiet period with the event beside it (library changes merge into a waiting event),
    // then launches what is due at once. Events deeper than three causes are ignored; a plugin's own
    // library writes never arm its own library-changed automations.
    void emitAutomations(PluginTriggerEvent event, const PluginEventContext& context,
                         const std::optional<QString>& libraryPath, Timestamp now,
                         const ScheduleCalendar& calendar) override;
    // Launches every switched-on automation whose next attempt has come; scheduled ones then move on
    // to their next occurrence after now.
    void processDueAutomations(const std::optional<QString>& libraryPath, Timestamp now,
                               const ScheduleCalendar& calendar);
    // Launches a switched-on automation now, for the user.
    void runAutomationNow(const QString& pluginID, const QString& triggerID,
                          const std::optional<QString>& libraryPath, Timestamp now);

signals:
    void engineEnabledChanged();
    void pluginsChanged();
    void historyChanged();
    void automationStatesChanged();
    void recentJobsChanged();
    void runningCommandsChanged();
    void lastErrorChanged();
    void lastNoticeChanged();

private:
    // A run under way: what its completion needs, and the token that stops it.
    struct RunTask {
        QString key; // the command key
        InstalledPlugin plugin;
        PluginCommand command;
        PluginRunContext context;
        CancelToken token;
    };

    Timestamp currentTime() const { return clock_->now(); }
    ScheduleCalendar currentCalendar() const { return clock_->calendar(); }

    // Loading and the automation states.
    void reload();
    void recoverJobs();
    void reconcileAutomationStates(Timestamp now, const ScheduleCalendar& calendar);
    PluginAutomationSchedule resolvedSchedule(const PluginAutomationState& state,
                                              const PluginTriggerDefinition& trigger) const;
    // Writes automationStates through the registry; refused while automations.json or registry.json
    // could not be read, so that the switches are never written over from what was not read, and
    // while another process owns the root.
    void saveAutomationStates();
    bool mayWriteAutomationStates() const { return automationStatesLoaded_ && pluginsLoaded_ && ownsRoot_; }
    std::optional<qsizetype> stateIndex(const QString& automationID) const;

    // Plugins.
    InstalledPlugin installedPlugin(const QString& id) const;
    InstalledPlugin refreshPluginIntegrity(const QString& id);
    PluginAutomationComponents automationComponents(const QString& pluginID, const QString& triggerID) const;
    void cancelAll(const QString& pluginID);
    void cancelAutomationRun(const QString& automationID);
    void suspendEngine();

    // The run history. Its file is read and written on historyWorker_, one task after the other; each
    // task's list is published on the main thread in the same order, and `then` runs after it, with
    // the failure's description when the task failed.
    void onHistoryWorker(std::function<QList<PluginRunRecord>(const PluginRegistry&)> work,
                         std::function<void(const std::optional<QString>& failure)> then);
    void loadHistory();
    void appendHistory(const PluginRunRecord& record,
                       std::function<void(const std::optional<QString>& failure)> then);

    // Runs.
    void startRun(std::shared_ptr<RunTask> task);
    void completeRun(const std::shared_ptr<RunTask>& task, PluginRunRecord record);
    // What follows the history's record of a run: the bookkeeping, the automation and the outcome.
    void finishRun(const std::shared_ptr<RunTask>& task, const PluginRunRecord& record);
    void publishOutcome(const InstalledPlugin& plugin, const PluginRunRecord& record);

    // Automation launches.
    void launchAutomation(const QString& automationID, const PluginAutomationComponents& components,
                          const PluginEventContext& context, Timestamp scheduledFor,
                          const std::optional<QString>& libraryPath, Timestamp now);
    // A skipped or blocked record of a launch that ran nothing.
    PluginRunRecord launchRecord(const QString& automationID, const PluginAutomationComponents& components,
                                 const PluginEventContext& context, const QString& runID, Timestamp now,
                                 PluginRunStatus status, const QString& reason) const;
    void recordLaunch(const PluginRunRecord& record);
    // An occurrence that fell due while the disk refused the writes its launch needs: it is not run
    // late, but recorded as skipped (history, ledger and state) once the states can be written again.
    struct MissedLaunch {
        QString automationID;
        PluginAutomationComponents components;
        PluginEventContext context;
        Timestamp scheduledFor = 0;
        QString reason; // the write that failed
    };
    void missLaunch(MissedLaunch missed);
    void recordMissedLaunches(Timestamp now);
    // The ledger, opened again when it could not be at start (a full disk); null while it cannot be.
    PluginJobStore* jobStore();
    void finishAutomation(const QString& automationID, const PluginRunRecord& record);
    void updateAutomationState(const QString& automationID, PluginAutomationOutcome outcome,
                               const QString& message, Timestamp finishedAt);
    // Republishes the ledger's newest jobs; a failure is bookkeeping, reported in lastError.
    void refreshRecentJobs();

    // Published state.
    void setEngineEnabledValue(bool enabled);
    void setPlugins(QList<InstalledPlugin> plugins);
    void setHistory(QList<PluginRunRecord> history);
    void setAutomationStates(QList<PluginAutomationState> states);
    void setRecentJobs(QList<PluginJobRecord> jobs);
    void setRunningCommands(QSet<QString> keys);
    void setLastNotice(const std::optional<QString>& notice);

    bool engineEnabled_;
    QList<InstalledPlugin> plugins_;
    QList<PluginRunRecord> history_;
    QList<PluginAutomationState> automationStates_;
    QList<PluginJobRecord> recentJobs_;
    QSet<QString> runningCommands_;
    std::optional<QString> lastError_;
    std::optional<QString> lastNotice_;

    LibraryWriteHook onLibraryWrite_;
    PluginRegistry registry_;
    std::unique_ptr<PluginJobStore> jobStore_;
    std::shared_ptr<PluginExecuting> executor_;
    std::shared_ptr<Clock> clock_;
    IDSource newID_;
    // Held for the manager's life: one process at a time owns the plugin root. Without it there is no
    // ledger, and the automation states are not written.
    std::unique_ptr<FileLock> ownerLock_;
    bool ownsRoot_ = false;
    // Whether automations.json was read; until it is, the states are not written back.
    bool automationStatesLoaded_ = false;
    // Whether registry.json was read. Reconciled against no plugins, every state would be dropped, so
    // until it is, the states are not written back either.
    bool pluginsLoaded_ = false;

    // In memory only.
    QHash<QString, std::shared_ptr<RunTask>> runTasks_;          // by command key
    QHash<QString, QString> automationRunByCommand_;             // command key -> automation id
    QHash<QString, PluginEventContext> pendingAutomationEvents_; // automation id -> waiting event
    QSet<QString> dispatchedAppLaunchAutomations_;
    QHash<QString, QString> jobIDByRunID_;
    QList<MissedLaunch> missedLaunches_; // oldest first, at most automation::mostMissedLaunches

    // Reads and writes history.json, one task at a time. Its destruction waits for the task under way,
    // so that no record is lost; what the task gives back is dropped when the manager is gone.
    QThreadPool historyWorker_;
    int pendingHistoryTasks_ = 0;
};

} // namespace tavrine
