#include "core/search/NativeSearchStore.h"

#include "core/library/NameSort.h"
#include "core/search/private/FuzzyRescue.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidate.h"
#include "core/search/private/SearchResultCache.h"
#include "core/search/private/WorkerPool.h"

#include "core/ProcessMemory.h"
#include "core/search/private/BoundedJudging.h"
#include "core/search/private/MatchBounds.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchCandidateStages.h"
#include "core/search/private/SearchRanker.h"
#include "core/store/TemporaryFolder.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"
#include "core/text/TextSlabs.h"
#include "core/text/Timestamp.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace tavrine {

namespace {

std::vector<SearchResult> resultsOf(const std::vector<RankedSearchCandidate>& ranked) {
    std::vector<SearchResult> results;
    results.reserve(ranked.size());
    for (const RankedSearchCandidate& candidate : ranked)
        results.push_back(candidate.result);
    return results;
}

// One entry the ranker accepted, before it becomes a result.
struct Ranked {
    const TavrineItem* item = nullptr;
    SearchRanker::ItemRanker::Verdict verdict;
    SearchCandidateSet::Entry candidate;
};

// The result order (NameOrder::resultBefore) over positions in `ranked`.
auto resultOrder(const NativeSearchIndex& index, const std::vector<Ranked>& ranked) {
    return [&ranked, names = index.nameOrder()](std::size_t a, std::size_t b) {
        return names.resultBefore(ranked[a].verdict.score, ranked[a].candidate.slot, ranked[b].verdict.score,
                                  ranked[b].candidate.slot);
    };
}

// The first `limit` of the list in the order `less`, which must be total. Only these few are
// explained and become results, so a long candidate list costs no display texts or copies.
// `explain` gives the explanations of a list of entries, in its order.
template <typename Less, typename Explain>
std::vector<RankedSearchCandidate> bestResults(std::vector<Ranked>& ranked, std::int64_t limit, Less less,
                                               Explain explain) {
    std::vector<std::size_t> order(ranked.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::size_t kept = std::min(order.size(), static_cast<std::size_t>(limit));
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) { return less(a, b); });
    std::vector<std::pair<const TavrineItem*, SearchRanker::ItemRanker::Verdict>> chosen;
    chosen.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        chosen.emplace_back(ranked[order[i]].item, ranked[order[i]].verdict);
    std::vector<SearchRanker::RankedItem> explained = explain(chosen);
    std::vector<RankedSearchCandidate> results;
    results.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Ranked& entry = ranked[order[i]];
        const TavrineItem& item = *entry.item;
        results.push_back({SearchResult{item.id, item, explained[i].score,
                                        std::move(explained[i].matchedText), std::move(explained[i].matches)},
                           SearchCandidate{item.id, entry.candidate.score, entry.candidate.sources}});
    }
    return results;
}

// From this many entries, the index's readings for a search are worth other threads' waking up.
constexpr std::size_t sideBySideReadings = 16384;

// Three readings of the index at once: the exact and token stages credit candidates, while the
// n-gram stage's hits and the bounds (unless `placed` already holds them) are worked out apart.
// N-gram credits come after the token stage's, as they would one stage after the other.
void readCandidatesSideBySide(SearchCandidateSet& candidates, std::optional<MatchBounds>& placed,
                              const NativeSearchIndex& index, const SearchQueryPlan& plan,
                              const ItemSlotSet& allowed, WorkerPool* pool) {
    SearchCandidateStages::NgramHits ngramHits;
    const auto read = [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t task = begin; task < end; ++task) {
            if (task == 0) {
                SearchCandidateStages::addExactCandidates(candidates, index, plan, allowed);
                SearchCandidateStages::addTokenCandidates(candidates, index, plan, allowed);
            } else if (task == 1) {
                ngramHits = SearchCandidateStages::ngramHits(index, plan, allowed);
            } else if (!placed) {
                placed.emplace(index, plan, pool);
            }
        }
    };
    WorkerPool::forChunksOn(pool, 3, 1, 2, read);
    SearchCandidateStages::creditNgramHits(candidates, ngramHits);
}

