// PluginManager: automation switches, triggers and due processing, launches through the job ledger
// and their outcomes.
//
// Launches and runs replace the published lists (a run re-hashes its plugin and reconciles the
// states), so nothing here keeps a reference into them across a call: states are copied and found
// again by their id.

#include "model/PluginManager.h"

#include "core/plugins/PluginSystemError.h"
#include "core/store/DiskFailure.h"
#include "model/StatusTexts.h"
#include "model/plugins/PluginAutomationRules.h"
#include "model/plugins/PluginConfigurationCheck.h"

#include <QDir>

namespace tavrine {

using status::describe;

// Decides when plugin automations are due and starts them, keeping each occurrence's fate in the
// states, the job ledger and the run history. The switches and emitAutomations set nextAttemptAt;
// processDueAutomations picks the enabled states whose time has come and hands them to
// launchAutomation, which claims the occurrence in the ledger before it calls run. Outcomes pass
// through updateAutomationState, which counts failures and pauses an automation that keeps
// failing. Occurrences lost to a disk failure wait in missedLaunches_ until a later processing
// pass can save again. State edits are made on a copy, published with setAutomationStates and then
// saved, so memory can be ahead of the disk when a save throws.
qsizetype PluginManager::enabledAutomationCount() const {
    return std::count_if(automationStates_.cbegin(), automationStates_.cend(),
                         [](const PluginAutomationState& state) { return state.enabled; });
}

// Returns a copy, so the result stays valid when the published list is replaced. An unknown pair
// of ids gives nullopt.
std::optional<PluginAutomationState> PluginManager::automationState(const QString& pluginID,
                                                                    const QString& triggerID) const {
    for (const PluginAutomationState& state : automationStates_)
        if (state.pluginID == pluginID && state.triggerID == triggerID)
            return state;
    return std::nullopt;
}

// ---- switches ------------------------------------------------------------------------------------------

void PluginManager::setAutomationEnabled(QString pluginID, QString triggerID, bool enabled,
                                         const std::optional<QString>& libraryPath, Timestamp now,
                                         const ScheduleCalendar& calendar) {
    // Only enabling needs the engine; a switch can still be turned off while the engine is
    // disabled.
    if (enabled && !engineEnabled_)
        throw PluginSystemError::engineDisabled();
    // Runs before the components are looked up, so the checks below see the plugin as the refresh
    // left it. The ids are parameters held by value, so they survive even if the caller passed
    // strings from a published state.
    refreshPluginIntegrity(pluginID);
    const PluginAutomationComponents components = automationComponents(pluginID, triggerID);
    const PluginTriggerDefinition& trigger = components.trigger;
    if (trigger.event == PluginTriggerEvent::manual)
        throw PluginSystemError::invalidManifest(u"Manual triggers are not unattended automations."_qs);
    // These checks guard enabling alone. A plugin that has since lost its approval or its valid
    // configuration can still have its automation switched off.
    if (enabled) {
        const InstalledPlugin& plugin = components.plugin;
        if (!plugin.isEnabled)
            throw PluginSystemError::notEnabled();
        if (!plugin.hasApprovedCurrentCapabilities() ||
            !plugin.manifest.capabilities.contains(PluginCapability::automation))
            throw PluginSystemError::permissionsNotApproved();
        validatePluginConfiguration(plugin);
        const bool libraryAccess = plugin.manifest.capabilities.contains(PluginCapability::libraryRead) ||
                                   plugin.manifest.capabilities.contains(PluginCapability::libraryWrite);
        // Only the presence of a path is checked here. The path is not stored with the state; each
        // later call that may launch something passes its own.
        if (libraryAccess && !libraryPath)
            throw PluginSystemError::executionFailed(u"Choose a library before running this plugin."_qs);
    }
    const QString id = automation::automationID(pluginID, triggerID);
    const std::optional<qsizetype> index = stateIndex(id);
    if (!index)
        throw PluginSystemError::invalidManifest(u"Automation state is missing for "_qs + trigger.title +
                                                 u"."_qs);
    QList<PluginAutomationState> states = automationStates_;
    PluginAutomationState& state = states[*index];
    state.enabled = enabled;
    state.lastMessage = enabled ? u"Ready"_qs : u"Disabled by user."_qs;
    // A scheduled trigger gets its first due time now. Event triggers get none until
    // emitAutomations arms them, and a disabled automation must not keep an old time.
    if (enabled && trigger.event == PluginTriggerEvent::scheduled) {
        try {
            state.nextAttemptAt = resolvedSchedule(state, trigger).nextDate(now, calendar);
        } catch (const Error&) {
            // The switch stays in memory, unsaved, as far as it got.
            setAutomationStates(std::move(states));
            throw;
        }
    } else {
        state.nextAttemptAt.reset();
    }
    setAutomationStates(std::move(states));
    // The switched-off state is already published, so whatever the cancellation changes in the
    // states is applied on top of it and is not overwritten by the local copy. The waiting event
    // goes too, or it could be launched after a later enable.
    if (!enabled) {
        pendingAutomationEvents_.remove(id);
        cancelAutomationRun(id);
    }
    // A failed save throws to the caller with the new switch still in memory, and the last error
    // is cleared only when the save succeeded.
    saveAutomationStates();
    setLastError(std::nullopt);
}

// Replaces the user's schedule for one scheduled automation; nullopt removes the override. For a
// disabled automation only the override is stored, since setAutomationEnabled works out the due
// time when it is switched on.
void PluginManager::setAutomationSchedule(const QString& pluginID, const QString& triggerID,
                                          const std::optional<PluginAutomationSchedule>& schedule,
                                          Timestamp now, const ScheduleCalendar& calendar) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    const PluginAutomationComponents components = automationComponents(pluginID, triggerID);
    if (components.trigger.event != PluginTriggerEvent::scheduled)
        throw PluginSystemError::invalidManifest(u"Only scheduled automations have a schedule."_qs);
    const std::optional<qsizetype> index = stateIndex(automation::automationID(pluginID, triggerID));
    if (!index)
        throw PluginSystemError::invalidManifest(u"Automation state is missing for "_qs +
                                                 components.trigger.title + u"."_qs);
    QList<PluginAutomationState> states = automationStates_;
    PluginAutomationState& state = states[*index];
    state.scheduleOverride = schedule;
    if (state.enabled) {
        try {
            state.nextAttemptAt = resolvedSchedule(state, components.trigger).nextDate(now, calendar);
        } catch (const Error&) {
            // As with the switch, the override stays in memory unsaved when no next date can be
            // worked out, and the old nextAttemptAt remains.
            setAutomationStates(std::move(states));
            throw;
        }
    }
    setAutomationStates(std::move(states));
    saveAutomationStates();
    setLastError(std::nullopt);
}

