#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sievemark {

// Candidate positions of an edit-distance alignment (adjacent transpositions allowed) of the query against
// the candidate, ascending; substituted bytes are included. In prefix mode the alignment starts at the
// candidate's first byte and uses at most query length + maxEditDistance candidate bytes; otherwise it may
// start anywhere. The alignment ends at the last candidate position with the least distance. Absent when that
// distance exceeds maxEditDistance or either side is empty.
//
// Memory is bounded by the query alone: only the rows an alignment of that distance can reach are traced.
std::optional<std::vector<std::int64_t>> editDistancePositions(std::span<const std::uint8_t> query,
                                                               std::span<const std::uint8_t> candidate,
                                                               std::int64_t maxEditDistance, bool prefixMode);

} // namespace sievemark
