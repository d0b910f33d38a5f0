// Launches through the job ledger: deduplication, limits, refusals, outcomes and the pause after three
// failures.

#include "PluginManagerTestSupport.h"

#include "core/plugins/PluginJobStore.h"
#include "model/plugins/PluginAutomationRules.h"

namespace tavrine::testing {
namespace {

using LaunchTest = PluginManagerTest;

// Launches an automation by hand twice within one second and expects a single job. As in the tests
// that follow, no loop is running: the test moves the clock, starts a launch itself through
// runAutomationNow, emitAutomations or processDue, and calls finishRuns to let the held runs end.
// The results are then read in three places that must agree: the ledger's jobs, the run history
// and the automation's state.
TEST_F(LaunchTest, OneOccurrenceGivesOneJobAndOneRun) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    clock->time += 0.25;
    manager->runAutomationNow(u"timer"_qs, u"auto"_qs, chosenLibrary, clock->time);
    // Read before the run ends, because the outcome replaces this message.
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"Queued by user"_qs);
    EXPECT_EQ(state(u"timer"_qs).lastAttemptAt, clock->time);
    finishRuns();
    // The launches fall at 0.25 and 0.75 seconds past mayFirstAtTen. Both are rounded down to the
    // same whole second, so they share one dedupe key and the second finds its job already in the
    // ledger.
    clock->time += 0.5; // the same second
    manager->runAutomationNow(u"timer"_qs, u"auto"_qs, chosenLibrary, clock->time);
    finishRuns();
    EXPECT_EQ(runner->calls().size(), 1);
    EXPECT_EQ(manager->recentJobs().size(), 1);
    EXPECT_EQ(manager->history().size(), 1) << "a duplicate writes no history";
    EXPECT_EQ(state(u"timer"_qs).lastOutcome, PluginAutomationOutcome::skipped);
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"This automation occurrence was already handled."_qs);

    const PluginJobRecord job = manager->recentJobs().front();
    EXPECT_EQ(job.status, PluginJobStatus::succeeded);
    EXPECT_EQ(job.attempt, 1);
    EXPECT_FALSE(job.message) << "a success with no standard error leaves no message";
    EXPECT_EQ(job.runID, manager->history().front().id);
    // The key holds the whole second written in milliseconds, so the quarter second does not
    // appear in it.
    EXPECT_EQ(job.dedupeKey, u"timer:auto:scheduled:"_qs + QString::number(qint64(mayFirstAtTen) * 1000));
    EXPECT_EQ(state(u"timer"_qs).consecutiveFailures, 0);
}

TEST_F(LaunchTest, TheSameLibraryEventRunsOnceAndAnotherRunsAgain) {
    open();
    installAutomation(automationManifest(u"watcher"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5)));
    PluginEventContext change;
    change.id = u"E1"_qs;
    change.origin = u"user"_qs;
    // The first E1 runs. The second E1 arms the automation again, but its key is already in the
    // ledger, so nothing runs. E2 gives a new key, which makes two runs and two jobs from three
    // events.
    for (const QString& id : {u"E1"_qs, u"E1"_qs, u"E2"_qs}) {
        change.id = id;
        manager->emitAutomations(PluginTriggerEvent::libraryChanged, change, chosenLibrary, clock->time,
                                 berlin());
        // Passes the trigger's quiet period of 5 seconds, so that processDue finds the automation
        // due.
        advance(5);
        processDue();
        finishRuns();
    }
    EXPECT_EQ(runner->calls().size(), 2);
    EXPECT_EQ(manager->recentJobs().size(), 2);
    EXPECT_EQ(manager->recentJobs().front().dedupeKey, u"watcher:auto:event:E2"_qs);
}