// ---- triggers ----------------------------------------------------------------------------------------

void PluginManager::emitAutomations(PluginTriggerEvent event, const PluginEventContext& context,
                                    const std::optional<QString>& libraryPath, Timestamp now,
                                    const ScheduleCalendar& calendar) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    if (event != PluginTriggerEvent::appLaunch && event != PluginTriggerEvent::libraryChanged)
        throw PluginSystemError::invalidManifest(u"Use the scheduler for scheduled automations."_qs);
    // Ends chains of automations that set each other off. A depth equal to the maximum is still
    // accepted; anything deeper is dropped without an error.
    if (context.causalDepth > automation::maximumCausalDepth)
        return;
    // An event can name its origin as a list, as a single id or both; the set joins them so that
    // one lookup covers every plugin that took part in the change.
    QSet<QString> originPlugins;
    if (context.originPluginIDs)
        originPlugins = QSet<QString>(context.originPluginIDs->cbegin(), context.originPluginIDs->cend());
    if (context.originPluginID)
        originPlugins.insert(*context.originPluginID);

    QList<PluginAutomationState> states = automationStates_;
    for (PluginAutomationState& state : states) {
        if (!state.enabled)
            continue;
        PluginAutomationComponents components;
        // An automation whose plugin or trigger cannot be resolved is passed over, so that it does
        // not keep the others from hearing the event.
        try {
            components = automationComponents(state.pluginID, state.triggerID);
        } catch (const std::exception&) {
            continue;
        }
        if (components.trigger.event != event || !components.plugin.isEnabled)
            continue;
        const QString id = state.id();
        if (event == PluginTriggerEvent::libraryChanged) {
            // A plugin's own library writes never arm its own library-changed automations.
            if (originPlugins.contains(components.plugin.id()))
                continue;
            // Each new change restarts the quiet period. With a debounce of 30 seconds, changes at
            // 100 and 120 set the due time first to 130 and then to 150, and a single launch
            // follows with both contexts merged.
            state.nextAttemptAt = now + static_cast<double>(components.trigger.debounceSeconds);
            const auto waiting = pendingAutomationEvents_.constFind(id);
            pendingAutomationEvents_.insert(id, waiting != pendingAutomationEvents_.cend()
                                                    ? automation::mergedLibraryEvent(*waiting, context)
                                                    : context);
            state.lastMessage = u"Waiting for the library quiet period."_qs;
        } else {
            // The id is remembered in memory when the delay is armed, not when the launch happens,
            // so a second app-launch event neither restarts the delay nor arms the automation
            // again.
            if (dispatchedAppLaunchAutomations_.contains(id))
                continue; // once per process
            dispatchedAppLaunchAutomations_.insert(id);
            state.nextAttemptAt = now + static_cast<double>(components.trigger.delaySeconds);
            pendingAutomationEvents_.insert(id, context);
            state.lastMessage = u"Waiting for app-launch delay."_qs;
        }
    }
    setAutomationStates(std::move(states));
    // The armed times are saved before anything is launched. The processing call that follows uses
    // the same now, so a trigger with a delay of 0 is due at once and starts within this call.
    saveAutomationStates();
    processDueAutomations(libraryPath, now, calendar);
}

