#pragma once

#include "sievemark/MatchConfig.h"
#include "sievemark/MatchKind.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"

#include <array>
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

// The longest common subsequence of a query of 1 to 64 bytes and the candidate (bit i of masks[b] set when
// query byte i is b), with the fewest leading candidate bytes that share `target` bytes with the query in
// order (one more than the candidate has when it shares fewer). A query within d edits of some part of the
// candidate (a transposed pair costs one edit and keeps one byte in order) shares at least q - d bytes with
// that part, so a short common subsequence rules out the distances above and the subsequence stages at once,
// and every part within budget ends at or after the point where q - d bytes are reached.
struct CommonSubsequence {
    std::int64_t length = 0;
    std::int64_t reachedAt = 0;

    friend bool operator==(const CommonSubsequence&, const CommonSubsequence&) = default;
};
CommonSubsequence commonSubsequence(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks,
                                    std::size_t queryLength, std::int64_t target);

// The same read from the end, with the masks of the reversed query: reachedAt counts trailing bytes.
CommonSubsequence commonSubsequenceFromEnd(ByteSpan candidate,
                                           const std::array<std::uint64_t, 256>& reversedMasks,
                                           std::size_t queryLength, std::int64_t target);

// 1 - d / q, softened by the prefix or substring weight; never below 0.
double normalizedScore(std::int64_t editDistance, std::int64_t queryLength, MatchKind kind,
                       const EditDistanceConfig& config);

} // namespace sievemark
