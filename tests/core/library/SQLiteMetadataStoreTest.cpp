/*
 * Exercises a SQLite-backed store of library entries through its public calls and checks the
 * results twice over, by reading entries back through the store and by querying its tables with
 * plain SQL on the same database. The tests cover opening and migrating, round trips, ordering,
 * damaged rows, updates and deletions by path, and copy counters that follow a file when its entry
 * gets a new id. The last part runs replaceAll beside a slow reference that issues one statement
 * after another, and compares dumps of both databases. Every store here lives in a temporary
 * folder, so the tests share no data.
 */
#include "core/library/SQLiteMetadataStore.h"
#include "core/library/NameSort.h"
#include "core/library/TavrineError.h"
#include "core/store/Json.h"
#include "core/store/SqliteMigrator.h"
#include "core/text/Text.h"

#include "MetadataStoreTestSupport.h"
#include "QtPrinters.h"
#include "support/ItemTypePrinter.h"
#include "support/TemporaryFolderRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <thread>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// The order counts, since the list is compared whole with the names recorded in a new database and
// with the names the store class reports. A new migration has to be added here as well, at the
// place where it runs.
const QStringList allMigrations = {u"v1"_qs,
                                   u"v2-vocabulary"_qs,
                                   u"v3-rich-fields"_qs,
                                   u"v4-search-relevance-indexes"_qs,
                                   u"v5-script-items"_qs,
                                   u"v6-trigram-search-index"_qs,
                                   u"v7-remove-sqlite-search-indexes"_qs,
                                   u"v8-import-base"_qs};

// The members depend on one another in the order they are declared: path needs dir, store opens
// path, and db refers into store. Destruction runs backwards, so the store is gone before the
// folder holding its file is removed. Reordering the members would use one of them before it is
// constructed.
class SQLiteMetadataStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(u"tavrine.sqlite"_qs);
    SQLiteMetadataStore store{path};
    SqliteDatabase& db = store.database();
};

TEST(SQLiteMetadataStoreOpenTest, CreatesFolderAndFileWithTheExactTables) {
    QTemporaryDir dir;
    // Neither a nor a/b exists in the new temporary folder, so opening has to create two levels of
    // folders before SQLite can create the file. SQLite by itself creates a missing file but not a
    // missing folder.
    const QString path = dir.filePath(u"a/b/tavrine.sqlite"_qs);
    SQLiteMetadataStore store(path);
    EXPECT_TRUE(QFile::exists(path));

    // SQLite keeps the text of a CREATE TABLE statement in sqlite_master, line breaks and
    // indentation included. These strings are compared with that text, so even a change of spacing
    // in the schema has to be repeated here.
    const QString items = u"CREATE TABLE items (\n"
                          u"    rowid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                          u"    item_id TEXT NOT NULL UNIQUE,\n"
                          u"    schema TEXT NOT NULL,\n"
                          u"    type TEXT NOT NULL,\n"
                          u"    source_path TEXT NOT NULL UNIQUE,\n"
                          u"    relative_path TEXT NOT NULL,\n"
                          u"    name TEXT NOT NULL,\n"
                          u"    description TEXT NOT NULL,\n"
                          u"    bug_id TEXT,\n"
                          u"    command TEXT,\n"
                          u"    commands_json TEXT NOT NULL,\n"
                          u"    script_language TEXT NOT NULL DEFAULT '',\n"
                          u"    script TEXT NOT NULL DEFAULT '',\n"
                          u"    expected_output TEXT NOT NULL DEFAULT '',\n"
                          u"    workaround TEXT NOT NULL DEFAULT '',\n"
                          u"    resolution TEXT NOT NULL DEFAULT '',\n"
                          u"    display_json TEXT,\n"
                          u"    tags_json TEXT NOT NULL,\n"
                          u"    aliases_json TEXT NOT NULL,\n"
                          u"    topics_json TEXT NOT NULL,\n"
                          u"    notes TEXT NOT NULL,\n"
                          u"    modified_at REAL NOT NULL\n"
                          u")"_qs;
    // Variants hang on the numeric row of their entry, not on its item_id, and go with it through
    // the cascade. An entry may thus take a new id without its variants having to be relinked.
    const QString commands = u"CREATE TABLE commands (\n"
                             u"    id TEXT PRIMARY KEY,\n"
                             u"    item_rowid INTEGER NOT NULL REFERENCES items(rowid) ON DELETE CASCADE,\n"
                             u"    name TEXT NOT NULL,\n"
                             u"    command TEXT NOT NULL,\n"
                             u"    expected_output TEXT NOT NULL DEFAULT ''\n"
                             u")"_qs;
    // This table has no foreign key to items, which is what lets a counter outlive its entry, or
    // exist for an id that no entry has.
    const QString usage = u"CREATE TABLE usage_events (\n"
                          u"    item_id TEXT PRIMARY KEY,\n"
                          u"    copy_count INTEGER NOT NULL DEFAULT 0,\n"
                          u"    last_copied_at REAL\n"
                          u")"_qs;
    SqliteDatabase& db = store.database();
    // One query serves the three tables, and the trace adds the table's name to a failure. The
    // call to at(0) throws if the table is missing, so that case fails too instead of reading past
    // the end of an empty result.
    for (const auto& [table, sql] :
         {std::pair{u"items"_qs, items}, {u"commands"_qs, commands}, {u"usage_events"_qs, usage}}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rows(db, "SELECT sql FROM sqlite_master WHERE name = ?", {table}).at(0).text(u"sql"_qs),
                  sql);
    }
    // The first check reads what this database has recorded, the second what the class says it
    // would run. Both must equal the list above, so a migration that is declared but not applied
    // shows up as a difference.
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), allMigrations);
    EXPECT_EQ(SQLiteMetadataStore::migrationNames(), allMigrations);
    // No indexes but SQLite's own for the keys.
    EXPECT_EQ(
        scalar(
            db,
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%'"),
        0);
    // The lengths pin the statement texts: adding or dropping a single character fails here. The
    // reference import further down binds its values to upsertItemSql by position, so a change to
    // the statement has to be carried over there too.
    EXPECT_EQ(SQLiteMetadataStore::upsertItemSql.size(), 1115u);
    EXPECT_EQ(SQLiteMetadataStore::recordCopySql.size(), 191u);
}

