#pragma once

// The steps of highlighting, for the highlighter and its tests.

#include "sievemark/FuzzyQuery.h"
#include "sievemark/Highlight.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/MatchKind.h"
#include "sievemark/TextFolding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sievemark {

// A candidate folded for comparison, with the candidate byte each folded byte came from.
struct NormalizationMapping {
    std::vector<std::uint8_t> normalizedBytes;
    std::vector<std::int64_t> mapping; // per folded byte: first candidate byte of its character
    bool isASCII = true;

    friend bool operator==(const NormalizationMapping&, const NormalizationMapping&) = default;
};

NormalizationMapping buildNormalizationMapping(ByteSpan candidateUTF8);

// Ranges of a matching candidate; absent when no positions can be placed.
std::optional<std::vector<ByteRange>> highlightImpl(ByteSpan candidateUTF8, const FuzzyQuery& query,
                                                    MatchKind matchKind);

// Folded candidate positions of the query's bytes for a match of the given kind found by edit distance.
std::optional<std::vector<std::int64_t>>
highlightEditDistance(ByteSpan normalizedBytes, ByteSpan candidateUTF8, bool isASCII, const FuzzyQuery& query,
                      const EditDistanceConfig& edConfig, MatchKind matchKind);

// Word starts that spell the query (2 to 8 bytes), taken greedily in order.
std::optional<std::vector<std::int64_t>> findAcronymPositions(ByteSpan querySpan, ByteSpan candidateSpan,
                                                              std::uint64_t boundaryMask,
                                                              std::int64_t candidateLength);

// The Smith-Waterman scorer's bonus per folded byte of the candidate.
std::vector<std::int32_t> computeSWBonuses(ByteSpan normalizedBytes, ByteSpan candidateUTF8, bool isASCII,
                                           const SmithWatermanConfig& config);

// Candidate byte ranges of folded positions: whole UTF-8 sequences with their trailing combining marks,
// sorted and merged where they overlap or touch. Positions beyond the map are skipped.
std::vector<ByteRange> mapPositionsToRanges(std::span<const std::int64_t> positions,
                                            std::span<const std::int64_t> mapping, ByteSpan candidateUTF8);

} // namespace sievemark
