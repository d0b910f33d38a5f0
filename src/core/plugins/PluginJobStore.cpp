/*
 * Keeps the automation job ledger in one SQLite table and moves jobs through their statuses.
 * Opening a store runs the migration first, so later calls can count on the table. Changes run in
 * a write transaction that reads the job, checks the move against isAllowedTransition(), updates
 * the row and reads it back, so callers get what was stored. Rows become records through
 * type-strict column readers that throw on a value they can't accept. Times are supplied by the
 * caller; the clock is not read here.
 */
#include "core/plugins/PluginJobStore.h"

#include "core/store/SqliteMigrator.h"
#include "core/store/TemporaryFolder.h"
#include "core/text/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tavrine {
namespace {

// Values are bound by position, so this column list, the placeholders and arguments() must change
// together. Only a repeated dedupe_key is passed over silently; a repeated id with a new key still
// fails on the primary key.
constexpr std::string_view insertSql = "INSERT INTO plugin_jobs (id, automation_id, plugin_id, command_id, "
                                       "trigger_event, trigger_id, event_id,\n"
                                       "    run_id, status, scheduled_for, attempt, dedupe_key, created_at, "
                                       "updated_at, started_at, finished_at,\n"
                                       "    message)\n"
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                                       "ON CONFLICT(dedupe_key) DO NOTHING";
constexpr std::string_view selectByIDSql = "SELECT * FROM plugin_jobs WHERE id = ?";
constexpr std::string_view selectByDedupeKeySql = "SELECT * FROM plugin_jobs WHERE dedupe_key = ?";
// coalesce keeps the stored run_id when the caller passes none. The attempt is counted in SQL from
// the stored value, so 0 becomes 1.
constexpr std::string_view markRunningSql =
    "UPDATE plugin_jobs SET status = ?, run_id = coalesce(?, run_id), attempt = attempt + 1,\n"
    "    started_at = ?, finished_at = NULL, updated_at = ?, message = NULL\n"
    "WHERE id = ?";
// A missing run id keeps the stored one, but the message is always replaced, so passing none
// clears it.
constexpr std::string_view finishSql =
    "UPDATE plugin_jobs SET status = ?, run_id = coalesce(?, run_id), finished_at = ?, updated_at = ?,\n"
    "    message = ?\n"
    "WHERE id = ?";
// The id is unique and comes last, which fixes the order of jobs whose two times are equal.
constexpr std::string_view recentSql =
    "SELECT * FROM plugin_jobs ORDER BY updated_at DESC, created_at DESC, id DESC LIMIT ?";
constexpr std::string_view openJobsSql =
    "SELECT id FROM plugin_jobs WHERE status IN (?, ?) ORDER BY created_at, id";
constexpr std::string_view recoverSql = "UPDATE plugin_jobs\n"
                                        "SET status = ?, finished_at = ?, updated_at = ?, message = ?\n"
                                        "WHERE status IN (?, ?)";

// A raw value list for a CHECK constraint: 'a', 'b', 'c'.
template <typename Cases> QString quotedList(const Cases& cases) {
    // rawValue() is picked by the element type, so one template serves both triggers and statuses,
    // in array order. Nothing is escaped: a raw value must not contain an apostrophe.
    QStringList quoted;
    for (const auto value : cases)
        quoted.append(u'\'' + rawValue(value) + u'\'');
    return quoted.join(u", "_qs);
}

SqliteValue optionalReal(const std::optional<Timestamp>& value) {
    return value ? SqliteValue(*value) : SqliteValue();
}

// The seventeen column values of a record, in column order.
SqliteArguments arguments(const PluginJobRecord& record) {
    return {record.id,
            record.automationID,
            record.pluginID,
            record.commandID,
            rawValue(record.trigger),
            record.triggerID,
            record.eventID,
            record.runID,
            rawValue(record.status),
            record.scheduledFor,
            record.attempt,
            record.dedupeKey,
            record.createdAt,
            record.updatedAt,
            optionalReal(record.startedAt),
            optionalReal(record.finishedAt),
            record.message};
}

// Runs before the write transaction opens, so a refused record never reaches the database. Checks
// go in order and the first failure throws; a record with a blank id and a wrong status reports
// only the id.
void validateForEnqueue(const PluginJobRecord& record) {
    const std::pair<const QString*, const char16_t*> identifiers[] = {
        {&record.id, u"job identifier"},
        {&record.pluginID, u"plugin identifier"},
        {&record.commandID, u"command identifier"},
        {&record.dedupeKey, u"dedupe key"},
    };
    for (const auto& [value, label] : identifiers)
        if (text::isBlank(*value))
            throw PluginJobStoreError::invalidRecord(u"The "_qs + QString::fromUtf16(label) +
                                                     u" cannot be empty."_qs);
    if (record.status != PluginJobStatus::queued)
        throw PluginJobStoreError::invalidRecord(u"New plugin jobs must be queued."_qs);
    if (record.attempt < 0)
        throw PluginJobStoreError::invalidRecord(u"A plugin job attempt cannot be negative."_qs);
    if (record.startedAt || record.finishedAt)
        throw PluginJobStoreError::invalidRecord(
            u"A new queued plugin job cannot already have execution timestamps."_qs);
}

// ---- decoding ------------------------------------------------------------------------------------------

// A stored value as the error message shows it.
QString storedText(const SqliteValue& value) {
    switch (value.type()) {
    case SqliteValue::Type::null:
        return u"NULL"_qs;
    case SqliteValue::Type::integer:
        return QString::number(value.toInt64());
    case SqliteValue::Type::real:
        // Seventeen significant digits are enough to tell any two doubles apart, so the message
        // shows the exact stored number.
        return QString::number(value.toDouble(), 'g', 17);
    case SqliteValue::Type::text:
        return value.toText();
    case SqliteValue::Type::blob:
        return u"a "_qs + QString::number(value.toBlob().size()) + u"-byte blob"_qs;
    }
    return {};
}

// Type-strict column reads: anything else than the column's type (only possible when another
// program changed the file) is reported with the column's name and the stored value.
QString columnText(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = row.value(column);
    if (value.type() != SqliteValue::Type::text)
        throw PluginJobStoreError::invalidStoredValue(column, storedText(value));
    return value.toText();
}

std::optional<QString> optionalColumnText(const SqliteRow& row, const QString& column) {
    // Only NULL counts as absent. A value of the wrong type still throws, through the strict
    // reader.
    if (row.value(column).isNull())
        return std::nullopt;
    return columnText(row, column);
}

Timestamp columnReal(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = row.value(column);
    if (value.type() != SqliteValue::Type::real && value.type() != SqliteValue::Type::integer)
        throw PluginJobStoreError::invalidStoredValue(column, storedText(value));
    return value.toDouble();
}

std::optional<Timestamp> optionalColumnReal(const SqliteRow& row, const QString& column) {
    if (row.value(column).isNull())
        return std::nullopt;
    return columnReal(row, column);
}

qint64 columnInteger(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = row.value(column);
    // No conversion here: a real such as 1.5 is reported instead of being cut to 1.
    if (value.type() != SqliteValue::Type::integer)
        throw PluginJobStoreError::invalidStoredValue(column, storedText(value));
    return value.toInt64();
}

// Columns are looked up by name, so the order that SELECT * returns them in does not matter. The
// first bad column throws, and no half-filled record gets out.
PluginJobRecord decode(const SqliteRow& row) {
    PluginJobRecord record;
    record.id = columnText(row, u"id"_qs);
    record.automationID = optionalColumnText(row, u"automation_id"_qs);
    record.pluginID = columnText(row, u"plugin_id"_qs);
    record.commandID = columnText(row, u"command_id"_qs);
    const QString trigger = columnText(row, u"trigger_event"_qs);
    const std::optional<PluginTriggerEvent> event = pluginTriggerEventFromRaw(trigger);
    if (!event)
        throw PluginJobStoreError::invalidStoredValue(u"trigger"_qs, trigger);
    record.trigger = *event;
    record.triggerID = optionalColumnText(row, u"trigger_id"_qs);
    record.eventID = optionalColumnText(row, u"event_id"_qs);
    record.runID = optionalColumnText(row, u"run_id"_qs);
    const QString status = columnText(row, u"status"_qs);
    const std::optional<PluginJobStatus> jobStatus = pluginJobStatusFromRaw(status);
    if (!jobStatus)
        throw PluginJobStoreError::invalidStoredValue(u"status"_qs, status);
    record.status = *jobStatus;
    record.scheduledFor = columnReal(row, u"scheduled_for"_qs);
    record.attempt = columnInteger(row, u"attempt"_qs);
    record.dedupeKey = columnText(row, u"dedupe_key"_qs);
    record.createdAt = columnReal(row, u"created_at"_qs);
    record.updatedAt = columnReal(row, u"updated_at"_qs);
    record.startedAt = optionalColumnReal(row, u"started_at"_qs);
    record.finishedAt = optionalColumnReal(row, u"finished_at"_qs);
    record.message = optionalColumnText(row, u"message"_qs);
    return record;
}

// Both queries that use this filter on a unique column, so at most one row can match. No row gives
// none, whereas a row that can't be decoded throws.
std::optional<PluginJobRecord> fetchOne(SqliteTransaction& transaction, std::string_view sql,
                                        const QString& key) {
    const std::optional<SqliteRow> row = transaction.fetchOne(sql, {key});
    if (!row)
        return std::nullopt;
    return decode(*row);
}

// Serves both as the existence check before an update and as the read-back after it.
PluginJobRecord fetchExisting(SqliteTransaction& transaction, const QString& id) {
    std::optional<PluginJobRecord> job = fetchOne(transaction, selectByIDSql, id);
    if (!job)
        throw PluginJobStoreError::jobNotFound(id);
    return std::move(*job);
}

std::unique_ptr<SqliteDatabase> openInFolder(const QString& databasePath) {
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // before the database is opened. mkpath also succeeds when it is already there.
    const QString folder = QFileInfo(databasePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw IoError(u"Could not create the folder "_qs + folder + u"."_qs);
    return std::make_unique<SqliteDatabase>(databasePath);
}

const SqliteMigrator& migrator() {
    // Built on the first call and shared by every store in the process; C++ makes the
    // initialisation of a local static safe across threads.
    static const SqliteMigrator instance = [] {
        SqliteMigrator built;
        built.registerMigration(PluginJobStore::migrationName, [](SqliteTransaction& transaction) {
            // The table comes first because the indexes refer to it.
            transaction.execute(PluginJobStore::createTableSql().toStdString());
            for (const QString& index : PluginJobStore::createIndexSql())
                transaction.execute(index.toStdString());
        });
        return built;
    }();
    return instance;
}

} // namespace

// The CHECK lists are generated from the enum arrays when the table is created. A table that
// already exists keeps its old lists, so a status added to the enum later would be refused there
// until a migration rebuilds the table. UNIQUE on dedupe_key is also what the insert's ON CONFLICT
// clause needs to be valid.
QString PluginJobStore::createTableSql() {
    const QStringList columns = {
        u"id TEXT PRIMARY KEY NOT NULL CHECK (length(id) > 0)"_qs,
        u"automation_id TEXT"_qs,
        u"plugin_id TEXT NOT NULL CHECK (length(plugin_id) > 0)"_qs,
        u"command_id TEXT NOT NULL CHECK (length(command_id) > 0)"_qs,
        u"trigger_event TEXT NOT NULL CHECK (trigger_event IN ("_qs + quotedList(allPluginTriggerEvents) +
            u"))"_qs,
        u"trigger_id TEXT"_qs,
        u"event_id TEXT"_qs,
        u"run_id TEXT"_qs,
        u"status TEXT NOT NULL CHECK (status IN ("_qs + quotedList(allPluginJobStatuses) + u"))"_qs,
        u"scheduled_for DOUBLE NOT NULL"_qs,
        u"attempt INTEGER NOT NULL DEFAULT 0 CHECK (attempt >= 0)"_qs,
        u"dedupe_key TEXT NOT NULL UNIQUE CHECK (length(dedupe_key) > 0)"_qs,
        u"created_at DOUBLE NOT NULL"_qs,
        u"updated_at DOUBLE NOT NULL"_qs,
        u"started_at DOUBLE"_qs,
        u"finished_at DOUBLE"_qs,
        u"message TEXT"_qs,
    };
    return u"CREATE TABLE plugin_jobs (\n    "_qs + columns.join(u",\n    "_qs) + u"\n)"_qs;
}

// The recent index follows the first two sort columns of the recent-jobs query, and the status
// index can find queued and running jobs without a full scan.
QStringList PluginJobStore::createIndexSql() {
    return {
        u"CREATE INDEX plugin_jobs_status_schedule ON plugin_jobs(status, scheduled_for)"_qs,
        u"CREATE INDEX plugin_jobs_plugin_status ON plugin_jobs(plugin_id, status)"_qs,
        u"CREATE INDEX plugin_jobs_automation ON plugin_jobs(automation_id, scheduled_for)"_qs,
        u"CREATE INDEX plugin_jobs_recent ON plugin_jobs(updated_at DESC, created_at DESC)"_qs,
    };
}

PluginJobStore::PluginJobStore(const QString& databasePath)
    : database_(openInFolder(databasePath)) {
    migrate();
}

// Takes ownership of an open database and brings it up to the same schema as the path constructor
// does.
PluginJobStore::PluginJobStore(std::unique_ptr<SqliteDatabase> database)
    : database_(std::move(database)) {
    migrate();
}

// The ledger is a real file in a temporary folder, not an SQLite memory database. The folder is
// handed to the store afterwards, because it must outlive this function for as long as the
// database is in use.
std::unique_ptr<PluginJobStore> PluginJobStore::inMemory() {
    auto folder = makeTemporaryFolder(u"a plugin job ledger"_qs);
    auto store = std::make_unique<PluginJobStore>(folder->filePath(fileName));
    store->temporaryFolder_ = std::move(folder);
    return store;
}

PluginJobStore::~PluginJobStore() = default;

void PluginJobStore::migrate() {
    migrator().migrate(*database_);
}

// The result may be an older job than the one passed in. If a finished job A already holds the
// key, enqueuing B inserts nothing and returns A with its own id and terminal status; comparing
// ids tells the two cases apart. Insert and lookup share one write transaction, so no other writer
// can come between them.
PluginJobRecord PluginJobStore::enqueueOnce(const PluginJobRecord& record) {
    validateForEnqueue(record);
    return database_->write([&](SqliteTransaction& transaction) {
        transaction.execute(insertSql, arguments(record));
        std::optional<PluginJobRecord> stored = fetchOne(transaction, selectByDedupeKeySql, record.dedupeKey);
        if (!stored)
            throw PluginJobStoreError::invalidRecord(u"The plugin job could not be enqueued."_qs);
        return std::move(*stored);
    });
}

// Only a queued job may start, and nothing returns to queued, so a second call for the same job
// throws instead of counting another attempt.
PluginJobRecord PluginJobStore::markRunning(const QString& id, const std::optional<QString>& runID,
                                            Timestamp startedAt) {
    return database_->write([&](SqliteTransaction& transaction) {
        const PluginJobRecord job = fetchExisting(transaction, id);
        if (!isAllowedTransition(job.status, PluginJobStatus::running))
            throw PluginJobStoreError::invalidTransition(id, job.status, PluginJobStatus::running);
        // startedAt is bound twice, for started_at and then for updated_at.
        transaction.execute(markRunningSql,
                            {rawValue(PluginJobStatus::running), runID, startedAt, startedAt, id});
        // Reading the row again picks up the attempt and run id that SQL worked out.
        return fetchExisting(transaction, id);
    });
}

PluginJobRecord PluginJobStore::finish(const QString& id, PluginJobStatus status,
                                       const std::optional<QString>& runID,
                                       const std::optional<QString>& message, Timestamp finishedAt) {
    // Queued and running are refused before any transaction opens. The stored status is checked
    // separately below: succeeded is terminal, yet finishing a job that is still queued as
    // succeeded throws, because it never ran.
    if (!isTerminal(status))
        throw PluginJobStoreError::invalidRecord(u"A finished plugin job needs a terminal status."_qs);
    return database_->write([&](SqliteTransaction& transaction) {
        const PluginJobRecord job = fetchExisting(transaction, id);
        if (!isAllowedTransition(job.status, status))
            throw PluginJobStoreError::invalidTransition(id, job.status, status);
        transaction.execute(finishSql, {rawValue(status), runID, finishedAt, finishedAt, message, id});
        return fetchExisting(transaction, id);
    });
}

std::optional<PluginJobRecord> PluginJobStore::job(const QString& id) {
    return database_->read(
        [&](SqliteTransaction& transaction) { return fetchOne(transaction, selectByIDSql, id); });
}

std::optional<PluginJobRecord> PluginJobStore::jobForDedupeKey(const QString& dedupeKey) {
    return database_->read([&](SqliteTransaction& transaction) {
        return fetchOne(transaction, selectByDedupeKeySql, dedupeKey);
    });
}

QList<PluginJobRecord> PluginJobStore::recentJobs(qsizetype limit) {
    // SQLite treats a negative LIMIT as no limit, so such a value must not reach the query. Larger
    // requests are cut to maximumRecentJobs.
    if (limit <= 0)
        return {};
    return database_->read([&](SqliteTransaction& transaction) {
        const std::vector<SqliteRow> rows =
            transaction.fetchAll(recentSql, {static_cast<qint64>(std::min(limit, maximumRecentJobs))});
        QList<PluginJobRecord> jobs;
        jobs.reserve(static_cast<qsizetype>(rows.size()));
        for (const SqliteRow& row : rows)
            jobs.append(decode(row));
        return jobs;
    });
}

// Closes every queued or running job, even one whose command is still going; a later finish() on
// it throws, because interrupted is terminal. No transition check is needed, as both statuses may
// move to interrupted. Run id, start time and attempt stay as they were.
QList<PluginJobRecord> PluginJobStore::recoverInterrupted(Timestamp at, const QString& message) {
    const QString queued = rawValue(PluginJobStatus::queued);
    const QString running = rawValue(PluginJobStatus::running);
    return database_->write([&](SqliteTransaction& transaction) {
        // The ids are collected before the update, because afterwards these rows no longer match
        // the open statuses and would look like jobs interrupted earlier. The shared transaction
        // keeps both statements on the same set of jobs.
        QStringList ids;
        for (const SqliteRow& row : transaction.fetchAll(openJobsSql, {queued, running}))
            ids.append(columnText(row, u"id"_qs));
        QList<PluginJobRecord> recovered;
        if (ids.isEmpty())
            return recovered;
        transaction.execute(recoverSql,
                            {rawValue(PluginJobStatus::interrupted), at, at, message, queued, running});
        // Reading back by id keeps the order of the first query, oldest created first.
        for (const QString& id : ids)
            recovered.append(fetchExisting(transaction, id));
        return recovered;
    });
}

} // namespace tavrine