TEST(SQLiteMetadataStoreOpenTest, ReopeningRunsNoMigration) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"tavrine.sqlite"_qs);
    { SQLiteMetadataStore store(path); }
    {
        // The first store has been closed by the end of its block, and this plain connection runs
        // no migrations of its own. The table it adds serves as a marker that survives only if the
        // next opening leaves the schema alone.
        SqliteDatabase db(path);
        // v7 would drop this table again if it ran.
        db.write([](SqliteTransaction& tx) { tx.execute("CREATE TABLE vocabulary (word TEXT)"); });
    }
    SQLiteMetadataStore store(path);
    EXPECT_EQ(scalar(store.database(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vocabulary'"), 1);
}

TEST(SQLiteMetadataStoreOpenTest, AFolderThatCannotBeMadeIsAnIoError) {
    QTemporaryDir dir;
    // An ordinary file is put where a folder would be needed. No folder can be created below a
    // file on any platform, so the failure does not depend on permissions or on the user running
    // the test.
    QFile blocker(dir.filePath(u"file"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        SQLiteMetadataStore store(dir.filePath(u"file/sub/tavrine.sqlite"_qs));
        FAIL() << "opened below a file";
    } catch (const IoError& error) {
        // The message names the folder that could not be created, file/sub, and not the database
        // path passed to the constructor.
        EXPECT_EQ(error.description(),
                  u"The folder "_qs + dir.filePath(u"file/sub"_qs) + u" could not be created."_qs);
    }
}

TEST(SQLiteMetadataStoreOpenTest, InMemoryStoresAreFreshAndLeaveNothingInTheTemporaryFolder) {
    // It is declared outside the block that holds the stores, so it is still there to be inspected
    // after both have been destroyed. The final check relies on this.
    const TemporaryFolderRoot temporary;
    {
        // In spite of the name, such a store has a path on disk within the temporary folder. The
        // two paths must differ, or the stores would share their rows.
        auto first = SQLiteMetadataStore::inMemory();
        auto second = SQLiteMetadataStore::inMemory();
        EXPECT_NE(first->database().path(), second->database().path());
        for (SQLiteMetadataStore* store : {first.get(), second.get()}) {
            // The temporary folder may be reached through a symbolic link, in which case the
            // database can report either the resolved path or the path as given. Both forms are
            // accepted.
            EXPECT_TRUE(store->database().path().startsWith(QDir(temporary.path()).canonicalPath()) ||
                        store->database().path().startsWith(temporary.path()));
            EXPECT_EQ(store->countItems(), 0);
        }
        first->upsert(makeItem(u"Deploy"_qs, u"/lib/deploy.md"_qs));
        EXPECT_EQ(first->countItems(), 1);
        EXPECT_EQ(second->countItems(), 0);
        // This shows that files do exist while the stores are open. Without it, the check for an
        // empty folder after the block would also pass if the stores had written somewhere else.
        EXPECT_FALSE(temporary.entries().isEmpty());
    }
    EXPECT_EQ(temporary.entries(), QStringList());
}

// The rows are read in the table's order and then sorted: by name, equal names in the order they were
// stored, with the rows that cannot be decoded left out wherever they lie.
TEST_F(SQLiteMetadataStoreTest, AllItemsAreInNameOrderWithEqualNamesAsStored) {
    std::vector<TavrineItem> items;
    // The number i % 500 comes back 500 entries later, while the prefix depends on i % 7. Number 0
    // is therefore "étape 0" at entry 0 but "Entry 0" at 500, 1000 and 1500, and those three must
    // come back in that order. The accented names also have to sort after the plain ones.
    for (int i = 0; i < 2000; ++i) {
        // Every name four times, far apart.
        const QString name = i % 7 == 0 ? u"étape %1"_qs.arg(i % 500) : u"Entry %1"_qs.arg(i % 500);
        items.push_back(makeItem(name, u"/l/%1.md"_qs.arg(i)));
        // Fixed ids make a failure easy to trace to its position in the list, and keep the 2000
        // values distinct as the UNIQUE column demands.
        items.back().id = u"id-%1"_qs.arg(i);
    }
    store.replaceAll(items);
    // A row at each end of the table and one in its middle cannot be read.
    const QStringList damaged = {u"/l/0.md"_qs, u"/l/1001.md"_qs, u"/l/1999.md"_qs};
    // The damage is done by SQL behind the store's back, because the store itself writes valid
    // JSON. The path picks the row, and the row stays in the table with its other columns intact.
    db.write([&](SqliteTransaction& tx) {
        for (const QString& source : damaged)
            tx.execute("UPDATE items SET tags_json = 'not json' WHERE source_path = ?", {source});
    });

    std::vector<TavrineItem> expected;
    for (const TavrineItem& item : items)
        if (!damaged.contains(item.sourcePath))
            expected.push_back(item);
    // The sort must be stable: the entries were collected in the order they were stored, and equal
    // names have to keep it. A plain sort could swap two entries named "Entry 0" and make the
    // comparison fail at random.
    stableSortByName(expected, [](const TavrineItem& item) -> const CompactText& { return item.name; });
    EXPECT_TRUE(store.allItems() == expected);
    QStringList reported;
    for (const ImportIssue& issue : store.unreadableRows())
        reported.append(issue.path);
    // The test makes no demand on the order in which unreadable rows are reported, so both lists
    // are sorted before they are compared.
    reported.sort();
    QStringList sortedDamaged = damaged;
    sortedDamaged.sort();
    EXPECT_EQ(reported, sortedDamaged);
}

TEST_F(SQLiteMetadataStoreTest, TheListingAndEntriesByIDReadWhatIsStored) {
    std::vector<TavrineItem> items = {makeItem(u"Deploy"_qs, u"/l/a.md"_qs),
                                      makeItem(u"Bücher"_qs, u"/l/b.md"_qs),
                                      makeItem(u"Broken"_qs, u"/l/c.md"_qs)};
    store.replaceAll(items);
    // Only the second entry gets a counter, so the usage part of the listing has to hold one key.
    // Entries that were never copied are absent from it, not present with a count of zero.
    store.recordCopy(items[1].id);
    // The array '[1' is cut short and cannot be parsed. The damage lies in the aliases alone, so
    // the id and the name can still be read from their own columns.
    db.write([](SqliteTransaction& tx) {
        tx.execute("UPDATE items SET aliases_json = '[1' WHERE source_path = '/l/c.md'");
    });

    const SQLiteMetadataStore::Listing listing = store.listing();
    QStringList named;
    // Id and name are joined into one string so that a name paired with the wrong id would be
    // noticed after sorting. Comparing two separate sorted lists would miss that.
    for (const SQLiteMetadataStore::NamedID& entry : listing.entries)
        named.append(entry.id + u'=' + entry.name);
    named.sort();
    QStringList expected;
    for (const TavrineItem& item : items)
        expected.append(item.id + u'=' + item.name);
    expected.sort();
    EXPECT_EQ(named, expected) << "a row that cannot be decoded is still listed by its id and name";
    EXPECT_EQ(listing.usage.keys(), QStringList{items[1].id});
    EXPECT_EQ(listing.usage.value(items[1].id).copyCount, 1);

    // In the order asked for; unknown ids and the damaged row are left out.
    EXPECT_EQ(store.itemsWithIDs({items[1].id, u"unknown"_qs, items[2].id, items[0].id}),
              (std::vector<TavrineItem>{items[1], items[0]}));
    // No ids means no entries. An empty request must not be taken as a request for the whole
    // table.
    EXPECT_TRUE(store.itemsWithIDs({}).empty());
}

TEST_F(SQLiteMetadataStoreTest, EntriesOfEveryTypeRoundTrip) {
    // One entry is made per type, with the type's stored text in both name and path, so that names
    // and paths are distinct. The lines below then give single entries values that are easily lost
    // on the way to the table and back.
    std::vector<TavrineItem> items;
    for (TavrineItemType type : allTavrineItemTypes)
        items.push_back(makeItem(rawValue(type), u"/lib/"_qs + rawValue(type) + u".md"_qs, type));
    items[0].display =
        TavrineDisplay{u"Label"_qs, u"terminal"_qs, std::nullopt, u"img/a.png"_qs, u"#ff0000"_qs};
    items[1].tags = {u"git"_qs, u"Stra\u00dfe"_qs, u"\U0001F600"_qs};
    items[1].aliases = {u"gs"_qs};
    items[1].topics = {u"dev"_qs, u"vcs"_qs};
    // A display with no field set is still a display. It must come back as present but empty,
    // which differs from having none at all.
    items[2].display = TavrineDisplay{};
    // The time is a very small fraction, so rounding to whole seconds, or even to milliseconds,
    // would turn it into zero and break the comparison.
    items[3].modifiedAt = 0.000001;
    // The notes contain a NUL character in the middle. Text that was bound or read up to the first
    // NUL, instead of by its length, would lose the rest.
    items[4].notes = u"# Title\n\n\"quotes\" \\ back\\slash / and \u0000 nul"_qs;
    store.replaceAll(items);

    std::vector<TavrineItem> expected = items;
    // The entries were built in the order of the types, whereas allItems returns them by name, so
    // the expected list has to be brought into that order first.
    stableSortByName(expected, [](const TavrineItem& item) -> const CompactText& { return item.name; });
    EXPECT_EQ(store.allItems(), expected);
    EXPECT_EQ(store.countItems(), 5);
    EXPECT_TRUE(store.unreadableRows().empty());
}

// A read keeps one copy of the tags, topics and lists that entries repeat; every entry read still
// equals the one stored, and a change to one entry's list leaves the others as they were.
TEST_F(SQLiteMetadataStoreTest, RepeatedListsReadBackEqualAndEachEntryOnItsOwn) {
    struct Lists {
        QStringList tags, aliases, topics;
    };
    // The rows are near misses of one another: the same words in another order, a word that
    // differs only in case, a word given twice, a null string beside an empty one, and the same
    // list used once as tags and once as topics. Sharing that took two of them for the same list
    // would give some entry the wrong words.
    const std::vector<Lists> table = {
        {{u"git"_qs, u"deploy"_qs}, {}, {u"Commands"_qs, u"Git"_qs}},
        {{u"git"_qs, u"deploy"_qs}, {u"git"_qs}, {u"Commands"_qs, u"Git"_qs}},
        {{u"deploy"_qs, u"git"_qs}, {u"Git"_qs}, {u"Commands"_qs}},
        {{u"git"_qs}, {u"deploy"_qs}, {u"git"_qs, u"deploy"_qs}},
        {{u"git"_qs, u"git"_qs}, {u"GIT"_qs}, {u"Commands"_qs, u"Git"_qs, u"part-1"_qs}},
        {{QString(), u"git"_qs}, {u""_qs}, {u"Commands"_qs, u"Git"_qs}},
        {{u"st\u00e9p"_qs, u"git"_qs}, {u"deploy"_qs}, {u"Commands"_qs, u"Git"_qs}},
    };
    std::vector<TavrineItem> items;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Even positions become command groups and odd ones scripts, so equal lists are read for
        // entries of different types as well.
        const TavrineItemType type = i % 2 ? TavrineItemType::script : TavrineItemType::commandGroup;
        items.push_back(makeItem(u"Entry %1"_qs.arg(i), u"/l/%1.md"_qs.arg(i), type));
        items.back().tags = table[i].tags;
        items.back().aliases = table[i].aliases;
        items.back().topics = table[i].topics;
        // The same display is given to all seven entries, so the label "Ops" is repeated too and
        // can be tested for unwanted sharing when one of them is changed.
        items.back().display = TavrineDisplay{u"Ops"_qs, std::nullopt, std::nullopt, std::nullopt, u"red"_qs};
    }
    store.replaceAll(items);

    std::vector<TavrineItem> read = store.allItems();
    ASSERT_EQ(read, items);
    // Lists change only as a whole: each is given a changed copy.
    const auto changed = [](const CompactList<QString>& list, const auto& change) {
        // toList yields a separate QStringList, which is changed and returned. The caller assigns
        // it back as a whole, and the list passed in stays untouched.
        QStringList values = list.toList();
        change(values);
        return values;
    };
    read[0].tags = changed(read[0].tags, [](QStringList& tags) { tags[0] = u"changed"_qs; });
    read[1].topics = changed(read[1].topics, [](QStringList& topics) { topics.append(u"More"_qs); });
    read[3].aliases = changed(read[3].aliases, [](QStringList& aliases) { aliases[0].append(u'!'); });
    // Unlike the lists, the label is changed in place. If entries shared this string without
    // copying on write, the other six labels would change with it.
    read[5].display->label->append(u'!');
    read[6].commands.clear();
    // Entries 2 and 4 were left alone and must still equal what was stored, while 0, 1, 3, 5 and 6
    // must now differ. A change that leaked into another entry would show up at 2 or 4.
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i] == items[i], i == 2 || i == 4) << "entry " << i;
    // A second read has to return the original values again. Were lists kept from the first read
    // handed out once more, the edits made above must not have reached them.
    EXPECT_EQ(store.allItems(), items);
}