TEST_F(LaunchTest, AtMostThreeAutomationRunsGoAtOnce) {
    open();
    // Launches go in order of automation id, not of installation: four, one, three, two. The first
    // three take the places and two is left over.
    for (const QString& id : {u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs})
        installAutomation(automationManifest(id, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    manager->emitAutomations(PluginTriggerEvent::appLaunch, appLaunch(u"L"_qs), chosenLibrary, clock->time,
                             berlin());
    turnEventLoop();
    EXPECT_EQ(runner->heldRunIDs().size(), 3);
    const QString limit = u"The automation concurrency limit was reached."_qs;
    EXPECT_EQ(state(u"two"_qs).lastMessage, limit) << "the fourth in order of automation id";
    EXPECT_EQ(state(u"two"_qs).lastOutcome, PluginAutomationOutcome::skipped);
    // Being skipped over the limit is not a failure, so it brings the automation no nearer to a
    // pause.
    EXPECT_EQ(state(u"two"_qs).consecutiveFailures, 0);
    waitForHistory();
    ASSERT_EQ(manager->history().size(), 1);
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::skipped);
    EXPECT_EQ(manager->history().front().standardError, limit);
    EXPECT_EQ(manager->history().front().pluginID, u"two"_qs);
    const PluginJobRecord skipped = manager->recentJobs().front();
    EXPECT_EQ(skipped.status, PluginJobStatus::skipped);
    EXPECT_EQ(skipped.message, limit);
    // The job was recorded but never started, so no attempt is counted.
    EXPECT_EQ(skipped.attempt, 0);
    finishRuns();
}

TEST_F(LaunchTest, ACommandRunningByHandSkipsItsAutomation) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    // The runner holds this run, so the command is still busy when the automation asks for it.
    manager->run(u"timer"_qs, u"go"_qs, PluginTriggerEvent::manual, u"R-hand"_qs, {}, {}, chosenLibrary);
    manager->runAutomationNow(u"timer"_qs, u"auto"_qs, chosenLibrary, clock->time);
    const QString text = u"The command was already running."_qs;
    EXPECT_EQ(state(u"timer"_qs).lastMessage, text);
    EXPECT_EQ(manager->recentJobs().front().status, PluginJobStatus::skipped);
    EXPECT_EQ(manager->recentJobs().front().message, text);
    waitForHistory();
    EXPECT_EQ(manager->history().front().standardError, text);
    finishRuns();
}

TEST_F(LaunchTest, WithoutALedgerEveryLaunchIsBlockedAndTheThirdPauses) {
    // A folder in the place of the database file keeps SQLite from opening it. It has to be there
    // before open(), when the manager is built.
    QDir().mkpath(rootPath() + u"/automation-jobs.sqlite"_qs);
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    const QString reason = u"The durable automation job ledger is unavailable."_qs;
    // Three hourly occurrences fall due in turn. Each is blocked before it reaches the runner and
    // counts as a failure, so the third one switches the automation off.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        advance(3600);
        processDue();
        EXPECT_EQ(state(u"timer"_qs).consecutiveFailures, attempt);
    }
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());
    waitForHistory();
    EXPECT_EQ(manager->history().size(), 3);
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::blocked);
    EXPECT_EQ(manager->history().front().standardError, reason);
    EXPECT_FALSE(state(u"timer"_qs).enabled);
    EXPECT_FALSE(state(u"timer"_qs).nextAttemptAt) << "a pause leaves no next attempt after the pass";
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"Paused after 3 consecutive failures. "_qs + reason);
}

TEST_F(LaunchTest, ARunThatCannotStartBlocksItsJob) {
    open();
    installAutomation(automationManifest(
        u"reader"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs), {u"library.read"_qs}));
    advance(3600);
    // The automation was enabled with a library chosen. The library is missing only at launch, so
    // the refusal comes after the job has been queued and marked as running.
    processDue(std::nullopt); // the library was unchosen meanwhile
    const QString reason = u"Choose a library before running this plugin."_qs;
    const PluginJobRecord job = manager->recentJobs().front();
    EXPECT_EQ(job.status, PluginJobStatus::blocked);
    EXPECT_EQ(job.attempt, 1) << "it was running when the run refused to start";
    EXPECT_EQ(job.message, reason);
    waitForHistory();
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::blocked);
    EXPECT_EQ(manager->history().front().standardError, reason);
    EXPECT_EQ(state(u"reader"_qs).consecutiveFailures, 1);
    EXPECT_EQ(state(u"reader"_qs).lastOutcome, PluginAutomationOutcome::blocked);
    // One failure out of the three that cause a pause leaves the automation on its hourly
    // schedule.
    EXPECT_EQ(state(u"reader"_qs).nextAttemptAt, clock->time + 3600);
    // The refused run must not leave its command marked as running, or later launches would be
    // skipped as already running.
    EXPECT_TRUE(manager->runningCommands().isEmpty());
}

