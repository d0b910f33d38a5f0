#pragma once

#include "core/search/private/ItemSlotSet.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidate.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/search/private/WorkerPool.h"

#include "sievemark/Sievemarker.h"

#include <QStringView>

#include <cstdint>
#include <optional>

namespace tavrine {

// Near misses for a search whose cheap stages found little: indexed tokens within an edit or two
// of a query token, then the fuzzy matcher over the fields of the entries found so far. One matcher
// serves every search; each worker of a search scores with a ScoringBuffer of its own.
class FuzzyRescue {
public:
    // Below this many candidates (8 at most, 4 at least, else the limit) the rescue may run.
    static constexpr std::int64_t largestCandidateCeiling = 8;
    static constexpr std::int64_t smallestCandidateCeiling = 4;
    // ... and only when no candidate reaches this score.
    static constexpr double strongScore = 260;
    // Fewer entries to score than this are scored on the calling thread alone.
    static constexpr std::size_t parallelScoringThreshold = 64;
    // Shorter query texts get no fuzzy credit at all.
    static constexpr qsizetype shortestQuery = 3;
    // Shorter query texts and tokens take no part in either stage.
    static constexpr qsizetype shortestText = 4;
    // Tokens of this length and more may be two edits away, shorter ones one.
    static constexpr qsizetype twoEditLength = 7;
    static constexpr double tokenFactor = 0.72;
    // Tags and topics are short lists of words, where a chance match is cheaper to come by.
    static constexpr double tagAcceptance = 0.72;
    static constexpr double fieldAcceptance = 0.62;
    // The full-text stage scores at most this many entries.
    static constexpr std::size_t scoredEntryCap = 600;
    // The matcher's own floor equals the lower acceptance.
    static constexpr double matcherMinScore = fieldAcceptance;

    FuzzyRescue();

    // No exact hit, fewer candidates than the ceiling for this limit (at least 1), and either none
    // or none strong.
    static bool shouldRun(const SearchCandidateSet& candidates, std::int64_t limit);

    // The token stage, then the matcher over the fields of every candidate so far (the 600 smallest
    // IDs); all credits carry the source fuzzy. With a pool, the matcher runs on its threads too.
    void addFuzzyCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                            const SearchQueryPlan& plan, const ItemSlotSet& allowed,
                            WorkerPool* pool = nullptr) const;
    // Credits 0.72 x the posting weight to the allowed entries of every indexed token within the edit
    // budget of a query token of at least 4 characters. Returns the entries it credited.
    static ItemSlotSet addFuzzyTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                                               const SearchQueryPlan& plan, const ItemSlotSet& allowed);

private:
    sievemark::Sievemarker sievemarker_;
};

} // namespace tavrine
