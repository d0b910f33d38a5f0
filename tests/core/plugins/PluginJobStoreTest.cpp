/*
 * Exercises the SQLite ledger of plugin jobs through its public operations. A job is enqueued once
 * per dedupe key, started with markRunning and settled with finish, or swept up by
 * recoverInterrupted; each step returns the record as stored. Tests on the fixture share one store
 * per test and can plant raw SQL to imitate foreign writes. Others work on files, to check the
 * schema, reopening, and that a failed write leaves the earlier state in place. Times are passed
 * in by hand, so results do not depend on the clock.
 */
#include "core/plugins/PluginJobStore.h"
#include "QtPrinters.h"
#include "core/store/SqliteError.h"
#include "core/store/SqliteMigrator.h"
#include "support/FailingSqliteWrites.h"
#include "support/TemporaryFolderRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tavrine {
namespace {

// A queued job of automation "p:t" under its own dedupe key.
PluginJobRecord newJob(const QString& id, const QString& dedupeKey, Timestamp createdAt = 100) {
    // The status, attempt, message and execution times keep their defaults, which enqueueOnce
    // needs: it refuses a new record that is not queued or already has a start or finish time.
    PluginJobRecord job;
    job.id = id;
    job.automationID = u"p:t"_qs;
    job.pluginID = u"p"_qs;
    job.commandID = u"c"_qs;
    job.trigger = PluginTriggerEvent::scheduled;
    job.triggerID = u"t"_qs;
    job.eventID = u"E-"_qs + id;
    // The event and run ids derive from the job id, so a test can tell a kept run id, such as R-J,
    // from a replaced one.
    job.runID = u"R-"_qs + id;
    // Half a second earlier than the creation time, so the two columns cannot be mixed up unseen
    // and fractions have to survive storage.
    job.scheduledFor = createdAt - 0.5;
    job.dedupeKey = dedupeKey;
    job.createdAt = createdAt;
    job.updatedAt = createdAt;
    return job;
}

// Returns a fixed text when nothing is thrown, so that a comparison with an expected message fails
// readably. Exceptions outside the Error family pass through and fail the test.
template <typename Fn> QString errorOf(Fn&& fn) {
    try {
        fn();
    } catch (const Error& error) {
        return error.description();
    }
    return u"(no error)"_qs;
}

class PluginJobStoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each begins with an empty ledger.
    std::unique_ptr<PluginJobStore> store = PluginJobStore::inMemory();

    // Writes raw SQL past the CHECK constraints, as another program could.
    void plant(const QString& sql) {
        store->database().write([&](SqliteTransaction& transaction) {
            transaction.execute("PRAGMA ignore_check_constraints = ON");
            transaction.execute(sql.toStdString());
            transaction.execute("PRAGMA ignore_check_constraints = OFF");
        });
    }
};

// Uses no fixture, because the fixture would open a ledger of its own before the temporary folder
// is watched.
TEST(PluginJobStoreInMemoryTest, LeavesNothingInTheTemporaryFolder) {
    const testing::TemporaryFolderRoot temporary;
    {
        const std::unique_ptr<PluginJobStore> ledger = PluginJobStore::inMemory();
        ledger->enqueueOnce(newJob(u"A"_qs, u"K"_qs));
        EXPECT_EQ(ledger->recentJobs(10).size(), 1);
        // The ledger does have entries in the temporary folder while it is open; what the test
        // demands is that they go when it is destroyed.
        EXPECT_FALSE(temporary.entries().isEmpty());
    }
    EXPECT_EQ(temporary.entries(), QStringList());
}