TEST_F(SQLiteMetadataStoreTest, ColumnsHoldCompactJsonAndNullForAbsentValues) {
    TavrineItem group = makeItem(u"Group"_qs, u"/lib/group.md"_qs, TavrineItemType::commandGroup);
    TavrineItem plain = makeItem(u"Plain"_qs, u"/lib/plain.md"_qs);
    // Only the colour is set. The stored object has to leave the four absent fields out
    // altogether, not write them as null.
    plain.display = TavrineDisplay{std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"red"_qs};
    TavrineItem bare = makeItem(u"Bare"_qs, u"/lib/bare.md"_qs, TavrineItemType::note);
    store.replaceAll({group, plain, bare});

    // Values are fetched by column name through SELECT *, as SqliteValue, so that NULL can be told
    // apart from an empty string. The rowid is among them because the table declares it as a
    // column of its own.
    const auto column = [&](const TavrineItem& item, const char* name) {
        return rows(db, "SELECT * FROM items WHERE item_id = ?", {item.id.toString()})
            .at(0)
            .value(QString::fromLatin1(name));
    };
    EXPECT_EQ(column(bare, "commands_json"), SqliteValue(u"[]"_qs));
    EXPECT_EQ(column(bare, "tags_json"), SqliteValue(u"[]"_qs));
    EXPECT_TRUE(column(bare, "display_json").isNull());
    EXPECT_TRUE(column(bare, "bug_id").isNull());
    EXPECT_TRUE(column(bare, "command").isNull());
    EXPECT_EQ(column(plain, "display_json"), SqliteValue(u"{\"color\":\"red\"}"_qs));
    EXPECT_EQ(column(plain, "type"), SqliteValue(u"command"_qs));
    EXPECT_EQ(column(group, "type"), SqliteValue(u"command-group"_qs));
    EXPECT_EQ(column(group, "modified_at"), SqliteValue(1714559400.123456));

    // The variants are mirrored in commands, linked to their entry's row.
    const std::int64_t groupRow = column(group, "rowid").toInt64();
    // Sorting by name gives the rows a fixed order. The comparison by index then relies on
    // makeItem naming its two variants in ascending order.
    const auto variants = rows(db, "SELECT * FROM commands ORDER BY name");
    ASSERT_EQ(variants.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(variants[i].text(u"id"_qs), group.commands[i].id);
        EXPECT_EQ(variants[i].int64(u"item_rowid"_qs), groupRow);
        EXPECT_EQ(variants[i].text(u"command"_qs), group.commands[i].command);
        EXPECT_EQ(variants[i].text(u"expected_output"_qs), group.commands[i].expectedOutput);
    }
}

