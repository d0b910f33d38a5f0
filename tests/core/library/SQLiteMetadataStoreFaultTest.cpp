/*
 * Damages the item database in many ways and checks that SQLiteMetadataStore refuses it, reports
 * the bad rows or rolls back. The first tests write a broken file, open a store on it and check
 * the error. A middle test spoils single cells through store.database(), behind the store's back.
 * The FailingWriteTest fixture dumps the tables, makes a write fail by a temporary trigger or
 * clashing ids, and compares a second dump with the first. The last test ends a child process
 * inside a transaction and reopens its file.
 */
#include "core/library/SQLiteMetadataStore.h"
#include "core/library/TavrineError.h"
#include "core/store/SqliteError.h"
#include "core/store/SqliteMigrator.h"

#include "MetadataStoreTestSupport.h"
#include "QtPrinters.h"
#include "support/ItemTypePrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// A file that cannot be opened reads as empty, so a vanished file shows up in a comparison as lost
// bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves this helper, not the test that called it: after a failed open the test counts
// as failed but runs on. The QFile destructor flushes and closes the file before a store opens it.
void overwriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// ---- files that are not (our) databases --------------------------------------------------------------

TEST(DamagedDatabaseTest, AFileOfRandomBytesIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    QByteArray bytes(10000, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The product
    // wraps at 32 bits, as unsigned types do, and the top eight bits become the byte.
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    overwriteFile(path, bytes);
    try {
        SQLiteMetadataStore store(path);
        FAIL() << "opened random bytes";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_NOTADB);
        EXPECT_EQ(error.description(), u"Could not open the database file "_qs + path +
                                           u": file is not a database (SQLite error 26)."_qs);
    }
    // Comparing the bytes shows that the refused open neither migrated nor reset the file.
    EXPECT_EQ(readFile(path), bytes);
}

TEST(DamagedDatabaseTest, ATruncatedFileFailsLoudlyAndNeverReadsAsFewerEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"full.sqlite"_qs);
    {
        // The inner scope destroys the store before the file is read. The store keeps a -wal file,
        // so with a connection still open some rows could be missing from the main file.
        SQLiteMetadataStore store(path);
        std::vector<TavrineItem> items;
        for (int i = 0; i < 400; ++i)
            items.push_back(
                makeItem(u"Entry %1"_qs.arg(i), u"/l/%1.md"_qs.arg(i), TavrineItemType::commandGroup));
        store.replaceAll(items);
    }
    const QByteArray full = readFile(path);
    // Above 65536 bytes the four sizes below stay distinct and rising: 50, 4096, a half of more
    // than 32768, and the whole less 4096.
    ASSERT_GT(full.size(), 16 * 4096);
    // 50 bytes end inside SQLite's 100-byte header, and 4096 is its default page size. The last
    // size cuts off just the tail, the case that could most easily pass for a smaller but whole
    // database.
    for (qsizetype size : {qsizetype(50), qsizetype(4096), full.size() / 2, full.size() - 4096}) {
        SCOPED_TRACE(size);
        const QString truncated = dir.filePath(u"truncated-%1.sqlite"_qs.arg(size));
        overwriteFile(truncated, full.left(size));
        // Opening and reading are both inside the try, because the damage may be noticed by
        // either. How much of the file is left decides which of the two codes SQLite gives.
        try {
            SQLiteMetadataStore store(truncated);
            const std::vector<TavrineItem> items = store.allItems();
            ADD_FAILURE() << "a truncated file read as " << items.size() << " entries";
        } catch (const SqliteError& error) {
            EXPECT_TRUE(error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB)
                << error.description().toStdString();
            EXPECT_TRUE(error.description().contains(truncated));
        }
    }
}