// Words this short are placed from their own postings alone, without the scans for words that hold
// them or are near them: the bounds then cost far less than crediting every word the query begins,
// most of which they drop ("co" begins a word of most entries).
bool boundsComeCheap(const SearchQueryPlan& plan) {
    return std::all_of(plan.tokens.begin(), plan.tokens.end(), [](const SearchQueryPlan::Token& token) {
        return text::Graphemes::count(token.text) < RankingWeights::insideMinimumLength;
    });
}

// Credits only the candidates that the bounds let be ranked: the entries that may cover enough tokens
// and the exact hits. Returns true when the others, uncredited, were enough to rule out the fuzzy
// rescue; when there were too few for that, every candidate is credited, as the rescue reads them all.
bool readKeptCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed, const MatchBounds& bounds) {
    SearchCandidateStages::addExactCandidates(candidates, index, plan, allowed);
    ItemSlotSet kept = bounds.coverable();
    for (const SearchCandidateSet::Entry& entry : candidates.entries())
        kept.insert(entry.slot);
    const auto enough = static_cast<std::size_t>(FuzzyRescue::largestCandidateCeiling);
    SearchCandidateStages::KeptCandidates keeping(std::move(kept), enough);
    SearchCandidateStages::addKeptTokenCandidates(candidates, index, plan, allowed, keeping);
    SearchCandidateStages::creditKeptNgramHits(
        candidates, SearchCandidateStages::ngramHits(index, plan, allowed), keeping);
    if (keeping.droppedCount() == 0)
        return false;
    if (candidates.size() + keeping.droppedCount() >= enough)
        return true;
    candidates = SearchCandidateSet(index.slotCount());
    SearchCandidateStages::addExactCandidates(candidates, index, plan, allowed);
    SearchCandidateStages::addTokenCandidates(candidates, index, plan, allowed);
    SearchCandidateStages::addNgramCandidates(candidates, index, plan, allowed);
    return false;
}

// The usage score of each entry. Only entries with copies have one, so they are looked up from
// their side and no other entry is read.
std::vector<double> usageScoresOf(const NativeSearchIndex& index,
                                  const std::vector<SearchCandidateSet::Entry>& entries,
                                  const QHash<QString, SearchUsageSnapshot>& usage, Timestamp now) {
    std::vector<double> scores(entries.size(), 0);
    if (usage.isEmpty())
        return scores;
    std::vector<std::int64_t> positionOf(index.slotCount(), -1);
    for (std::size_t i = 0; i < entries.size(); ++i)
        positionOf[entries[i].slot] = static_cast<std::int64_t>(i);
    for (auto it = usage.cbegin(); it != usage.cend(); ++it)
        if (const std::optional<ItemSlot> slot = index.slot(it.key());
            slot && *slot < positionOf.size() && positionOf[*slot] >= 0)
            scores[static_cast<std::size_t>(positionOf[*slot])] =
                SearchCandidateStages::usageScore(it.value(), now);
    return scores;
}

// Puts the first elements of `order` in the order `before` gives, a stretch at a time and only as far
// as needed: `take(from, to)` gets each newly ordered stretch and returns how many more it still wants.
template <typename T, typename Before, typename Take>
void orderAsFarAsWanted(std::vector<T>& order, std::size_t wanted, const Before& before, const Take& take) {
    std::size_t sorted = 0;
    while (wanted > 0 && sorted < order.size()) {
        const std::size_t from = sorted;
        sorted = std::min(order.size(), from + wanted);
        std::partial_sort(order.begin() + static_cast<std::ptrdiff_t>(from),
                          order.begin() + static_cast<std::ptrdiff_t>(sorted), order.end(), before);
        wanted = take(from, sorted);
    }
}

