// The ledger under failing writes, in SQLite's manner: a start, an app-launch automation and two passes
// of a scheduled one, with the Nth write to the ledger's files failing, for every N the scenario
// reaches, once (a transient error) or from then on (a full disk). After a restart without faults, every
// job has ended in a status its path allows, no occurrence ran twice, and no run is missing from the
// ledger or its occurrence from the record.

#include "PluginManagerTestSupport.h"

#include "core/plugins/PluginJobStore.h"
#include "support/FailingSqliteWrites.h"

#include <set>

namespace tavrine::testing {
namespace {

// A folder in memory when the system has one: the scenario runs once per write, and the JSON files'
// syncs would make it slow without changing what it shows.
inline QString scratchTemplate() {
    const QFileInfo shm(u"/dev/shm"_qs);
    return shm.isDir() && shm.isWritable() ? u"/dev/shm/tavrine-ledger-faults-XXXXXX"_qs
                                           : QDir::tempPath() + u"/tavrine-ledger-faults-XXXXXX"_qs;
}

class LedgerFaultTest : public ::testing::Test {
protected:
    // A plugin root with both automations installed, approved and switched on, made once; each run of
    // the scenario starts from a copy of its files (without a ledger).
    static void SetUpTestSuite() {
        templateHome = new QTemporaryDir(scratchTemplate());
        auto runner = std::make_shared<ScriptedPluginRunner>();
        auto clock = std::make_shared<FixedClock>();
        clock->time = mayFirstAtTen;
        PluginManager manager(templateHome->filePath(u"Plugins"_qs), true, runner, clock);
        for (const auto& [id, trigger] :
             {std::pair{u"launcher"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)},
              std::pair{u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)}}) {
            manager.install(writePackageFolder(templateHome->filePath(u"sources/"_qs + id),
                                               automationManifest(id, trigger)));
            manager.trustAndEnable(id);
            manager.setAutomationEnabled(id, u"auto"_qs, true, std::nullopt, clock->time, berlin());
        }
    }
    static void TearDownTestSuite() {
        delete templateHome;
        templateHome = nullptr;
    }

    static QString copyOfTemplate(const QTemporaryDir& home) {
        const QString root = home.filePath(u"Plugins"_qs);
        QDir().mkpath(root);
        for (const QString& name : {u"registry.json"_qs, u"automations.json"_qs})
            QFile::copy(templateHome->filePath(u"Plugins/"_qs + name), root + u'/' + name);
        return root;
    }

    static inline QTemporaryDir* templateHome = nullptr;
};

struct Outcome {
    QList<ScriptedPluginRunner::Call> runs;
    QList<PluginJobRecord> jobs;
    QList<PluginRunRecord> history;
    int failures = 0;
};

// Runs the scenario with the Nth ledger write failing, then restarts without faults.
Outcome runScenario(const QString& root, int failAt, bool persistent) {
    auto runner = std::make_shared<ScriptedPluginRunner>();
    runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    auto clock = std::make_shared<FixedClock>();
    clock->time = mayFirstAtTen;
    testing::FailingSqliteWrites::arm("automation-jobs.sqlite", failAt, persistent);
    {
        PluginManager manager(root, true, runner, clock);
        PluginEventContext launch;
        launch.id = u"L1"_qs;
        launch.origin = u"app-launch"_qs;
        try {
            manager.emitAutomations(PluginTriggerEvent::appLaunch, launch, std::nullopt, clock->time,
                                    berlin());
        } catch (const Error&) {
            // The states are JSON; the ledger's failures never reach here.
            ADD_FAILURE() << "an emission failed";
        }
        for (int pass = 0; pass < 2; ++pass) {
            clock->time += 15 * 60;
            manager.processDueAutomations(std::nullopt, clock->time, berlin());
            turnEventLoop();
            runner->releaseAll();
            EXPECT_TRUE(waitUntil([&] { return !manager.hasRunningCommands(); }));
            turnEventLoop();
        }
    }
    Outcome outcome;
    outcome.failures = testing::FailingSqliteWrites::failures();
    testing::FailingSqliteWrites::disarm();
    clock->time += 60;
    PluginManager restarted(root, true, runner, clock);
    EXPECT_TRUE(waitUntil([&] { return !restarted.isSavingHistory(); }));
    outcome.runs = runner->calls();
    outcome.jobs = restarted.recentJobs();
    outcome.history = restarted.history();
    return outcome;
}