// Variant texts are kept compact in whichever form fits them; the JSON column and the commands
// table still hold exactly the texts, and the entry reads back equal.
TEST_F(SQLiteMetadataStoreTest, VariantTextsOfEveryFormAreStoredExactly) {
    // The samples run from plain ASCII through Latin-1 and other two-byte characters to an emoji
    // that needs a surrogate pair. The two repeated texts are 480 UTF-16 units long, one narrow
    // and one wide, and the last is empty.
    const QStringList texts{
        u"git status"_qs,
        u"Stra\u00dfe \"quoted\" \\ tab\t"_qs,
        u"build \u2192 done"_qs,
        u"\u65e5\u672c\u8a9e \U0001F600"_qs,
        u"lorem ipsum "_qs.repeated(40),
        u"\u65e5\u672c\u8a9e "_qs.repeated(120),
        u""_qs,
    };
    TavrineItem group = makeItem(u"Group"_qs, u"/lib/group.md"_qs, TavrineItemType::commandGroup);
    group.commands.clear();
    // The texts rotate through the three fields, so each is used once as a name, once as a command
    // and once as an expected output. Variant 6, for example, has the empty name, the command "git
    // status" and the quoted German text as its output.
    for (qsizetype i = 0; i < texts.size(); ++i)
        group.commands.push_back(
            {newUuidText(), texts[i], texts[(i + 1) % texts.size()], texts[(i + 2) % texts.size()]});
    store.replaceAll({group});

    EXPECT_EQ(store.allItems(), std::vector<TavrineItem>{group});
    // The JSON is built by hand and compared byte for byte, so the order of the fields and the
    // absence of spaces are part of the stored format.
    QByteArray expected = "[";
    for (const TavrineCommand& variant : group.commands) {
        // The buffer starts with the opening bracket, so a size above 1 means that a variant has
        // already been written and a comma is due.
        if (expected.size() > 1)
            expected += ',';
        // The writer lives for one pass of the loop and is gone before the next comma or the
        // closing bracket is appended to the same buffer.
        json::ObjectWriter object(expected);
        object.field(u"id", variant.id.toString());
        object.field(u"name", variant.name.toString());
        object.field(u"command", variant.command.toString());
        object.field(u"expectedOutput", variant.expectedOutput.toString());
    }
    expected += ']';
    const auto stored = rows(db, "SELECT commands_json FROM items");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(u"commands_json"_qs).toUtf8(), expected);
    // The table's key is a text id, so SQLite gives it a hidden rowid that grows with each
    // insertion. Ordering by it returns the variants in the order they were written, which must be
    // their order in the entry.
    const auto variants = rows(db, "SELECT * FROM commands ORDER BY rowid");
    ASSERT_EQ(variants.size(), group.commands.size());
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_EQ(variants[i].text(u"id"_qs), group.commands[i].id) << i;
        EXPECT_EQ(variants[i].text(u"name"_qs), group.commands[i].name) << i;
        EXPECT_EQ(variants[i].text(u"command"_qs), group.commands[i].command) << i;
        EXPECT_EQ(variants[i].text(u"expected_output"_qs), group.commands[i].expectedOutput) << i;
    }
}

TEST_F(SQLiteMetadataStoreTest, AllItemsIsInByteOrderOfTheName) {
    EXPECT_EQ(store.countItems(), 0);
    EXPECT_TRUE(store.allItems().empty());
    store.replaceAll({makeItem(u"alpha"_qs, u"/l/1.md"_qs), makeItem(u"Zulu"_qs, u"/l/2.md"_qs),
                      makeItem(u"\u00c4rger"_qs, u"/l/3.md"_qs), makeItem(u"Alpha"_qs, u"/l/4.md"_qs)});
    EXPECT_EQ(names(store.allItems()), (QStringList{u"Alpha"_qs, u"Zulu"_qs, u"alpha"_qs, u"\u00c4rger"_qs}));
    EXPECT_EQ(store.countItems(), 4);
}

