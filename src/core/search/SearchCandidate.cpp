/*
 * Converts candidate sources to and from their text names and answers lookups over the candidates
 * a search has collected.
 */
#include "core/search/SearchCandidate.h"

#include <algorithm>
#include <array>

namespace tavrine {

namespace {

// A source missing here cannot be read back by candidateSourceFromRaw(), even if rawValue() names
// it.
constexpr std::array<CandidateSource, 5> allSources{CandidateSource::exact, CandidateSource::token,
                                                    CandidateSource::prefix, CandidateSource::ngram,
                                                    CandidateSource::fuzzy};

} // namespace

QString rawValue(CandidateSource source) {
    switch (source) {
    case CandidateSource::exact:
        return u"exact"_qs;
    case CandidateSource::token:
        return u"token"_qs;
    case CandidateSource::prefix:
        return u"prefix"_qs;
    case CandidateSource::ngram:
        return u"ngram"_qs;
    case CandidateSource::fuzzy:
        return u"fuzzy"_qs;
    }
    return {};
}

// The match is exact and case-sensitive: "Exact" gives nullopt.
std::optional<CandidateSource> candidateSourceFromRaw(QStringView raw) {
    for (CandidateSource source : allSources)
        if (raw == rawValue(source))
            return source;
    return std::nullopt;
}

// Positions are stored plus one, so that 0 means absent: a stored 3 leads to entries_[2]. A slot
// beyond the table is absent too.
const SearchCandidateSet::Entry* SearchCandidateSet::find(ItemSlot slot) const {
    return slot < positions_.size() && positions_[slot] != 0 ? &entries_[positions_[slot] - 1] : nullptr;
}

bool SearchCandidateSet::containsExact() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return entry.sources.contains(CandidateSource::exact); });
}

// Starts from 0, so an empty set gives 0.
double SearchCandidateSet::maxScore() const {
    double best = 0;
    for (const Entry& entry : entries_)
        best = std::max(best, entry.score);
    return best;
}

} // namespace tavrine