// Without query text: every allowed entry, by its copies and then in the result order.
std::vector<RankedSearchCandidate> rankEmptyQuery(const QHash<QString, SearchUsageSnapshot>& usage,
                                                  const NativeSearchIndex& index, const ItemSlotSet& allowed,
                                                  std::int64_t limit) {
    std::vector<SearchCandidateSet::Entry> listed;
    listed.reserve(static_cast<std::size_t>(allowed.size()));
    allowed.forEach([&](ItemSlot slot) {
        if (index.item(slot))
            listed.push_back({slot, 0, {}});
    });
    const std::vector<double> usageScores = usageScoresOf(index, listed, usage, time::now());

    const SearchQueryPlan emptyPlan;
    SearchRanker::ItemRanker ranker(emptyPlan);
    // Without query text there are no matches; an entry is listed all the same, scored by its copies
    // alone, as judge() scores it. Only the first few of a large library are judged, in that order;
    // one the ranker turns away makes room for the next.
    std::vector<std::pair<double, std::size_t>> scored(listed.size()); // score, position in `listed`
    for (std::size_t i = 0; i < listed.size(); ++i)
        scored[i] = {RankingWeights::baseScore(0, usageScores[i]), i};
    const NativeSearchIndex::NameOrder names = index.nameOrder();
    const auto before = [&](const auto& a, const auto& b) {
        return names.resultBefore(a.first, listed[a.second].slot, b.first, listed[b.second].slot);
    };
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    std::vector<Ranked> accepted;
    orderAsFarAsWanted(scored, wanted, before, [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at) {
            const SearchCandidateSet::Entry& entry = listed[scored[at].second];
            const TavrineItem* item = index.item(entry.slot);
            if (const auto verdict = ranker.judge(*item, 0, usageScores[scored[at].second]))
                accepted.push_back({item, *verdict, entry});
        }
        return wanted - std::min(wanted, accepted.size());
    });
    return bestResults(
        accepted, limit, resultOrder(index, accepted),
        [&](const std::vector<std::pair<const TavrineItem*, SearchRanker::ItemRanker::Verdict>>& chosen) {
            std::vector<SearchRanker::RankedItem> explained;
            for (const auto& [item, verdict] : chosen)
                explained.push_back(ranker.explain(*item, verdict));
            return explained;
        });
}

// The database keeps one entry per source file, the later one; so does the index. The later entry
// takes the place of the first.
void keepLatestPerSourcePath(std::vector<TavrineItem>& items) {
    QHash<QString, std::size_t> positionByPath;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto found = positionByPath.constFind(items[i].sourcePath);
        if (found != positionByPath.cend()) {
            items[*found] = std::move(items[i]);
            continue;
        }
        positionByPath.insert(items[i].sourcePath, kept);
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

// A parse gives every entry a fresh id. An entry of a file the index already holds takes that entry's id,
// so the database and the index a search still reads agree on every id while the new index is built,
// and a row shown before is still the same entry when it is copied.
void keepIndexedIDs(std::vector<TavrineItem>& items, const NativeSearchIndex& index) {
    if (index.count() == 0)
        return;
    QHash<QString, CompactText> idByPath;
    idByPath.reserve(index.count());
    index.forEachItem([&](ItemSlot slot, const TavrineItem& indexed) {
        idByPath.insert(indexed.sourcePath.toString(), index.itemID(slot));
    });
    // A copy of its own, not the indexed entry's text: kept with the new entries' texts, so that the
    // old ones' slabs go with the old index.
    const text::TextSlabs::Scope together;
    for (TavrineItem& item : items)
        if (const auto found = idByPath.constFind(item.sourcePath.toString()); found != idByPath.cend())
            item.id = CompactText(found->toString());
}

} // namespace

// Half the cores rank a search: the rest of the desktop keeps room, and with fewer threads to
// wait for, one that the system holds back delays a keystroke less often.
NativeSearchStore::NativeSearchStore(const QString& databasePath, IndexLoading loading)
    : rankingPool_(std::make_unique<WorkerPool>(std::max(0, QThread::idealThreadCount() / 2 - 1)))
    , metadataStore_(databasePath)
    , fuzzyRescue_(std::make_unique<FuzzyRescue>())
    , index_(loading == IndexLoading::now
                 ? std::make_shared<const NativeSearchIndex>(metadataStore_.allItems(), normalizer_)
                 : std::make_shared<const NativeSearchIndex>())
    , resultCache_(std::make_unique<SearchResultCache>()) {}

NativeSearchStore::~NativeSearchStore() = default;

