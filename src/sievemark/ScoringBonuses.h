#pragma once

#include "sievemark/MatchConfig.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sievemark {

// Word-start test of a folded candidate position: the mask below 64, the boundary rule from there on.
bool isBoundaryPosition(std::int64_t position, ByteSpan candidate, std::uint64_t boundaryMask);

// Bonus of matched positions: word starts and consecutive runs earn, gaps cost, an early first match earns.
double calculateBonuses(std::span<const std::int64_t> matchPositions, std::int64_t positionCount,
                        ByteSpan candidate, std::uint64_t boundaryMask, const EditDistanceConfig& config);

// Greedy positions preferring a word start within a short window ahead; when that preference leads past the
// only later occurrence of a byte, the leftmost positions instead. Returns the query length, or 0 when the
// query is not a subsequence of the candidate. `positions` grows to the query length when shorter.
std::int64_t findMatchPositions(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                std::vector<std::int64_t>& positions);

struct AlignmentResult {
    std::int64_t positionCount = 0;
    double bonus = 0;

    friend bool operator==(const AlignmentResult&, const AlignmentResult&) = default;
};

// The positions with the highest bonus, by dynamic programming with a traceback; candidates longer than
// AlignmentState::tracebackCandidateLimit get the greedy positions.
AlignmentResult optimalAlignment(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                 std::vector<std::int64_t>& positions, AlignmentState& state,
                                 const EditDistanceConfig& config);

// Gap penalties and bonuses up to this size (the usual ones are below 1) take the quicker fill, which
// leaves the finiteness of each cell to IEEE arithmetic.
inline constexpr double alignmentSafeMagnitude = 1e12;

// The same with the fill chosen: `checked` tests every cell for finiteness, which any parameters need; the
// quicker fill gives the same answer for parameters within alignmentSafeMagnitude.
AlignmentResult optimalAlignment(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                 std::vector<std::int64_t>& positions, AlignmentState& state,
                                 const EditDistanceConfig& config, bool checked);

// The first occurrence of the query that is a whole word, else the first occurrence, else -1.
std::int64_t findContiguousSubstring(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask);

} // namespace sievemark
