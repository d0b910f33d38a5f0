#pragma once

#include "sievemark/MatchConfig.h"
#include "sievemark/MatchKind.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"

#include <cstdint>
#include <optional>

namespace sievemark {

// Restricted Damerau-Levenshtein (optimal string alignment) distance of the query to the best prefix of the
// candidate, looking at no more than query length + maxEditDistance candidate bytes; absent above the budget.
std::optional<std::int64_t> prefixEditDistance(ByteSpan query, ByteSpan candidate, EditDistanceState& state,
                                               std::int64_t maxEditDistance);

// The same distance to the best substring of the candidate; absent above the budget or for empty input.
std::optional<std::int64_t> substringEditDistance(ByteSpan query, ByteSpan candidate,
                                                  EditDistanceState& state, std::int64_t maxEditDistance);

// The same two distances by the row-by-row recurrence, for queries of any length. The functions above use
// them for queries longer than 64 bytes.
std::optional<std::int64_t> prefixEditDistanceByRows(ByteSpan query, ByteSpan candidate,
                                                     EditDistanceState& state, std::int64_t maxEditDistance);
std::optional<std::int64_t> substringEditDistanceByRows(ByteSpan query, ByteSpan candidate,
                                                        EditDistanceState& state,
                                                        std::int64_t maxEditDistance);

// The same two distances with one 64-bit word per candidate byte, for queries of 1 to 64 bytes.
std::optional<std::int64_t> prefixEditDistanceBitParallel(ByteSpan query, ByteSpan candidate,
                                                          EditDistanceState& state,
                                                          std::int64_t maxEditDistance);
std::optional<std::int64_t> substringEditDistanceBitParallel(ByteSpan query, ByteSpan candidate,
                                                             EditDistanceState& state,
                                                             std::int64_t maxEditDistance);

// 1 - d / q, softened by the prefix or substring weight; never below 0.
double normalizedScore(std::int64_t editDistance, std::int64_t queryLength, MatchKind kind,
                       const EditDistanceConfig& config);

} // namespace sievemark