TEST_F(SQLiteMetadataStoreTest, ReplaceAllReplacesEntriesAndKeepsCounters) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs, TavrineItemType::commandGroup);
    store.replaceAll({a, makeItem(u"B"_qs, u"/l/b.md"_qs)});
    store.recordCopy(a.id);
    // A copy is counted even for an id that belongs to no entry. That is the second of the two
    // counters expected further down.
    store.recordCopy(u"not-an-entry"_qs);

    // An empty list is a valid import that clears entries and variants. The counters must stay, as
    // the files may come back in a later import.
    store.replaceAll({});
    EXPECT_EQ(store.countItems(), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM commands"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM usage_events"), 2);

    // Two entries of one path: one row, holding the later entry and only its variants.
    TavrineItem first = makeItem(u"First"_qs, u"/l/same.md"_qs, TavrineItemType::commandGroup);
    TavrineItem second = makeItem(u"Second"_qs, u"/l/same.md"_qs, TavrineItemType::commandGroup);
    // The later entry keeps one variant fewer than the first. If the first entry's variants were
    // not removed when the second took over its row, the count below would be higher than 1.
    second.commands.pop_back();
    store.replaceAll({first, second});
    EXPECT_EQ(store.allItems(), std::vector<TavrineItem>{second});
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM commands"), 1);
    EXPECT_EQ(rows(db, "SELECT id FROM commands").at(0).text(u"id"_qs), second.commands[0].id);
}

TEST_F(SQLiteMetadataStoreTest, UpsertUpdatesTheRowOfItsPathInPlace) {
    const TavrineItem old = makeItem(u"Old"_qs, u"/l/x.md"_qs, TavrineItemType::commandGroup);
    const TavrineItem other = makeItem(u"Other"_qs, u"/l/y.md"_qs, TavrineItemType::commandGroup);
    store.replaceAll({old, other});
    // The rowid is noted before the update because the variants refer to it. An update made by
    // deleting and inserting would give the path a new one and fail the check below.
    const std::int64_t rowID = scalar(db, "SELECT rowid FROM items WHERE source_path = '/l/x.md'");

    TavrineItem updated = makeItem(u"New"_qs, u"/l/x.md"_qs, TavrineItemType::commandGroup);
    updated.commands.resize(1);
    store.upsert(updated);
    EXPECT_EQ(scalar(db, "SELECT rowid FROM items WHERE source_path = '/l/x.md'"), rowID);
    EXPECT_EQ(store.allItems(), (std::vector<TavrineItem>{updated, other}));
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM commands WHERE item_rowid = ?", {rowID}), 1);
    // One variant is left for the updated entry and the other entry still has its two, so 3 in
    // all. The update may clear variants of its own row only.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM commands"), 3);

    // A new path gets a new row; rowids are never reused.
    store.upsert(makeItem(u"Third"_qs, u"/l/z.md"_qs));
    // The first import gave the two entries rowID and rowID + 1, so a really new row has to lie
    // beyond both.
    EXPECT_GT(scalar(db, "SELECT rowid FROM items WHERE source_path = '/l/z.md'"), rowID + 1);
    EXPECT_EQ(store.countItems(), 3);
}

TEST_F(SQLiteMetadataStoreTest, DeleteSourcePathsRemovesEntriesVariantsAndCounters) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs, TavrineItemType::commandGroup);
    const TavrineItem b = makeItem(u"B"_qs, u"/l/b.md"_qs, TavrineItemType::commandGroup);
    store.replaceAll({a, b});
    store.recordCopy(a.id);
    store.recordCopy(b.id);

    // The unknown path matches nothing and is passed over without an error, and it does not keep
    // the known path from being deleted.
    store.deleteSourcePaths({u"/l/a.md"_qs, u"/l/unknown.md"_qs});
    EXPECT_EQ(store.allItems(), std::vector<TavrineItem>{b});
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM commands"), 2);
    // Here the counter goes together with its entry, unlike in replaceAll, where an entry that is
    // missing from the new list leaves its counter behind.
    EXPECT_EQ(store.usageSnapshots({a.id, b.id}).keys(), QList<QString>{b.id});

    // An empty list opens no transaction at all, so it may even run inside another one.
    db.write([&](SqliteTransaction&) {
        store.deleteSourcePaths({});
        EXPECT_TRUE(store.usageSnapshots({}).isEmpty());
    });
    EXPECT_EQ(store.countItems(), 1);
}

TEST_F(SQLiteMetadataStoreTest, RecordCopyCountsAndStampsEachCopy) {
    const Timestamp before = time::now();
    store.recordCopy(u"X"_qs);
    // This instant lies between the two copies. A stamp at or after it shows that the second copy
    // renewed the time, not just the count.
    const Timestamp between = time::now();
    store.recordCopy(u"X"_qs);
    const Timestamp after = time::now();

    // An id asked for three times gives one result, and an id without a counter gives none, so the
    // four ids yield a single key.
    const QHash<QString, SearchUsageSnapshot> usage =
        store.usageSnapshots({u"X"_qs, u"X"_qs, u"X"_qs, u"Y"_qs});
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage[u"X"_qs].copyCount, 2);
    ASSERT_TRUE(usage[u"X"_qs].lastCopiedAt);
    EXPECT_GE(*usage[u"X"_qs].lastCopiedAt, between);
    EXPECT_LE(*usage[u"X"_qs].lastCopiedAt, after);
    // This checks the clock itself: if it had been set back during the test, the bounds above
    // would mean nothing.
    EXPECT_LE(before, between);

    // A counter whose time was never set reads with no time.
    db.write([](SqliteTransaction& tx) {
        tx.execute("INSERT INTO usage_events(item_id, copy_count) VALUES ('Z', 4)");
    });
    EXPECT_EQ(store.usageSnapshots({u"Z"_qs}).value(u"Z"_qs), (SearchUsageSnapshot{4, std::nullopt}));
}

TEST_F(SQLiteMetadataStoreTest, UsageOfManyIdsIsReadInBatchesWithinTheParameterLimit) {
    QStringList ids;
    db.write([&](SqliteTransaction& tx) {
        for (int i = 0; i < 1203; ++i) {
            // The number is padded to five digits, as in ID-00042. One id in three gets a counter,
            // whose count i + 1 and time i both tell which id it belongs to, so results mixed up
            // between batches would be noticed.
            ids.append(u"ID-%1"_qs.arg(i, 5, 10, QChar(u'0')));
            if (i % 3 == 0)
                tx.execute("INSERT INTO usage_events VALUES (?, ?, ?)", {ids.back(), i + 1, double(i)});
        }
    });
    // Reads the first count ids and checks each of them, whether it has a counter or not. Counters
    // sit at 0, 3, 6 and so on, so there are count / 3 of them rounded up: 1 for one id, 3 for
    // seven or eight, 401 for 1203.
    const auto check = [&](qsizetype count) {
        SCOPED_TRACE(count);
        const QHash<QString, SearchUsageSnapshot> usage = store.usageSnapshots(ids.mid(0, count));
        EXPECT_EQ(usage.size(), (count + 2) / 3);
        for (qsizetype i = 0; i < count; ++i) {
            if (i % 3 == 0)
                EXPECT_EQ(usage.value(ids[i]), (SearchUsageSnapshot{i + 1, double(i)})) << i;
            else
                EXPECT_FALSE(usage.contains(ids[i])) << i;
        }
    };
    // More ids than one statement binds by default.
    check(1203);
    // A connection that allows fewer parameters than the batch size: under, at and over its multiples.
    db.setHostParameterLimit(7);
    // With a limit of 7, these counts end in a part batch, an exactly full one, or one that starts
    // anew with a single id. The count of 100 makes fourteen full batches and leaves two ids over.
    for (qsizetype count : {1, 6, 7, 8, 14, 15, 100})
        check(count);
    // One parameter is the smallest useful limit, and each id then needs a statement of its own.
    // The limit stays in force for the comparison at the end, which asks for all 1203 ids.
    db.setHostParameterLimit(1);
    check(10);
    // The whole table at once gives the same counters.
    EXPECT_EQ(store.allUsageSnapshots(), store.usageSnapshots(ids));
}