std::shared_ptr<NativeSearchStore> NativeSearchStore::inMemory() {
    // The folder goes once the store, and the database in it, is gone.
    std::shared_ptr<QTemporaryDir> folder = makeTemporaryFolder(u"a search store"_qs);
    return {new NativeSearchStore(folder->filePath(u"search.sqlite"_qs)),
            [folder](NativeSearchStore* store) mutable {
                delete store;
                folder.reset();
            }};
}

NativeSearchStore::Snapshot NativeSearchStore::currentSnapshot() const {
    const std::lock_guard lock(stateMutex_);
    return {index_, indexRevision_, cacheEpoch_};
}

NativeSearchStore::RankedList NativeSearchStore::cachedResults(const SearchCacheKey& key) const {
    const std::lock_guard lock(stateMutex_);
    return resultCache_->find(key);
}

void NativeSearchStore::cache(RankedList results, const SearchCacheKey& key, std::uint64_t cacheEpoch) {
    const std::lock_guard lock(stateMutex_);
    // Ranked on content, or with copy counts, that have changed since.
    if (key.indexRevision != indexRevision_ || cacheEpoch != cacheEpoch_)
        return;
    resultCache_->store(key, std::move(results));
}

void NativeSearchStore::clearCacheLocked() {
    resultCache_->clear();
    usage_.reset();
    ++cacheEpoch_;
}

std::shared_ptr<const NativeSearchIndex>
NativeSearchStore::swapIndex(std::shared_ptr<const NativeSearchIndex> index) {
    const std::lock_guard lock(stateMutex_);
    std::shared_ptr<const NativeSearchIndex> previous = std::exchange(index_, std::move(index));
    ++indexRevision_;
    clearCacheLocked();
    return previous;
}

void NativeSearchStore::rebuildFromMetadata() {
    {
        const std::lock_guard mutation(mutationMutex_);
        swapIndex(std::make_shared<const NativeSearchIndex>(metadataStore_.allItems(), normalizer_));
    }
    usageCounters(currentSnapshot().cacheEpoch);
    // A whole index replaced leaves the allocator holding the old one's pages, and the parser's: they go
    // back to the system, or the process would keep its largest size for good.
    ProcessMemory::releaseFreed();
}

void NativeSearchStore::replaceAll(std::vector<TavrineItem> items) {
    keepLatestPerSourcePath(items);
    {
        const std::lock_guard mutation(mutationMutex_);
        keepIndexedIDs(items, *currentSnapshot().index);
        metadataStore_.replaceAll(items);
        // The index takes the entries over, so that the library is not held twice while it is built;
        // a search meanwhile reads the index it had.
        swapIndex(std::make_shared<const NativeSearchIndex>(std::move(items), normalizer_));
    }
    usageCounters(currentSnapshot().cacheEpoch);
    ProcessMemory::releaseFreed();
}

void NativeSearchStore::upsert(const TavrineItem& item) {
    const std::lock_guard mutation(mutationMutex_);
    metadataStore_.upsert(item);
    // No other mutation can run now, so the current index is the one to change.
    auto index = std::make_shared<NativeSearchIndex>(*currentSnapshot().index);
    std::vector<QString> stale;
    index->forEachItem([&](ItemSlot slot, const TavrineItem& indexed) {
        if (indexed.sourcePath == item.sourcePath && indexed.id != item.id)
            stale.push_back(index->itemID(slot));
    });
    for (const QString& id : stale)
        index->remove(id);
    index->remove(item.id);
    index->insert(item, normalizer_);
    swapIndex(std::move(index));
}

void NativeSearchStore::deleteSourcePaths(const QStringList& sourcePaths) {
    const QSet<QString> paths(sourcePaths.cbegin(), sourcePaths.cend());
    const std::lock_guard mutation(mutationMutex_);
    if (!sourcePaths.isEmpty())
        metadataStore_.deleteSourcePaths(sourcePaths);
    std::shared_ptr<const NativeSearchIndex> current = currentSnapshot().index;
    std::vector<QString> removed;
    current->forEachItem([&](ItemSlot slot, const TavrineItem& indexed) {
        if (paths.contains(indexed.sourcePath))
            removed.push_back(current->itemID(slot));
    });
    if (!removed.empty()) {
        auto index = std::make_shared<NativeSearchIndex>(*current);
        for (const QString& id : removed)
            index->remove(id);
        current = std::move(index);
    }
    swapIndex(std::move(current));
}

