// PluginManager: command runs, their completion and cancellation.

#include "model/PluginManager.h"

#include "core/plugins/PluginSystemError.h"
#include "model/StatusTexts.h"
#include "model/plugins/PluginAutomationRules.h"
#include "model/plugins/PluginConfigurationCheck.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>

#include <algorithm>

namespace tavrine {
namespace {

// Either capability is enough. run() uses the answer twice: to demand a library path and to decide
// whether the plugin gets to see it.
bool declaresLibraryAccess(const PluginManifest& manifest) {
    return manifest.capabilities.contains(PluginCapability::libraryRead) ||
           manifest.capabilities.contains(PluginCapability::libraryWrite);
}

} // namespace

// Checks the plugin, books the run and returns before the runner has been called; the outcome
// arrives later through completeRun() and finishRun(). A failed check throws before anything is
// booked. The ids are taken by value because refreshing the plugin replaces the list they might
// come from.
void PluginManager::run(QString pluginID, QString commandID, PluginTriggerEvent trigger, QString runID,
                        const std::optional<QString>& automationID,
                        const std::optional<PluginEventContext>& event,
                        const std::optional<QString>& libraryPath) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    // Has to precede the checks below, which judge this refreshed copy and not the list as it was
    // before.
    const InstalledPlugin plugin = refreshPluginIntegrity(pluginID);
    if (!plugin.isEnabled)
        throw PluginSystemError::notEnabled();
    if (!plugin.hasApprovedCurrentCapabilities())
        throw PluginSystemError::permissionsNotApproved();
    validatePluginConfiguration(plugin);
    const bool libraryAccess = declaresLibraryAccess(plugin.manifest);
    if (libraryAccess && !libraryPath)
        throw PluginSystemError::executionFailed(u"Choose a library before running this plugin."_qs);
    const QList<PluginCommand>& commands = plugin.manifest.commands;
    const auto command = std::find_if(commands.cbegin(), commands.cend(),
                                      [&](const PluginCommand& c) { return c.id == commandID; });
    if (command == commands.cend())
        throw PluginSystemError::commandNotFound(commandID);
    const QString key = automation::commandKey(pluginID, commandID);
    // One run at a time per command; two different commands of the same plugin may run side by
    // side. The key stays taken until finishRun() removes it.
    if (runningCommands_.contains(key))
        throw PluginSystemError::executionFailed(u"This plugin command is already running."_qs);

    QSet<QString> running = runningCommands_;
    running.insert(key);
    setRunningCommands(std::move(running));
    setLastError(std::nullopt);
    setLastNotice(u"Running "_qs + command->title + u"\u2026"_qs);

    auto task = std::make_shared<RunTask>();
    // The task keeps its own plugin and command, so the run goes on with exactly what was checked
    // above, whatever happens to the plugin list meanwhile.
    task->key = key;
    task->plugin = plugin;
    task->command = *command;
    task->context.apiVersion = 1;
    task->context.runID = runID;
    task->context.pluginID = plugin.id();
    task->context.commandID = command->id;
    task->context.automationID = automationID;
    task->context.trigger = trigger;
    task->context.event = event;
    // A plugin that declares no library access is not told the path, even when the caller supplied
    // one.
    task->context.libraryPath = libraryAccess ? libraryPath : std::nullopt;
    task->context.configuration = plugin.configuration;
    task->context.timestamp = currentTime();
    runTasks_.insert(key, task);
    // The runner is called on a later turn of the event loop, after the caller has finished its own
    // bookkeeping of this run (an automation launch files the run after run() returns): a runner that
    // answers at once must not complete the run before it is filed.
    QMetaObject::invokeMethod(
        this, [this, task] { startRun(task); }, Qt::QueuedConnection);
}

// Calls the runner and waits for its record. A cancellation that came between run() and this turn
// is already in the token handed over here.
void PluginManager::startRun(std::shared_ptr<RunTask> task) {
    QFuture<PluginRunRecord> future = executor_->run(task->plugin, task->command, task->context, task->token);
    // The completion, too, waits for a turn of its own: a runner may deliver the record inside run()
    // or inside a cancellation, and the completion changes the maps those callers may be walking.
    // A watcher owned by the manager, not a continuation: a run may outlive the manager, and a
    // continuation whose context is gone aborts.
    auto* watcher = new QFutureWatcher<PluginRunRecord>(this);
    connect(
        watcher, &QFutureWatcherBase::finished, this,
        [this, task, watcher] {
            watcher->deleteLater();
            if (watcher->future().resultCount() == 0)
                return;
            completeRun(task, watcher->future().result());
        },
        Qt::QueuedConnection);
    // Set only after the signal is connected, so that a future that has finished by now still
    // reports it.
    watcher->setFuture(future);
}