void checkOutcome(const Outcome& outcome, const std::string& where) {
    SCOPED_TRACE(where);
    std::set<QString> runIDs;
    std::set<QString> occurrences;
    for (const ScriptedPluginRunner::Call& run : outcome.runs) {
        EXPECT_TRUE(runIDs.insert(run.context.runID).second);
        const PluginEventContext& event = *run.context.event;
        const QString occurrence =
            *run.context.automationID + u'|' +
            (event.scheduledFor ? QString::number(*event.scheduledFor, 'f', 3) : event.id);
        EXPECT_TRUE(occurrences.insert(occurrence).second) << "ran twice: " << occurrence.toStdString();
    }
    std::set<QString> dedupeKeys;
    std::set<QString> jobRuns;
    for (const PluginJobRecord& job : outcome.jobs) {
        EXPECT_TRUE(isTerminal(job.status))
            << job.id.toStdString() << " " << rawValue(job.status).toStdString();
        EXPECT_TRUE(dedupeKeys.insert(job.dedupeKey).second);
        const bool ran = job.runID && runIDs.count(*job.runID) > 0;
        switch (job.status) {
        case PluginJobStatus::succeeded:
        case PluginJobStatus::failed:
        case PluginJobStatus::timedOut:
        case PluginJobStatus::cancelled:
            EXPECT_TRUE(ran) << "a job that ended as run was run";
            EXPECT_EQ(job.attempt, 1);
            break;
        case PluginJobStatus::interrupted:
            EXPECT_EQ(job.message, u"Interrupted while Tavrine was not running."_qs);
            break;
        case PluginJobStatus::blocked:
        case PluginJobStatus::skipped:
            EXPECT_FALSE(ran) << "a blocked or skipped job ran nothing";
            break;
        default:
            break;
        }
        if (job.runID)
            jobRuns.insert(*job.runID);
    }
    for (const QString& runID : runIDs)
        EXPECT_EQ(jobRuns.count(runID), 1u) << "every run has its job: " << runID.toStdString();
    // Every occurrence is on record: a run, or the blocked launch in the history.
    std::set<QString> recorded;
    for (const PluginRunRecord& record : outcome.history)
        recorded.insert(record.id);
    for (const QString& runID : runIDs)
        EXPECT_EQ(recorded.count(runID), 1u);
    const qsizetype launches = 3; // the app launch and two scheduled occurrences
    qsizetype accounted = 0;
    for (const PluginRunRecord& record : outcome.history)
        if (record.automationID)
            ++accounted;
    EXPECT_EQ(accounted, launches) << "each occurrence leaves one record";
}

TEST_F(LedgerFaultTest, EveryFailedWriteLeavesEachJobEndedAndNothingRunTwiceOrLost) {
    testing::FailingSqliteWrites::install();
    for (const bool persistent : {false, true}) {
        int failAt = 1;
        for (;; ++failAt) {
            QTemporaryDir home(scratchTemplate());
            const Outcome outcome = runScenario(copyOfTemplate(home), failAt, persistent);
            if (outcome.failures == 0)
                break;
            checkOutcome(outcome, "write " + std::to_string(failAt) + (persistent ? " onwards" : ""));
            if (HasFailure())
                return;
        }
        EXPECT_GT(failAt, 10) << "the scenario writes the ledger";
    }
}

} // namespace
} // namespace tavrine::testing