TEST_F(SQLiteMetadataStoreTest, UnknownTypesReadAsCommandsAndEmptyDisplayAsNone) {
    TavrineItem item = makeItem(u"Odd"_qs, u"/l/odd.md"_qs);
    item.display = TavrineDisplay{u"L"_qs, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    store.upsert(item);
    db.write([](SqliteTransaction& tx) {
        // The type differs from a known one in its capitals alone, which shows that the match is
        // exact. The statement has no WHERE clause, as the table holds just this one row.
        tx.execute("UPDATE items SET type = 'Command-Group', display_json = ''");
    });
    const std::vector<TavrineItem> read = store.allItems();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].type, TavrineItemType::command);
    EXPECT_EQ(read[0].display, std::nullopt);

    // Variants stored without an id or expected output get a fresh id and "".
    db.write([](SqliteTransaction& tx) {
        tx.execute("UPDATE items SET commands_json = '[{\"name\":\"N\",\"command\":\"ls\"}]'");
    });
    const std::vector<TavrineItem> again = store.allItems();
    ASSERT_EQ(again.at(0).commands.size(), 1u);
    // The text of a UUID has 36 characters, 32 hexadecimal digits and 4 hyphens. The value is new
    // on each read, so only its length can be checked.
    EXPECT_EQ(again[0].commands[0].id.toString().size(), 36);
    EXPECT_EQ(again[0].commands[0].expectedOutput, QString());
}

// ---- copy counters follow their file across rescans ----------------------------------------------

TEST_F(SQLiteMetadataStoreTest, CountersSurviveARescanThatGivesEveryEntryANewId) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs);
    const TavrineItem b = makeItem(u"B"_qs, u"/l/b.md"_qs);
    const TavrineItem gone = makeItem(u"Gone"_qs, u"/l/gone.md"_qs);
    store.replaceAll({a, b, gone});
    store.recordCopy(a.id);
    store.recordCopy(a.id);
    store.recordCopy(gone.id);
    // The whole snapshot is kept, time included, because moving a counter must not touch the
    // moment of the last copy.
    const SearchUsageSnapshot aUsage = store.usageSnapshots({a.id}).value(a.id);

    // A rescan is imitated by entries that keep their path but carry a new id. The path is thus
    // the only link between an old counter and its new owner.
    const TavrineItem a2 = reparsed(a);
    const TavrineItem b2 = reparsed(b);
    store.replaceAll({a2, b2});
    const QHash<QString, SearchUsageSnapshot> usage = store.usageSnapshots({a.id, a2.id, b2.id, gone.id});
    EXPECT_EQ(usage.value(a2.id), aUsage);
    // The counter has to be moved and not copied: the old id must be left without one, or the same
    // copies could be counted again later.
    EXPECT_FALSE(usage.contains(a.id));
    EXPECT_FALSE(usage.contains(b2.id));
    // The counter of an entry that did not come back stays as it was.
    EXPECT_EQ(usage.value(gone.id).copyCount, 1);

    // And once more, through a single upsert.
    const TavrineItem a3 = reparsed(a2);
    store.upsert(a3);
    EXPECT_EQ(store.usageSnapshots({a2.id, a3.id}), (QHash<QString, SearchUsageSnapshot>{{a3.id, aUsage}}));
    // Storing the same entry again changes nothing.
    store.upsert(a3);
    // The id of each path is unchanged, so there is nothing to move. Treating this as a move would
    // merge the counter with itself and double the count.
    store.replaceAll({a3, b2});
    EXPECT_EQ(store.usageSnapshots({a3.id}).value(a3.id), aUsage);
}

TEST_F(SQLiteMetadataStoreTest, ACounterMovedOntoAnIdThatHasOneIsMerged) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs);
    store.replaceAll({a});
    const TavrineItem a2 = reparsed(a);
    // The new id is given a counter before it is imported, so the move meets an existing row. The
    // counts add up to 3 + 4 = 7, and the later time, 100.5, is kept even though it comes from the
    // old id.
    db.write([&](SqliteTransaction& tx) {
        tx.execute("INSERT INTO usage_events VALUES (?, 3, 100.5)", {a.id.toString()});
        tx.execute("INSERT INTO usage_events VALUES (?, 4, 50.25)", {a2.id.toString()});
    });
    store.replaceAll({a2});
    EXPECT_EQ(store.usageSnapshots({a2.id}).value(a2.id), (SearchUsageSnapshot{7, 100.5}));

    // A counter without a time takes the other one's; the later time always wins.
    const TavrineItem a3 = reparsed(a2);
    db.write([&](SqliteTransaction& tx) {
        tx.execute("INSERT INTO usage_events VALUES (?, 1, NULL)", {a3.id.toString()});
    });
    store.upsert(a3);
    // The count grows from 7 to 8, and the missing time on the new id must not wipe out the 100.5
    // that moves in. In the next step the new id holds the later time, so 200.0 wins and the count
    // becomes 10.
    EXPECT_EQ(store.usageSnapshots({a3.id}).value(a3.id), (SearchUsageSnapshot{8, 100.5}));
    const TavrineItem a4 = reparsed(a3);
    db.write([&](SqliteTransaction& tx) {
        tx.execute("INSERT INTO usage_events VALUES (?, 2, 200.0)", {a4.id.toString()});
    });
    store.upsert(a4);
    EXPECT_EQ(store.usageSnapshots({a4.id}).value(a4.id), (SearchUsageSnapshot{10, 200.0}));
}