TEST_F(LaunchTest, ThreeFailuresInARowPauseWhateverLiesBetweenThem) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    struct Step {
        PluginRunStatus status;
        QString standardError;
        qint64 failures;
        QString message;
    };
    // Follows the failure count through the statuses. Success sets it to 0, failed makes it 1,
    // cancelled leaves it, timed out makes it 2, skipped leaves it, and blocked makes it 3 and
    // pauses the automation. The message is the standard error when there is one, otherwise the
    // name of the status.
    const std::vector<Step> steps = {
        {PluginRunStatus::succeeded, {}, 0, u"Succeeded"_qs},
        {PluginRunStatus::failed, u"no network"_qs, 1, u"no network"_qs},
        {PluginRunStatus::cancelled, {}, 1, u"Cancelled"_qs},
        {PluginRunStatus::timedOut, {}, 2, u"Timed Out"_qs},
        {PluginRunStatus::skipped, {}, 2, u"Skipped"_qs},
        {PluginRunStatus::blocked, u"refused"_qs, 3, u"Paused after 3 consecutive failures. refused"_qs},
    };
    for (const Step& step : steps) {
        // The script refers to the current step, so each run has to finish inside its own turn of
        // the loop.
        runner->setScript([&](const ScriptedPluginRunner::Call& call) {
            return ScriptedPluginRunner::recordFor(call, step.status, {}, {}, step.standardError);
        });
        advance(3600);
        processDue();
        finishRuns();
        EXPECT_EQ(state(u"timer"_qs).consecutiveFailures, step.failures)
            << rawValue(step.status).toStdString();
        EXPECT_EQ(state(u"timer"_qs).lastMessage, step.message);
        EXPECT_EQ(manager->recentJobs().front().status, automation::jobStatus(step.status));
    }
    EXPECT_FALSE(state(u"timer"_qs).enabled);
    EXPECT_FALSE(state(u"timer"_qs).nextAttemptAt);
    // The pause notice belongs to the automation's state. The job keeps only the run's own error.
    EXPECT_EQ(manager->recentJobs().front().message, u"refused"_qs);
}

TEST_F(LaunchTest, TestingNeedsTheAutomationSwitchedOn) {
    open();
    // Plain install, unlike installAutomation, leaves the automation switched off. The refusal
    // comes before anything is written, so both the ledger and the history stay empty.
    install(automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    EXPECT_EQ(
        errorOf([&] { manager->runAutomationNow(u"timer"_qs, u"auto"_qs, chosenLibrary, clock->time); }),
        u"Enable this automation before testing it."_qs);
    EXPECT_TRUE(manager->recentJobs().isEmpty());
    EXPECT_TRUE(manager->history().isEmpty());
}

// A row another program damaged makes the job listing fail; the launches go on, and the listing's
// failure is reported as what it is.
TEST_F(LaunchTest, AnUnreadableLedgerRowDoesNotBlockLaunches) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    {
        // A second store on the same database file plays the other program. It is closed at the
        // end of the block, before the launches begin.
        PluginJobStore ledger(rootPath() + u"/automation-jobs.sqlite"_qs);
        PluginJobRecord foreign;
        foreign.id = u"foreign"_qs;
        foreign.pluginID = u"other"_qs;
        foreign.commandID = u"go"_qs;
        foreign.dedupeKey = u"foreign"_qs;
        // Dated a million seconds ahead, so the row is newer than the jobs launched below and
        // stays at the head of the recent ones, where the listing has to read it.
        foreign.createdAt = foreign.updatedAt = mayFirstAtTen + 1e6;
        ledger.enqueueOnce(foreign);
        ledger.database().write([](SqliteTransaction& transaction) {
            // The table's check constraint would refuse the status 'paused', so checks are off for
            // this one update and on again after it.
            transaction.execute("PRAGMA ignore_check_constraints = ON");
            transaction.execute("UPDATE plugin_jobs SET status = 'paused' WHERE id = 'foreign'");
            transaction.execute("PRAGMA ignore_check_constraints = OFF");
        });
    }
    // Three launches, because three failures in a row would pause the automation. Were the failed
    // listing counted against the launches, the automation would be off by the end.
    for (int attempt = 0; attempt < 3; ++attempt) {
        advance(3600);
        processDue();
        finishRuns();
    }
    EXPECT_EQ(runner->calls().size(), 3);
    EXPECT_TRUE(state(u"timer"_qs).enabled);
    EXPECT_EQ(state(u"timer"_qs).consecutiveFailures, 0);
    EXPECT_EQ(state(u"timer"_qs).lastOutcome, PluginAutomationOutcome::succeeded);
    ASSERT_TRUE(manager->lastError());
    EXPECT_TRUE(manager->lastError()->contains(u"invalid status value: paused"_qs))
        << manager->lastError()->toStdString();
}

