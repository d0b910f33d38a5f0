#pragma once

#include "core/library/ImportBase.h"
#include "core/library/ImportSummary.h"
#include "core/library/SearchUsageSnapshot.h"
#include "core/library/TavrineItem.h"
#include "core/store/SqliteDatabase.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrine {

// The metadata database: every imported entry (items, with its variants mirrored in commands) and
// a copy counter per entry id (usage_events). Each operation is one transaction on the database's
// connection, so callers on any thread wait for each other; listing() and itemsWithIDs() read on a
// connection of their own instead, so that they need not wait for a long read (the index's load).
//
// Every change of the entries raises their revision in its own transaction. The base of the last import
// (importBase) is stored with the revision it describes and counts only while no change came after it,
// so an entry written by anything but an import that then saves its base again, or an import that stopped
// half-way, makes the next import a whole one.
//
// Copy counters follow their file: when an entry replaces the stored entry of the same source path
// under a new id (every parse makes fresh ids), upsert and replaceAll move that entry's counter to
// the new id in the same transaction.
class SQLiteMetadataStore {
public:
    // Creates the containing folder and the file when missing, then migrates it. Throws IoError when
    // the folder cannot be made, SqliteError when the file cannot be opened or migrated or is not a
    // metadata database.
    explicit SQLiteMetadataStore(const QString& databasePath);
    // A store in a folder of its own in the temporary folder, removed with the store.
    static std::unique_ptr<SQLiteMetadataStore> inMemory();
    ~SQLiteMetadataStore();

    SqliteDatabase& database() { return database_; }

    // Replaces every entry with `items` (a later entry wins over an earlier one of the same path).
    // Counters of entries that do not come back are kept.
    void replaceAll(const std::vector<TavrineItem>& items);
    // Stores one entry, replacing the one stored under its source path.
    void upsert(const TavrineItem& item);
    // Removes the entries of these paths with their variants and counters; unknown paths are skipped.
    void deleteSourcePaths(const QStringList& sourcePaths);
    // Counts one copy of the entry with this id now (the id is not checked against the entries).
    void recordCopy(const QString& itemID);

    std::int64_t countItems();

    // The revision of the entries: raised by replaceAll, upsert and deleteSourcePaths. -1 when the
    // database holds none (a damaged file).
    std::int64_t entriesRevision();
    // Stores the base of an import that left the entries at `revision`; false, storing nothing, when
    // they have changed since. Throws the database's errors.
    bool saveImportBase(const ImportBase& base, std::int64_t revision);
    // The stored base, when it still describes the entries: none when there is none, the entries
    // changed after it was saved, a migration ran since, or it cannot be read.
    std::optional<ImportBase> importBase();
    // Every readable entry, ordered by name in byte order of the UTF-8 text (equal names in the order
    // they were stored). A row that cannot be
    // decoded is skipped and reported by unreadableRows(); the next replaceAll rewrites it.
    std::vector<TavrineItem> allItems();
    // An entry's id and name: enough to order entries without reading them whole.
    struct NamedID {
        QString id;
        QString name;
    };
    // Every stored entry's id and name, in no particular order, and every copy counter, as
    // allUsageSnapshots() reads them.
    struct Listing {
        std::vector<NamedID> entries;
        QHash<QString, SearchUsageSnapshot> usage;
    };
    Listing listing();
    // The readable entries with these ids, in their order; unknown ids and rows that cannot be decoded
    // are left out.
    std::vector<TavrineItem> itemsWithIDs(const QStringList& itemIDs);
    // The rows the last allItems() skipped: the row's source path and why it could not be read.
    std::vector<ImportIssue> unreadableRows() const;

    // The counters of the entries with these ids; ids never copied are missing from the map.
    QHash<QString, SearchUsageSnapshot> usageSnapshots(const QStringList& itemIDs);
    // The counters of every entry ever copied: one pass over the usage table, which for a long list
    // of ids costs less than looking each of them up.
    QHash<QString, SearchUsageSnapshot> allUsageSnapshots();

    // The most ids one usage statement binds (less when the connection allows fewer parameters).
    static constexpr int usageBatchSize = 500;

    static const QStringList& migrationNames();

