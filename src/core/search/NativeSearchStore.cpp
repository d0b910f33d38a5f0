#include "core/search/NativeSearchStore.h"

#include "core/search/MatchBounds.h"
#include "core/search/SearchCandidateStages.h"
#include "core/search/SearchRanker.h"
#include "core/text/Text.h"
#include "core/text/Timestamp.h"
#include "core/text/Uuid.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <limits>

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

// Higher score first, then name in the user's locale ignoring case; 0 when these two tie.
int scoreAndNameOrder(const NativeSearchIndex& index, const Ranked& a, const Ranked& b) {
    if (a.verdict.score != b.verdict.score)
        return a.verdict.score > b.verdict.score ? -1 : 1;
    return index.compareNames(a.candidate.slot, b.candidate.slot);
}

// The first `limit` of the list in the order `less`, which must be total. Only these few are
// explained and become results, so a long candidate list costs no display texts or copies.
template <typename Less>
std::vector<RankedSearchCandidate> bestResults(std::vector<Ranked>& ranked, SearchRanker::ItemRanker& ranker,
                                               std::int64_t limit, Less less) {
    std::vector<std::size_t> order(ranked.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::size_t kept = std::min(order.size(), static_cast<std::size_t>(limit));
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) { return less(a, b); });
    std::vector<RankedSearchCandidate> results;
    results.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Ranked& entry = ranked[order[i]];
        const TavrineItem& item = *entry.item;
        SearchRanker::RankedItem explained = ranker.explain(item, entry.verdict);
        results.push_back({SearchResult{item.id, item, explained.score, std::move(explained.matchedText),
                                        std::move(explained.matches)},
                           SearchCandidate{item.id, entry.candidate.score, entry.candidate.sources}});
    }
    return results;
}

// Above this many candidates, the copy counters are read in one pass over their table.
constexpr std::size_t usageLookupLimit = 256;
// Below this many entries to judge, other threads cost more than they save.
constexpr std::size_t parallelJudgingThreshold = 16;
constexpr std::size_t judgingChunk = 4;
constexpr std::size_t boundingChunk = 512;
// Bounds that read texts cost more: fewer per chunk, and a block of them at a time.
constexpr std::size_t readingChunk = 64;
constexpr std::size_t readingBlock = 512;
// Candidates judged before the first look at whether the rest can still reach the results.
constexpr std::size_t firstJudgingRound = 24;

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

} // namespace

// Half the cores rank a search: the rest of the desktop keeps room, and with fewer threads to
// wait for, one that the system holds back delays a keystroke less often.
NativeSearchStore::NativeSearchStore(const QString& databasePath)
    : rankingPool_(std::max(0, QThread::idealThreadCount() / 2 - 1))
    , metadataStore_(databasePath)
    , index_(std::make_shared<const NativeSearchIndex>(metadataStore_.allItems(), normalizer_)) {}

std::shared_ptr<NativeSearchStore> NativeSearchStore::inMemory() {
    return std::make_shared<NativeSearchStore>(QDir::tempPath() + u'/' + newUuidText() + u".sqlite"_qs);
}

NativeSearchStore::Snapshot NativeSearchStore::currentSnapshot() const {
    const std::lock_guard lock(stateMutex_);
    return {index_, indexRevision_, cacheEpoch_};
}

std::shared_ptr<const NativeSearchIndex> NativeSearchStore::indexSnapshot() const {
    return currentSnapshot().index;
}

std::int64_t NativeSearchStore::indexRevision() const {
    return currentSnapshot().revision;
}

std::size_t NativeSearchStore::cachedListCount() const {
    const std::lock_guard lock(stateMutex_);
    return resultCache_.size();
}

SearchResultCache::Results NativeSearchStore::cachedResults(const SearchCacheKey& key) const {
    const std::lock_guard lock(stateMutex_);
    return resultCache_.find(key);
}