// The automation states keep their next attempt in whole seconds. An occurrence launched just before
// the process ended, and launched again by the next start from the stored state, is the same
// occurrence: it must not run twice.
TEST_F(LaunchTest, AnOccurrenceLaunchedAgainAfterARestartDoesNotRunTwice) {
    clock->time = mayFirstAtTen + 0.75;
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    // The state in memory keeps the fraction: a start at 0.75 plus 900 seconds.
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 900.75);
    const QString states = PluginRegistry(rootPath()).automationsFilePath();
    // QFile::copy does not overwrite an existing file, so the target is removed first, here and
    // when the states are put back.
    QFile::remove(states + u".before"_qs);
    QFile::copy(states, states + u".before"_qs);

    // The clock now stands at 901.75, past the due time of 900.75. The job's key is rounded down
    // to second 900.
    advance(901);
    processDue();
    finishRuns();
    ASSERT_EQ(runner->calls().size(), 1);
    // The manager is destroyed before the file is swapped, so it cannot write its newer states
    // over the restored ones.
    manager.reset();
    // The process ended before the states written after the launch reached the disk.
    QFile::remove(states);
    QFile::copy(states + u".before"_qs, states);

    open();
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 900) << "whole seconds on disk";
    // The stored time of 900 is already past, so the occurrence is launched again. Its key also
    // names second 900, the ledger knows it, and the second launch ends as already handled.
    processDue();
    finishRuns();
    EXPECT_EQ(runner->calls().size(), 1);
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"This automation occurrence was already handled."_qs);
}

TEST(DedupeKey, NamesTheOccurrence) {
    EXPECT_EQ(automation::dedupeKey(u"p:t"_qs, PluginTriggerEvent::scheduled, 1714555800.123, u"E"_qs),
              u"p:t:scheduled:1714555800000"_qs);
    // Times are rounded down, not toward zero: -1.5 becomes second -2 and is written as -2000. The
    // event id plays no part in a scheduled key.
    EXPECT_EQ(automation::dedupeKey(u"p:t"_qs, PluginTriggerEvent::scheduled, -1.5, u"E"_qs),
              u"p:t:scheduled:-2000"_qs);
    // The prefix has 14 characters, so 16 characters take in just the first two digits of the
    // number.
    EXPECT_EQ(automation::dedupeKey(u"p:t"_qs, PluginTriggerEvent::scheduled, 1e300, u"E"_qs).left(16),
              u"p:t:scheduled:10"_qs)
        << "a time past the 64-bit range is written, not cast";
    // For an event trigger the id alone tells occurrences apart, and the time of 5 is left out of
    // the key.
    EXPECT_EQ(automation::dedupeKey(u"p:t"_qs, PluginTriggerEvent::appLaunch, 5, u"E1"_qs),
              u"p:t:event:E1"_qs);
    EXPECT_EQ(automation::dedupeKey(u"p:t"_qs, PluginTriggerEvent::libraryChanged, 5, u"E2"_qs),
              u"p:t:event:E2"_qs);
}

TEST(MergedLibraryEvent, KeepsTheOriginOfWhicheverNamesPlugins) {
    PluginEventContext user;
    user.id = u"U"_qs;
    user.origin = u"user"_qs;
    user.occurredAt = 20;
    user.changedPaths = {u"b.md"_qs, u"a.md"_qs};
    user.libraryFingerprint = u"F1"_qs;
    PluginEventContext plugin;
    plugin.id = u"P"_qs;
    plugin.origin = u"plugin"_qs;
    plugin.occurredAt = 10;
    plugin.originPluginID = u"zeta"_qs;
    plugin.originPluginIDs = QStringList{u"zeta"_qs, u"alpha"_qs};
    plugin.causingRunID = u"R2"_qs;
    plugin.causingRunIDs = QStringList{u"R2"_qs};
    plugin.causalDepth = 2;
    plugin.changedPaths = {u"a.md"_qs};

    // The waiting event comes first and the new one second. The new event gives the id, while the
    // plugin names, causing run and depth survive from the waiting one, so a later change by the
    // user does not erase which plugins had a part in it.
    const PluginEventContext merged = automation::mergedLibraryEvent(plugin, user);
    EXPECT_EQ(merged.id, u"U"_qs);
    EXPECT_EQ(merged.origin, u"plugin"_qs) << "the waiting event names plugins, the new one does not";
    EXPECT_EQ(merged.originPluginID, u"zeta"_qs);
    EXPECT_EQ(merged.originPluginIDs, (QStringList{u"alpha"_qs, u"zeta"_qs}));
    EXPECT_EQ(merged.occurredAt, 20);
    EXPECT_EQ(merged.libraryFingerprint, u"F1"_qs);
    // The paths of both events are joined, sorted and freed of duplicates: a.md with b.md and a.md
    // gives a.md and b.md.
    EXPECT_EQ(merged.changedPaths, (QStringList{u"a.md"_qs, u"b.md"_qs}));
    EXPECT_EQ(merged.causalDepth, 2);
    EXPECT_EQ(merged.causingRunID, u"R2"_qs);

    const PluginEventContext users = automation::mergedLibraryEvent(user, user);
    EXPECT_EQ(users.origin, u"user"_qs);
    EXPECT_FALSE(users.originPluginIDs) << "no ids: none, not an empty list";
    EXPECT_FALSE(users.causingRunIDs);
}

} // namespace
} // namespace tavrine::testing
