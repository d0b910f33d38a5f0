// The base of the last import, kept with the entries: saved for a revision of them, gone with any change
// of them, and none whenever it cannot be trusted.

#include "MetadataStoreTestSupport.h"

#include "core/store/SqliteMigrator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Each call builds an equal value, so tests can save one copy and compare with another.
ImportBase sampleBase() {
    ImportBase base;
    base.root = u"/l"_qs;
    base.fingerprint = u"/l/a.md:1700000000.5:12|/l/b.md:1700000001.0:40"_qs;
    base.parser = u"markdown-1"_qs;
    base.summary.importedCount = 1;
    // Quotes, an accented letter and a check mark have to survive being stored as JSON and read
    // back.
    base.summary.issues = {
        {u"/l/b.md"_qs, u"b.md: the front matter is not closed (\"---\" missing), é ✓"_qs}};
    // The length is given because the data holds zero bytes: without it the array would end after
    // the first 7. The four pieces have 8 bytes each, 32 in all. They are separate literals so
    // that "\0" followed by "12" is not read as the single octal escape \012.
    base.stamps = QByteArray("/l/a.md\0"
                             "12345678"
                             "abcdefgh"
                             "\0\0\0\0\0\0\0\1",
                             32);
    return base;
}

// A store whose entries an import just wrote, with that import's base saved.
struct SavedBase {
    QTemporaryDir dir;
    QString path = dir.filePath(u"tavrine.sqlite"_qs);
    TavrineItem item = makeItem(u"A"_qs, u"/l/a.md"_qs);
    // Held by pointer so that a test can close the database with reset() and open the file again.
    // It is declared after dir and path, which it needs, and so closes before the directory is
    // removed.
    std::unique_ptr<SQLiteMetadataStore> store = std::make_unique<SQLiteMetadataStore>(path);

    // The revision is read after replaceAll(), since writing entries raises it and a base for an
    // older revision is refused. EXPECT is used because ASSERT returns from the function, which
    // does not compile in a constructor.
    SavedBase() {
        store->replaceAll({item});
        EXPECT_TRUE(store->saveImportBase(sampleBase(), store->entriesRevision()));
    }
};

TEST(ImportBaseTest, SavedForTheCurrentEntriesItReadsBackAcrossReopening) {
    SavedBase saved;
    EXPECT_EQ(saved.store->importBase(), sampleBase());
    saved.store->recordCopy(saved.item.id); // counters are not entries
    saved.store.reset();
    EXPECT_EQ(SQLiteMetadataStore(saved.path).importBase(), sampleBase());
}

// A later import of a few changed files saves no stamps: the ones of the import before stay with its base.
TEST(ImportBaseTest, SavedWithoutStampsItKeepsTheStoredOnes) {
    SavedBase saved;
    ImportBase later = sampleBase();
    later.fingerprint = u"/l/a.md:1700000002.0:13"_qs;
    // No value at all, which means "keep what is stored". That differs from an empty array, which
    // replaces the stored stamps further down.
    later.stamps.reset();
    // This write ends the saved base, yet its stamps must still be there for the next save. It
    // also raises the revision, so the save below asks for it again.
    saved.store->upsert(saved.item);
    ASSERT_TRUE(saved.store->saveImportBase(later, saved.store->entriesRevision()));
    later.stamps = sampleBase().stamps;
    EXPECT_EQ(saved.store->importBase(), later);

    later.stamps = QByteArray(0, Qt::Uninitialized); // a library without files has stamps, none of them
    // Qt makes this array empty but not null, unlike a default QByteArray. Null and empty compare
    // equal in Qt, so the last check proves that a value is present and has no bytes.
    ASSERT_TRUE(saved.store->saveImportBase(later, saved.store->entriesRevision()));
    ASSERT_TRUE(saved.store->importBase());
    EXPECT_EQ(saved.store->importBase()->stamps, QByteArray());
}

TEST(ImportBaseTest, AFreshDatabaseHasNone) {
    const auto store = SQLiteMetadataStore::inMemory();
    EXPECT_EQ(store->importBase(), std::nullopt);
    // The revision can be read before anything was imported, so a first import has a number to
    // save its base for.
    EXPECT_GE(store->entriesRevision(), 0);
}

