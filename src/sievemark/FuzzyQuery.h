#pragma once

#include "sievemark/MatchConfig.h"
#include "sievemark/SmithWatermanWeights.h"
#include "sievemark/Trigrams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sievemark {

// One space-separated piece of the folded query.
struct QueryAtom {
    std::int64_t start = 0;
    std::int64_t length = 0;

    friend bool operator==(const QueryAtom&, const QueryAtom&) = default;
};

// A query prepared once and scored against many candidates: its folded bytes, their character mask and
// trigrams, and the limits every candidate is held to.
class FuzzyQuery {
public:
    // Derives the edit budget, bitmask tolerance, minimum candidate length, Smith-Waterman maximum and atoms
    // from the first six fields and the configuration.
    FuzzyQuery(std::string original, std::vector<std::uint8_t> lowercased, std::uint64_t charBitmask,
               TrigramSet trigrams, bool containsSpaces, MatchConfig config);

    const std::string& original() const { return original_; }
    const std::vector<std::uint8_t>& lowercased() const { return lowercased_; }
    ByteSpan lowercasedBytes() const { return lowercased_; }
    std::uint64_t charBitmask() const { return charBitmask_; }
    const TrigramSet& trigrams() const { return trigrams_; }
    bool containsSpaces() const { return containsSpaces_; }
    const MatchConfig& config() const { return config_; }
    std::int64_t effectiveMaxEditDistance() const { return effectiveMaxEditDistance_; }
    std::int64_t bitmaskTolerance() const { return bitmaskTolerance_; }
    std::int64_t minCandidateLength() const { return minCandidateLength_; }
    std::int64_t maxSmithWatermanScore() const { return maxSmithWatermanScore_; }
    const std::vector<QueryAtom>& atoms() const { return atoms_; }

    // Trigram keys sorted, for the per-candidate filter (derived from trigrams()).
    const std::vector<std::uint32_t>& sortedTrigrams() const { return sortedTrigrams_; }
    const TrigramFilter& trigramFilter() const { return trigramFilter_; }

    // For queries of 1 to 64 bytes (else all zero): bit i of patternMasks()[b] is set when query byte i is
    // b, and of asciiPatternMasks()[b] when it is the folded form of the ASCII byte b, so that an ASCII
    // candidate can be compared before it is folded; the reversed masks count i from the query's end.
    const std::array<std::uint64_t, 256>& patternMasks() const { return patternMasks_; }
    const std::array<std::uint64_t, 256>& asciiPatternMasks() const { return asciiPatternMasks_; }
    const std::array<std::uint64_t, 256>& reversedPatternMasks() const { return reversedPatternMasks_; }
    const std::array<std::uint64_t, 256>& asciiReversedPatternMasks() const {
        return asciiReversedPatternMasks_;
    }
    // The Smith-Waterman configuration's weights (absent for edit distance).
    const std::optional<SmithWatermanWeights>& smithWatermanWeights() const { return smithWatermanWeights_; }

    // Bits of the first and last byte of each piece the query is aligned in: its atoms when there are two or
    // more, else the whole query (queries of 1 to 64 bytes).
    std::uint64_t pieceStarts() const { return pieceStarts_; }
    std::uint64_t pieceEnds() const { return pieceEnds_; }

    friend bool operator==(const FuzzyQuery& a, const FuzzyQuery& b);

private:
    std::string original_;
    std::vector<std::uint8_t> lowercased_;
    std::uint64_t charBitmask_ = 0;
    TrigramSet trigrams_;
    bool containsSpaces_ = false;
    MatchConfig config_;
    std::int64_t effectiveMaxEditDistance_ = 0;
    std::int64_t bitmaskTolerance_ = 0;
    std::int64_t minCandidateLength_ = 0;
    std::int64_t maxSmithWatermanScore_ = 0;
    std::vector<QueryAtom> atoms_;
    std::vector<std::uint32_t> sortedTrigrams_;
    TrigramFilter trigramFilter_;
    std::array<std::uint64_t, 256> patternMasks_{};
    std::array<std::uint64_t, 256> asciiPatternMasks_{};
    std::array<std::uint64_t, 256> reversedPatternMasks_{};
    std::array<std::uint64_t, 256> asciiReversedPatternMasks_{};
    std::optional<SmithWatermanWeights> smithWatermanWeights_;
    std::uint64_t pieceStarts_ = 0;
    std::uint64_t pieceEnds_ = 0;
};

} // namespace sievemark