void NativeSearchStore::recordCopy(const QString& itemID) {
    metadataStore_.recordCopy(itemID);
    const std::lock_guard lock(stateMutex_);
    clearCacheLocked();
}

std::int64_t NativeSearchStore::countItems() {
    return metadataStore_.countItems();
}

std::vector<TavrineItem> NativeSearchStore::allItems() {
    return metadataStore_.allItems();
}

std::vector<std::shared_ptr<const TavrineItem>> NativeSearchStore::sharedItems() {
    const std::shared_ptr<const NativeSearchIndex> index = currentSnapshot().index;
    std::vector<std::shared_ptr<const TavrineItem>> shared;
    shared.reserve(static_cast<std::size_t>(index->count()));
    index->forEachItem([&](ItemSlot slot, const TavrineItem&) { shared.push_back(index->sharedItem(slot)); });
    // The database's order: names by their UTF-8 bytes, which is code-point order.
    stableSortByName(shared, [](const auto& item) -> const CompactText& { return item->name; });
    return shared;
}

std::int64_t NativeSearchStore::entriesRevision() {
    return metadataStore_.entriesRevision();
}

bool NativeSearchStore::saveImportBase(const ImportBase& base, std::int64_t revision) {
    return metadataStore_.saveImportBase(base, revision);
}

std::optional<ImportBase> NativeSearchStore::importBase() {
    if (!metadataStore_.unreadableRows().empty())
        return std::nullopt;
    return metadataStore_.importBase();
}

std::vector<SearchResult> NativeSearchStore::emptyQueryResultsFromDatabase(std::int64_t limit) {
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
    const SQLiteMetadataStore::Listing listing = metadataStore_.listing();
    const std::vector<SQLiteMetadataStore::NamedID>& entries = listing.entries;
    const QHash<QString, SearchUsageSnapshot>& usage = listing.usage;
    const Timestamp now = time::now();
    const auto usageScore = [&](const QString& id) {
        const auto used = usage.constFind(id);
        return used == usage.cend() ? 0.0 : SearchCandidateStages::usageScore(used.value(), now);
    };
    // The order rankEmptyQuery gives: the score, which without query text is the usage's alone, then
    // the name and the id as NativeSearchIndex::NameOrder compares them.
    std::vector<double> scores(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        scores[i] = RankingWeights::baseScore(0, usageScore(entries[i].id));
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](std::size_t a, std::size_t b) {
        if (scores[a] != scores[b])
            return scores[a] > scores[b];
        if (const int byName = text::compareLocalizedCaseInsensitive(entries[a].name, entries[b].name))
            return byName < 0;
        return text::compareCodePoints(entries[a].id, entries[b].id) < 0;
    };

    const SearchQueryPlan emptyPlan;
    SearchRanker::ItemRanker ranker(emptyPlan);
    std::vector<SearchResult> results;
    // A row that cannot be decoded is not in the index either: the next entries take its place.
    orderAsFarAsWanted(order, wanted, before, [&](std::size_t from, std::size_t to) {
        QStringList ids;
        for (std::size_t at = from; at < to; ++at)
            ids.append(entries[order[at]].id);
        for (const TavrineItem& item : metadataStore_.itemsWithIDs(ids)) {
            const std::optional<SearchRanker::ItemRanker::Verdict> verdict =
                ranker.judge(item, 0, usageScore(item.id));
            if (!verdict)
                continue;
            SearchRanker::RankedItem explained = ranker.explain(item, *verdict);
            results.push_back(SearchResult{item.id, item, explained.score, std::move(explained.matchedText),
                                           std::move(explained.matches)});
        }
        return wanted - std::min(wanted, results.size());
    });
    return results;
}

std::vector<SearchResult> NativeSearchStore::search(const QString& query, std::int64_t limit) {
    return resultsOf(rankedSearch(query, limit));
}