TEST_F(PluginJobStoreTest, CreatesItsFolderAndTheSchemaOnceUnderOneNamedMigration) {
    QTemporaryDir home;
    // Neither a nor b exists yet, so the store has to create both levels.
    const QString path = home.filePath(u"a/b/automation-jobs.sqlite"_qs);
    {
        // The inner scope closes the first ledger, so the second one really reads the file.
        PluginJobStore ledger(path);
        ledger.enqueueOnce(newJob(u"J1"_qs, u"K1"_qs));
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    PluginJobStore reopened(path);
    EXPECT_TRUE(reopened.job(u"J1"_qs)) << "reopening keeps the jobs";
    // SQLite makes its own indexes for PRIMARY KEY and UNIQUE and lists them with a null sql,
    // which the query leaves out. Ordering by rowid gives the table first and then the indexes as
    // they were created.
    const auto schema = reopened.database().read([](SqliteTransaction& transaction) {
        QStringList sql;
        for (const SqliteRow& row : transaction.fetchAll("SELECT sql FROM sqlite_master WHERE tbl_name = "
                                                         "'plugin_jobs' AND sql IS NOT NULL ORDER BY rowid"))
            sql.append(row.text(u"sql"_qs));
        return sql;
    });
    // SQLite keeps the statement's text as it was written, so line breaks and spaces count here.
    // Even a mere reformatting of the CREATE statement makes this comparison fail.
    const QString table =
        u"CREATE TABLE plugin_jobs (\n"
        "    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) > 0),\n"
        "    automation_id TEXT,\n"
        "    plugin_id TEXT NOT NULL CHECK (length(plugin_id) > 0),\n"
        "    command_id TEXT NOT NULL CHECK (length(command_id) > 0),\n"
        "    trigger_event TEXT NOT NULL CHECK (trigger_event IN ('manual', 'app-launch', 'library-changed', "
        "'scheduled')),\n"
        "    trigger_id TEXT,\n"
        "    event_id TEXT,\n"
        "    run_id TEXT,\n"
        "    status TEXT NOT NULL CHECK (status IN ('queued', 'running', 'succeeded', 'failed', 'timed-out', "
        "'cancelled', 'skipped', 'interrupted', 'blocked')),\n"
        "    scheduled_for DOUBLE NOT NULL,\n"
        "    attempt INTEGER NOT NULL DEFAULT 0 CHECK (attempt >= 0),\n"
        "    dedupe_key TEXT NOT NULL UNIQUE CHECK (length(dedupe_key) > 0),\n"
        "    created_at DOUBLE NOT NULL,\n"
        "    updated_at DOUBLE NOT NULL,\n"
        "    started_at DOUBLE,\n"
        "    finished_at DOUBLE,\n"
        "    message TEXT\n"
        ")"_qs;
    const QStringList expected = {
        table,
        u"CREATE INDEX plugin_jobs_status_schedule ON plugin_jobs(status, scheduled_for)"_qs,
        u"CREATE INDEX plugin_jobs_plugin_status ON plugin_jobs(plugin_id, status)"_qs,
        u"CREATE INDEX plugin_jobs_automation ON plugin_jobs(automation_id, scheduled_for)"_qs,
        u"CREATE INDEX plugin_jobs_recent ON plugin_jobs(updated_at DESC, created_at DESC)"_qs,
    };
    EXPECT_EQ(schema, expected);
    // The file has been opened twice by now; a single name means the second opening did not apply
    // the migration again.
    EXPECT_EQ(SqliteMigrator::appliedMigrations(reopened.database()),
              QStringList{u"plugin-job-ledger-v1"_qs});
}

TEST_F(PluginJobStoreTest, OpeningFailsWhenTheFolderCannotBeMadeOrTheFileIsNoDatabase) {
    QTemporaryDir home;
    // One plain file serves both failures: as a parent folder it stops the directory from being
    // made, and opened directly its text is no SQLite database.
    QFile blocker(home.filePath(u"file"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    EXPECT_THROW(PluginJobStore(home.filePath(u"file/automation-jobs.sqlite"_qs)), IoError);
    EXPECT_THROW(PluginJobStore(home.filePath(u"file"_qs)), SqliteError);
}

TEST_F(PluginJobStoreTest, OneJobPerDedupeKeyForGood) {
    const PluginJobRecord first = store->enqueueOnce(newJob(u"A"_qs, u"K"_qs));
    // The whole record is compared, so each field has to come back from its column unchanged.
    EXPECT_EQ(first, newJob(u"A"_qs, u"K"_qs));

    // Same key but a different id and time: none of the new record's fields are taken over.
    const PluginJobRecord again = store->enqueueOnce(newJob(u"B"_qs, u"K"_qs, 200));
    EXPECT_EQ(again, first) << "the second record is dropped and the first comes back";
    EXPECT_FALSE(store->job(u"B"_qs));

    store->markRunning(u"A"_qs, std::nullopt, 110);
    const PluginJobRecord finished =
        store->finish(u"A"_qs, PluginJobStatus::succeeded, std::nullopt, {}, 120);
    // Finishing a job does not free its key. The caller gets the finished job back and has to look
    // at its status to see that nothing new was queued.
    EXPECT_EQ(store->enqueueOnce(newJob(u"C"_qs, u"K"_qs, 300)), finished);
    EXPECT_EQ(store->jobForDedupeKey(u"K"_qs), finished);
    EXPECT_EQ(store->recentJobs(10).size(), 1);

    try {
        store->enqueueOnce(newJob(u"A"_qs, u"other key"_qs));
        ADD_FAILURE() << "an id taken under another key must fail";
    } catch (const SqliteError& error) {
        // The extended code tells a clash of ids from a clash of dedupe keys, which SQLite would
        // report as a UNIQUE violation and which enqueueOnce answers with the existing job.
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

struct InvalidRecordCase {
    const char* name;
    // Spoils a record that is otherwise valid, so the message can come from this change alone.
    std::function<void(PluginJobRecord&)> change;
    const char16_t* message;
};
inline void PrintTo(const InvalidRecordCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class InvalidRecordTest : public PluginJobStoreTest,
                          public ::testing::WithParamInterface<InvalidRecordCase> {};

// The empty ledger at the end shows that the refused record left no row behind.
TEST_P(InvalidRecordTest, IsRefusedBeforeTheDatabaseIsTouched) {
    PluginJobRecord job = newJob(u"J"_qs, u"K"_qs);
    GetParam().change(job);
    EXPECT_EQ(errorOf([&] { store->enqueueOnce(job); }), QString::fromUtf16(GetParam().message));
    EXPECT_TRUE(store->recentJobs(10).isEmpty());
}

// Blank texts such as three spaces would pass the table's length checks, so the store has to catch
// them itself. FinishedAt sets 0 to show that the presence of a time counts, not its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidRecordTest,
    ::testing::Values(
        InvalidRecordCase{"BlankID", [](PluginJobRecord& j) { j.id = u"   "_qs; },
                          u"The job identifier cannot be empty."},
        InvalidRecordCase{"BlankPlugin", [](PluginJobRecord& j) { j.pluginID = u"\t"_qs; },
                          u"The plugin identifier cannot be empty."},
        InvalidRecordCase{"EmptyCommand", [](PluginJobRecord& j) { j.commandID.clear(); },
                          u"The command identifier cannot be empty."},
        InvalidRecordCase{"NewlineKey", [](PluginJobRecord& j) { j.dedupeKey = u"\n"_qs; },
                          u"The dedupe key cannot be empty."},
        InvalidRecordCase{"BlankIDAndKey",
                          [](PluginJobRecord& j) {
                              // With two faults the identifier is reported, so the order of the
                              // checks is fixed here as well.
                              j.id = u" "_qs;
                              j.dedupeKey = u" "_qs;
                          },
                          u"The job identifier cannot be empty."},
        InvalidRecordCase{"Running", [](PluginJobRecord& j) { j.status = PluginJobStatus::running; },
                          u"New plugin jobs must be queued."},
        InvalidRecordCase{"Finished", [](PluginJobRecord& j) { j.status = PluginJobStatus::succeeded; },
                          u"New plugin jobs must be queued."},
        InvalidRecordCase{"NegativeAttempt", [](PluginJobRecord& j) { j.attempt = -1; },
                          u"A plugin job attempt cannot be negative."},
        InvalidRecordCase{"Started", [](PluginJobRecord& j) { j.startedAt = 1; },
                          u"A new queued plugin job cannot already have execution timestamps."},
        InvalidRecordCase{"FinishedAt", [](PluginJobRecord& j) { j.finishedAt = 0; },
                          u"A new queued plugin job cannot already have execution timestamps."}),
    [](const auto& row) { return row.param.name; });

TEST_F(PluginJobStoreTest, MarkRunningStartsAQueuedJobOnly) {
    PluginJobRecord queued = newJob(u"J"_qs, u"K"_qs);
    // Gives the queued job a message so that its removal at the start can be seen.
    queued.message = u"earlier"_qs;
    store->enqueueOnce(queued);
    // Starting raises the attempt from 0 to 1, sets the start and update times to the given
    // instant and leaves the creation time alone.
    const PluginJobRecord running = store->markRunning(u"J"_qs, std::nullopt, 150.25);
    EXPECT_EQ(running.status, PluginJobStatus::running);
    EXPECT_EQ(running.runID, u"R-J"_qs) << "no run id given: the stored one stays";
    EXPECT_EQ(running.attempt, 1);
    EXPECT_EQ(running.startedAt, 150.25);
    EXPECT_EQ(running.updatedAt, 150.25);
    EXPECT_FALSE(running.finishedAt);
    EXPECT_FALSE(running.message);
    EXPECT_EQ(running.createdAt, 100);

    // A second start is refused even with a new run id, so two workers cannot both take the same
    // job.
    EXPECT_EQ(errorOf([&] { store->markRunning(u"J"_qs, u"R2"_qs, 160); }),
              u"Plugin job J cannot move from running to running."_qs);
    EXPECT_EQ(errorOf([&] { store->markRunning(u"X"_qs, std::nullopt, 160); }),
              u"Plugin job X was not found."_qs);

    store->enqueueOnce(newJob(u"J2"_qs, u"K2"_qs));
    // A run id that is given replaces the stored R-J2.
    EXPECT_EQ(store->markRunning(u"J2"_qs, u"R-new"_qs, 170).runID, u"R-new"_qs);
}

TEST_F(PluginJobStoreTest, FinishNeedsATerminalStatusAndHappensOnce) {
    // The id does not exist either, yet the complaint is about the status: that check comes before
    // the job is looked up.
    for (const PluginJobStatus status : {PluginJobStatus::queued, PluginJobStatus::running})
        EXPECT_EQ(errorOf([&] { store->finish(u"missing"_qs, status, std::nullopt, {}, 1); }),
                  u"A finished plugin job needs a terminal status."_qs);
    EXPECT_EQ(errorOf([&] { store->finish(u"missing"_qs, PluginJobStatus::failed, std::nullopt, {}, 1); }),
              u"Plugin job missing was not found."_qs);

    store->enqueueOnce(newJob(u"J"_qs, u"K"_qs));
    store->markRunning(u"J"_qs, std::nullopt, 110);
    // A run id given at the end replaces the stored one, just as it does at the start.
    const PluginJobRecord failed =
        store->finish(u"J"_qs, PluginJobStatus::failed, u"R9"_qs, u"boom"_qs, 130.5);
    EXPECT_EQ(failed.status, PluginJobStatus::failed);
    EXPECT_EQ(failed.runID, u"R9"_qs);
    EXPECT_EQ(failed.message, u"boom"_qs);
    EXPECT_EQ(failed.finishedAt, 130.5);
    EXPECT_EQ(failed.updatedAt, 130.5);
    EXPECT_EQ(failed.startedAt, 110) << "start time and attempt stay";
    EXPECT_EQ(failed.attempt, 1);
    // Repeating the same terminal status is refused too, so callers cannot treat finish as
    // repeatable.
    EXPECT_EQ(errorOf([&] { store->finish(u"J"_qs, PluginJobStatus::failed, std::nullopt, {}, 140); }),
              u"Plugin job J cannot move from failed to failed."_qs);

    store->enqueueOnce(newJob(u"M"_qs, u"KM"_qs));
    plant(u"UPDATE plugin_jobs SET message = 'old' WHERE id = 'M'"_qs);
    // The job was never started: a queued job may be settled as skipped directly, and it keeps the
    // run id it was queued with.
    const PluginJobRecord skipped = store->finish(u"M"_qs, PluginJobStatus::skipped, std::nullopt, {}, 150);
    EXPECT_FALSE(skipped.message) << "finishing without a message clears the earlier one";
    EXPECT_EQ(skipped.runID, u"R-M"_qs);
}

// The state machine, row by row: from each status, whether each status can be reached through the
// ledger's operations ('x' allowed, '.' refused). Columns and rows in case order: queued, running,
// succeeded, failed, timed-out, cancelled, skipped, interrupted, blocked.
TEST_F(PluginJobStoreTest, TransitionTableOfNineByNineStatuses) {
    // expected[from][to] is read by the positions in allPluginJobStatuses, so reordering that list
    // shifts the meaning of these strings. For example, expected[0][5] is 'x', as a queued job may
    // be cancelled, and expected[0][2] is '.', as it cannot succeed without running. Terminal rows
    // have no way out.
    const char* const expected[9] = {
        ".x...xxxx", // queued: it starts, or is settled without running
        "..xxxxxxx", // running
        ".........", ".........", ".........", ".........", ".........", ".........", ".........",
    };
    int n = 0;
    for (qsizetype from = 0; from < 9; ++from) {
        for (qsizetype to = 0; to < 9; ++to) {
            const PluginJobStatus fromStatus = allPluginJobStatuses[static_cast<size_t>(from)];
            const PluginJobStatus toStatus = allPluginJobStatuses[static_cast<size_t>(to)];
            // Each of the 81 pairs gets a new job whose id doubles as its dedupe key, so no pair
            // inherits a state or hits an old key.
            const QString id = u"J"_qs + QString::number(++n);
            store->enqueueOnce(newJob(id, id));
            // Brings the job to its starting status by permitted moves: each status but queued is
            // reached by starting, and the terminal ones by finishing after that.
            if (fromStatus != PluginJobStatus::queued)
                store->markRunning(id, std::nullopt, 200);
            if (isTerminal(fromStatus))
                store->finish(id, fromStatus, std::nullopt, u"first"_qs, 300);
            const PluginJobRecord before = *store->job(id);
            ASSERT_EQ(before.status, fromStatus);

            bool moved = false;
            QString error;
            try {
                if (toStatus == PluginJobStatus::running)
                    store->markRunning(id, std::nullopt, 400);
                else if (toStatus == PluginJobStatus::queued)
                    store->enqueueOnce(newJob(u"again-"_qs + id, id)); // the only way back would be a new job
                else
                    store->finish(id, toStatus, std::nullopt, {}, 400);
                // The status alone is not enough. For queued to queued, enqueueOnce returns the
                // existing job without an error and the status matches, but the unchanged record
                // shows that nothing moved.
                moved = store->job(id)->status == toStatus && *store->job(id) != before;
            } catch (const PluginJobStoreError& refused) {
                error = refused.description();
            }
            const char want = expected[from][to];
            EXPECT_EQ(moved, want == 'x') << rawValue(fromStatus).toStdString() << " -> "
                                          << rawValue(toStatus).toStdString() << ": " << error.toStdString();
            // The free function must give the same answer as the store's behaviour, as callers may
            // ask it before they try.
            EXPECT_EQ(isAllowedTransition(fromStatus, toStatus), want == 'x');
            if (!moved) {
                EXPECT_EQ(*store->job(id), before) << "a refused move changes nothing";
            }
            // Attempts to go back to queued end without an error, so the message is compared just
            // for terminal targets.
            if (!moved && isTerminal(toStatus)) {
                EXPECT_EQ(error, u"Plugin job "_qs + id + u" cannot move from "_qs + rawValue(fromStatus) +
                                     u" to "_qs + rawValue(toStatus) + u"."_qs);
            }
        }
    }
}

TEST_F(PluginJobStoreTest, RecentJobsAreNewestFirstAndCappedAtAThousand) {
    EXPECT_TRUE(store->recentJobs(0).isEmpty());
    // SQLite takes a negative LIMIT to mean no limit, so a count handed straight to the query
    // would return the table instead of nothing.
    EXPECT_TRUE(store->recentJobs(-3).isEmpty());
    // The first 1000 rows are created at 5 and updated at 9, the last five created at 7 and
    // updated at 8. Sorting by creation time would put those five first, while sorting by update
    // time puts them last. Four-digit ids make text order match number order.
    store->database().write([](SqliteTransaction& transaction) {
        for (int i = 0; i < 1005; ++i)
            transaction.execute(
                "INSERT INTO plugin_jobs (id, plugin_id, command_id, trigger_event, status, scheduled_for,\n"
                "    dedupe_key, created_at, updated_at) VALUES (?, 'p', 'c', 'scheduled', 'queued', 0, ?, "
                "?, ?)",
                {QString::asprintf("J%04d", i), QString::asprintf("K%04d", i), i < 1000 ? 5.0 : 7.0,
                 i < 1000 ? 9.0 : 8.0});
    });
    EXPECT_EQ(store->recentJobs(5000).size(), 1000);
    const QList<PluginJobRecord> newest = store->recentJobs(3);
    ASSERT_EQ(newest.size(), 3);
    // Equal update and creation times come in descending id order; the later updates come first.
    EXPECT_EQ(newest[0].id, u"J0999"_qs);
    EXPECT_EQ(newest[1].id, u"J0998"_qs);
    // Asks for one more than the cap. Ids run down from J0999, so the thousandth row is J0000.
    const QList<PluginJobRecord> capped = store->recentJobs(1001);
    EXPECT_EQ(capped.last().id, u"J0000"_qs) << "the five updated earlier fall outside the thousand";
}

TEST_F(PluginJobStoreTest, RecoveryMarksOpenJobsInterruptedOldestFirst) {
    // An empty ledger gives an empty list, not an error.
    EXPECT_TRUE(store->recoverInterrupted(500, u"gone"_qs).isEmpty());

    store->enqueueOnce(newJob(u"B-late"_qs, u"K1"_qs, 120));
    // Queued after B-late but created before it, so the expected order cannot come from the order
    // of insertion.
    store->enqueueOnce(newJob(u"A-early"_qs, u"K2"_qs, 110));
    store->enqueueOnce(newJob(u"C-done"_qs, u"K3"_qs, 100));
    store->markRunning(u"B-late"_qs, u"run-b"_qs, 130);
    // This job is the oldest of the three but gets finished, so recovery must leave it out of the
    // result and untouched.
    store->markRunning(u"C-done"_qs, std::nullopt, 131);
    const PluginJobRecord done =
        store->finish(u"C-done"_qs, PluginJobStatus::succeeded, std::nullopt, {}, 132);

    const QList<PluginJobRecord> recovered = store->recoverInterrupted(600.5, u"Interrupted."_qs);
    // The job that was still queued is interrupted as well as the running one; neither is picked
    // up again after a restart.
    ASSERT_EQ(recovered.size(), 2);
    EXPECT_EQ(recovered[0].id, u"A-early"_qs);
    EXPECT_EQ(recovered[1].id, u"B-late"_qs);
    for (const PluginJobRecord& job : recovered) {
        EXPECT_EQ(job.status, PluginJobStatus::interrupted);
        EXPECT_EQ(job.message, u"Interrupted."_qs);
        EXPECT_EQ(job.finishedAt, 600.5);
        EXPECT_EQ(job.updatedAt, 600.5);
    }
    // Recovery keeps what is known of the run: its start, run id and attempt. The job that never
    // began still has no start time.
    EXPECT_EQ(recovered[1].startedAt, 130);
    EXPECT_EQ(recovered[1].runID, u"run-b"_qs);
    EXPECT_EQ(recovered[1].attempt, 1);
    EXPECT_FALSE(recovered[0].startedAt);
    EXPECT_EQ(store->job(u"C-done"_qs), done);

    const QList<PluginJobRecord> before = store->recentJobs(10);
    // Running recovery again is harmless, because interrupted is terminal. A rewrite would show as
    // an update time of 700.
    EXPECT_TRUE(store->recoverInterrupted(700, u"again"_qs).isEmpty());
    EXPECT_EQ(store->recentJobs(10), before) << "nothing open: nothing written";
}

struct StoredValueCase {
    const char* name;
    // Has no WHERE clause, as the ledger holds a single row when it is applied.
    const char16_t* update;
    const char16_t* message;
};
inline void PrintTo(const StoredValueCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredValueTest : public PluginJobStoreTest, public ::testing::WithParamInterface<StoredValueCase> {};

// Rows another program wrote: every read that meets them fails with the column and the value, and
// the process goes on.
TEST_P(StoredValueTest, IsReportedByEveryReadThatMeetsIt) {
    store->enqueueOnce(newJob(u"J"_qs, u"K"_qs));
    plant(QString::fromUtf16(GetParam().update));
    const QString message = QString::fromUtf16(GetParam().message);
    EXPECT_EQ(errorOf([&] { store->job(u"J"_qs); }), message);
    EXPECT_EQ(errorOf([&] { store->jobForDedupeKey(u"K"_qs); }), message);
    EXPECT_EQ(errorOf([&] { store->recentJobs(100); }), message);
    // The stored row is read and checked before it is changed, so a start fails in the same way as
    // a plain read.
    EXPECT_EQ(errorOf([&] { store->markRunning(u"J"_qs, std::nullopt, 1); }), message);
}

// SQLite keeps values that do not fit a column's declared type: 'soon' stays text in a DOUBLE
// column and 1.5 stays a real number in an INTEGER one. The reader therefore has to check the type
// of each value. A blob is described by its size, here two bytes, not by its content.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValueTest,
    ::testing::Values(StoredValueCase{"UnknownStatus", u"UPDATE plugin_jobs SET status = 'paused'",
                                      u"Plugin job data contains an invalid status value: paused."},
                      StoredValueCase{"UnknownTrigger", u"UPDATE plugin_jobs SET trigger_event = 'nightly'",
                                      u"Plugin job data contains an invalid trigger value: nightly."},
                      StoredValueCase{"TextDate", u"UPDATE plugin_jobs SET scheduled_for = 'soon'",
                                      u"Plugin job data contains an invalid scheduled_for value: soon."},
                      StoredValueCase{"RealAttempt", u"UPDATE plugin_jobs SET attempt = 1.5",
                                      u"Plugin job data contains an invalid attempt value: 1.5."},
                      StoredValueCase{
                          "BlobPlugin", u"UPDATE plugin_jobs SET plugin_id = x'7000'",
                          u"Plugin job data contains an invalid plugin_id value: a 2-byte blob."}),
    [](const auto& row) { return row.param.name; });

// Every change is one transaction: with the Nth write to the file failing, for every N, an operation
// either happens whole or leaves the ledger as it was, as a fresh connection reads it.
TEST(PluginJobStoreFaults, AFailedWriteLeavesTheLedgerAsItWas) {
    testing::FailingSqliteWrites::install();
    using Operation = std::function<void(PluginJobStore&)>;
    // The steps build on each other. When the write for enqueuing A fails, the later start of A
    // fails too because the job is not found, and both count as failed operations. The times 1 to
    // 8 follow the order of the steps.
    const std::vector<Operation> scenario = {
        [](PluginJobStore& s) { s.enqueueOnce(newJob(u"A"_qs, u"KA"_qs, 1)); },
        [](PluginJobStore& s) { s.enqueueOnce(newJob(u"B"_qs, u"KB"_qs, 2)); },
        [](PluginJobStore& s) { s.markRunning(u"A"_qs, u"RA"_qs, 3); },
        [](PluginJobStore& s) { s.enqueueOnce(newJob(u"C"_qs, u"KC"_qs, 4)); },
        [](PluginJobStore& s) { s.finish(u"A"_qs, PluginJobStatus::succeeded, std::nullopt, {}, 5); },
        [](PluginJobStore& s) { s.finish(u"B"_qs, PluginJobStatus::skipped, u"RB"_qs, u"busy"_qs, 6); },
        [](PluginJobStore& s) { s.markRunning(u"C"_qs, std::nullopt, 7); },
        [](PluginJobStore& s) { s.recoverInterrupted(8, u"gone"_qs); },
    };
    const auto rows = [](PluginJobStore& s) {
        // Keyed by id, so the comparison does not depend on the order in which the jobs are
        // listed.
        std::map<QString, PluginJobRecord> byID;
        for (const PluginJobRecord& job : s.recentJobs(100))
            byID[job.id] = job;
        return byID;
    };
    // The first round fails a single write, so later steps can succeed; the second fails that
    // write and those after it, as a full disk would.
    for (const bool persistent : {false, true}) {
        int failAt = 1;
        for (;; ++failAt) {
            // Each position starts with a new folder, so nothing is left over from the previous
            // failure.
            QTemporaryDir home;
            const QString path = home.filePath(PluginJobStore::fileName);
            // Armed before the ledger is opened, so the writes of the migration are counted and
            // can fail too.
            testing::FailingSqliteWrites::arm("automation-jobs.sqlite", failAt, persistent);
            std::map<QString, PluginJobRecord> expected;
            int failedOperations = 0;
            try {
                PluginJobStore store(path);
                for (const Operation& operation : scenario) {
                    try {
                        operation(store);
                        // Updated only after an operation has returned. After a failed one it
                        // still holds the earlier rows, which is what the file must show.
                        expected = rows(store);
                    } catch (const Error&) {
                        ++failedOperations;
                    }
                }
            } catch (const Error&) {
                ++failedOperations; // the ledger could not be opened
            }
            const int failures = testing::FailingSqliteWrites::failures();
            // Writes have to work again before the ledger is reopened below, since opening may
            // have to run the migration.
            testing::FailingSqliteWrites::disarm();
            // The loop has no fixed end: it stops at the first position that no write reaches,
            // which means the scenario ran through undisturbed.
            if (failures == 0)
                break; // the scenario no longer reaches the Nth write
            try {
                // A new connection reads the file itself, so nothing the failed store held in
                // memory can hide a half-written change.
                PluginJobStore reopened(path);
                EXPECT_EQ(rows(reopened), expected)
                    << "write " << failAt << (persistent ? " onwards" : "") << " failed, " << failedOperations
                    << " operations failed";
            } catch (const Error& error) {
                // The migration itself could not be written: there is no ledger, and nothing was lost.
                EXPECT_TRUE(expected.empty()) << error.description().toStdString();
            }
        }
        // failAt is now one more than the number of writes in an undisturbed run. Being above 8
        // means at least eight writes took place, so the loop cannot have ended early without
        // testing anything.
        EXPECT_GT(failAt, static_cast<int>(scenario.size())) << "every operation writes";
    }
}

} // namespace
} // namespace tavrine