void NativeSearchStore::cache(SearchResultCache::Results results, const SearchCacheKey& key,
                              std::uint64_t cacheEpoch) {
    const std::lock_guard lock(stateMutex_);
    // Ranked on content, or with copy counts, that have changed since.
    if (key.indexRevision != indexRevision_ || cacheEpoch != cacheEpoch_)
        return;
    resultCache_.store(key, std::move(results));
}

void NativeSearchStore::clearCacheLocked() {
    resultCache_.clear();
    ++cacheEpoch_;
}

void NativeSearchStore::swapIndex(std::shared_ptr<const NativeSearchIndex> index) {
    const std::lock_guard lock(stateMutex_);
    index_ = std::move(index);
    ++indexRevision_;
    clearCacheLocked();
}

void NativeSearchStore::rebuildFromMetadata() {
    const std::lock_guard mutation(mutationMutex_);
    swapIndex(std::make_shared<const NativeSearchIndex>(metadataStore_.allItems(), normalizer_));
}

void NativeSearchStore::replaceAll(const std::vector<TavrineItem>& items) {
    // The database keeps one entry per source file, the later one; so does the index.
    std::vector<TavrineItem> latest;
    latest.reserve(items.size());
    QHash<QString, std::size_t> positionByPath;
    for (const TavrineItem& item : items) {
        const auto found = positionByPath.constFind(item.sourcePath);
        if (found == positionByPath.cend()) {
            positionByPath.insert(item.sourcePath, latest.size());
            latest.push_back(item);
        } else {
            latest[*found] = item;
        }
    }
    // Built before the lock: it depends on the list alone, and is dropped if the write fails.
    auto index = std::make_shared<const NativeSearchIndex>(latest, normalizer_);
    const std::lock_guard mutation(mutationMutex_);
    metadataStore_.replaceAll(items);
    swapIndex(std::move(index));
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

std::vector<SearchResult> NativeSearchStore::search(const QString& query, std::int64_t limit) {
    return resultsOf(rankedSearch(query, limit));
}

std::vector<RankedSearchCandidate> NativeSearchStore::rankedSearch(const QString& query, std::int64_t limit) {
    const SearchQueryPlan plan = SearchRanker::plan(normalizer_.parse(query));
    const Snapshot snapshot = currentSnapshot();
    const NativeSearchIndex& index = *snapshot.index;
    const std::int64_t effectiveLimit = std::max<std::int64_t>(limit, 1);
    const SearchCacheKey key{text::lower(text::trimmed(query)), effectiveLimit, snapshot.revision};
    if (const SearchResultCache::Results cached = cachedResults(key))
        return *cached;

    const ItemSlotSet allowed = index.itemIDs(plan.filters);
    if (allowed.isEmpty())
        return {};

    std::vector<RankedSearchCandidate> ranked;
    if (plan.rawText.isEmpty()) {
        ranked = rankEmptyQuery(index, allowed, effectiveLimit);
    } else {
        SearchCandidateSet candidates;
        SearchCandidateStages::addExactCandidates(candidates, index, plan, allowed);
        SearchCandidateStages::addTokenCandidates(candidates, index, plan, allowed);
        SearchCandidateStages::addNgramCandidates(candidates, index, plan, allowed);
        if (FuzzyRescue::shouldRun(candidates, effectiveLimit))
            fuzzyRescue_.addFuzzyCandidates(candidates, index, plan, allowed, &rankingPool_);
        if (candidates.isEmpty())
            return {};

        // Entries that cannot cover enough tokens are not ranked; an exact hit (such as a bug ID,
        // which covers every token) always is.
        const MatchBounds bounds(index, plan);
        std::vector<SearchCandidateSet::Entry> ranking;
        ranking.reserve(candidates.size());
        for (const SearchCandidateSet::Entry& entry : candidates.entries())
            if (!bounds.narrows() || bounds.mayCover(entry.slot) ||
                entry.sources.contains(CandidateSource::exact))
                ranking.push_back(entry);

        const QHash<QString, SearchUsageSnapshot> usage = usageOfCandidates(index, ranking);
        const Timestamp now = time::now();

        // Each worker has its own ranker.
        std::vector<std::unique_ptr<SearchRanker::ItemRanker>> rankers(
            static_cast<std::size_t>(rankingPool_.workers()));
        const auto rankerFor = [&](int worker) -> SearchRanker::ItemRanker& {
            std::unique_ptr<SearchRanker::ItemRanker>& ranker = rankers[static_cast<std::size_t>(worker)];
            if (!ranker)
                ranker = std::make_unique<SearchRanker::ItemRanker>(plan);
            return *ranker;
        };
        const std::vector<double> usageScores = usageScoresOf(index, ranking, usage, now);

        // Candidates are judged in order of the most they could score, and judging stops once no
        // candidate left could reach the results: the ranking reads entry texts, the bound only the
        // index. Where reading texts tightens the bound, only the candidates that come up in turn
        // are read, a block at a time.
        constexpr double unbounded = std::numeric_limits<double>::infinity();
        std::vector<double> ceilings(ranking.size(), unbounded);
        // Bounds the candidates at `indexes` (all of them when null).
        const auto boundAll = [&](const std::size_t* indexes, std::size_t count, bool readTexts) {
            const auto bound = [&](std::size_t begin, std::size_t end, int worker) {
                MatchBounds::EntryFields fields;
                SearchRanker::ItemRanker& ranker = rankerFor(worker);
                for (std::size_t at = begin; at < end; ++at) {
                    const std::size_t i = indexes ? indexes[at] : at;
                    const TavrineItem* item = index.item(ranking[i].slot);
                    if (!item)
                        ceilings[i] = -unbounded;
                    else if (bounds.fieldsOf(ranking[i].slot, fields))
                        ceilings[i] =
                            ranker.bound(*item, fields, ranking[i].score, usageScores[i], readTexts);
                }
            };
            const std::size_t chunk = readTexts ? readingChunk : boundingChunk;
            if (count >= parallelJudgingThreshold && count > chunk)
                rankingPool_.forChunks(count, chunk, bound);
            else
                bound(0, count, 0);
        };
        if (bounds.narrows())
            boundAll(nullptr, ranking.size(), false);
        const bool tightens = bounds.narrows() && rankerFor(0).tightensByReading();
        // Not bounded in full yet, as a heap: the highest bound first. Only the few that come up are
        // ever taken out, so the rest are never sorted.
        const auto lowerCeiling = [&](std::size_t a, std::size_t b) { return ceilings[a] < ceilings[b]; };
        std::vector<std::size_t> unread(ranking.size());
        for (std::size_t i = 0; i < unread.size(); ++i)
            unread[i] = i;
        std::make_heap(unread.begin(), unread.end(), lowerCeiling);

        std::vector<std::size_t> batch; // the candidates judged next
        std::vector<std::optional<SearchRanker::ItemRanker::Verdict>> batchVerdicts;
        const auto judge = [&](std::size_t begin, std::size_t end, int worker) {
            SearchRanker::ItemRanker& ranker = rankerFor(worker);
            for (std::size_t at = begin; at < end; ++at) {
                const SearchCandidateSet::Entry& entry = ranking[batch[at]];
                if (const TavrineItem* item = index.item(entry.slot))
                    batchVerdicts[at] = ranker.judge(*item, entry.score, usageScores[batch[at]],
                                                     !index.foldUnsureIDs().contains(entry.slot));
            }
        };
        struct Accepted {
            std::size_t candidate = 0; // in ranking
            SearchRanker::ItemRanker::Verdict verdict;
        };
        std::vector<Accepted> acceptedSoFar;
        // Whether candidate a, scoring `score`, comes before an accepted one as a result: score, name, ID.
        const auto before = [&](std::size_t a, double score, const Accepted& b) {
            if (score != b.verdict.score)
                return score > b.verdict.score;
            const ItemSlot first = ranking[a].slot;
            const ItemSlot second = ranking[b.candidate].slot;
            if (const int order = index.compareNames(first, second); order != 0)
                return order < 0;
            return text::codePointLess(index.itemID(first), index.itemID(second));
        };
        // The last of the results so far, once there are enough.
        const auto lastKept = [&]() -> std::optional<std::size_t> {
            if (acceptedSoFar.size() < static_cast<std::size_t>(effectiveLimit))
                return std::nullopt;
            const auto kth = acceptedSoFar.begin() + (effectiveLimit - 1);
            std::nth_element(acceptedSoFar.begin(), kth, acceptedSoFar.end(),
                             [&](const Accepted& a, const Accepted& b) {
                                 return before(a.candidate, a.verdict.score, b);
                             });
            return static_cast<std::size_t>(kth - acceptedSoFar.begin());
        };
        // Bounded in full but not judged yet, the highest bound first.
        std::vector<std::size_t> pending;
        std::vector<std::size_t> reading; // the block whose bounds are tightened next
        // Rounds grow, so that a search whose results stand out judges few entries and one whose
        // candidates are all alike does not stop to look too often.
        std::size_t round =
            std::max<std::size_t>(firstJudgingRound, static_cast<std::size_t>(effectiveLimit));
        while (!unread.empty() || !pending.empty()) {
            const std::optional<std::size_t> last = lastKept();
            const double kept = last ? acceptedSoFar[*last].verdict.score : -unbounded;
            // A candidate bounded by the last kept score can at best tie it, and then come first only
            // by its name.
            constexpr double tolerance = SearchRanker::ItemRanker::scoreTolerance;
            const auto mayEnter = [&](std::size_t i) {
                return ceilings[i] > -unbounded &&
                       (!last || ceilings[i] > kept + tolerance ||
                        (ceilings[i] >= kept - tolerance && before(i, kept, acceptedSoFar[*last])));
            };
            const double nextCeiling = unread.empty() ? -unbounded : ceilings[unread.front()];
            const double pendingCeiling = pending.empty() ? -unbounded : ceilings[pending.front()];
            if (std::max(nextCeiling, pendingCeiling) < kept - tolerance)
                break;
            // Until there are enough results, the best of enough tightened bounds are judged even
            // below untightened ones: the results give a score to cut candidates by.
            const bool seeking = !last && pending.size() >= static_cast<std::size_t>(effectiveLimit);
            if (!unread.empty() && (pending.empty() || nextCeiling > pendingCeiling) && !seeking) {
                reading.clear();
                for (std::size_t taken = std::max(round, readingBlock); taken > 0 && !unread.empty();
                     --taken) {
                    std::pop_heap(unread.begin(), unread.end(), lowerCeiling);
                    if (mayEnter(unread.back()))
                        reading.push_back(unread.back());
                    unread.pop_back();
                }
                if (tightens)
                    boundAll(reading.data(), reading.size(), true);
                for (const std::size_t i : reading) {
                    if (mayEnter(i)) {
                        pending.push_back(i);
                        std::push_heap(pending.begin(), pending.end(), lowerCeiling);
                    }
                }
                continue;
            }
            batch.clear();
            while (!pending.empty() && batch.size() < round &&
                   (seeking || ceilings[pending.front()] >= nextCeiling)) {
                std::pop_heap(pending.begin(), pending.end(), lowerCeiling);
                if (mayEnter(pending.back()))
                    batch.push_back(pending.back());
                pending.pop_back();
            }
            batchVerdicts.assign(batch.size(), std::nullopt);
            if (batch.size() >= parallelJudgingThreshold)
                rankingPool_.forChunks(batch.size(), judgingChunk, judge);
            else
                judge(0, batch.size(), 0);
            for (std::size_t at = 0; at < batch.size(); ++at)
                if (const auto& verdict = batchVerdicts[at]; verdict && verdict->strongestCount > 0)
                    acceptedSoFar.push_back({batch[at], *verdict});
            round *= 2;
        }

        std::vector<Ranked> accepted;
        accepted.reserve(acceptedSoFar.size());
        for (const Accepted& judged : acceptedSoFar)
            accepted.push_back(
                {index.item(ranking[judged.candidate].slot), judged.verdict, ranking[judged.candidate]});
        SearchRanker::ItemRanker& ranker = rankerFor(0);
        // Score, name, then ID: no two results tie.
        ranked = bestResults(accepted, ranker, effectiveLimit, [&](std::size_t a, std::size_t b) {
            if (const int order = scoreAndNameOrder(index, accepted[a], accepted[b]); order != 0)
                return order < 0;
            return text::codePointLess(index.itemID(accepted[a].candidate.slot),
                                       index.itemID(accepted[b].candidate.slot));
        });
    }

    auto shared = std::make_shared<const std::vector<RankedSearchCandidate>>(std::move(ranked));
    cache(shared, key, snapshot.cacheEpoch);
    return *shared;
}

QHash<QString, SearchUsageSnapshot>
NativeSearchStore::usageOfCandidates(const NativeSearchIndex& index,
                                     const std::vector<SearchCandidateSet::Entry>& candidates) {
    // Many candidates: one pass over the usage table beats binding every id.
    if (candidates.size() > usageLookupLimit)
        return metadataStore_.allUsageSnapshots();
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(candidates.size()));
    for (const SearchCandidateSet::Entry& entry : candidates)
        ids.append(index.itemID(entry.slot));
    return metadataStore_.usageSnapshots(ids);
}