std::vector<RankedSearchCandidate> NativeSearchStore::rankedSearch(const QString& query, std::int64_t limit) {
    const SearchQueryPlan plan = SearchRanker::plan(normalizer_.parse(query));
    const Snapshot snapshot = currentSnapshot();
    const NativeSearchIndex& index = *snapshot.index;
    const std::int64_t effectiveLimit = std::max<std::int64_t>(limit, 1);
    const SearchCacheKey key{text::lower(text::trimmed(query)), effectiveLimit, snapshot.revision};
    if (const RankedList cached = cachedResults(key))
        return *cached;

    const ItemSlotSet allowed = index.itemIDs(plan.filters);
    if (allowed.isEmpty())
        return {};

    std::vector<RankedSearchCandidate> ranked;
    if (plan.rawText.isEmpty()) {
        ranked = rankEmptyQuery(usageCounters(snapshot.cacheEpoch), index, allowed, effectiveLimit);
    } else {
        SearchCandidateSet candidates(index.slotCount());
        std::optional<MatchBounds> placed;
        bool rescueRuledOut = false;
        // Short words: the bounds first, so that only the entries they let be ranked are credited.
        if (boundsComeCheap(plan))
            placed.emplace(index, plan);
        if (placed && placed->narrows())
            rescueRuledOut = readKeptCandidates(candidates, index, plan, allowed, *placed);
        else
            readCandidatesSideBySide(candidates, placed, index, plan, allowed,
                                     index.slotCount() >= sideBySideReadings ? rankingPool_.get() : nullptr);
        if (!rescueRuledOut && FuzzyRescue::shouldRun(candidates, effectiveLimit))
            fuzzyRescue_->addFuzzyCandidates(candidates, index, plan, allowed, rankingPool_.get());
        // Entries left uncredited were candidates all the same: the search goes on and ranks none.
        if (candidates.isEmpty() && !rescueRuledOut)
            return {};

        // Entries that cannot cover enough tokens are not ranked; an exact hit (such as a bug ID,
        // which covers every token) always is.
        const MatchBounds& bounds = *placed;
        std::vector<SearchCandidateSet::Entry> ranking = candidates.takeEntries();
        if (bounds.narrows())
            std::erase_if(ranking, [&](const SearchCandidateSet::Entry& entry) {
                return !bounds.mayCover(entry.slot) && !entry.sources.contains(CandidateSource::exact);
            });

        const QHash<QString, SearchUsageSnapshot> usage = usageCounters(snapshot.cacheEpoch);
        const Timestamp now = time::now();

        const std::vector<double> usageScores = usageScoresOf(index, ranking, usage, now);
        BoundedJudging judging(index, bounds, plan, ranking, usageScores, *rankingPool_);
        std::vector<Ranked> accepted;
        for (const BoundedJudging::Accepted& judged : judging.accepted(effectiveLimit))
            accepted.push_back(
                {index.item(ranking[judged.candidate].slot), judged.verdict, ranking[judged.candidate]});
        ranked = bestResults(accepted, effectiveLimit, resultOrder(index, accepted),
                             [&](const auto& chosen) { return judging.explain(chosen); });
    }

    auto shared = std::make_shared<const std::vector<RankedSearchCandidate>>(std::move(ranked));
    cache(shared, key, snapshot.cacheEpoch);
    return *shared;
}

QHash<QString, SearchUsageSnapshot> NativeSearchStore::usageCounters(std::uint64_t cacheEpoch) {
    {
        const std::lock_guard lock(stateMutex_);
        if (usage_ && cacheEpoch == cacheEpoch_)
            return *usage_;
    }
    // Read once per change of the counters: a search then never waits for the database, which a
    // rescan's long write holds. The table is small, holding only entries ever copied.
    auto read =
        std::make_shared<const QHash<QString, SearchUsageSnapshot>>(metadataStore_.allUsageSnapshots());
    const std::lock_guard lock(stateMutex_);
    if (cacheEpoch == cacheEpoch_)
        usage_ = read;
    return *read;
}

} // namespace tavrine
