/*
 * Builds database files as earlier versions left them and checks that opening a
 * SQLiteMetadataStore brings them to the current schema with their rows intact.
 * historicalMigrator() replays the old migrations up to a given number, and the parameterized test
 * runs once for each of them: it fills the old tables by hand, opens the store, then checks
 * tables, columns, the decoded item and its counter. Two further tests open a file of zero bytes
 * and one whose recorded migrations do not match its tables.
 */
#include "core/library/SQLiteMetadataStore.h"
#include "core/store/SqliteMigrator.h"

#include "MetadataStoreTestSupport.h"
#include "QtPrinters.h"
#include "support/ItemTypePrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// The schema as earlier versions of the program left it after each migration.
SqliteMigrator historicalMigrator(int upTo) {
    // The SQL below stands for files that already exist, so a change to the current schema does
    // not belong here.
    SqliteMigrator m;
    // Skips versions above upTo, so the calls below can list the whole history in order. The
    // lambda holds m by reference and is used only before m is returned.
    const auto add = [&m, upTo](int version, const QString& name, SqliteMigrator::Body body) {
        if (version <= upTo)
            m.registerMigration(name, std::move(body));
    };
    add(1, u"v1"_qs, [](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE items (\n"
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
                   "    tags_json TEXT NOT NULL,\n"
                   "    aliases_json TEXT NOT NULL,\n"
                   "    topics_json TEXT NOT NULL,\n"
                   "    notes TEXT NOT NULL,\n"
                   "    modified_at REAL NOT NULL\n"
                   ")");
        tx.execute("CREATE TABLE commands (\n"
                   "    id TEXT PRIMARY KEY,\n"
                   "    item_rowid INTEGER NOT NULL REFERENCES items(rowid) ON DELETE CASCADE,\n"
                   "    name TEXT NOT NULL,\n"
                   "    command TEXT NOT NULL\n"
                   ")");
        // Taken from the store and not copied, so a change to that constant also changes the
        // history built here.
        tx.execute(SQLiteMetadataStore::createUsageEventsSql);
        tx.execute("CREATE VIRTUAL TABLE item_fts USING fts5(name, description, notes)");
    });
    add(2, u"v2-vocabulary"_qs, [](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE vocabulary (term TEXT PRIMARY KEY, frequency INTEGER)");
    });
    add(3, u"v3-rich-fields"_qs, [](SqliteTransaction& tx) {
        // SQLite accepts a new NOT NULL column only with a default that is not NULL, and rows
        // already in the table read as that default.
        tx.execute("ALTER TABLE items ADD COLUMN expected_output TEXT NOT NULL DEFAULT ''");
        tx.execute("ALTER TABLE items ADD COLUMN workaround TEXT NOT NULL DEFAULT ''");
        tx.execute("ALTER TABLE items ADD COLUMN resolution TEXT NOT NULL DEFAULT ''");
        tx.execute("ALTER TABLE items ADD COLUMN display_json TEXT");
        tx.execute("ALTER TABLE commands ADD COLUMN expected_output TEXT NOT NULL DEFAULT ''");
    });
    add(4, u"v4-search-relevance-indexes"_qs,
        [](SqliteTransaction& tx) { tx.execute("CREATE VIRTUAL TABLE item_prose_fts USING fts5(notes)"); });
    add(5, u"v5-script-items"_qs, [](SqliteTransaction& tx) {
        tx.execute("ALTER TABLE items ADD COLUMN script_language TEXT NOT NULL DEFAULT ''");
        tx.execute("ALTER TABLE items ADD COLUMN script TEXT NOT NULL DEFAULT ''");
    });
    add(6, u"v6-trigram-search-index"_qs, [](SqliteTransaction& tx) {
        tx.execute("CREATE VIRTUAL TABLE item_trigram_fts USING fts5(name, tokenize = 'trigram')");
    });
    return m;
}

class MigrationFromEarlierVersionTest : public ::testing::TestWithParam<int> {};