TEST_F(SQLiteMetadataStoreTest, EntriesThatTradeIdsKeepTheirOwnCounters) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs);
    const TavrineItem b = makeItem(u"B"_qs, u"/l/b.md"_qs);
    store.replaceAll({a, b});
    store.recordCopy(a.id);
    store.recordCopy(b.id);
    store.recordCopy(b.id);
    // Only the ids are exchanged, while paths and names stay. Each new id thus already has a
    // counter, which is itself about to move away.
    TavrineItem aTakesB = a;
    aTakesB.id = b.id;
    TavrineItem bTakesA = b;
    bTakesA.id = a.id;
    // The counts are 1 for a.md and 2 for b.md. Moving them one after the other would merge the
    // first into the second and give 3, so the old counters have to be taken away before new ones
    // are written.
    store.replaceAll({aTakesB, bTakesA});
    const QHash<QString, SearchUsageSnapshot> usage = store.usageSnapshots({a.id, b.id});
    EXPECT_EQ(usage.value(b.id).copyCount, 1); // now the id of a.md
    EXPECT_EQ(usage.value(a.id).copyCount, 2); // now the id of b.md

    // Two entries of one path: the counter goes to the one that is stored.
    store.recordCopy(b.id);
    const TavrineItem first = reparsed(aTakesB);
    const TavrineItem last = reparsed(aTakesB);
    store.replaceAll({first, last, bTakesA});
    EXPECT_EQ(store.usageSnapshots({first.id, last.id}).keys(), QList<QString>{last.id});
    EXPECT_EQ(store.usageSnapshots({last.id}).value(last.id).copyCount, 2);
}

// ---- replaceAll against the plain statement sequence -----------------------------------------------

// An import as the plain sequence of statements, entry by entry: every value bound as a SqliteValue,
// every entry's variants deleted before its own are written, and each counter moved to the id of the
// last entry given for its path. replaceAll must leave exactly the same tables.
void replaceAllStatementByStatement(SqliteDatabase& db, const std::vector<TavrineItem>& items) {
    // Serialised JSON is in bytes, and binding those directly would not store the same type as
    // text. Converting to QString keeps the columns TEXT, as the comparison of the two databases
    // needs.
    const auto utf8 = [](const QByteArray& bytes) { return QString::fromUtf8(bytes); };
    db.write([&](SqliteTransaction& tx) {
        // The old counters are read together with their paths first, because the join needs the
        // rows of items that are deleted next. Counters of ids without an entry do not appear in
        // it and so stay as they are.
        const std::vector<SqliteRow> stored =
            tx.fetchAll("SELECT items.source_path, usage_events.item_id, usage_events.copy_count, "
                        "usage_events.last_copied_at FROM items JOIN usage_events "
                        "ON usage_events.item_id = items.item_id");
        tx.execute("DELETE FROM commands");
        tx.execute("DELETE FROM items");
        // Maps each path to the id of its entry. Inserting a path again replaces the earlier id,
        // so the last entry given for it wins, just as it does for the row in the table.
        QHash<QString, QString> finalIDs;
        for (const TavrineItem& item : items) {
            QByteArray commands = "[";
            for (std::size_t i = 0; i < item.commands.size(); ++i) {
                if (i > 0)
                    commands += ',';
                item.commands[i].appendJson(commands);
            }
            commands += ']';
            QByteArray tags, aliases, topics, display;
            json::appendStringArray(tags, item.tags);
            json::appendStringArray(aliases, item.aliases);
            json::appendStringArray(topics, item.topics);
            if (item.display)
                item.display->appendJson(display);
            // The values are bound by position, in the order of the columns from item_id to
            // modified_at. Absent optional values become NULL, and a missing display does so
            // explicitly, as an empty string is a different value in the table.
            tx.execute(SQLiteMetadataStore::upsertItemSql,
                       {item.id.toString(),
                        item.schema.toString(),
                        rawValue(item.type),
                        item.sourcePath.toString(),
                        item.relativePath.toString(),
                        item.name.toString(),
                        item.description.toString(),
                        std::optional<QString>(item.bugID),
                        std::optional<QString>(item.command),
                        utf8(commands),
                        item.scriptLanguage.toString(),
                        item.script.toString(),
                        item.expectedOutput.toString(),
                        item.workaround.toString(),
                        item.resolution.toString(),
                        item.display ? SqliteValue(utf8(display)) : SqliteValue(),
                        utf8(tags),
                        utf8(aliases),
                        utf8(topics),
                        item.notes.toString(),
                        item.modifiedAt});
            // The rowid is looked up by path and not taken from the last insertion, because the
            // upsert may have updated an existing row and inserted nothing.
            const SqliteValue rowID =
                *tx.fetchValue("SELECT rowid FROM items WHERE source_path = ?", {item.sourcePath.toString()});
            // Deletes something only when the path occurred before in this import. Then it clears
            // the variants of the earlier entry, whose row the current one has taken over.
            tx.execute("DELETE FROM commands WHERE item_rowid = ?", {rowID});
            for (const TavrineCommand& variant : item.commands)
                tx.execute("INSERT INTO commands(id, item_rowid, name, command, expected_output) "
                           "VALUES (?, ?, ?, ?, ?)",
                           {variant.id.toString(), rowID, variant.name.toString(), variant.command.toString(),
                            variant.expectedOutput.toString()});
            finalIDs.insert(item.sourcePath, item.id);
        }
        // A counter moves only if its path is in the new list under another id. The pointers refer
        // into stored, which is not changed after this point, so they stay valid for both loops.
        std::vector<const SqliteRow*> moves;
        for (const SqliteRow& row : stored)
            if (finalIDs.contains(row.value(0).toText()) &&
                finalIDs.value(row.value(0).toText()) != row.value(1).toText())
                moves.push_back(&row);
        // All moving counters are removed before the first one is written. If two paths trade ids,
        // an insertion made in between would meet the other's old counter and add to it.
        for (const SqliteRow* row : moves)
            tx.execute("DELETE FROM usage_events WHERE item_id = ?", {row->value(1)});
        // In SQLite, max with two arguments is NULL as soon as one of them is. The coalesce then
        // falls back to whichever time exists: 100.5 and NULL give 100.5, and two missing times
        // remain NULL.
        for (const SqliteRow* row : moves)
            tx.execute("INSERT INTO usage_events(item_id, copy_count, last_copied_at) VALUES (?, ?, ?) "
                       "ON CONFLICT(item_id) DO UPDATE SET copy_count = copy_count + excluded.copy_count, "
                       "last_copied_at = coalesce(max(last_copied_at, excluded.last_copied_at), "
                       "last_copied_at, excluded.last_copied_at)",
                       {finalIDs.value(row->value(0).toText()), row->value(2), row->value(3)});
    });
}

// A scenario of one or two imports. An empty second function means that the comparison ends after
// the first import; otherwise it receives the first list, so that it can reuse paths and ids.
struct ImportCase {
    const char* name;
    std::function<std::vector<TavrineItem>()> first;
    std::function<std::vector<TavrineItem>(const std::vector<TavrineItem>&)> second; // from the first
};

