// PluginManager: creation, loading, the automation states and the published state.

#include "model/PluginManager.h"

#include "core/plugins/PluginSystemError.h"
#include "core/text/Text.h"
#include "core/text/Uuid.h"
#include "model/CountedNoun.h"
#include "model/StatusTexts.h"
#include "model/plugins/PluginAutomationRules.h"

#include <QDir>

#include <algorithm>

namespace tavrine {
namespace {

// These three texts become a state's lastMessage in reconcileAutomationStates, each naming the
// condition that cleared the next attempt.
const QString reviewText = u"Suspended until this plugin and its access are reviewed again."_qs;
const QString disabledText = u"Suspended while this plugin is disabled."_qs;
const QString engineOffText = u"Suspended while the Plugin Engine is off."_qs;

using status::describe;

} // namespace

PluginManager::PluginManager(const QString& rootPath, bool engineEnabled,
                             std::shared_ptr<PluginExecuting> executor, std::shared_ptr<Clock> clock,
                             IDSource newID, QObject* parent)
    : QObject(parent)
    , engineEnabled_(engineEnabled)
    , registry_(rootPath)
    , executor_(std::move(executor))
    , clock_(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , newID_(newID ? std::move(newID) : IDSource(newUuidText)) {
    // One thread makes the history tasks run one after the other, in the order they were queued; a
    // second could let an older list be written over a newer one.
    historyWorker_.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread from expiring between tasks.
    historyWorker_.setExpiryTimeout(-1);
    // The folder has to exist before the lock file and the ledger can be created in it.
    QDir().mkpath(rootPath);
    ownerLock_ = std::make_unique<FileLock>(QDir(rootPath).filePath(u"engine.lock"_qs));
    const FileLock::Outcome lock = ownerLock_->tryLock();
    ownsRoot_ = lock == FileLock::Outcome::owned;
    // The message is held back here because reload() ends by assigning lastError_, with or without
    // a failure, and would wipe it.
    std::optional<QString> ledgerFailure;
    if (ownsRoot_) {
        try {
            jobStore_ = std::make_unique<PluginJobStore>(QDir(rootPath).filePath(PluginJobStore::fileName));
        } catch (const std::exception& error) {
            jobStore_.reset(); // launches are refused without a ledger; the message follows the reload's
            ledgerFailure = describe(error);
        }
    }
    // Plugins, history and states are loaded even without the lock, so a second process can still
    // show them. The ledger's messages below come afterwards and replace any failure that reload()
    // reported.
    reload();
    if (lock == FileLock::Outcome::heldElsewhere) {
        setLastError(u"The automation job ledger could not be opened: another Tavrine process is using "_qs +
                     QDir::toNativeSeparators(rootPath) + u"."_qs);
        return;
    }
    if (lock == FileLock::Outcome::failed) {
        setLastError(u"The automation job ledger could not be opened. "_qs +
                     ownerLock_->failure().value_or(QString()));
        return;
    }
    if (!jobStore_) {
        setLastError(u"The automation job ledger could not be opened. "_qs +
                     ledgerFailure.value_or(QString()));
        return;
    }
    // Reached only with the root owned and the ledger open, which recoverJobs() relies on when it
    // uses jobStore_ unchecked.
    recoverJobs();
}

PluginManager::~PluginManager() = default;

// Closes the jobs left open in the ledger, then publishes the job list again, since the one
// reload() read still showed them as open. The notice appears only when at least one job was
// recovered.
void PluginManager::recoverJobs() {
    QList<PluginJobRecord> recovered;
    try {
        recovered =
            jobStore_->recoverInterrupted(currentTime(), u"Interrupted while Tavrine was not running."_qs);
    } catch (const std::exception& error) {
        setLastError(u"Automation jobs could not be recovered: "_qs + describe(error));
        return;
    }
    // The recovery is done; a row that cannot be listed only keeps the list out of date.
    refreshRecentJobs();
    if (!recovered.isEmpty())
        setLastNotice(u"Recovered "_qs +
                      countedNoun(recovered.size(), u"interrupted automation job"_qs,
                                  u"interrupted automation jobs"_qs) +
                      u"."_qs);
}

// Each part is loaded on its own: one package that no longer validates, or one unreadable file, keeps
// its own part from loading and nothing else. The first failure is reported.
void PluginManager::reload() {
    std::optional<QString> failure;
    // Keeps the first failure only: if both a package and the automation states fail, the
    // package's error is the one shown.
    const auto note = [&](const std::exception& error) {
        if (!failure)
            failure = describe(error);
    };
    try {
        QList<InstalledPlugin> plugins = registry_.loadPlugins();
        for (InstalledPlugin& plugin : plugins) {
            try {
                // Refreshed in a local list, so pluginsChanged is emitted once, after every
                // package has been tried.
                plugin = registry_.refreshIntegrity(plugin.id());
            } catch (const std::exception& error) {
                // Kept as stored: a run refreshes it again and is refused with the same error.
                note(error);
            }
        }
        setPlugins(std::move(plugins));
        // Set only after loadPlugins() has returned; a package that failed its refresh doesn't
        // hold it back, as its stored record is still in the list.
        pluginsLoaded_ = true;
    } catch (const std::exception& error) {
        note(error);
    }
    loadHistory();
    try {
        setAutomationStates(registry_.loadAutomationStates());
        automationStatesLoaded_ = true;
    } catch (const std::exception& error) {
        note(error);
    }
    try {
        // Runs even when a load above has failed. With no plugins read it publishes an empty list,
        // but mayWriteAutomationStates() then keeps the stored states from being overwritten.
        reconcileAutomationStates(currentTime(), currentCalendar());
    } catch (const std::exception& error) {
        note(error);
    }
    if (jobStore_) {
        try {
            setRecentJobs(jobStore_->recentJobs(automation::publishedJobs));
        } catch (const std::exception& error) {
            note(error);
        }
    }
    setLastError(failure ? std::optional<QString>(u"Plugin data could not be loaded: "_qs + *failure)
                         : std::nullopt);
}

// Rebuilds the states from the installed manifests, taking over the stored state where one has the
// same id. A trigger that is no longer declared loses its state, and a plugin with one manual and
// two scheduled triggers gets two states. An invalid schedule throws before anything is published
// or saved, leaving automationStates_ as it was.
void PluginManager::reconcileAutomationStates(Timestamp now, const ScheduleCalendar& calendar) {
    QHash<QString, PluginAutomationState> existing;
    for (const PluginAutomationState& state : automationStates_)
        existing.insert(state.id(), state); // a later duplicate wins
    QList<PluginAutomationState> rebuilt;
    for (const InstalledPlugin& plugin : plugins_) {
        const bool approved = plugin.hasApprovedCurrentCapabilities() &&
                              plugin.manifest.capabilities.contains(PluginCapability::automation);
        for (const PluginTriggerDefinition& trigger : plugin.manifest.triggers) {
            if (trigger.event == PluginTriggerEvent::manual)
                continue;
            const QString id = automation::automationID(plugin.id(), trigger.id);
            // value() gives a default state for an unknown id, which is why the two ids are filled
            // in below.
            PluginAutomationState state = existing.value(id);
            if (!existing.contains(id)) {
                state.pluginID = plugin.id();
                state.triggerID = trigger.id;
            }
            // The order decides the message: a plugin that is both unapproved and disabled gets
            // the review text. Only missing approval also switches the automation off; the other
            // two suspensions leave `enabled` alone, so the automation can resume without being
            // switched on again.
            if (!approved) {
                state.enabled = false;
                state.nextAttemptAt.reset();
                state.lastMessage = reviewText;
                pendingAutomationEvents_.remove(id);
            } else if (!plugin.isEnabled) {
                state.nextAttemptAt.reset();
                state.lastMessage = disabledText;
                pendingAutomationEvents_.remove(id);
            } else if (!engineEnabled_) {
                state.nextAttemptAt.reset();
                state.lastMessage = engineOffText;
                pendingAutomationEvents_.remove(id);
            } else if (trigger.event == PluginTriggerEvent::scheduled) {
                // Only a missing attempt is computed. One that is already past stays as it is, so
                // an occurrence that fell due is not silently moved to the next date.
                if (state.enabled && !state.nextAttemptAt)
                    state.nextAttemptAt = resolvedSchedule(state, trigger).nextDate(now, calendar);
            } else if (!pendingAutomationEvents_.contains(id)) {
                // An event-driven automation waits for its next event; one that an event has armed
                // keeps its attempt, or the event would never run.
                state.nextAttemptAt.reset();
            }
            rebuilt.append(std::move(state));
        }
    }
    std::stable_sort(rebuilt.begin(), rebuilt.end(),
                     [](const PluginAutomationState& a, const PluginAutomationState& b) {
                         return text::codePointLess(a.id(), b.id());
                     });
    setAutomationStates(std::move(rebuilt));
    // Skips the write quietly where saveAutomationStates() would throw, so that a manager without
    // the root can still reconcile in memory.
    if (mayWriteAutomationStates())
        registry_.saveAutomationStates(automationStates_);
}

// The user's override wins, and the manifest's schedule is then not even parsed. Otherwise a
// missing or malformed schedule is reported as an invalid manifest, so callers must expect a
// throw.
PluginAutomationSchedule PluginManager::resolvedSchedule(const PluginAutomationState& state,
                                                         const PluginTriggerDefinition& trigger) const {
    if (state.scheduleOverride)
        return *state.scheduleOverride;
    if (!trigger.schedule)
        throw PluginSystemError::invalidManifest(trigger.title + u" does not declare a schedule."_qs);
    try {
        return PluginAutomationSchedule::parse(*trigger.schedule);
    } catch (const Error& error) {
        throw PluginSystemError::invalidManifest(error.description());
    }
}

void PluginManager::saveAutomationStates() {
    // A recorded lock failure is tested first; without one, not owning the root is taken to mean
    // that another process holds it.
    if (!ownsRoot_ && ownerLock_->failure())
        throw IoError(u"The automation states were not saved: "_qs + *ownerLock_->failure());
    if (!ownsRoot_)
        throw IoError(u"The automation states were not saved, because another Tavrine process is using "_qs +
                      QDir::toNativeSeparators(registry_.rootPath()) + u"."_qs);
    if (!automationStatesLoaded_ || !pluginsLoaded_)
        throw IoError(u"The automation states were not saved, because "_qs +
                      (pluginsLoaded_ ? registry_.automationsFilePath() : registry_.registryFilePath()) +
                      u" could not be read."_qs);
    registry_.saveAutomationStates(automationStates_);
}

// The index holds only until automationStates_ is next replaced; a reconcile may drop or reorder
// states, so look it up again afterwards.
std::optional<qsizetype> PluginManager::stateIndex(const QString& automationID) const {
    for (qsizetype i = 0; i < automationStates_.size(); ++i)
        if (automationStates_[i].id() == automationID)
            return i;
    return std::nullopt;
}

// Published state: every assignment notifies, also of an equal value.

void PluginManager::setLastError(const std::optional<QString>& message) {
    lastError_ = message;
    emit lastErrorChanged();
}

void PluginManager::setLastNotice(const std::optional<QString>& notice) {
    lastNotice_ = notice;
    emit lastNoticeChanged();
}

void PluginManager::setLibraryWriteHook(LibraryWriteHook hook) {
    onLibraryWrite_ = std::move(hook);
}

// Changes the flag and notifies, nothing more: stopping runs and reconciling the states are left
// to the caller.
void PluginManager::setEngineEnabledValue(bool enabled) {
    engineEnabled_ = enabled;
    emit engineEnabledChanged();
}

void PluginManager::setPlugins(QList<InstalledPlugin> plugins) {
    // Replaces the whole list, so references to its former elements must not be used after this
    // call.
    plugins_ = std::move(plugins);
    emit pluginsChanged();
}

void PluginManager::setHistory(QList<PluginRunRecord> history) {
    history_ = std::move(history);
    emit historyChanged();
}

void PluginManager::setAutomationStates(QList<PluginAutomationState> states) {
    automationStates_ = std::move(states);
    emit automationStatesChanged();
}

void PluginManager::setRecentJobs(QList<PluginJobRecord> jobs) {
    recentJobs_ = std::move(jobs);
    emit recentJobsChanged();
}

void PluginManager::setRunningCommands(QSet<QString> keys) {
    // As in the setters above, the value is stored before the signal, so a directly connected slot
    // already reads the new one, here also through hasRunningCommands().
    runningCommands_ = std::move(keys);
    emit runningCommandsChanged();
}

} // namespace tavrine