TEST_P(MigrationFromEarlierVersionTest, BringsTheFileToTheCurrentSchemaAndKeepsItsRows) {
    const int version = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    {
        SqliteDatabase db(path);
        historicalMigrator(version).migrate(db);
        // Names only columns that v1 has, so the same INSERT works for every version from 1 to 6.
        // Later columns get their defaults.
        db.write([](SqliteTransaction& tx) {
            // A variant in the oldest JSON form: no expected output.
            tx.execute(
                "INSERT INTO items (item_id, schema, type, source_path, relative_path, name, description,\n"
                "    bug_id, command, commands_json, tags_json, aliases_json, topics_json, notes, "
                "modified_at)\n"
                "VALUES ('OLD-ID', 'tavrine/v1', 'command-group', '/l/old.md', 'old.md', 'Old', 'd', NULL,\n"
                "    NULL, '[{\"id\":\"C1\",\"name\":\"N\",\"command\":\"ls\"}]', '[\"t\"]', '[]', '[]',\n"
                "    'body', 12.5)");
            // The item above is the first row of its table and so has rowid 1, which this
            // reference relies on.
            tx.execute("INSERT INTO commands (id, item_rowid, name, command) VALUES ('C1', 1, 'N', 'ls')");
            tx.execute("INSERT INTO usage_events VALUES ('OLD-ID', 3, 10.0)");
            // Puts a row into the old search index, so that the migration has to remove a table
            // that is in use.
            tx.execute("INSERT INTO item_fts (name, description, notes) VALUES ('Old', 'd', 'body')");
        });
    }

    SQLiteMetadataStore store(path);
    SqliteDatabase& db = store.database();
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), SQLiteMetadataStore::migrationNames());

    QSet<QString> tables;
    for (const SqliteRow& row : rows(db, "SELECT name FROM sqlite_master WHERE type = 'table'"))
        tables.insert(row.text(u"name"_qs));
    // An exact set: vocabulary and the three search tables must be gone, along with the helper
    // tables that fts5 creates for each of them. sqlite_sequence is there because items uses
    // AUTOINCREMENT.
    EXPECT_EQ(tables, (QSet<QString>{u"items"_qs, u"commands"_qs, u"usage_events"_qs,
                                     u"tavrine_migrations"_qs, u"sqlite_sequence"_qs, u"import_base"_qs}));

    const auto columns = [&](const char* table) {
        QSet<QString> names;
        for (const SqliteRow& row :
             rows(db, "SELECT name FROM pragma_table_info(?)", {QString::fromLatin1(table)}))
            names.insert(row.text(u"name"_qs));
        return names;
    };
    // v1 made 16 columns, v3 added 4 and v5 added 2, which gives 22. For commands it is 4 and 1.
    EXPECT_EQ(columns("items").size(), 22);
    EXPECT_EQ(columns("commands").size(), 5);
    // Files from before v3 or v5 get these columns while the store opens, the others brought them
    // along. Both must end up with the same definition.
    for (const char* column : {"script_language", "script", "expected_output", "workaround", "resolution"}) {
        SCOPED_TRACE(column);
        const SqliteRow info =
            rows(db, "SELECT * FROM pragma_table_info('items') WHERE name = ?", {QString::fromLatin1(column)})
                .at(0);
        EXPECT_EQ(info.text(u"type"_qs), u"TEXT"_qs);
        EXPECT_EQ(info.int64(u"notnull"_qs), 1);
        EXPECT_EQ(info.text(u"dflt_value"_qs), u"''"_qs);
    }

    // Fields not set here keep their defaults, which must equal what the store reads from NULL and
    // from the '' defaults of added columns.
    TavrineItem old;
    old.id = u"OLD-ID"_qs;
    old.schema = u"tavrine/v1"_qs;
    old.type = TavrineItemType::commandGroup;
    old.sourcePath = u"/l/old.md"_qs;
    old.relativePath = u"old.md"_qs;
    old.name = u"Old"_qs;
    old.description = u"d"_qs;
    // The stored JSON has no expected output, which has to read as an empty string and not make
    // the row unreadable.
    old.commands = {{u"C1"_qs, u"N"_qs, u"ls"_qs, QString()}};
    old.tags = {u"t"_qs};
    old.notes = u"body"_qs;
    old.modifiedAt = 12.5;
    EXPECT_EQ(store.allItems(), std::vector<TavrineItem>{old});
    EXPECT_EQ(store.usageSnapshots({old.id}).value(old.id), (SearchUsageSnapshot{3, 10.0}));

    // The migrated file takes entries of every kind, and the old counter follows its file.
    const TavrineItem script = makeItem(u"Script"_qs, u"/l/s.md"_qs, TavrineItemType::script);
    // The same file parsed again. The count of 3 must be found under the id of this new entry.
    TavrineItem renewed = reparsed(old);
    renewed.display = TavrineDisplay{u"X"_qs, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    store.replaceAll({renewed, script});
    EXPECT_EQ(store.allItems(), (std::vector<TavrineItem>{renewed, script}));
    EXPECT_EQ(store.usageSnapshots({renewed.id}).value(renewed.id).copyCount, 3);
}

// Range leaves out its upper end, so this runs versions 1 to 6. A seventh step in
// historicalMigrator() needs 8 here.
INSTANTIATE_TEST_SUITE_P(RecordedUpTo, MigrationFromEarlierVersionTest, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // Names the cases v1 to v6 in the test output instead of by index.
                             return "v" + std::to_string(param.param);
                         });

TEST(MigrationTest, AnEmptyFileIsMigratedFromScratch) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    // SQLite takes a file of zero bytes for a new, empty database, so this must work like a
    // missing file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SQLiteMetadataStore store(path);
    EXPECT_EQ(SqliteMigrator::appliedMigrations(store.database()), SQLiteMetadataStore::migrationNames());
    EXPECT_EQ(store.countItems(), 0);
}

TEST(MigrationTest, AMigratedFileWithoutSearchTablesOpensAsIs) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    {
        SqliteDatabase db(path);
        // Recorded up to v6, but the search tables were never made.
        SqliteMigrator m = historicalMigrator(6);
        // Just the names are taken from m; its migration bodies do not run. The later migrations
        // therefore have to cope with search tables that are not there to be removed.
        recordMigrationsWithFirstTablesOnly(db, m.names());
    }
    SQLiteMetadataStore store(path);
    EXPECT_EQ(SqliteMigrator::appliedMigrations(store.database()), SQLiteMetadataStore::migrationNames());
}

} // namespace
