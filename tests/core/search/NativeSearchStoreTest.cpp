// The store keeps database, index, revision and result cache in step through every mutation, and
// a failed database write changes nothing.

#include "SearchTestSupport.h"

#include "QtPrinters.h"
#include "core/Error.h"
#include "core/text/TextSlabs.h"

#include <QFileInfo>

#include <functional>

namespace tavrine::testing {
namespace {

class NativeSearchStoreTest : public StoreTest {};

TEST_F(NativeSearchStoreTest, OpensWithTheStoredEntriesAtRevisionZero) {
    store->replaceAll({entry(u"Deploy app"_qs), entry(u"Restart nginx"_qs)});
    store.reset();
    store = std::make_shared<NativeSearchStore>(databasePath());
    EXPECT_EQ(SearchStoreProbe::indexRevision(*store), 0);
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 0u);
    EXPECT_EQ(names(store->search(u"nginx"_qs)), QStringList{u"Restart nginx"_qs});
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 1u);

    store->rebuildFromMetadata();
    EXPECT_EQ(SearchStoreProbe::indexRevision(*store), 1);
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 0u);
    EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy app"_qs});
}

TEST_F(NativeSearchStoreTest, ADeferredIndexIsEmptyUntilItIsBuiltFromTheDatabase) {
    store->replaceAll({entry(u"Deploy app"_qs), entry(u"Restart nginx"_qs)});
    store.reset();
    store = std::make_shared<NativeSearchStore>(databasePath(), NativeSearchStore::IndexLoading::deferred);
    EXPECT_TRUE(store->search(u"nginx"_qs).empty());
    EXPECT_EQ(store->countItems(), 2) << "the database is open";
    store->rebuildFromMetadata();
    EXPECT_EQ(names(store->search(u"nginx"_qs)), QStringList{u"Restart nginx"_qs});
}