// Builds a varied but predictable library. The types repeat in turn, every third entry starting
// with the first has no tags, and entries 1, 5, 9 and so on have a display. The topics mix one
// shared word with one of four, so lists repeat without all being equal.
std::vector<TavrineItem> everyKind(const QString& folder, int count) {
    std::vector<TavrineItem> items;
    for (int i = 0; i < count; ++i) {
        const TavrineItemType type = allTavrineItemTypes[std::size_t(i) % allTavrineItemTypes.size()];
        TavrineItem item = makeItem(u"Entry \u00e9 %1"_qs.arg(i), folder + u"/%1.md"_qs.arg(i), type);
        item.tags = i % 3 ? QStringList{u"ops"_qs, u"caf\u00e9 \"x\""_qs} : QStringList{};
        item.topics = {u"Topic"_qs, u"part-%1"_qs.arg(i % 4)};
        if (i % 4 == 1)
            item.display =
                TavrineDisplay{u"Label"_qs, std::nullopt, std::nullopt, std::nullopt, u"#3366ff"_qs};
        items.push_back(item);
    }
    return items;
}

// Keeps the order of the entries and gives each its new id, as in a rescan of unchanged files.
std::vector<TavrineItem> reparsedAll(const std::vector<TavrineItem>& items) {
    std::vector<TavrineItem> result;
    for (const TavrineItem& item : items)
        result.push_back(reparsed(item));
    return result;
}

const ImportCase importCases[] = {
    {"fresh library", [] { return everyKind(u"/l"_qs, 40); }, nullptr},
    {"one path given three times",
     [] {
         // In the finished list the path of entry 1 stands at positions 1, 3, 7 and 8, with other
         // paths between them. The row must end up as "Last" with its variants, after having
         // passed through a note and a group cut down to one variant.
         std::vector<TavrineItem> items = everyKind(u"/l"_qs, 6);
         TavrineItem again = makeItem(u"Again"_qs, items[1].sourcePath, TavrineItemType::commandGroup);
         again.commands.resize(1);
         items.push_back(again);
         items.insert(items.begin() + 3, makeItem(u"Between"_qs, items[1].sourcePath, TavrineItemType::note));
         items.push_back(makeItem(u"Last"_qs, items[1].sourcePath, TavrineItemType::commandGroup));
         return items;
     },
     nullptr},
    {"rescan with new ids", [] { return everyKind(u"/l"_qs, 30); }, reparsedAll},
    {"rescan that drops, adds and repeats paths", [] { return everyKind(u"/l"_qs, 30); },
     [](const std::vector<TavrineItem>& first) {
         std::vector<TavrineItem> items = reparsedAll(first);
         // Drops entries 5 to 11. With a counter on every third entry, those of 6 and 9 lose their
         // paths and have to stay under their old ids.
         items.erase(items.begin() + 5, items.begin() + 12);
         // The path of entry 2 now occurs twice with two different ids, so one row is left and
         // holds the later id.
         items.push_back(reparsed(items[2]));
         std::vector<TavrineItem> fresh = everyKind(u"/new"_qs, 5);
         // The new paths go in near the front, so existing paths no longer come in the order of
         // the first import.
         items.insert(items.begin() + 4, fresh.begin(), fresh.end());
         return items;
     }},
    {"entries that trade ids", [] { return everyKind(u"/l"_qs, 10); },
     [](const std::vector<TavrineItem>& first) {
         std::vector<TavrineItem> items = first;
         // Entry 0 has a counter and entry 5 has none, and of 1 and 6 only 6 has one. Each pair
         // therefore moves one counter onto an id that had none, in both directions along the
         // list.
         std::swap(items[0].id, items[5].id);
         std::swap(items[1].id, items[6].id);
         return items;
     }},
    {"everything removed", [] { return everyKind(u"/l"_qs, 10); },
     [](const std::vector<TavrineItem>&) { return std::vector<TavrineItem>{}; }},
};

TEST(ReplaceAllEquivalenceTest, StoresWhatThePlainStatementSequenceStores) {
    for (const ImportCase& c : importCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SQLiteMetadataStore store(dir.filePath(u"store.sqlite"_qs));
        SQLiteMetadataStore reference(dir.filePath(u"reference.sqlite"_qs));
        // The list is made once and given to both databases. Calling the function twice could give
        // the entries different ids, and the dumps would then differ for that reason alone.
        const std::vector<TavrineItem> first = c.first();
        store.replaceAll(first);
        replaceAllStatementByStatement(reference.database(), first);
        // Stops the test at once if the first import differs, because a comparison after the
        // second would then say nothing about that import.
        ASSERT_EQ(dump(store.database()), dump(reference.database()));
        if (!c.second)
            continue;
        // Copies of a few entries, and of an id no entry has.
        for (SQLiteMetadataStore* s : {&store, &reference})
            s->database().write([&](SqliteTransaction& tx) {
                // The counters are written with fixed values and not through recordCopy, whose
                // stamps would come from the clock and differ between the two databases. Entry 3,
                // for instance, gets the count 4 and the time 1003.
                for (std::size_t i = 0; i < first.size(); i += 3)
                    tx.execute("INSERT INTO usage_events VALUES (?, ?, ?)",
                               {first[i].id.toString(), std::int64_t(i + 1), 1000.0 + double(i)});
                tx.execute("INSERT INTO usage_events VALUES ('orphan', 1, NULL)");
            });
        const std::vector<TavrineItem> second = c.second(first);
        store.replaceAll(second);
        replaceAllStatementByStatement(reference.database(), second);
        EXPECT_EQ(dump(store.database()), dump(reference.database()));
    }
}

TEST_F(SQLiteMetadataStoreTest, ConcurrentCallersAreSerialised) {
    const TavrineItem a = makeItem(u"A"_qs, u"/l/a.md"_qs);
    store.replaceAll({a});
    // Four threads use one store without any locking of their own, mixing writes with two kinds of
    // reads. The store has to keep its shared connection in order by itself.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                store.recordCopy(a.id);
                // A reader must find the single entry at all times, never an empty or half-written
                // table, while the other threads are counting copies.
                EXPECT_EQ(store.allItems().size(), 1u);
                store.usageSnapshots({a.id});
            }
        });
    // Joining comes before the last read, so no copy is still under way, and a thread that is
    // never joined would end the program when destroyed.
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 25 copies each give 100. A lower number would mean that two threads had
    // read the same old count and one increment was lost.
    EXPECT_EQ(store.usageSnapshots({a.id}).value(a.id).copyCount, 100);
}

} // namespace
