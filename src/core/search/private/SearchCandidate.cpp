/*
 * Read-only lookups on the candidate set: one goes straight to a slot's entry through positions_,
 * the others scan entries_.
 */
#include "core/search/private/SearchCandidate.h"

#include <algorithm>
#include <array>

namespace tavrine {

const SearchCandidateSet::Entry* SearchCandidateSet::find(ItemSlot slot) const {
    // A slot beyond positions_ was never credited. The pointer goes stale once entries_
    // reallocates or is taken.
    return slot < positions_.size() && positions_[slot] != 0 ? &entries_[positions_[slot] - 1] : nullptr;
}

bool SearchCandidateSet::containsExact() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return entry.sources.contains(CandidateSource::exact); });
}

double SearchCandidateSet::maxScore() const {
    // Scores are clamped at 0 or above when credited, so starting from 0 hides none.
    double best = 0;
    for (const Entry& entry : entries_)
        best = std::max(best, entry.score);
    return best;
}

} // namespace tavrine
