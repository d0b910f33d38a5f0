/*
 * Equality and hashing for match results, kept in step so that equal values hash alike. The hash
 * of a match or a result starts from seed 0 and folds in one field at a time, so the order of the
 * fields affects it.
 */
#include "sievemark/MatchResult.h"

#include "sievemark/CanonicalEquivalence.h"

#include <bit>
#include <cstdint>

namespace sievemark {

namespace {

std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
    // boost::hash_combine's mixing, widened to 64 bits.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4));
}

std::uint64_t scoreHash(double score) {
    // -0.0 equals 0.0, so it must hash alike; NaN equals nothing, so any fixed hash will do.
    const double canonical = score == 0 ? 0.0 : score;
    return std::bit_cast<std::uint64_t>(canonical);
}

std::uint64_t kindHash(MatchKind kind) {
    return static_cast<std::uint64_t>(kind);
}

} // namespace

// The canonical comparison runs only when score and kind agree. A NaN score makes a result unequal
// even to itself.
bool operator==(const MatchResult& a, const MatchResult& b) {
    return a.match == b.match && canonicallyEquivalent(a.candidate, b.candidate);
}

std::size_t hashValue(MatchKind kind) {
    return static_cast<std::size_t>(kindHash(kind));
}

std::size_t hashValue(const ScoredMatch& match) {
    return static_cast<std::size_t>(combine(combine(0, scoreHash(match.score)), kindHash(match.kind)));
}

std::size_t hashValue(const MatchResult& result) {
    // Hashing the raw bytes would break agreement with ==, which accepts different spellings of
    // the same text.
    std::uint64_t hash = combine(0, canonicalHash(result.candidate));
    hash = combine(hash, scoreHash(result.match.score));
    hash = combine(hash, kindHash(result.match.kind));
    return static_cast<std::size_t>(hash);
}

} // namespace sievemark