TEST(ImportBaseTest, AnyChangeOfTheEntriesEndsIt) {
    const struct {
        const char* name;
        std::function<void(SQLiteMetadataStore&, const TavrineItem&)> change;
    } cases[] = {
        {"replaced", [](SQLiteMetadataStore& s, const TavrineItem& item) { s.replaceAll({reparsed(item)}); }},
        {"cleared", [](SQLiteMetadataStore& s, const TavrineItem&) { s.replaceAll({}); }},
        {"entry added",
         [](SQLiteMetadataStore& s, const TavrineItem&) { s.upsert(makeItem(u"N"_qs, u"/l/n.md"_qs)); }},
        {"entry replaced", [](SQLiteMetadataStore& s, const TavrineItem& item) { s.upsert(reparsed(item)); }},
        {"entry deleted",
         [](SQLiteMetadataStore& s, const TavrineItem&) { s.deleteSourcePaths({u"/l/a.md"_qs}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedBase saved;
        // The revision the base was saved for. Each change below must raise it, including an
        // import of nothing and one that writes the same path again.
        const std::int64_t before = saved.store->entriesRevision();
        c.change(*saved.store, saved.item);
        EXPECT_GT(saved.store->entriesRevision(), before);
        EXPECT_EQ(saved.store->importBase(), std::nullopt);
        // An import that started before the change cannot save its base over it.
        EXPECT_FALSE(saved.store->saveImportBase(sampleBase(), before));
        EXPECT_EQ(saved.store->importBase(), std::nullopt);
    }
}

TEST(ImportBaseTest, AnImportThatStopsHalfWayLeavesNone) {
    SavedBase saved;
    // The few-changes import deletes, then upserts, each in a transaction of its own.
    saved.store->deleteSourcePaths({u"/l/a.md"_qs});
    // The upserts are left out on purpose. The delete has committed by itself, so the base must
    // already be gone at this point.
    saved.store.reset(); // the process ends here
    EXPECT_EQ(SQLiteMetadataStore(saved.path).importBase(), std::nullopt);
}

TEST(ImportBaseTest, AStoredValueThatCannotBeTrustedReadsAsNone) {
    // The cases spoil the JSON syntax, the count, an issue, a missing and a mistyped column, the
    // number of migrations and the row itself. Each has to read as no base, not as an error.
    const char* damages[] = {
        "UPDATE import_base SET summary_json = '{'",
        "UPDATE import_base SET summary_json = '{\"importedCount\":\"x\",\"issues\":[]}'",
        "UPDATE import_base SET summary_json = '{\"importedCount\":\"1\",\"issues\":[7]}'",
        "UPDATE import_base SET fingerprint = NULL",
        "UPDATE import_base SET base_revision = 'x'",
        "UPDATE import_base SET migrations = migrations - 1", // written before a later migration ran
        "DELETE FROM import_base",
    };
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        SavedBase saved;
        // The damage is done under the open store, so a base remembered in memory instead of read
        // from the table would show up below.
        saved.store->database().write([&](SqliteTransaction& tx) { tx.execute(damage); });
        EXPECT_EQ(saved.store->importBase(), std::nullopt);
    }
}

TEST(ImportBaseTest, AMissingOrForeignTableIsMadeAgainEmptyOnOpening) {
    for (const char* damage :
         {"DROP TABLE import_base", "DROP TABLE import_base; CREATE TABLE import_base (x)",
          "ALTER TABLE import_base DROP COLUMN stamps"}) { // the layout before stamps
        SCOPED_TRACE(damage);
        SavedBase saved;
        // Closes the store first, so that the table is changed and then found changed by a fresh
        // open.
        saved.store.reset();
        {
            SqliteDatabase db(saved.path);
            db.write([&](SqliteTransaction& tx) {
                // The second case splits into a DROP and a CREATE, run one after the other in the
                // same transaction.
                for (const QString& statement : QString::fromLatin1(damage).split(u"; "_qs))
                    tx.execute(statement.toStdString());
            });
        }
        // A missing usage_events makes the store refuse the file, but import_base is simply made
        // again, since losing it costs no entry. The steps below check that the item is still
        // there and that the new table takes a base.
        SQLiteMetadataStore store(saved.path);
        EXPECT_EQ(store.importBase(), std::nullopt);
        EXPECT_EQ(store.allItems().size(), 1u);
        store.upsert(makeItem(u"N"_qs, u"/l/n.md"_qs));
        EXPECT_TRUE(store.saveImportBase(sampleBase(), store.entriesRevision()));
        EXPECT_EQ(store.importBase(), sampleBase());
    }
}

TEST(ImportBaseTest, ADatabaseOfAnEarlierVersionOpensWithNone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    {
        SqliteDatabase db(path);
        const QStringList all = SQLiteMetadataStore::migrationNames();
        // Takes the names in front of v8-import-base. If that name were not in the list, indexOf()
        // would give -1, mid() would return the whole list, and the test would no longer start
        // from an earlier version.
        recordMigrationsWithFirstTablesOnly(db, all.mid(0, all.indexOf(u"v8-import-base"_qs)));
    }
    SQLiteMetadataStore store(path);
    EXPECT_EQ(SqliteMigrator::appliedMigrations(store.database()), SQLiteMetadataStore::migrationNames());
    EXPECT_EQ(store.importBase(), std::nullopt);
}

} // namespace
