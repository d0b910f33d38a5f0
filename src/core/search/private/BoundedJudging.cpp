#include "core/search/private/BoundedJudging.h"

#include "core/text/Text.h"

#include <algorithm>
#include <limits>

namespace tavrine {
namespace {

// Below this many entries to judge, other threads cost more than they save.
constexpr std::size_t parallelThreshold = 16;
constexpr std::size_t judgingChunk = 4;
constexpr std::size_t boundingChunk = 512;
// Bounds that read texts cost more: fewer per chunk, and a block of them at a time.
constexpr std::size_t readingChunk = 64;
constexpr std::size_t readingBlock = 512;
// Candidates judged before the first look at whether the rest can still reach the results.
constexpr std::size_t firstRound = 24;

// How far ahead bounding fetches an entry's data: first where it lies, then what it points to.
constexpr std::size_t prefetchFar = 16;
constexpr std::size_t prefetchNear = 8;

constexpr double unbounded = std::numeric_limits<double>::infinity();

} // namespace

BoundedJudging::BoundedJudging(const NativeSearchIndex& index, const MatchBounds& bounds,
                               const SearchQueryPlan& plan,
                               const std::vector<SearchCandidateSet::Entry>& candidates,
                               const std::vector<double>& usageScores, WorkerPool& pool)
    : index_(index)
    , bounds_(bounds)
    , plan_(plan)
    , candidates_(candidates)
    , usageScores_(usageScores)
    , pool_(pool)
    , names_(index.nameOrder())
    , rankers_(static_cast<std::size_t>(pool.workers()))
    , ceilings_(candidates.size(), unbounded) {}

BoundedJudging::~BoundedJudging() = default;

SearchRanker::ItemRanker& BoundedJudging::rankerFor(int worker) {
    std::unique_ptr<SearchRanker::ItemRanker>& ranker = rankers_[static_cast<std::size_t>(worker)];
    if (!ranker)
        ranker = std::make_unique<SearchRanker::ItemRanker>(plan_);
    return *ranker;
}

void BoundedJudging::bound(const std::vector<std::size_t>& indexes, bool readTexts) {
    const auto work = [&](std::size_t begin, std::size_t end, int worker) {
        MatchBounds::EntryFields fields;
        SearchRanker::ItemRanker& ranker = rankerFor(worker);
        for (std::size_t at = begin; at < end; ++at) {
            // Most of the time goes to waiting for memory; the entries ahead are fetched meanwhile.
            if (at + prefetchFar < end)
                bounds_.prefetch(candidates_[indexes[at + prefetchFar]].slot, true);
            if (at + prefetchNear < end)
                bounds_.prefetch(candidates_[indexes[at + prefetchNear]].slot, false);
            const std::size_t i = indexes[at];
            const SearchCandidateSet::Entry& candidate = candidates_[i];
            if (!index_.allIDs().contains(candidate.slot))
                ceilings_[i] = -unbounded;
            else if (bounds_.fieldsOf(candidate.slot, fields))
                // Most bounds need nothing of the entry itself, which is then left unread.
                ceilings_[i] =
                    ranker.bound(fields.identity || readTexts ? index_.item(candidate.slot) : nullptr, fields,
                                 candidate.score, usageScores_[i], readTexts);
        }
    };
    const std::size_t chunk = readTexts ? readingChunk : boundingChunk;
    WorkerPool::forChunksOn(&pool_, indexes.size(), chunk, std::max(parallelThreshold, chunk + 1), work);
}

std::vector<std::optional<BoundedJudging::Verdict>>
BoundedJudging::judge(const std::vector<std::size_t>& batch) {
    std::vector<std::optional<Verdict>> verdicts(batch.size());
    const auto work = [&](std::size_t begin, std::size_t end, int worker) {
        SearchRanker::ItemRanker& ranker = rankerFor(worker);
        MatchBounds::EntryFields fields;
        for (std::size_t at = begin; at < end; ++at) {
            const SearchCandidateSet::Entry& candidate = candidates_[batch[at]];
            // Where the index tells them, the fields each token may stand in spare reading a long text
            // past its words read for a token that is not there.
            const bool placed = bounds_.narrows() && bounds_.fieldsOf(candidate.slot, fields);
            if (const TavrineItem* item = index_.item(candidate.slot))
                verdicts[at] = ranker.judge(*item, candidate.score, usageScores_[batch[at]],
                                            !index_.foldUnsureIDs().contains(candidate.slot),
                                            placed ? &fields : nullptr);
        }
    };
    WorkerPool::forChunksOn(&pool_, batch.size(), judgingChunk, parallelThreshold, work);
    return verdicts;
}

std::vector<SearchRanker::RankedItem> BoundedJudging::explain(
    const std::vector<std::pair<const TavrineItem*, SearchRanker::ItemRanker::Verdict>>& chosen) {
    std::vector<SearchRanker::RankedItem> explained(chosen.size());
    const auto work = [&](std::size_t begin, std::size_t end, int worker) {
        SearchRanker::ItemRanker& ranker = rankerFor(worker);
        for (std::size_t at = begin; at < end; ++at)
            explained[at] = ranker.explain(*chosen[at].first, chosen[at].second);
    };
    WorkerPool::forChunksOn(&pool_, chosen.size(), 1, 2, work);
    return explained;
}

bool BoundedJudging::before(std::size_t a, double score, const Accepted& b) const {
    return names_.resultBefore(score, candidates_[a].slot, b.verdict.score, candidates_[b.candidate].slot);
}

std::vector<BoundedJudging::Accepted> BoundedJudging::accepted(std::int64_t limit) {
    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
    // Not bounded in full yet, as a heap: the highest bound first. Only the few that come up are ever
    // taken out, so the rest are never sorted.
    std::vector<std::size_t> unread(candidates_.size());
    for (std::size_t i = 0; i < unread.size(); ++i)
        unread[i] = i;
    if (bounds_.narrows())
        bound(unread, false);
    const bool tightens = bounds_.narrows() && rankerFor(0).tightensByReading();
    const auto lowerCeiling = [&](std::size_t a, std::size_t b) { return ceilings_[a] < ceilings_[b]; };
    std::make_heap(unread.begin(), unread.end(), lowerCeiling);

    std::vector<Accepted> accepted;
    // The last of the results so far, once there are enough.
    const auto lastKept = [&]() -> std::optional<std::size_t> {
        if (accepted.size() < kept)
            return std::nullopt;
        const auto kth = accepted.begin() + static_cast<std::ptrdiff_t>(kept - 1);
        std::nth_element(accepted.begin(), kth, accepted.end(), [&](const Accepted& a, const Accepted& b) {
            return before(a.candidate, a.verdict.score, b);
        });
        return static_cast<std::size_t>(kth - accepted.begin());
    };
    std::vector<std::size_t> pending; // bounded in full but not judged yet, the highest bound first
    std::vector<std::size_t> reading; // the block whose bounds are tightened next
    std::vector<std::size_t> batch;   // the candidates judged next
    // Rounds grow, so that a search whose results stand out judges few entries and one whose
    // candidates are all alike does not stop to look too often.
    std::size_t round = std::max(firstRound, kept);
    while (!unread.empty() || !pending.empty()) {
        const std::optional<std::size_t> last = lastKept();
        const double keptScore = last ? accepted[*last].verdict.score : -unbounded;
        // A candidate bounded by the last kept score can at best tie it, and then come first only by
        // its name.
        constexpr double tolerance = SearchRanker::ItemRanker::scoreTolerance;
        const auto mayEnter = [&](std::size_t i) {
            return ceilings_[i] > -unbounded &&
                   (!last || ceilings_[i] > keptScore + tolerance ||
                    (ceilings_[i] >= keptScore - tolerance && before(i, keptScore, accepted[*last])));
        };
        const double nextCeiling = unread.empty() ? -unbounded : ceilings_[unread.front()];
        const double pendingCeiling = pending.empty() ? -unbounded : ceilings_[pending.front()];
        if (std::max(nextCeiling, pendingCeiling) < keptScore - tolerance)
            break;
        // Until there are enough results, the best of enough tightened bounds are judged even below
        // untightened ones: the results give a score to cut candidates by.
        const bool seeking = !last && pending.size() >= kept;
        if (!unread.empty() && (pending.empty() || nextCeiling > pendingCeiling) && !seeking) {
            reading.clear();
            for (std::size_t taken = std::max(round, readingBlock); taken > 0 && !unread.empty(); --taken) {
                std::pop_heap(unread.begin(), unread.end(), lowerCeiling);
                if (mayEnter(unread.back()))
                    reading.push_back(unread.back());
                unread.pop_back();
            }
            if (tightens)
                bound(reading, true);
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
               (seeking || ceilings_[pending.front()] >= nextCeiling)) {
            std::pop_heap(pending.begin(), pending.end(), lowerCeiling);
            if (mayEnter(pending.back()))
                batch.push_back(pending.back());
            pending.pop_back();
        }
        const std::vector<std::optional<Verdict>> verdicts = judge(batch);
        for (std::size_t at = 0; at < batch.size(); ++at)
            if (const std::optional<Verdict>& verdict = verdicts[at]; verdict && verdict->strongestCount > 0)
                accepted.push_back({batch[at], *verdict});
        round *= 2;
    }
    return accepted;
}

} // namespace tavrine