TEST(DamagedDatabaseTest, TablesOfTheSameNamesButAnotherLayoutAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    {
        SqliteDatabase db(path);
        db.write([](SqliteTransaction& tx) {
            // An INTEGER PRIMARY KEY without AUTOINCREMENT brings no extra index and no
            // sqlite_sequence table, so this makes exactly one row in sqlite_master. The count at
            // the end relies on that.
            tx.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT)");
            tx.execute("INSERT INTO items (title) VALUES ('someone else''s data')");
        });
    }
    try {
        SQLiteMetadataStore store(path);
        FAIL() << "opened another program's tables";
    } catch (const SqliteError& error) {
        // The file records no migrations, so the store begins with v1 and its CREATE TABLE meets
        // the table that is already there.
        EXPECT_EQ(error.description(), u"Could not apply migration \"v1\" to the database file "_qs + path +
                                           u": table items already exists (SQLite error 1)."_qs);
    }
    // Nothing was added to the file or taken from it.
    SqliteDatabase db(path);
    // A migration table left behind by the failed open would make this 2.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM items"), 1);
}

TEST(DamagedDatabaseTest, AFullyMigratedFileWithTheWrongColumnsIsRefused) {
    // These files have their full list of migrations recorded, so no migration is left to fail on
    // them. The damage has to be found by looking at the tables and columns themselves.
    const struct {
        const char* damage;
        const char16_t* problem;
    } cases[] = {
        {"ALTER TABLE items DROP COLUMN script", u"the table items has no column script."},
        {"ALTER TABLE commands RENAME COLUMN name TO title", u"the table commands has no column name."},
        {"DROP TABLE usage_events", u"the table usage_events is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each case gets its own directory, so the damages do not add up.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"tavrine.sqlite"_qs);
        { SQLiteMetadataStore store(path); }
        {
            SqliteDatabase db(path);
            db.write([&](SqliteTransaction& tx) { tx.execute(c.damage); });
        }
        try {
            SQLiteMetadataStore store(path);
            ADD_FAILURE() << "opened a damaged layout";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.description(), u"The database file "_qs + path +
                                               u" has an unexpected layout: "_qs +
                                               QString::fromUtf16(c.problem));
        }
    }
}

TEST(DamagedDatabaseTest, AFileFromANewerVersionIsRefusedUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    const TavrineItem item = makeItem(u"Kept"_qs, u"/l/kept.md"_qs);
    {
        SQLiteMetadataStore store(path);
        store.replaceAll({item});
        // Records a migration name this program does not know, as a later release would leave it.
        store.database().write([](SqliteTransaction& tx) {
            tx.execute("INSERT INTO tavrine_migrations(name) VALUES ('v99-something-new')");
        });
    }
    try {
        SQLiteMetadataStore store(path);
        FAIL() << "opened a newer file";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.description().contains(u"\"v99-something-new\""_qs));
    }
    {
        // The store refuses this file, so the unknown name is removed through a plain
        // SqliteDatabase. That the item then reads back shows the refusal cost no entry.
        SqliteDatabase db(path);
        db.write([](SqliteTransaction& tx) {
            tx.execute("DELETE FROM tavrine_migrations WHERE name LIKE 'v99%'");
        });
    }
    EXPECT_EQ(SQLiteMetadataStore(path).allItems(), std::vector<TavrineItem>{item});
}

// ---- rows that cannot be decoded -------------------------------------------------------------------------