// Launches what is due at now. For each automation it builds or takes the event, saves the
// attempt, launches, and then moves a scheduled automation to its next date. A save that fails
// because of the disk turns the launch into a missed one instead of ending the loop.
void PluginManager::processDueAutomations(const std::optional<QString>& libraryPath, Timestamp now,
                                          const ScheduleCalendar& calendar) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    recordMissedLaunches(now);
    std::exception_ptr diskFailure;
    QStringList due;
    // The ids are gathered before any launch, so the pass works through a fixed list. An
    // automation that becomes due while it runs waits for the next call.
    for (const PluginAutomationState& state : automationStates_)
        if (state.enabled && state.nextAttemptAt && *state.nextAttemptAt <= now)
            due.append(state.id());

    for (const QString& id : due) {
        const std::optional<qsizetype> index = stateIndex(id);
        // Looked up again on each turn, because an earlier launch in this pass may have removed,
        // disabled or paused this automation.
        if (!index || !automationStates_[*index].enabled)
            continue;
        PluginAutomationState state = automationStates_[*index];
        PluginAutomationComponents components;
        try {
            components = automationComponents(state.pluginID, state.triggerID);
        } catch (const std::exception&) {
            continue;
        }
        // Taken before nextAttemptAt is cleared below. It is the planned time, not the current
        // one, that goes into the job record and its dedupe key.
        const Timestamp dueTime = state.nextAttemptAt.value_or(now);
        const bool scheduled = components.trigger.event == PluginTriggerEvent::scheduled;
        PluginEventContext event;
        std::optional<Timestamp> following;
        if (scheduled) {
            event.id = newID_();
            event.origin = u"schedule"_qs;
            event.occurredAt = now;
            event.scheduledFor = dueTime;
            // Counted from now and not from dueTime, so time spent closed does not lead to a burst
            // of launches. An hourly schedule due at 9:00 and processed at 11:20 launches once,
            // with scheduledFor at 9:00, and its next date is sought from 11:20.
            following = resolvedSchedule(state, components.trigger).nextDate(now, calendar);
        } else {
            const auto waiting = pendingAutomationEvents_.constFind(id);
            const std::optional<PluginEventContext> pending =
                waiting != pendingAutomationEvents_.cend() ? std::optional(*waiting) : std::nullopt;
            // The event is taken out and the due time cleared before the launch, so one trigger
            // leads to one attempt. The copy above is needed because removing the entry
            // invalidates the iterator.
            pendingAutomationEvents_.remove(id);
            state.nextAttemptAt.reset();
            // A due time without its event cannot be launched, as there is no context to give the
            // run. The time is dropped and the message tells the user why nothing ran.
            if (!pending) {
                state.lastMessage = u"A pending event expired while Tavrine was closed."_qs;
                QList<PluginAutomationState> states = automationStates_;
                states[*index] = state;
                setAutomationStates(std::move(states));
                continue;
            }
            event = *pending;
        }
        state.lastAttemptAt = now;
        state.lastMessage = u"Queued"_qs;
        // The attempt is saved before the launch. For a scheduled automation the saved
        // nextAttemptAt is still dueTime at this point; it moves on only after launchAutomation
        // returns.
        QList<PluginAutomationState> states = automationStates_;
        states[*index] = state;
        setAutomationStates(std::move(states));
        try {
            saveAutomationStates();
        } catch (const std::exception& error) {
            // Other kinds of save error end the pass at once and reach the caller.
            if (!isDiskFailure(error))
                throw;
            // Not launched, and not late either: the occurrence is recorded as skipped once the disk
            // takes writes again, and the others due now are missed the same way.
            missLaunch({id, components, event, dueTime, describe(error)});
            if (!diskFailure)
                diskFailure = std::current_exception();
            // Without this step the occurrence just noted as missed would still be due on the next
            // call and be noted again. Event triggers need nothing here, as their time was cleared
            // above.
            if (scheduled) {
                QList<PluginAutomationState> moved = automationStates_;
                moved[*index].nextAttemptAt = following;
                setAutomationStates(std::move(moved));
            }
            continue;
        }
        launchAutomation(id, components, event, dueTime, libraryPath, now);
        if (scheduled) {
            // The launch may have replaced the list or paused the automation through a blocked
            // outcome. Only one that is still enabled receives its next date, so a pause is not
            // undone here.
            if (const std::optional<qsizetype> after = stateIndex(id)) {
                QList<PluginAutomationState> moved = automationStates_;
                PluginAutomationState& launched = moved[*after];
                launched.nextAttemptAt = launched.enabled ? following : std::nullopt;
                setAutomationStates(std::move(moved));
            }
        }
    }
    // The first disk error is held until the loop has ended, then passed on. The final save is
    // skipped in that case.
    if (diskFailure)
        std::rethrow_exception(diskFailure);
    // Stores the moved due times and the expired-event messages, which until now were changed in
    // memory only.
    saveAutomationStates();
}