// Settles the final record, saves it and only then finishes the run. A runner may report success
// although its token was cancelled: such a record, say succeeded with exit code 0, becomes
// cancelled without an exit code. It then no longer counts as a successful library write in
// finishRun(). Other statuses are kept.
void PluginManager::completeRun(const std::shared_ptr<RunTask>& task, PluginRunRecord record) {
    const PluginRunContext& context = task->context;
    if (task->token.isCancelled() && record.status == PluginRunStatus::succeeded) {
        record.status = PluginRunStatus::cancelled;
        record.exitCode.reset();
        if (record.standardError.isEmpty())
            record.standardError = u"Cancelled because plugin execution was suspended."_qs;
    }
    // The ids come from the context, replacing whatever the runner put there, so the history entry
    // always matches the run that was booked.
    record.id = context.runID;
    record.automationID = context.automationID;
    record.eventID = context.event ? std::optional<QString>(context.event->id) : std::nullopt;

    // Until the history worker has answered, the command still counts as running and cannot be
    // started again. The run is finished even if saving failed.
    appendHistory(record, [this, task, record](const std::optional<QString>& failure) {
        if (failure)
            setLastError(u"The run finished, but its history could not be saved: "_qs + *failure);
        finishRun(task, record);
    });
}

// Clears the bookkeeping first and tells the others afterwards, so that a new run of the same
// command begun from one of the calls below is not refused as already running.
void PluginManager::finishRun(const std::shared_ptr<RunTask>& task, const PluginRunRecord& record) {
    const PluginRunContext& context = task->context;
    QSet<QString> running = runningCommands_;
    running.remove(task->key);
    setRunningCommands(std::move(running));
    runTasks_.remove(task->key);
    // Without effect for a run that no automation started.
    automationRunByCommand_.remove(task->key);

    if (context.automationID)
        finishAutomation(*context.automationID, record);
    publishOutcome(task->plugin, record);

    // Called last, and only while the engine is on: a write that ends after the switch-off is not
    // announced. The capability is what counts, not whether the plugin really changed anything.
    if (engineEnabled_ && record.status == PluginRunStatus::succeeded &&
        task->plugin.manifest.capabilities.contains(PluginCapability::libraryWrite) && onLibraryWrite_)
        onLibraryWrite_(task->plugin, context, record);
}

// Goes by the declared capability. A run is in runTasks_ from run() to finishRun(), so the answer
// is already true before the runner starts and stays true while the history is being saved.
bool PluginManager::isWritingLibrary() const {
    return std::any_of(runTasks_.cbegin(), runTasks_.cend(), [](const std::shared_ptr<RunTask>& task) {
        return task->plugin.manifest.capabilities.contains(PluginCapability::libraryWrite);
    });
}

// Turns the status into one line for the user: succeeded, cancelled and skipped become a notice,
// while failed, timed out and blocked become an error. A failed run shows its own error output and
// falls back to the plugin's name when there is none.
void PluginManager::publishOutcome(const InstalledPlugin& plugin, const PluginRunRecord& record) {
    const QString& name = plugin.manifest.name;
    switch (record.status) {
    case PluginRunStatus::succeeded:
        setLastNotice(name + u" finished successfully."_qs);
        break;
    case PluginRunStatus::failed:
        setLastError(record.standardError.isEmpty() ? name + u" failed."_qs : record.standardError);
        break;
    case PluginRunStatus::timedOut:
        setLastError(name + u" exceeded its timeout."_qs);
        break;
    case PluginRunStatus::cancelled:
        setLastNotice(u"Cancelled "_qs + name + u"."_qs);
        break;
    case PluginRunStatus::skipped:
        setLastNotice(u"Skipped "_qs + name + u" because it was already running."_qs);
        break;
    case PluginRunStatus::blocked:
        setLastError(record.standardError);
        break;
    }
}

} // namespace tavrine
