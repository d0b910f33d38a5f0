#pragma once

#include "sievemark/MatchConfig.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sievemark {

// Step codes of the traceback are one byte per cell; this many cells (1 MiB) are held at most. A longer
// candidate is traced through windows of rows recomputed on demand, so the result never depends on the limit.
inline constexpr std::size_t smithWatermanTracebackCellLimit = std::size_t{1} << 20;

// Candidate positions of the best Smith-Waterman alignment of the query against the folded candidate (one
// per query byte, ascending), with the scorer's recurrences and the candidate's per-byte bonuses. Absent when
// either side is empty or no alignment scores above 0.
std::optional<std::vector<std::int64_t>>
smithWatermanPositions(std::span<const std::uint8_t> query, std::span<const std::uint8_t> candidate,
                       std::span<const std::int32_t> bonus, const SmithWatermanConfig& config,
                       std::size_t tracebackCellLimit = smithWatermanTracebackCellLimit);

} // namespace sievemark