// What the whole library is read for (the filter suggestions) comes from the index, without a copy,
// and must be what the database holds, in its order.
TEST_F(NativeSearchStoreTest, SharedItemsAreTheDatabasesEntriesInItsOrder) {
    store->replaceAll({entry(u"zeta"_qs, u"/library/z.md"_qs), entry(u"Alpha"_qs, u"/library/a.md"_qs),
                       entry(u"émile"_qs, u"/library/e.md"_qs), entry(u"beta"_qs, u"/library/b.md"_qs),
                       entry(u"alpha again"_qs, u"/library/a.md"_qs)});
    store->upsert(entry(u"Gamma"_qs, u"/library/g.md"_qs));
    const std::vector<TavrineItem> stored = store->allItems();
    const std::vector<std::shared_ptr<const TavrineItem>> shared = store->sharedItems();
    ASSERT_EQ(shared.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(*shared[i], stored[i]) << i;
}

TEST_F(NativeSearchStoreTest, EveryMutationRaisesTheRevisionOnceAndEmptiesTheCache) {
    const TavrineItem kept = entry(u"Kept entry"_qs, u"/library/kept.md"_qs);
    store->replaceAll({kept, entry(u"Other entry"_qs, u"/library/other.md"_qs)});
    struct Row {
        const char* name;
        std::function<void()> mutate;
        std::int64_t revisionStep;
    };
    const Row rows[] = {
        {"replaceAll",
         [&] {
             store->replaceAll({kept, entry(u"Other entry"_qs, u"/library/other.md"_qs)});
         },
         1},
        {"upsert", [&] { store->upsert(entry(u"New entry"_qs)); }, 1},
        {"deleteSourcePaths of an unknown path", [&] { store->deleteSourcePaths({u"/nowhere.md"_qs}); }, 1},
        {"deleteSourcePaths of nothing", [&] { store->deleteSourcePaths({}); }, 1},
        {"deleteSourcePaths of a stored path", [&] { store->deleteSourcePaths({u"/library/other.md"_qs}); },
         1},
        {"rebuildFromMetadata", [&] { store->rebuildFromMetadata(); }, 1},
        {"recordCopy", [&] { store->recordCopy(kept.id); }, 0},
        {"recordCopy of an unknown id", [&] { store->recordCopy(u"no such id"_qs); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store->search(u"entry"_qs);
        store->search(QString());
        ASSERT_EQ(SearchStoreProbe::cachedListCount(*store), 2u);
        const std::int64_t before = SearchStoreProbe::indexRevision(*store);
        row.mutate();
        EXPECT_EQ(SearchStoreProbe::indexRevision(*store), before + row.revisionStep);
        EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 0u);
    }
}

TEST_F(NativeSearchStoreTest, DeletingNoPathsLeavesTheDatabaseAlone) {
    store->replaceAll({entry(u"Kept entry"_qs)});
    inject("CREATE TEMP TRIGGER fault BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_NO_THROW(store->deleteSourcePaths({}));
    EXPECT_THROW(store->deleteSourcePaths({store->allItems().front().sourcePath}), Error);
    EXPECT_EQ(names(store->search(u"kept"_qs)), QStringList{u"Kept entry"_qs});
}

TEST_F(NativeSearchStoreTest, UpsertReplacesTheEntryOfTheSameFileWhateverItsID) {
    const TavrineItem old = entry(u"Deploy app"_qs, u"/library/deploy.md"_qs);
    store->replaceAll({old, entry(u"Deploy docs"_qs, u"/library/docs.md"_qs)});
    TavrineItem renamed = entry(u"Deploy service"_qs, u"/library/deploy.md"_qs);
    store->upsert(renamed);

    const std::vector<SearchResult> results = store->search(u"deploy"_qs);
    EXPECT_EQ(names(results), (QStringList{u"Deploy docs"_qs, u"Deploy service"_qs}));
    EXPECT_TRUE(store->search(u"app"_qs).empty());
    EXPECT_EQ(store->countItems(), 2);
    for (const SearchResult& result : results)
        EXPECT_EQ(result.id, result.item.id);

    // The same ID again, with other text: the old words no longer lead to it.
    renamed.name = u"Rollout service"_qs;
    store->upsert(renamed);
    EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy docs"_qs});
    EXPECT_EQ(names(store->search(u"rollout"_qs)), QStringList{u"Rollout service"_qs});
}

// A full import parses every file again, and every parse gives a fresh id. Searches go on reading the
// old index while the new one is built from what was just written: if a file's entry changed its id,
// the copy counters read then would match none of the entries ranked, and a row shown before the
// import and copied afterwards would be counted for an entry that is gone.
TEST_F(NativeSearchStoreTest, AFileImportedAgainKeepsItsEntrysID) {
    store->replaceAll({entry(u"Deploy alpha"_qs, u"/library/alpha.md"_qs),
                       entry(u"Deploy beta"_qs, u"/library/beta.md"_qs),
                       entry(u"Deploy gamma"_qs, u"/library/gamma.md"_qs),
                       entry(u"Deploy delta"_qs, u"/library/delta.md"_qs)});
    QHash<QString, QString> shownIDs; // name: id, as a result row had it before the import
    for (const SearchResult& result : store->search(u"deploy"_qs))
        shownIDs.insert(result.item.name, result.id);

    struct Row {
        const char* what;
        QString name;
        QString path;
        std::optional<QString> formerName; // the entry whose id it keeps, if any
    };
    const Row rows[] = {
        {"an unchanged file", u"Deploy alpha"_qs, u"/library/alpha.md"_qs, u"Deploy alpha"_qs},
        {"a changed file", u"Deploy beta, renamed"_qs, u"/library/beta.md"_qs, u"Deploy beta"_qs},
        {"a file moved to another path", u"Deploy gamma"_qs, u"/library/moved/gamma.md"_qs, std::nullopt},
        {"a new file", u"Deploy epsilon"_qs, u"/library/epsilon.md"_qs, std::nullopt},
    };
    std::vector<TavrineItem> again;
    for (const Row& row : rows)
        again.push_back(entry(row.name, row.path)); // each with an id of its own, as a parse gives
    store->replaceAll(again);

    QHash<QString, QString> storedIDs; // path: id in the database
    for (const TavrineItem& item : store->allItems())
        storedIDs.insert(item.sourcePath, item.id);
    QHash<QString, QString> searchedIDs; // path: id in the index
    for (const SearchResult& result : store->search(u"deploy"_qs))
        searchedIDs.insert(result.item.sourcePath, result.id);
    EXPECT_EQ(storedIDs.size(), 4);
    EXPECT_EQ(searchedIDs, storedIDs);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(storedIDs.contains(row.path));
        if (row.formerName)
            EXPECT_EQ(storedIDs[row.path], shownIDs[*row.formerName]);
        else
            EXPECT_FALSE(shownIDs.values().contains(storedIDs[row.path]));
    }

    // Rows shown before the import, copied after it: each copy counts for its entry.
    store->recordCopy(shownIDs[u"Deploy beta"_qs]);
    store->recordCopy(shownIDs[u"Deploy beta"_qs]);
    store->recordCopy(shownIDs[u"Deploy alpha"_qs]);
    EXPECT_EQ(names(store->search(u"deploy"_qs)).mid(0, 2),
              (QStringList{u"Deploy beta, renamed"_qs, u"Deploy alpha"_qs}));
    EXPECT_EQ(names(store->search(QString())).mid(0, 2),
              (QStringList{u"Deploy beta, renamed"_qs, u"Deploy alpha"_qs}));
}

// A whole library imported again and again, as rescans and large changes do, holds what one import
// holds: each import's entries are kept apart from the one before, which goes whole with its index,
// also where a file keeps its entry's ID from one import to the next.
TEST_F(NativeSearchStoreTest, WholeImportsOneAfterAnotherHoldWhatOneHolds) {
    const auto library = [] {
        const text::TextSlabs::Scope together; // as an import parses them
        std::vector<TavrineItem> items;
        for (int i = 0; i < 3000; ++i)
            items.push_back(entry(u"Entry %1 of a large library"_qs.arg(i), u"/library/%1.md"_qs.arg(i)));
        return items;
    };
    const std::size_t before = text::TextSlabs::slabsInUse();
    store->replaceAll(library());
    const std::size_t afterOne = text::TextSlabs::slabsInUse();
    const QString kept = store->search(u"entry 17 of"_qs, 1).front().item.id;
    store->replaceAll(library());
    const std::size_t afterTwo = text::TextSlabs::slabsInUse();
    // The second holds the IDs of the first besides, in copies of its own: a few slabs more, not the
    // first import's slabs held by its IDs.
    EXPECT_GT(afterOne, before + 10);
    EXPECT_LT(afterTwo - before, (afterOne - before) * 5 / 4);
    for (int i = 0; i < 4; ++i)
        store->replaceAll(library());
    EXPECT_EQ(text::TextSlabs::slabsInUse(), afterTwo);
    EXPECT_EQ(store->search(u"entry 17 of"_qs, 1).front().item.id, kept);
    store->rebuildFromMetadata();
    const std::size_t rebuilt = text::TextSlabs::slabsInUse();
    store->rebuildFromMetadata();
    EXPECT_EQ(text::TextSlabs::slabsInUse(), rebuilt) << "the entries as read from the database";
    store.reset();
    EXPECT_EQ(text::TextSlabs::slabsInUse(), before);
}

TEST_F(NativeSearchStoreTest, DeleteRemovesTheEntriesOfThosePathsOnly) {
    store->replaceAll({entry(u"Deploy app"_qs, u"/library/a.md"_qs),
                       entry(u"Deploy docs"_qs, u"/library/b.md"_qs),
                       entry(u"Deploy site"_qs, u"/library/c.md"_qs)});
    store->deleteSourcePaths({u"/library/a.md"_qs, u"/library/c.md"_qs, u"/library/unknown.md"_qs});
    EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy docs"_qs});
    EXPECT_EQ(store->countItems(), 1);
}

TEST_F(NativeSearchStoreTest, ReplaceAllKeepsTheLaterEntryOfARepeatedFileInIndexAndDatabase) {
    store->replaceAll(
        {entry(u"Deploy first"_qs, u"/library/a.md"_qs), entry(u"Deploy second"_qs, u"/library/a.md"_qs)});
    EXPECT_EQ(store->countItems(), 1);
    EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy second"_qs});
    EXPECT_EQ(store->allItems().front().id, store->search(u"deploy"_qs).front().id);

    store->replaceAll({});
    EXPECT_EQ(store->countItems(), 0);
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_TRUE(store->search(u"deploy"_qs).empty());
    EXPECT_TRUE(store->search(QString()).empty());
}

TEST_F(NativeSearchStoreTest, AFailedWriteLeavesEveryResultAsItWas) {
    store->replaceAll(
        {entry(u"Deploy app"_qs, u"/library/a.md"_qs), entry(u"Restart nginx"_qs, u"/library/b.md"_qs)});
    const QStringList queries{u"deploy"_qs, u"nginx"_qs, u"new"_qs, QString()};
    const auto snapshot = [&] {
        std::vector<std::vector<SearchResult>> results;
        for (const QString& query : queries)
            results.push_back(store->search(query));
        return results;
    };
    struct Row {
        const char* name;
        const char* trigger;
        std::function<void()> mutate;
    };
    const Row rows[] = {
        {"replaceAll",
         "CREATE TEMP TRIGGER fault BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [&] { store->replaceAll({entry(u"New entry"_qs)}); }},
        {"upsert of a new file",
         "CREATE TEMP TRIGGER fault BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [&] { store->upsert(entry(u"New entry"_qs)); }},
        {"upsert over a stored file",
         "CREATE TEMP TRIGGER fault BEFORE UPDATE ON items BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [&] { store->upsert(entry(u"New entry"_qs, u"/library/a.md"_qs)); }},
        {"deleteSourcePaths",
         "CREATE TEMP TRIGGER fault BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [&] { store->deleteSourcePaths({u"/library/a.md"_qs}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = snapshot();
        const std::int64_t revision = SearchStoreProbe::indexRevision(*store);
        const std::size_t cached = SearchStoreProbe::cachedListCount(*store);
        inject(row.trigger);
        EXPECT_THROW(row.mutate(), Error);
        clearInjection();
        EXPECT_EQ(SearchStoreProbe::indexRevision(*store), revision);
        EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), cached);
        EXPECT_EQ(snapshot(), before);
        store->rebuildFromMetadata(); // the database agrees with the index
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(NativeSearchStoreTest, ACopyRaisesTheEntryAndIsSeenAtOnce) {
    const TavrineItem alpha = entry(u"Deploy alpha"_qs);
    const TavrineItem beta = entry(u"Deploy beta"_qs);
    store->replaceAll({alpha, beta});
    EXPECT_EQ(names(store->search(u"deploy"_qs)), (QStringList{u"Deploy alpha"_qs, u"Deploy beta"_qs}));
    store->recordCopy(beta.id);
    EXPECT_EQ(names(store->search(u"deploy"_qs)), (QStringList{u"Deploy beta"_qs, u"Deploy alpha"_qs}));
    EXPECT_EQ(names(store->search(QString())), (QStringList{u"Deploy beta"_qs, u"Deploy alpha"_qs}));
}

TEST_F(NativeSearchStoreTest, InMemoryStoresAreFreshAndSeparate) {
    const std::shared_ptr<NativeSearchStore> first = NativeSearchStore::inMemory();
    const std::shared_ptr<NativeSearchStore> second = NativeSearchStore::inMemory();
    EXPECT_NE(SearchStoreProbe::metadataStore(*first).database().path(),
              SearchStoreProbe::metadataStore(*second).database().path());
    EXPECT_TRUE(SearchStoreProbe::metadataStore(*first).database().path().endsWith(u".sqlite"_qs));
    first->upsert(entry(u"Only in the first"_qs));
    EXPECT_EQ(first->countItems(), 1);
    EXPECT_EQ(second->countItems(), 0);
    EXPECT_TRUE(second->search(u"first"_qs).empty());
    for (const auto& made : {first, second})
        QFile::remove(SearchStoreProbe::metadataStore(*made).database().path());
}

TEST_F(NativeSearchStoreTest, OpeningSkipsRowsThatCannotBeReadAndKeepsTheRest) {
    store->replaceAll(
        {entry(u"Deploy app"_qs, u"/library/a.md"_qs), entry(u"Deploy docs"_qs, u"/library/b.md"_qs)});
    SearchStoreProbe::metadataStore(*store).database().write([](SqliteTransaction& tx) {
        tx.execute("UPDATE items SET tags_json = 'not json' WHERE source_path = '/library/b.md'");
    });
    store.reset();
    store = std::make_shared<NativeSearchStore>(databasePath());
    EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy app"_qs});
    ASSERT_EQ(store->unreadableRows().size(), 1u);
    EXPECT_EQ(store->unreadableRows().front().path, u"/library/b.md"_qs);
}

// Before the index is built, the empty query's results are read from the database; they must be the
// list the index gives once it is built, whatever the copies, names and ids.
TEST_F(NativeSearchStoreTest, TheEmptyQueryFromTheDatabaseIsTheIndexsAnswer) {
    std::vector<TavrineItem> items;
    const QStringList names = {u"beta"_qs, u"Beta"_qs, u"alpha"_qs,  u"Ärger"_qs,  u"zulu"_qs,
                               u"Same"_qs, u"same"_qs, u"Same"_qs,   u"été"_qs,    u"ete"_qs,
                               u"10 x"_qs, u"9 x"_qs,  u"Broken"_qs, u"😀 smile"_qs};
    for (qsizetype i = 0; i < names.size(); ++i) {
        items.push_back(entry(names[i], u"/library/%1.md"_qs.arg(i)));
        // Equal names are told apart by the id; these do not follow the paths' order.
        items.back().id = u"id-%1"_qs.arg((i * 3) % names.size());
    }
    store->replaceAll(items);
    for (const int copied : {4, 4, 4, 7, 11, 2})
        store->recordCopy(items[static_cast<std::size_t>(copied)].id);
    SearchStoreProbe::metadataStore(*store).database().write([](SqliteTransaction& tx) {
        tx.execute("UPDATE items SET tags_json = 'not json' WHERE name = 'Broken'");
    });
    store->rebuildFromMetadata();

    for (const std::int64_t limit : {-1, 1, 3, 5, 12, 20}) {
        const std::vector<SearchResult> read = store->emptyQueryResultsFromDatabase(limit);
        const std::vector<SearchResult> searched = store->search(QString(), limit);
        ASSERT_EQ(read.size(), searched.size()) << limit;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].id, searched[i].id) << limit << " at " << i;
            EXPECT_EQ(read[i].item, searched[i].item);
            // The copies' recency is reckoned at two moments apart (a second on a slow machine).
            EXPECT_NEAR(read[i].score, searched[i].score, 1e-3);
            EXPECT_EQ(read[i].matchedText, searched[i].matchedText);
            EXPECT_EQ(read[i].matches, searched[i].matches);
        }
    }
    EXPECT_EQ(store->emptyQueryResultsFromDatabase(20).size(), items.size() - 1)
        << "the damaged row is left out";
}

TEST_F(NativeSearchStoreTest, TheDefaultLimitIsTwenty) {
    std::vector<TavrineItem> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(entry(u"Deploy "_qs + QString::number(i + 100)));
    store->replaceAll(items);
    EXPECT_EQ(store->search(u"deploy"_qs), store->search(u"deploy"_qs, 20));
    EXPECT_EQ(store->search(u"deploy"_qs).size(), 20u);
    EXPECT_EQ(store->search(u"deploy"_qs, 0).size(), 1u);
    EXPECT_EQ(store->search(u"deploy"_qs, -5).size(), 1u);
    EXPECT_EQ(store->search(u"deploy"_qs, 100).size(), 30u);
}

} // namespace
} // namespace tavrine::testing
