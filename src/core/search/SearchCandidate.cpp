#include "core/search/SearchCandidate.h"

#include <algorithm>
#include <array>

namespace tavrine {

namespace {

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

std::optional<CandidateSource> candidateSourceFromRaw(QStringView raw) {
    for (CandidateSource source : allSources)
        if (raw == rawValue(source))
            return source;
    return std::nullopt;
}

void SearchCandidateSet::credit(ItemSlot slot, double score, CandidateSource source) {
    // Written so that NaN ends up as 0 as well.
    const double clamped = score > 0 ? std::min(score, SearchCandidate::maximumScore) : 0.0;
    if (slot >= positions_.size())
        positions_.resize(std::max<std::size_t>(slot + 1, 2 * positions_.size()), 0);
    std::uint32_t& position = positions_[slot];
    if (position == 0) {
        entries_.push_back(Entry{slot, clamped, {source}});
        position = static_cast<std::uint32_t>(entries_.size());
        return;
    }
    Entry& entry = entries_[position - 1];
    entry.sources.insert(source);
    entry.score = std::min(entry.score + clamped, SearchCandidate::maximumScore);
}

const SearchCandidateSet::Entry* SearchCandidateSet::find(ItemSlot slot) const {
    return slot < positions_.size() && positions_[slot] != 0 ? &entries_[positions_[slot] - 1] : nullptr;
}

bool SearchCandidateSet::containsExact() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return entry.sources.contains(CandidateSource::exact); });
}

double SearchCandidateSet::maxScore() const {
    double best = 0;
    for (const Entry& entry : entries_)
        best = std::max(best, entry.score);
    return best;
}

} // namespace tavrine
