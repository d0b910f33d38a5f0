// A process killed (SIGKILL) while its automations run, or in the middle of a stream of ledger writes;
// the next start finds a ledger it can read, marks what was running interrupted, and ran nothing twice.

#include "PluginManagerTestSupport.h"

#include "core/plugins/PluginJobStore.h"

#include <QProcess>

#include <csignal>
#include <set>

namespace tavrine::testing {
namespace {

// Prepares a plugin root that this process and a separate helper process open in turn. The
// constructor's manager is gone before the helper starts, so the root is free for it.
class LedgerCrashTest : public ::testing::Test {
protected:
    LedgerCrashTest() {
        clock->time = mayFirstAtTen;
        // Both automations switched on, as a session before the crash left them.
        PluginManager manager(root(), true, std::make_shared<ScriptedPluginRunner>(), clock);
        for (const auto& [id, trigger] :
             {std::pair{u"launcher"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)},
              std::pair{u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)}}) {
            manager.install(
                writePackageFolder(home.filePath(u"sources/"_qs + id), automationManifest(id, trigger)));
            manager.trustAndEnable(id);
            // Comes last because the plugin must first be installed and then approved before its
            // automation is switched on.
            manager.setAutomationEnabled(id, u"auto"_qs, true, std::nullopt, clock->time, berlin());
        }
    }
    // A failed ASSERT can leave a test with the helper still alive. It is ended and waited for
    // here, before the members are destroyed and the temporary folder is removed.
    ~LedgerCrashTest() override {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    }

    QString root() const { return home.filePath(u"Plugins"_qs); }

    void startHelper(const QString& mode) {
        helper.setProgram(QStringLiteral(TAVRINE_LEDGER_CRASH_HELPER));
        helper.setArguments({root(), mode});
        // The helper's errors go straight to the test's own stderr, which leaves stdout to the
        // lines that nextLine() reads.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted());
    }
    // The helper's next line of output.
    QString nextLine() {
        // Loops because one read may bring only part of a line. The ten seconds apply to each
        // wait, and a timeout or the helper's end gives an empty string.
        while (!helper.canReadLine())
            if (!helper.waitForReadyRead(10000))
                return QString();
        return QString::fromUtf8(helper.readLine()).trimmed();
    }
    // SIGKILL cannot be caught, so the helper runs no destructors and closes nothing in order.
    void killHelper() {
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished());
        // Tells death by the signal from a helper that had already exited by itself.
        EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    }

    QTemporaryDir home;
    // Shared with the managers made here, so times they record can be compared exactly.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    QProcess helper;
};

TEST_F(LedgerCrashTest, RunningJobsOfAKilledProcessAreInterruptedAtTheNextStart) {
    startHelper(u"running"_qs);
    // Waiting for this line keeps the kill from coming before the helper has reported both runs.
    ASSERT_EQ(nextLine(), u"running 2"_qs);
    {
        // While the helper lives, the root is its own.
        PluginManager meanwhile(root(), true, std::make_shared<ScriptedPluginRunner>(), clock);
        EXPECT_FALSE(meanwhile.hasJobLedger());
    }
    killHelper();

    // Recovery stamps the finish time from this clock, so the jobs below must carry the restart's
    // time.
    clock->time += 600;
    auto runner = std::make_shared<ScriptedPluginRunner>();
    PluginManager restarted(root(), true, runner, clock);
    ASSERT_TRUE(restarted.hasJobLedger()) << "the dead process's lock is taken over";
    EXPECT_EQ(restarted.lastNotice(), u"Recovered 2 interrupted automation jobs."_qs);
    EXPECT_FALSE(restarted.lastError());
    // Counted separately from the notice, so the ledger's rows and the message have to agree on 2.
    qsizetype interrupted = 0;
    for (const PluginJobRecord& job : restarted.recentJobs()) {
        EXPECT_TRUE(isTerminal(job.status));
        if (job.status != PluginJobStatus::interrupted)
            continue;
        ++interrupted;
        EXPECT_EQ(job.message, u"Interrupted while Tavrine was not running."_qs);
        EXPECT_EQ(job.finishedAt, clock->time);
        EXPECT_EQ(job.attempt, 1);
        EXPECT_TRUE(job.startedAt) << "when it started stays";
        EXPECT_TRUE(job.runID);
    }
    EXPECT_EQ(interrupted, 2);
    // An interrupted occurrence is not run again; the next app launch is an occurrence of its own.
    PluginEventContext launch;
    // The event's id is part of an app-launch job's dedupe key, so a fresh id makes a new job.
    launch.id = u"launch-after-restart"_qs;
    launch.origin = u"app-launch"_qs;
    restarted.emitAutomations(PluginTriggerEvent::appLaunch, launch, std::nullopt, clock->time, berlin());
    turnEventLoop();
    EXPECT_EQ(runner->calls().size(), 1) << "a new launch is a new occurrence";
    // Lets the new run finish before the manager is destroyed.
    ASSERT_TRUE(waitUntil([&] { return !restarted.hasRunningCommands(); }));
}

TEST_F(LedgerCrashTest, AProcessKilledAmidLedgerWritesLeavesALedgerThatRecovers) {
    // Each round reuses the same root, so later kills hit a ledger that already holds the earlier
    // rounds' jobs.
    const QList<int> killedAfter = {3, 17, 40};
    for (qsizetype round = 0; round < killedAfter.size(); ++round) {
        const int launches = killedAfter[round];
        SCOPED_TRACE(launches);
        startHelper(u"churn"_qs);
        QString line;
        // Skips other output until the wanted count is announced. An empty line means the helper
        // ended or went silent, and stops the test.
        do {
            line = nextLine();
            ASSERT_FALSE(line.isEmpty()) << "the helper stopped";
        } while (line != u"launched "_qs + QString::number(launches));
        killHelper();

        PluginManager restarted(root(), true, std::make_shared<ScriptedPluginRunner>(), clock);
        ASSERT_TRUE(restarted.hasJobLedger());
        PluginJobStore reader(root() + u"/automation-jobs.sqlite"_qs);
        EXPECT_EQ(reader.database().read([](SqliteTransaction& transaction) {
            return transaction.fetchValue("PRAGMA integrity_check")->toText();
        }),
                  u"ok"_qs);
        const QList<PluginJobRecord> jobs = restarted.recentJobs();
        // The last launch announced may be absent from the ledger: after 40, at least 39 jobs must
        // be there.
        EXPECT_GE(jobs.size(), launches - 1);
        std::set<QString> keys;
        std::set<QString> runs;
        qsizetype interrupted = 0;
        for (const PluginJobRecord& job : jobs) {
            EXPECT_TRUE(isTerminal(job.status));
            EXPECT_TRUE(keys.insert(job.dedupeKey).second);
            // A job that has no run falls back on its own id, so several such jobs do not count as
            // duplicates.
            EXPECT_TRUE(runs.insert(job.runID.value_or(job.id)).second);
            interrupted += job.status == PluginJobStatus::interrupted ? 1 : 0;
        }
        // Jobs interrupted in earlier rounds stay in the ledger, so the limit grows from 1 to 2 to
        // 3.
        EXPECT_LE(interrupted, round + 1) << "at most the job under way when each process died";
    }
}

} // namespace
} // namespace tavrine::testing