std::vector<RankedSearchCandidate> NativeSearchStore::rankEmptyQuery(const NativeSearchIndex& index,
                                                                     const ItemSlotSet& allowed,
                                                                     std::int64_t limit) {
    std::vector<SearchCandidateSet::Entry> listed;
    listed.reserve(static_cast<std::size_t>(allowed.size()));
    allowed.forEach([&](ItemSlot slot) {
        if (index.item(slot))
            listed.push_back({slot, 0, {}});
    });
    const std::vector<double> usageScores =
        usageScoresOf(index, listed, usageOfCandidates(index, listed), time::now());

    const SearchQueryPlan emptyPlan;
    SearchRanker::ItemRanker ranker(emptyPlan);
    // Without query text there are no matches; an entry is listed all the same. Only the first few
    // of a large library are kept, so the rest stay plain scores.
    std::vector<std::pair<double, std::size_t>> scored; // score, position in `listed`
    scored.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (const auto verdict = ranker.judge(*index.item(listed[i].slot), 0, usageScores[i]))
            scored.emplace_back(verdict->score, i);
    const std::size_t kept =
        std::min(scored.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(),
                      [&](const auto& a, const auto& b) {
                          if (a.first != b.first)
                              return a.first > b.first;
                          const ItemSlot first = listed[a.second].slot;
                          const ItemSlot second = listed[b.second].slot;
                          if (const int order = index.compareNames(first, second); order != 0)
                              return order < 0;
                          return text::codePointLess(index.itemID(first), index.itemID(second));
                      });
    std::vector<Ranked> accepted;
    for (std::size_t at = 0; at < kept; ++at) {
        const SearchCandidateSet::Entry& entry = listed[scored[at].second];
        const TavrineItem* item = index.item(entry.slot);
        accepted.push_back({item, *ranker.judge(*item, 0, usageScores[scored[at].second]), entry});
    }
    // Score, name, then ID, so that entries the order leaves tied come out the same way every time.
    return bestResults(accepted, ranker, limit, [&](std::size_t a, std::size_t b) {
        if (const int order = scoreAndNameOrder(index, accepted[a], accepted[b]); order != 0)
            return order < 0;
        return text::codePointLess(index.itemID(accepted[a].candidate.slot),
                                   index.itemID(accepted[b].candidate.slot));
    });
}

} // namespace tavrine