// Keeps the newest occurrences up to the limit and drops the oldest, so a disk that stays
// unwritable for long does not make the list grow without end.
void PluginManager::missLaunch(MissedLaunch missed) {
    missedLaunches_.append(std::move(missed));
    if (missedLaunches_.size() > automation::mostMissedLaunches)
        missedLaunches_.removeFirst();
}

// Works in two steps: first the skipped outcome is put on the states and saved, which also tests
// the disk, and then each occurrence is entered in the ledger and the run history. A failed save
// leaves the list untouched for the next pass.
void PluginManager::recordMissedLaunches(Timestamp now) {
    if (missedLaunches_.isEmpty())
        return;
    const auto message = [](const MissedLaunch& missed) {
        return u"Skipped: it fell due while Tavrine could not save it. "_qs + missed.reason;
    };
    QList<PluginAutomationState> states = automationStates_;
    for (const MissedLaunch& missed : missedLaunches_) {
        // When one automation missed several occurrences, the last one in the list gives the
        // message. The failure count is left alone, since the plugin did nothing wrong, and an
        // automation that no longer has a state still gets its ledger and history entries.
        for (PluginAutomationState& state : states) {
            if (state.id() != missed.automationID)
                continue;
            state.lastRunAt = now;
            state.lastOutcome = PluginAutomationOutcome::skipped;
            state.lastMessage = message(missed);
        }
    }
    // The disk takes writes again when the states can be saved; until then the occurrences wait.
    setAutomationStates(std::move(states));
    try {
        saveAutomationStates();
    } catch (const std::exception&) {
        return;
    }
    // The list is emptied before the entries are written, so each occurrence is entered once. An
    // error in the ledger is reported, not retried, and the history record is still added.
    const QList<MissedLaunch> missed = std::exchange(missedLaunches_, {});
    for (const MissedLaunch& launch : missed) {
        const QString runID = newID_();
        const QString reason = message(launch);
        // Without a ledger the occurrence still reaches the run history.
        if (PluginJobStore* ledger = jobStore()) {
            PluginJobRecord job;
            job.id = newID_();
            job.automationID = launch.automationID;
            job.pluginID = launch.components.plugin.id();
            job.commandID = launch.components.command.id;
            job.trigger = launch.components.trigger.event;
            job.triggerID = launch.components.trigger.id;
            job.eventID = launch.context.id;
            job.runID = runID;
            job.status = PluginJobStatus::queued;
            job.scheduledFor = launch.scheduledFor;
            job.dedupeKey = automation::dedupeKey(launch.automationID, launch.components.trigger.event,
                                                  launch.scheduledFor, launch.context.id);
            job.createdAt = now;
            job.updatedAt = now;
            try {
                // An occurrence the ledger holds already was handled; it keeps that record.
                if (ledger->enqueueOnce(job).id != job.id)
                    continue;
                ledger->finish(job.id, PluginJobStatus::skipped, runID, reason, now);
            } catch (const std::exception& error) {
                setLastError(u"A skipped automation could not be added to the job ledger: "_qs +
                             describe(error));
            }
        }
        recordLaunch(launchRecord(launch.automationID, launch.components, launch.context, runID, now,
                                  PluginRunStatus::skipped, reason));
    }
    refreshRecentJobs();
}