TEST(UnreadableRowTest, AllItemsSkipsAndReportsRowsThatCannotBeDecoded) {
    QTemporaryDir dir;
    SQLiteMetadataStore store(dir.filePath(u"tavrine.sqlite"_qs));
    const TavrineItem good1 = makeItem(u"Good 1"_qs, u"/l/good1.md"_qs);
    const TavrineItem good2 = makeItem(u"Good 2"_qs, u"/l/good2.md"_qs, TavrineItemType::commandGroup);
    const struct {
        const char* column;
        // SQL text that is pasted into the UPDATE, not bound, so it can be a string literal as
        // well as a blob literal such as x'00ff'.
        const char* value;
        // The part after the "could not be read: " prefix. Positions count from 1: in ["a", 1] the
        // number has index 1 and is reported at position 2.
        const char16_t* message;
    } cases[] = {
        {"commands_json", "'not json'",
         u"The column commands_json does not hold valid JSON (illegal value)."},
        {"commands_json", "'[{\"name\":\"n\"}]'",
         u"The variant at position 1 of commands_json cannot be read: The key \"command\" is missing."},
        {"commands_json", "'{}'", u"The column commands_json does not hold a JSON array."},
        {"tags_json", "'[\"a\", 1]'",
         u"The column tags_json holds a value that is not a string at position 2."},
        {"display_json", "'[]'", u"The column display_json does not hold a JSON object."},
        {"display_json", "'{\"label\":5}'", u"The value of \"label\" is not a string."},
        {"name", "x'00ff'", u"The column \"name\" holds a blob, not text."},
        {"modified_at", "'yesterday'", u"The column \"modified_at\" holds text, not a real number."},
    };
    std::vector<TavrineItem> items = {good1, good2};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        items.push_back(makeItem(u"Bad %1"_qs.arg(i), u"/l/bad%1.md"_qs.arg(i)));
    store.replaceAll(items);
    // SQLite lets these values in because column types are affinities: 'yesterday' cannot become a
    // number and stays text in a REAL column, and a TEXT column keeps a blob. Column names cannot
    // be bound, hence the joined string.
    store.database().write([&](SqliteTransaction& tx) {
        for (std::size_t i = 0; i < std::size(cases); ++i)
            tx.execute(std::string("UPDATE items SET ") + cases[i].column + " = " + cases[i].value +
                           " WHERE source_path = ?",
                       {u"/l/bad%1.md"_qs.arg(i)});
    });

    EXPECT_EQ(store.allItems(), (std::vector<TavrineItem>{good1, good2}));
    std::vector<ImportIssue> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        expected.push_back(
            {u"/l/bad%1.md"_qs.arg(i), u"The stored entry for bad%1.md could not be read: "_qs.arg(i) +
                                           QString::fromUtf16(cases[i].message)});
    std::vector<ImportIssue> reported = store.unreadableRows();
    // Sorting by path gives bad0 to bad7, the order of the expected list. From eleven cases on,
    // bad10 would sort before bad2 and the expected list would need sorting too.
    std::sort(reported.begin(), reported.end(),
              [](const ImportIssue& a, const ImportIssue& b) { return a.path < b.path; });
    EXPECT_EQ(reported, expected);
    // Stored rows are counted, readable or not: 2 good and 8 bad make 10, while allItems() returns
    // 2.
    EXPECT_EQ(store.countItems(), std::int64_t(items.size()));

    // The next import rewrites every row.
    store.replaceAll({good1});
    EXPECT_EQ(store.allItems(), std::vector<TavrineItem>{good1});
    EXPECT_TRUE(store.unreadableRows().empty());
}

// ---- writes that fail half-way ---------------------------------------------------------------------------

class FailingWriteTest : public ::testing::Test {
protected:
    // Leaves three counters: two for entries 0 and 3, and one for an id without an entry. The
    // snapshot comes last, since any write after it would look like the trace of a failed import.
    void SetUp() override {
        for (int i = 0; i < 5; ++i)
            before.push_back(
                makeItem(u"Entry %1"_qs.arg(i), u"/l/%1.md"_qs.arg(i), TavrineItemType::commandGroup));
        store.replaceAll(before);
        store.recordCopy(before[0].id);
        store.recordCopy(before[3].id);
        store.recordCopy(u"orphan"_qs);
        // The same five paths parsed again, then a sixth, new one at the end, so an import of this
        // list has to replace rows, carry counters over and insert.
        for (const TavrineItem& item : before)
            after.push_back(reparsed(item));
        after.push_back(makeItem(u"Entry new"_qs, u"/l/new.md"_qs));
        snapshot = dump(db);
    }

    // A TEMP trigger belongs to the connection and not to the file, so it has to be made through
    // the store's own connection to fire on the store's writes.
    void inject(const char* trigger) {
        db.write([&](SqliteTransaction& tx) { tx.execute(trigger); });
    }
    // Needed before the next inject(), because a second trigger named fault is refused while the
    // first exists.
    void clearInjection() {
        db.write([](SqliteTransaction& tx) { tx.execute("DROP TRIGGER IF EXISTS temp.fault"); });
    }

