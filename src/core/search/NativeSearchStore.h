#pragma once

#include "core/library/ImportSummary.h"
#include "core/library/SQLiteMetadataStore.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/SearchEngine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrine {

class FuzzyRescue;
class NativeSearchIndex;
class SearchResultCache;
class WorkerPool;
struct RankedSearchCandidate;
struct SearchCacheKey;

// The search engine: entries and copy counters live in the metadata database, an in-memory index
// answers queries, and the last 64 ranked lists are cached.
//
// Every mutation writes the database first and then swaps in a changed copy of the index, both under
// one mutation lock, so database and index always hold the same entries. Searches take the current
// index (a shared pointer) under a short state lock and rank without any lock; a mutation never
// disturbs an index a search is reading. A search ranks on the store's own pool, half the cores, and on
// the calling thread, which always takes part, so a busy pool never stalls it.
class NativeSearchStore final : public SearchEngine {
public:
    using SearchEngine::search;

    // When the index is built from the database's entries: at once, or by the first
    // rebuildFromMetadata(), which a caller can run on another thread while the database is open.
    enum class IndexLoading { now, deferred };

    // Opens (creating or migrating) the database and builds the index from its entries. Rows that
    // cannot be decoded are left out and listed by unreadableRows(). With deferred loading the index
    // is empty until rebuildFromMetadata(). Throws the metadata store's errors.
    explicit NativeSearchStore(const QString& databasePath, IndexLoading loading = IndexLoading::now);
    // A store on a fresh, empty database in a folder of its own under the temporary folder, removed with it.
    static std::shared_ptr<NativeSearchStore> inMemory();
    ~NativeSearchStore() override;

    NativeSearchStore(const NativeSearchStore&) = delete;
    NativeSearchStore& operator=(const NativeSearchStore&) = delete;

    // Reloads every entry from the database into a fresh index.
    void rebuildFromMetadata();
    // The first `limit` results of the empty query read from the database, without the index: the list
    // search(QString(), limit) gives once the index holds the database's entries. For the moments
    // before it does: it reads on a connection of its own, so a load of the index does not hold it up,
    // and reads every entry's id and name and the copy counters, but only the first page's entries whole.
    std::vector<SearchResult> emptyQueryResultsFromDatabase(std::int64_t limit);
    // The database rows the last load of the index had to leave out.
    std::vector<ImportIssue> unreadableRows() const { return metadataStore_.unreadableRows(); }

    // Writes the entries in one transaction and only then builds an index of them, taking them over so
    // that the library is not held twice; the old index is freed outside the searches' lock, and the
    // memory it held goes back to the system (ProcessMemory). An entry of a file the store already holds
    // keeps that entry's id, whatever id it came with, so the searches that read the old index meanwhile
    // still find its copy counts, and a copy of a row shown before counts for it.
    void replaceAll(std::vector<TavrineItem> items) override;
    void upsert(const TavrineItem& item) override;
    void deleteSourcePaths(const QStringList& sourcePaths) override;
    std::vector<SearchResult> search(const QString& query, std::int64_t limit) override;
    void recordCopy(const QString& itemID) override;
    std::int64_t countItems() override;
    std::vector<TavrineItem> allItems() override;
    // From the index, which holds what the database holds.
    std::vector<std::shared_ptr<const TavrineItem>> sharedItems() override;
    std::int64_t entriesRevision() override;
    bool saveImportBase(const ImportBase& base, std::int64_t revision) override;
    // None as well when the last load of the index had to leave rows out: an import writes them again.
    std::optional<ImportBase> importBase() override;

private:
    // Tests and benchmarks look inside through it (core/search/private/SearchStoreProbe.h).
    friend struct SearchStoreProbe;

    using RankedList = std::shared_ptr<const std::vector<RankedSearchCandidate>>;
    struct Snapshot {
        std::shared_ptr<const NativeSearchIndex> index;
        std::int64_t revision = 0;
        std::uint64_t cacheEpoch = 0;
    };

    // The search pipeline: at most max(limit, 1) results with the candidates they were ranked from,
    // best first. Fails only when the copy counters cannot be read. After the plan and the cache come
    // the candidate stages and the fuzzy rescue; the candidates that cannot cover enough tokens
    // (MatchBounds) are then filtered out in place, and BoundedJudging ranks the rest. When every query
    // word is shorter than 4 characters the bounds come first and only the entries they keep are
    // credited: "co" begins a word of most entries.
    std::vector<RankedSearchCandidate> rankedSearch(const QString& query, std::int64_t limit);
    Snapshot currentSnapshot() const;
    RankedList cachedResults(const SearchCacheKey& key) const;
    void cache(RankedList results, const SearchCacheKey& key, std::uint64_t cacheEpoch);
    // Callers hold stateMutex_.
    void clearCacheLocked();
    // Callers hold mutationMutex_. Returns the index it replaced, so that a large one is freed by the
    // caller, outside the lock searches take.
    std::shared_ptr<const NativeSearchIndex> swapIndex(std::shared_ptr<const NativeSearchIndex> index);

    // Every copy counter, as of the cache epoch a search began in; kept until the next change.
    QHash<QString, SearchUsageSnapshot> usageCounters(std::uint64_t cacheEpoch);

    // Judges the candidates of large searches on several threads.
    std::unique_ptr<WorkerPool> rankingPool_;
    SQLiteMetadataStore metadataStore_;
    QueryNormalizer normalizer_;
    std::unique_ptr<FuzzyRescue> fuzzyRescue_;

    // Held across a mutation's database write and its index swap; searches never take it.
    std::mutex mutationMutex_;
    // Guards the five fields below, for short sections only.
    mutable std::mutex stateMutex_;
    std::shared_ptr<const NativeSearchIndex> index_;
    std::int64_t indexRevision_ = 0;
    std::unique_ptr<SearchResultCache> resultCache_;
    // Raised whenever the cache is emptied, so that a list ranked before that is not stored after it.
    std::uint64_t cacheEpoch_ = 0;
    // The copy counters of cacheEpoch_; null until read.
    std::shared_ptr<const QHash<QString, SearchUsageSnapshot>> usage_;
};

} // namespace tavrine
