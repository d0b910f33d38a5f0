#pragma once

#include "sievemark/MatchKind.h"

#include <cstddef>
#include <functional>
#include <string>

namespace sievemark {

// A score from 0 to 1 (higher is better) with the kind of match that produced it.
//
// Ordered by score alone, so two matches with equal scores and different kinds are neither less nor greater
// than each other, yet not equal. The comparisons are written out rather than synthesised from <=>, which
// would bring the kind in.
struct ScoredMatch {
    double score = 0;
    MatchKind kind = MatchKind::exact;

    // Scores compare numerically: 0.0 equals -0.0 and a NaN equals nothing.
    friend bool operator==(const ScoredMatch&, const ScoredMatch&) = default;

    friend bool operator<(const ScoredMatch& a, const ScoredMatch& b) { return a.score < b.score; }
    friend bool operator>(const ScoredMatch& a, const ScoredMatch& b) { return b < a; }
    friend bool operator<=(const ScoredMatch& a, const ScoredMatch& b) { return !(b < a); }
    friend bool operator>=(const ScoredMatch& a, const ScoredMatch& b) { return !(a < b); }
};

// A candidate as the caller passed it, with its match.
//
// Candidates compare as Unicode text (canonically equivalent spellings are equal); the order is the match's
// score alone.
struct MatchResult {
    std::string candidate;
    ScoredMatch match;

    friend bool operator==(const MatchResult& a, const MatchResult& b);

    friend bool operator<(const MatchResult& a, const MatchResult& b) { return a.match < b.match; }
    friend bool operator>(const MatchResult& a, const MatchResult& b) { return b < a; }
    friend bool operator<=(const MatchResult& a, const MatchResult& b) { return !(b < a); }
    friend bool operator>=(const MatchResult& a, const MatchResult& b) { return !(a < b); }
};

// Hashes consistent with ==: the score (0.0 and -0.0 alike) then the kind's case number; for a result the
// candidate's canonical form first.
std::size_t hashValue(MatchKind kind);
std::size_t hashValue(const ScoredMatch& match);
std::size_t hashValue(const MatchResult& result);

} // namespace sievemark

template <> struct std::hash<sievemark::ScoredMatch> {
    std::size_t operator()(const sievemark::ScoredMatch& match) const noexcept {
        return sievemark::hashValue(match);
    }
};

template <> struct std::hash<sievemark::MatchResult> {
    std::size_t operator()(const sievemark::MatchResult& result) const {
        return sievemark::hashValue(result);
    }
};
