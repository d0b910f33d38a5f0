#pragma once

// The matcher's scoring stages, for Sievemarker and the tests that check them against each other; not part
// of the library's surface.

#include "sievemark/FuzzyQuery.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/MatchResult.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sievemark {

// As Sievemarker::score(), without recording the call in the buffer.
std::optional<ScoredMatch> scoreWithoutRecording(ByteSpan utf8, const FuzzyQuery& query,
                                                 ScoringBuffer& buffer);

// The edit-distance pipeline alone, with every scratch part passed separately; a 1-byte query runs the
// general pipeline here. Every stage runs: scoreWithoutRecording() first turns away candidates none of them
// could accept, and the two agree on every input.
std::optional<ScoredMatch>
scoreEveryEditDistanceStage(ByteSpan candidate, const FuzzyQuery& query, const EditDistanceConfig& edConfig,
                            CandidateStorage& candidateStorage, EditDistanceState& editDistanceState,
                            std::vector<std::int64_t>& matchPositions, AlignmentState& alignmentState,
                            std::vector<std::uint8_t>& wordInitials);

} // namespace sievemark
