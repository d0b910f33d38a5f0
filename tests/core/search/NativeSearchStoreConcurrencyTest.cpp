// Many threads mutating and searching one store: every search sees whole mutations, and at the end
// the index holds exactly what the database holds.

#include "SearchTestSupport.h"

#include "QtPrinters.h"

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace tavrine::testing {
namespace {

class NativeSearchStoreConcurrencyTest : public StoreTest {};

using StoredRow = std::tuple<QString, QString, QString>; // id, source path, name

// A set ignores order, so index and database may list their entries differently. It would also
// hide duplicates, which is why the test compares the counts separately.
std::set<StoredRow> rowsOf(const std::vector<TavrineItem>& items) {
    std::set<StoredRow> rows;
    for (const TavrineItem& item : items)
        rows.emplace(item.id, item.sourcePath, item.name);
    return rows;
}

TEST_F(NativeSearchStoreConcurrencyTest, IndexAndDatabaseAgreeAfterConcurrentMutations) {
    constexpr int writers = 4;
    constexpr int mutationsPerWriter = 60;
    constexpr int paths = 12; // few, so that writers keep replacing each other's entries
    const auto pathOf = [](int n) { return u"/library/shared-"_qs + QString::number(n) + u".md"_qs; };

    // Tells the searching threads when to stop. Each writer lowers it only after its last
    // mutation.
    std::atomic<int> writersLeft{writers};
    std::atomic<int> searches{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer's number is captured by value, because the loop changes it while the threads
        // run.
        threads.emplace_back([&, w] {
            std::mt19937 random(static_cast<std::uint32_t>(w));
            for (int i = 0; i < mutationsPerWriter; ++i) {
                const int path = std::uniform_int_distribution<int>(0, paths - 1)(random);
                // Unique to writer and step, such as "w2n17", so the last word of a name
                // identifies one entry in the final check.
                const QString word = u"w"_qs + QString::number(w) + u"n"_qs + QString::number(i);
                TavrineItem item = entry(u"Common "_qs + word, pathOf(path));
                // The second path wraps round from 11 to 0, so the two entries of a replacement
                // never share a file.
                if (i % 25 == 24) {
                    store->replaceAll(
                        {item, entry(u"Common extra "_qs + word + u"x"_qs, pathOf((path + 1) % paths))});
                } else if (i % 7 == 6) {
                    store->deleteSourcePaths({pathOf(path)});
                } else {
                    store->upsert(item);
                    // Another writer may have replaced the entry in the meantime, so the copy can
                    // be recorded for an ID that is already gone.
                    if (i % 3 == 0)
                        store->recordCopy(item.id);
                }
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back([&] {
            while (writersLeft > 0) {
                // Covers a plain word, a query without text, and a misspelling that needs fuzzy
                // matching. With 12 paths and one entry per file, the limit of 50 cuts nothing
                // off.
                for (const QString& query : {u"common"_qs, QString(), u"comon"_qs}) {
                    const std::vector<SearchResult> results = store->search(query, 50);
                    QSet<QString> ids;
                    QSet<QString> sourcePaths;
                    for (const SearchResult& result : results) {
                        EXPECT_EQ(result.id, result.item.id);
                        EXPECT_FALSE(ids.contains(result.id)) << "an entry twice";
                        // One entry per file in every snapshot, never an upsert half applied.
                        EXPECT_FALSE(sourcePaths.contains(result.item.sourcePath)) << "a file twice";
                        ids.insert(result.id);
                        sourcePaths.insert(result.item.sourcePath);
                    }
                    ++searches;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Without a finished search, none of the checks inside the searching threads would have run.
    EXPECT_GT(searches.load(), 0);

    const std::vector<TavrineItem> stored = store->allItems();
    std::vector<TavrineItem> indexed;
    SearchStoreProbe::indexSnapshot(*store)->forEachItem(
        [&](ItemSlot, const TavrineItem& item) { indexed.push_back(item); });
    EXPECT_EQ(rowsOf(indexed), rowsOf(stored));
    // Catches an entry indexed twice, which the comparison of sets cannot see.
    EXPECT_EQ(static_cast<std::int64_t>(indexed.size()), store->countItems());
    for (const TavrineItem& item : stored) {
        // Searches for the unique last word of the name, so the entry itself must come first.
        const std::vector<SearchResult> found = store->search(item.name.toString().section(u' ', -1));
        ASSERT_FALSE(found.empty()) << item.name.toString().toStdString();
        EXPECT_EQ(found.front().id, item.id);
    }
}

} // namespace
} // namespace tavrine::testing