// Opens the ledger on first use, and only when this manager owns the root folder. A failed opening
// is not remembered: this call returns null and the next one tries again.
PluginJobStore* PluginManager::jobStore() {
    if (!jobStore_ && ownsRoot_) {
        try {
            jobStore_ = std::make_unique<PluginJobStore>(
                QDir(registry_.rootPath()).filePath(PluginJobStore::fileName));
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return jobStore_.get();
}

// ---- launches ----------------------------------------------------------------------------------------

void PluginManager::runAutomationNow(const QString& pluginID, const QString& triggerID,
                                     const std::optional<QString>& libraryPath, Timestamp now) {
    if (!engineEnabled_)
        throw PluginSystemError::engineDisabled();
    // A manual test needs the automation enabled but not due. nextAttemptAt is left as it is, so
    // the regular schedule carries on afterwards.
    const std::optional<PluginAutomationState> state = automationState(pluginID, triggerID);
    if (!state || !state->enabled)
        throw PluginSystemError::executionFailed(u"Enable this automation before testing it."_qs);
    const PluginAutomationComponents components = automationComponents(pluginID, triggerID);
    PluginEventContext event;
    event.id = newID_();
    event.origin = u"user"_qs;
    event.occurredAt = now;
    const QString id = state->id();
    if (const std::optional<qsizetype> index = stateIndex(id)) {
        QList<PluginAutomationState> states = automationStates_;
        states[*index].lastAttemptAt = now;
        states[*index].lastMessage = u"Queued by user"_qs;
        setAutomationStates(std::move(states));
    }
    // If this save throws, nothing is launched and no missed occurrence is noted; the user who
    // asked for the run gets the error.
    saveAutomationStates();
    launchAutomation(id, components, event, now, libraryPath, now);
}

// Claims the occurrence in the ledger, checks the limits and starts the command. Errors from the
// ledger or from run are turned into records here instead of being thrown, so one bad launch does
// not stop the other due automations.
void PluginManager::launchAutomation(const QString& automationID,
                                     const PluginAutomationComponents& components,
                                     const PluginEventContext& context, Timestamp scheduledFor,
                                     const std::optional<QString>& libraryPath, Timestamp now) {
    // Chosen before the run starts, so that the ledger job, the history record and the run itself
    // share one id, by which finishAutomation later finds the job.
    const QString runID = newID_();
    PluginJobRecord job;
    job.id = newID_();
    job.automationID = automationID;
    job.pluginID = components.plugin.id();
    job.commandID = components.command.id;
    job.trigger = components.trigger.event;
    job.triggerID = components.trigger.id;
    job.eventID = context.id;
    job.runID = runID;
    job.status = PluginJobStatus::queued;
    job.scheduledFor = scheduledFor;
    job.dedupeKey = automation::dedupeKey(automationID, components.trigger.event, scheduledFor, context.id);
    job.createdAt = now;
    job.updatedAt = now;

    // Ends a launch that never started: it goes into the history and then through finishAutomation
    // like a finished run. The run id is not yet in jobIDByRunID_, so finishAutomation does not
    // touch the ledger and the job has to be closed before this is called.
    const auto refuse = [&](PluginRunStatus status, const QString& reason) {
        const PluginRunRecord record =
            launchRecord(automationID, components, context, runID, now, status, reason);
        recordLaunch(record);
        finishAutomation(automationID, record);
    };
    // Nothing runs without a ledger, since repeated occurrences could not be recognised. Blocked
    // counts as a failure, so a ledger that stays unavailable ends in a pause.
    if (!jobStore()) {
        refuse(PluginRunStatus::blocked, u"The durable automation job ledger is unavailable."_qs);
        return;
    }
    try {
        const PluginJobRecord stored = jobStore_->enqueueOnce(job);
        refreshRecentJobs();
        // A different id means that the ledger already held this occurrence. It is not run again
        // and gets no new history record; only the state says that it was skipped.
        if (stored.id != job.id || stored.status != PluginJobStatus::queued) {
            updateAutomationState(automationID, PluginAutomationOutcome::skipped,
                                  u"This automation occurrence was already handled."_qs, now);
            return;
        }
        // A launch that finds no free slot, or its command busy, is skipped and not put off.
        // Skipped leaves the failure count unchanged, so a busy moment cannot pause the
        // automation.
        const QString key = automation::commandKey(components.plugin.id(), components.command.id);
        std::optional<QString> skipReason;
        if (automationRunByCommand_.size() >= automation::maximumConcurrentRuns)
            skipReason = u"The automation concurrency limit was reached."_qs;
        else if (runningCommands_.contains(key))
            skipReason = u"The command was already running."_qs;
        if (skipReason) {
            jobStore_->finish(job.id, PluginJobStatus::skipped, runID, skipReason, now);
            refreshRecentJobs();
            refuse(PluginRunStatus::skipped, *skipReason);
            return;
        }
        // Written before the command starts, so the ledger never shows a started command as still
        // queued if the application stops in between.
        jobStore_->markRunning(job.id, runID, now);
        refreshRecentJobs();
        run(components.plugin.id(), components.command.id, components.trigger.event, runID, automationID,
            context, libraryPath);
        // Registered only once run has returned normally. A start that throws therefore takes up
        // none of the concurrent places.
        automationRunByCommand_.insert(key, automationID);
        jobIDByRunID_.insert(runID, job.id);
    } catch (const std::exception& error) {
        const QString description = describe(error);
        if (isDiskFailure(error)) {
            // The disk, not the plugin, failed: no failure is counted, and the occurrence is recorded
            // as skipped once the disk takes writes again.
            try {
                // The job may be absent if storing it was what failed, or closed already. Only an
                // open one is finished, so an earlier result is not overwritten.
                if (const std::optional<PluginJobRecord> open = jobStore_->job(job.id);
                    open && !isTerminal(open->status))
                    jobStore_->finish(job.id, PluginJobStatus::skipped, runID, description, now);
            } catch (const std::exception&) {
                // The job stays open; the next start marks it interrupted.
            }
            missLaunch({automationID, components, context, scheduledFor, description});
            return;
        }
        try {
            const std::optional<PluginJobRecord> open = jobStore_->job(job.id);
            if (open && !isTerminal(open->status))
                jobStore_->finish(job.id, PluginJobStatus::blocked, runID, description, now);
        } catch (const std::exception&) {
            // The job stays open; the next start marks it interrupted.
        }
        // Read directly and not through refreshRecentJobs, which would report a read error as the
        // last error; here the previous list is simply published again.
        try {
            setRecentJobs(jobStore_->recentJobs(automation::publishedJobs));
        } catch (const std::exception&) {
            setRecentJobs(recentJobs_);
        }
        // The refusal is recorded before the states are reconciled, so the failure is counted on
        // the automation first. A reconciling error is only reported, which lets the caller go on
        // with its remaining launches.
        refuse(PluginRunStatus::blocked, description);
        try {
            reconcileAutomationStates(currentTime(), currentCalendar());
        } catch (const std::exception& reconcileError) {
            setLastError(describe(reconcileError));
        }
    }
}

// Describes a run that took no time: start and finish are both now. The reason goes into
// standardError because finishAutomation takes the state's message from there.
PluginRunRecord PluginManager::launchRecord(const QString& automationID,
                                            const PluginAutomationComponents& components,
                                            const PluginEventContext& context, const QString& runID,
                                            Timestamp now, PluginRunStatus status,
                                            const QString& reason) const {
    PluginRunRecord record;
    record.id = runID;
    record.pluginID = components.plugin.id();
    record.pluginName = components.plugin.manifest.name;
    record.commandID = components.command.id;
    record.commandTitle = components.command.title;
    record.automationID = automationID;
    record.eventID = context.id;
    record.trigger = components.trigger.event;
    record.startedAt = now;
    record.finishedAt = now;
    record.status = status;
    record.standardError = reason;
    return record;
}

// A history failure is reported through the last error and changes neither the job nor the
// automation's outcome.
void PluginManager::recordLaunch(const PluginRunRecord& record) {
    appendHistory(record, [this](const std::optional<QString>& failure) {
        if (failure)
            setLastError(u"The automation result could not be added to run history: "_qs + *failure);
    });
}

// Closes the ledger job of a run, if one is registered, and then applies the outcome to the
// automation. A ledger error is only reported, so the state is updated either way.
void PluginManager::finishAutomation(const QString& automationID, const PluginRunRecord& record) {
    const auto job = jobIDByRunID_.constFind(record.id);
    if (job != jobIDByRunID_.cend()) {
        // Copied first, because erasing the entry invalidates the iterator. With the entry gone, a
        // second call for the same run cannot finish the job twice.
        const QString jobID = *job;
        jobIDByRunID_.erase(job);
        if (jobStore_) {
            try {
                jobStore_->finish(jobID, automation::jobStatus(record.status), record.id,
                                  record.standardError.isEmpty()
                                      ? std::nullopt
                                      : std::optional<QString>(record.standardError),
                                  record.finishedAt);
            } catch (const std::exception& error) {
                setLastError(u"The command finished, but its automation job could not be finalized: "_qs +
                             describe(error));
            }
            refreshRecentJobs();
        }
    }
    const QString message = record.standardError.isEmpty()
                                ? automation::titleCaseWords(rawValue(record.status))
                                : record.standardError;
    updateAutomationState(automationID, pluginAutomationOutcome(record.status), message, record.finishedAt);
}

// Applies an outcome to the state and keeps the count that leads to a pause. An automation that
// has been removed in the meantime is ignored.
void PluginManager::updateAutomationState(const QString& automationID, PluginAutomationOutcome outcome,
                                          const QString& message, Timestamp finishedAt) {
    const std::optional<qsizetype> index = stateIndex(automationID);
    if (!index)
        return;
    QList<PluginAutomationState> states = automationStates_;
    PluginAutomationState& state = states[*index];
    state.lastRunAt = finishedAt;
    state.lastOutcome = outcome;
    state.lastMessage = message;
    switch (outcome) {
    case PluginAutomationOutcome::failed:
    case PluginAutomationOutcome::timedOut:
    case PluginAutomationOutcome::blocked:
        // Only a success resets the count, while cancelled and skipped leave it as it is. Failed,
        // skipped, failed gives 2; failed, succeeded, failed gives 1. On reaching the limit the
        // automation is switched off and its due time and waiting event are dropped, so nothing
        // launches until it is enabled again.
        ++state.consecutiveFailures;
        if (state.consecutiveFailures >= automation::failuresBeforePause) {
            state.enabled = false;
            state.nextAttemptAt.reset();
            state.lastMessage = u"Paused after "_qs + QString::number(automation::failuresBeforePause) +
                                u" consecutive failures. "_qs + message;
            pendingAutomationEvents_.remove(automationID);
        }
        break;
    case PluginAutomationOutcome::succeeded:
        state.consecutiveFailures = 0;
        break;
    case PluginAutomationOutcome::cancelled:
    case PluginAutomationOutcome::skipped:
        break;
    }
    setAutomationStates(std::move(states));
    // The outcome is already fixed and published, so a failed save is reported and not thrown into
    // the code that is finishing the run.
    try {
        saveAutomationStates();
    } catch (const std::exception& error) {
        setLastError(u"Automation state could not be saved: "_qs + describe(error));
    }
}

// Uses the ledger only if it is open already and does not try to open it; otherwise the published
// list stays as it was.
void PluginManager::refreshRecentJobs() {
    if (!jobStore_)
        return;
    try {
        setRecentJobs(jobStore_->recentJobs(automation::publishedJobs));
    } catch (const std::exception& error) {
        // Only the list is out of date; the job itself was stored.
        setLastError(u"Recent automation jobs could not be read: "_qs + describe(error));
    }
}

} // namespace tavrine