    static constexpr std::string_view createItemsSql = "CREATE TABLE items (\n"
                                                       "    rowid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                                                       "    item_id TEXT NOT NULL UNIQUE,\n"
                                                       "    schema TEXT NOT NULL,\n"
                                                       "    type TEXT NOT NULL,\n"
                                                       "    source_path TEXT NOT NULL UNIQUE,\n"
                                                       "    relative_path TEXT NOT NULL,\n"
                                                       "    name TEXT NOT NULL,\n"
                                                       "    description TEXT NOT NULL,\n"
                                                       "    bug_id TEXT,\n"
                                                       "    command TEXT,\n"
                                                       "    commands_json TEXT NOT NULL,\n"
                                                       "    script_language TEXT NOT NULL DEFAULT '',\n"
                                                       "    script TEXT NOT NULL DEFAULT '',\n"
                                                       "    expected_output TEXT NOT NULL DEFAULT '',\n"
                                                       "    workaround TEXT NOT NULL DEFAULT '',\n"
                                                       "    resolution TEXT NOT NULL DEFAULT '',\n"
                                                       "    display_json TEXT,\n"
                                                       "    tags_json TEXT NOT NULL,\n"
                                                       "    aliases_json TEXT NOT NULL,\n"
                                                       "    topics_json TEXT NOT NULL,\n"
                                                       "    notes TEXT NOT NULL,\n"
                                                       "    modified_at REAL NOT NULL\n"
                                                       ")";
    static constexpr std::string_view createCommandsSql =
        "CREATE TABLE commands (\n"
        "    id TEXT PRIMARY KEY,\n"
        "    item_rowid INTEGER NOT NULL REFERENCES items(rowid) ON DELETE CASCADE,\n"
        "    name TEXT NOT NULL,\n"
        "    command TEXT NOT NULL,\n"
        "    expected_output TEXT NOT NULL DEFAULT ''\n"
        ")";
    static constexpr std::string_view createUsageEventsSql = "CREATE TABLE usage_events (\n"
                                                             "    item_id TEXT PRIMARY KEY,\n"
                                                             "    copy_count INTEGER NOT NULL DEFAULT 0,\n"
                                                             "    last_copied_at REAL\n"
                                                             ")";
    static constexpr std::string_view createImportBaseSql = "CREATE TABLE import_base (\n"
                                                            "    id INTEGER PRIMARY KEY CHECK (id = 1),\n"
                                                            "    entries_revision INTEGER NOT NULL,\n"
                                                            "    base_revision INTEGER,\n"
                                                            "    migrations INTEGER,\n"
                                                            "    root TEXT,\n"
                                                            "    fingerprint TEXT,\n"
                                                            "    parser TEXT,\n"
                                                            "    summary_json TEXT,\n"
                                                            "    stamps BLOB\n"
                                                            ")";
    static constexpr std::string_view upsertItemSql =
        "INSERT INTO items (\n"
        "    item_id, schema, type, source_path, relative_path, name, description, bug_id, command,\n"
        "    commands_json, script_language, script, expected_output, workaround, resolution, display_json,\n"
        "    tags_json, aliases_json, topics_json, notes, modified_at\n"
        ")\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(source_path) DO UPDATE SET\n"
        "    item_id = excluded.item_id,\n"
        "    schema = excluded.schema,\n"
        "    type = excluded.type,\n"
        "    relative_path = excluded.relative_path,\n"
        "    name = excluded.name,\n"
        "    description = excluded.description,\n"
        "    bug_id = excluded.bug_id,\n"
        "    command = excluded.command,\n"
        "    commands_json = excluded.commands_json,\n"
        "    script_language = excluded.script_language,\n"
        "    script = excluded.script,\n"
        "    expected_output = excluded.expected_output,\n"
        "    workaround = excluded.workaround,\n"
        "    resolution = excluded.resolution,\n"
        "    display_json = excluded.display_json,\n"
        "    tags_json = excluded.tags_json,\n"
        "    aliases_json = excluded.aliases_json,\n"
        "    topics_json = excluded.topics_json,\n"
        "    notes = excluded.notes,\n"
        "    modified_at = excluded.modified_at";
    static constexpr std::string_view recordCopySql =
        "INSERT INTO usage_events(item_id, copy_count, last_copied_at)\n"
        "VALUES (?, 1, ?)\n"
        "ON CONFLICT(item_id) DO UPDATE SET\n"
        "    copy_count = copy_count + 1,\n"
        "    last_copied_at = excluded.last_copied_at";

private:
    struct UsageMove;

    explicit SQLiteMetadataStore(std::unique_ptr<QTemporaryDir> folder);

    void migrate();
    void checkLayout();
    static void moveUsage(SqliteTransaction& transaction, const std::vector<UsageMove>& moves);

    // Declared first: the folder of inMemory() goes after the database in it.
    std::unique_ptr<QTemporaryDir> temporaryFolder_;
    SqliteDatabase database_;
    mutable std::mutex unreadableMutex_;
    std::vector<ImportIssue> unreadableRows_;
};

} // namespace tavrine
