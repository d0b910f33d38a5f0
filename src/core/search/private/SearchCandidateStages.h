#pragma once

#include "core/library/SearchUsageSnapshot.h"
#include "core/search/private/ItemSlotSet.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidate.h"
#include "core/search/private/SearchQueryPlan.h"
#include "core/text/Timestamp.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tavrine {

// The cheap stages of a ranked search: each looks the plan up in the index and credits the allowed
// entries it finds. None reads entry text. A typed keystroke's search starts after the debounce's
// sleep, its memory gone cold, so the stages touch as little as they can: the n-gram stage, for one,
// keeps each entry's n-grams in a mask as narrow as the query's n-grams allow.
namespace SearchCandidateStages {

inline constexpr double bugIDCredit = 500;
inline constexpr double nameCredit = 470;
inline constexpr double aliasCredit = 450;
// Prefix postings count a little less than whole tokens.
inline constexpr double prefixFactor = 0.78;
// Per query token, for entries that every query token hits.
inline constexpr double coverageCreditPerToken = 70;
// An entry needs this share of the query's n-grams.
inline constexpr double ngramShare = 0.45;
inline constexpr double ngramBaseCredit = 70;
inline constexpr double ngramShareCredit = 120;
// Words and variants shorter than this are not looked up.
inline constexpr qsizetype shortestLookup = 2;

// The entries whose credits count: the others are dropped before ranking, so the stages skip them
// and only note how many there were, up to a cap (the fuzzy rescue asks whether there were a few).
class KeptCandidates {
public:
    KeptCandidates(ItemSlotSet kept, std::size_t droppedCountedUpTo)
        : kept_(std::move(kept))
        , cap_(droppedCountedUpTo) {}

    bool keeps(ItemSlot slot) {
        if (kept_.contains(slot))
            return true;
        if (dropped_.size() < cap_ && std::find(dropped_.begin(), dropped_.end(), slot) == dropped_.end())
            dropped_.push_back(slot);
        return false;
    }
    // How many distinct entries were dropped, counted up to the cap.
    std::size_t droppedCount() const { return dropped_.size(); }

private:
    ItemSlotSet kept_;
    std::size_t cap_;
    std::vector<ItemSlot> dropped_;
};

// Bug-ID keys (500), then names (470) and aliases (450) equal to the whole query or a token variant.
void addExactCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed);
// Token postings at their weight, prefix postings at 0.78 of it, and 70 per token for entries
// that every query token hits.
void addTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed);
// The same for only the entries `kept` keeps.
void addKeptTokenCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                            const SearchQueryPlan& plan, const ItemSlotSet& allowed, KeptCandidates& kept);
// Entries that share at least 45% of the query's n-grams: 70 + 120 x the share they hit.
void addNgramCandidates(SearchCandidateSet& candidates, const NativeSearchIndex& index,
                        const SearchQueryPlan& plan, const ItemSlotSet& allowed);
// The same in two steps, the first of which reads only the index: the entries that share enough
// n-grams, then their credits.
struct NgramHits {
    std::vector<std::pair<ItemSlot, std::uint32_t>> reached; // slot, n-grams held; ascending slots
    qsizetype ngramCount = 0;
};
NgramHits ngramHits(const NativeSearchIndex& index, const SearchQueryPlan& plan, const ItemSlotSet& allowed);
void creditNgramHits(SearchCandidateSet& candidates, const NgramHits& hits);
void creditKeptNgramHits(SearchCandidateSet& candidates, const NgramHits& hits, KeptCandidates& kept);

// The entries that could match enough query tokens to be ranked at all, judged from the index
// alone; none when the plan leaves nothing to narrow. A token matches a text as one of its words,
// as the beginning of a word that a longer variant begins, and from 4 characters also inside a
// word (folded) or within an edit allowance of one; every word of an entry is among its postings.
std::optional<ItemSlotSet> coverableEntries(const NativeSearchIndex& index, const SearchQueryPlan& plan);

// 16 per copy up to 220, plus 180 for a copy now, losing 12 per day since.
inline constexpr double usagePerCopy = 16;
inline constexpr double usageCopiesCap = 220;
inline constexpr double usageRecency = 180;
inline constexpr double usageRecencyPerDay = 12;
inline constexpr double secondsPerDay = 86400;
double usageScore(const std::optional<SearchUsageSnapshot>& usage, Timestamp now);

} // namespace SearchCandidateStages
} // namespace tavrine