    // Members are built in this order and destroyed in reverse: the directory exists before the
    // store opens its file, db refers into the store, and the store closes before the directory is
    // removed.
    QTemporaryDir dir;
    SQLiteMetadataStore store{dir.filePath(u"tavrine.sqlite"_qs)};
    SqliteDatabase& db = store.database();
    std::vector<TavrineItem> before;
    std::vector<TavrineItem> after;
    QStringList snapshot;
};

struct Fault {
    const char* name;
    const char* trigger;
};

// RAISE(ABORT) undoes the current statement but leaves the transaction open, so taking back
// earlier rows is up to the store. The conditions see the table before the change: with three
// counters, "counter removal" lets the first delete pass at 3 and stops the second at 2.
const Fault faults[] = {
    {"third entry", "CREATE TEMP TRIGGER fault BEFORE INSERT ON items "
                    "WHEN (SELECT COUNT(*) FROM items) >= 2 BEGIN SELECT RAISE(ABORT, 'injected'); END"},
    {"fourth variant",
     "CREATE TEMP TRIGGER fault BEFORE INSERT ON commands "
     "WHEN (SELECT COUNT(*) FROM commands) >= 3 BEGIN SELECT RAISE(ABORT, 'injected'); END"},
    {"counter removal",
     "CREATE TEMP TRIGGER fault BEFORE DELETE ON usage_events "
     "WHEN (SELECT COUNT(*) FROM usage_events) <= 2 BEGIN SELECT RAISE(ABORT, 'injected'); END"},
    {"counter move", "CREATE TEMP TRIGGER fault BEFORE INSERT ON usage_events "
                     "BEGIN SELECT RAISE(ABORT, 'injected'); END"},
    {"last entry", "CREATE TEMP TRIGGER fault BEFORE INSERT ON items "
                   "WHEN NEW.source_path = '/l/new.md' BEGIN SELECT RAISE(ABORT, 'injected'); END"},
};

TEST_F(FailingWriteTest, AFailedReplaceAllLeavesEveryTableAsItWas) {
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        inject(fault.trigger);
        try {
            store.replaceAll(after);
            // Without this, a trigger that no longer matches the way replaceAll() writes would
            // pass unnoticed.
            ADD_FAILURE() << "the injected fault did not fire";
        } catch (const SqliteError& error) {
            // SQLite reports RAISE(ABORT) as a constraint error, so the text is checked as well to
            // tell the injected fault from a real violation.
            EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
            EXPECT_TRUE(error.description().contains(u"injected"_qs));
        }
        clearInjection();
        EXPECT_EQ(dump(db), snapshot);
    }
    // With the fault gone the same import goes through, counters and all.
    store.replaceAll(after);
    EXPECT_EQ(store.countItems(), 6);
    // The counters recorded for entries 0 and 3 are found under the ids in after, and the one
    // without an entry is kept.
    EXPECT_EQ(store.usageSnapshots({after[0].id, after[3].id, u"orphan"_qs}).size(), 3);
}

TEST_F(FailingWriteTest, AFailedUpsertOrDeleteLeavesEveryTableAsItWas) {
    // Operation i runs with triggers[i], so both lists must keep the same order and length.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"upsert", [&] { store.upsert(after[0]); }},
        {"delete",
         [&] {
             // The trigger stops the deletion of 2.md, the last path given, so that rows deleted
             // ahead of it have to come back.
             store.deleteSourcePaths({u"/l/1.md"_qs, u"/l/0.md"_qs, u"/l/2.md"_qs});
         }},
        {"record copy", [&] { store.recordCopy(before[1].id); }},
    };
    // The first condition lets a variant in while the table has at most eight rows and stops the
    // one that would be the tenth.
    const char* triggers[] = {
        "CREATE TEMP TRIGGER fault BEFORE INSERT ON commands WHEN (SELECT COUNT(*) FROM commands) >= 9 "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TEMP TRIGGER fault BEFORE DELETE ON items WHEN OLD.source_path = '/l/2.md' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TEMP TRIGGER fault BEFORE INSERT ON usage_events BEGIN SELECT RAISE(ABORT, 'injected'); END",
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(operations[i].first);
        inject(triggers[i]);
        EXPECT_THROW(operations[i].second(), SqliteError);
        clearInjection();
        EXPECT_EQ(dump(db), snapshot);
    }
}

