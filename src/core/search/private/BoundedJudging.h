#pragma once

#include "core/search/private/MatchBounds.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidate.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

// Finds the entries a search keeps without judging every candidate. Candidates are taken in order of
// the most they could score (ItemRanker::bound, from the index) and judged from their texts in
// growing rounds, until no candidate left can reach the results.
//
// Where reading texts tightens a bound, only the candidates that come up in turn are read, a block
// at a time; until there are enough results, the best tightened ones are judged first, so that their
// scores cut the rest. A candidate that can at best tie the last kept result is judged only if its
// name would put it first.
class BoundedJudging {
public:
    struct Accepted {
        std::size_t candidate = 0; // in the candidate list
        SearchRanker::ItemRanker::Verdict verdict;
    };

    // The lists must outlive this; each worker of the pool ranks with a ranker of its own.
    BoundedJudging(const NativeSearchIndex& index, const MatchBounds& bounds, const SearchQueryPlan& plan,
                   const std::vector<SearchCandidateSet::Entry>& candidates,
                   const std::vector<double>& usageScores, WorkerPool& pool);
    BoundedJudging(const BoundedJudging&) = delete;
    BoundedJudging& operator=(const BoundedJudging&) = delete;
    ~BoundedJudging();

    // The accepted candidates: every one that may be among the first `limit` results, and others.
    std::vector<Accepted> accepted(std::int64_t limit);
    // Explains the verdicts of the given entries, in their order, on the pool when there are several.
    std::vector<SearchRanker::RankedItem>
    explain(const std::vector<std::pair<const TavrineItem*, SearchRanker::ItemRanker::Verdict>>& chosen);

private:
    using Verdict = SearchRanker::ItemRanker::Verdict;

    SearchRanker::ItemRanker& rankerFor(int worker);
    // Bounds the candidates at `indexes` into ceilings_.
    void bound(const std::vector<std::size_t>& indexes, bool readTexts);
    std::vector<std::optional<Verdict>> judge(const std::vector<std::size_t>& batch);
    // Whether candidate a, scoring `score`, comes before an accepted one as a result: score, name, ID.
    bool before(std::size_t a, double score, const Accepted& b) const;

    const NativeSearchIndex& index_;
    const MatchBounds& bounds_;
    const SearchQueryPlan& plan_;
    const std::vector<SearchCandidateSet::Entry>& candidates_;
    const std::vector<double>& usageScores_;
    WorkerPool& pool_;
    NativeSearchIndex::NameOrder names_;
    std::vector<std::unique_ptr<SearchRanker::ItemRanker>> rankers_; // by worker
    std::vector<double> ceilings_;                                   // by candidate
};

} // namespace tavrine
