#pragma once

#include "core/plugins/PluginJobRecord.h"
#include "core/plugins/PluginJobStatus.h"
#include "core/plugins/PluginJobStoreError.h"
#include "core/store/SqliteDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace tavrine {

// The automation job ledger: one durable job per automation occurrence, in the table plugin_jobs of
// its own SQLite file. A dedupe key names the occurrence, and the ledger never holds two jobs for
// one key, not even after the first has finished, so an occurrence is never run twice. Each job
// moves through the state machine of isAllowedTransition: queued, running, one terminal status.
// Jobs an earlier process left queued or running are marked interrupted by recoverInterrupted().
// Rows are never deleted.
//
// Every operation is synchronous and may throw PluginJobStoreError or the database layer's
// SqliteError. Each change is one write transaction (BEGIN IMMEDIATE) that reads, checks, updates
// and reads back, so a failure anywhere leaves the ledger as it was.
class PluginJobStore {
public:
    static inline const QString fileName = u"automation-jobs.sqlite"_qs;
    static inline const QString migrationName = u"plugin-job-ledger-v1"_qs;
    // recentJobs() never returns more.
    static constexpr qsizetype maximumRecentJobs = 1000;

    // Creates the folder and the file when missing, then applies the migration. Throws IoError when
    // the folder cannot be made, SqliteError when the file cannot be opened or migrated.
    explicit PluginJobStore(const QString& databasePath);
    // Takes an open connection and migrates it.
    explicit PluginJobStore(std::unique_ptr<SqliteDatabase> database);
    // A ledger of its own on a fresh database in a private temporary folder, removed with the store
    // (the database layer keeps a WAL journal, which needs a file).
    static std::unique_ptr<PluginJobStore> inMemory();
    ~PluginJobStore();
    PluginJobStore(const PluginJobStore&) = delete;
    PluginJobStore& operator=(const PluginJobStore&) = delete;

    SqliteDatabase& database() { return *database_; }

    // Stores a new queued job unless the ledger holds one under its dedupe key; returns the job
    // stored under that key: the new one, or the earlier one unchanged (callers compare ids). A new
    // record must have non-blank identifiers and dedupe key, status queued, a non-negative attempt
    // and no start or finish time. An id taken under another key fails on the primary key.
    PluginJobRecord enqueueOnce(const PluginJobRecord& record);
    // queued -> running: attempt + 1, started and updated at `startedAt`, finish time and message
    // cleared; the run id replaced when one is given.
    PluginJobRecord markRunning(const QString& id, const std::optional<QString>& runID, Timestamp startedAt);
    // -> a terminal status (queued jobs only to skipped, interrupted, blocked or cancelled):
    // finished and updated at `finishedAt`, the message replaced (cleared when none is given), the
    // run id replaced when one is given.
    PluginJobRecord finish(const QString& id, PluginJobStatus status, const std::optional<QString>& runID,
                           const std::optional<QString>& message, Timestamp finishedAt);

    std::optional<PluginJobRecord> job(const QString& id);
    std::optional<PluginJobRecord> jobForDedupeKey(const QString& dedupeKey);
    // The newest jobs first (by update time, then creation time, then id), at most `limit` and never
    // more than maximumRecentJobs; one row that cannot be read fails the call.
    QList<PluginJobRecord> recentJobs(qsizetype limit);
    // Marks every queued or running job interrupted at `at` with `message` (start time, run id and
    // attempt kept) and returns them, oldest first. With none, nothing is written.
    QList<PluginJobRecord> recoverInterrupted(Timestamp at, const QString& message);

    // The schema, as the migration writes it.
    static QString createTableSql();
    static QStringList createIndexSql();

private:
    void migrate();

    // Declared first: the folder of inMemory() goes after the database in it.
    std::unique_ptr<QTemporaryDir> temporaryFolder_;
    std::unique_ptr<SqliteDatabase> database_;
};

} // namespace tavrine