TEST_F(FailingWriteTest, AnEntryWhoseRowVanishesIsReportedByPath) {
    // The insert succeeds and the trigger then removes the row, so SQLite reports no error and the
    // store itself has to notice that the rowid cannot be found.
    inject("CREATE TEMP TRIGGER fault AFTER INSERT ON items WHEN NEW.source_path = '/l/new.md' "
           "BEGIN DELETE FROM items WHERE rowid = NEW.rowid; END");
    try {
        store.replaceAll(after);
        FAIL() << "no error";
    } catch (const TavrineError& error) {
        EXPECT_EQ(error.kind(), TavrineError::Kind::database);
        EXPECT_EQ(error.description(), u"Unable to fetch rowID for /l/new.md."_qs);
    }
    clearInjection();
    // An error raised by the store rolls the import back just like one from SQLite.
    EXPECT_EQ(dump(db), snapshot);
}

TEST_F(FailingWriteTest, ConstraintViolationsRollBackTheWholeImport) {
    // The same id under two paths, and two variants with one id.
    TavrineItem clash = makeItem(u"Clash"_qs, u"/l/clash.md"_qs);
    clash.id = after[1].id;
    TavrineItem twins = makeItem(u"Twins"_qs, u"/l/twins.md"_qs, TavrineItemType::commandGroup);
    twins.commands[1].id = twins.commands[0].id;
    for (const TavrineItem& bad : {clash, twins}) {
        SCOPED_TRACE(bad.name.toString().toStdString());
        std::vector<TavrineItem> items = after;
        // Index 3 lies behind after[1], whose id the first bad entry borrows, and leaves good
        // entries on both sides.
        items.insert(items.begin() + 3, bad);
        try {
            store.replaceAll(items);
            ADD_FAILURE() << "no constraint error";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
        }
        EXPECT_EQ(dump(db), snapshot);
    }
}

TEST(KilledWriterTest, AWriterThatDiesMidImportLosesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    std::vector<TavrineItem> items;
    for (int i = 0; i < 50; ++i)
        items.push_back(
            makeItem(u"Entry %1"_qs.arg(i), u"/l/%1.md"_qs.arg(i), TavrineItemType::commandGroup));
    QStringList before;
    {
        SQLiteMetadataStore store(path);
        store.replaceAll(items);
        store.recordCopy(items[0].id);
        before = dump(store.database());
    }
    // The child opens the file itself (a connection must not cross fork) and dies inside its write
    // transaction, after enough rows that uncommitted pages have spilled into the journal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            SQLiteMetadataStore store(path);
            store.database().write([](SqliteTransaction& tx) {
                // Ten pages of cache are far fewer than this transaction changes, so SQLite has to
                // write changed pages out before any commit.
                tx.execute("PRAGMA cache_size = 10");
                tx.execute("DELETE FROM commands");
                tx.execute("DELETE FROM items");
                tx.execute("DELETE FROM usage_events");
                SqliteStatement insert = tx.prepare("INSERT INTO usage_events VALUES (?, 1, 0)");
                for (int i = 0; i < 5000; ++i)
                    insert.run({u"junk-%1"_qs.arg(i)});
                // Leaves from inside the callback: nothing commits or rolls back, and no
                // destructor closes the connection. Status 0 tells the parent that this point was
                // reached, status 1 that the child threw or came back from write().
                _exit(0);
            });
        } catch (...) {
        }
        // The child must not return into the test runner, or it would go on running tests as a
        // second process.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Uncommitted pages did reach the journal.
    ASSERT_GT(QFileInfo(path + u"-wal"_qs).size(), 20 * 4096);

    // Opening recovers the -wal file up to its last commit. The child's pages have no commit
    // record after them and are ignored, so the deletes vanish along with the junk rows.
    SQLiteMetadataStore store(path);
    EXPECT_EQ(dump(store.database()), before);
    EXPECT_EQ(store.allItems().size(), items.size());
}

} // namespace
