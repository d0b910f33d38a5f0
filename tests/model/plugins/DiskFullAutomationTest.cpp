// The data folder's disk full: what the Plugins page says, and what becomes of automations due meanwhile.

#include "PluginManagerTestSupport.h"
#include "support/SmallDisk.h"

namespace tavrine::testing {
namespace {

using DiskFullTest = PluginManagerTest;

TEST_F(DiskFullTest, AutomationsDueWhileTheDiskIsFullAreRecordedAsSkippedOnceThereIsRoom) {
    const QString disk = home.path();
    const SmallDiskRun run = onSmallDisk(disk, 1024, [&] {
        Problems problems;
        open();
        installAutomation(
            automationManifest(u"sync"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
        const std::optional<Timestamp> due = state(u"sync"_qs).nextAttemptAt;
        problems.expect(due.has_value(), u"no next attempt"_qs);

        // A start on the full disk: the page says why, and never blames another process.
        fillDisk(disk);
        open();
        const QString startError = manager->lastError().value_or(QString());
        problems.expect(!startError.contains(u"another Tavrine process"_qs), u"start: "_qs + startError);
        problems.expect(startError.isEmpty() || startError.contains(u"the disk is full"_qs),
                        u"start: "_qs + startError);

        // Due while the disk is full: not run, and the error names the file and the cause.
        clock->time = due.value_or(clock->time) + 1;
        const QString dueError = errorOf([&] { processDue(); });
        const QString states = PluginRegistry(rootPath()).automationsFilePath();
        problems.expect(dueError == u"Could not write "_qs + states + u": the disk is full."_qs,
                        u"due: "_qs + dueError);
        problems.expect(runner->calls().isEmpty(), u"ran while the disk was full"_qs);

        // Room again: the missed occurrence is recorded as skipped, not run late, and not counted as a
        // failure of the plugin.
        freeDisk(disk);
        advance(15);
        const QString laterError = errorOf([&] { processDue(); });
        problems.expect(laterError == u"(no error)"_qs, u"later: "_qs + laterError);
        waitForHistory();
        problems.expect(runner->calls().isEmpty(), u"the missed occurrence ran late"_qs);
        const QList<PluginRunRecord> history = manager->history();
        problems.expect(history.size() == 1, u"history holds "_qs + QString::number(history.size()));
        if (!history.isEmpty()) {
            problems.expect(history.front().status == PluginRunStatus::skipped,
                            u"the record is not skipped"_qs);
            problems.expect(history.front().standardError.contains(u"the disk is full"_qs),
                            u"record: "_qs + history.front().standardError);
            problems.expect(history.front().automationID == u"sync:auto"_qs,
                            u"record of another automation"_qs);
        }
        const bool jobSkipped = std::any_of(
            manager->recentJobs().cbegin(), manager->recentJobs().cend(), [&](const PluginJobRecord& job) {
                return job.automationID == u"sync:auto"_qs && job.status == PluginJobStatus::skipped &&
                       job.scheduledFor == due.value_or(0);
            });
        problems.expect(jobSkipped, u"no skipped job in the ledger for the occurrence"_qs);
        const PluginAutomationState after = state(u"sync"_qs);
        problems.expect(after.lastOutcome == PluginAutomationOutcome::skipped,
                        u"the state is not skipped"_qs);
        problems.expect(after.consecutiveFailures == 0, u"a failure was counted"_qs);
        problems.expect(after.enabled && after.nextAttemptAt && *after.nextAttemptAt > clock->time,
                        u"the schedule did not move on"_qs);

        // Recorded once: the next pass adds nothing.
        processDue();
        waitForHistory();
        problems.expect(manager->history().size() == 1, u"recorded twice"_qs);
        return problems.text();
    });
    if (!run.mounted)
        GTEST_SKIP() << "no small disk: neither root nor user namespaces";
    EXPECT_EQ(run.problems, QString());
}

} // namespace
} // namespace tavrine::testing
