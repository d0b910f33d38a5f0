#pragma once

#include "sievemark/MatchKind.h"

#include <string>

namespace sievemark {

// A score from 0 to 1 (higher is better) with the kind of match that produced it.
struct ScoredMatch {
    double score = 0;
    MatchKind kind = MatchKind::exact;

    friend bool operator==(const ScoredMatch&, const ScoredMatch&) = default;
};

// A candidate as the caller passed it, with its match.
struct MatchResult {
    std::string candidate;
    ScoredMatch match;
};

} // namespace sievemark
