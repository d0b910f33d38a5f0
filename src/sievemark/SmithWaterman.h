#pragma once

#include "sievemark/FuzzyQuery.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/MatchResult.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/SmithWatermanWeights.h"
#include "sievemark/TextFolding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sievemark {

// Bonus of the first output byte of a character that stays several bytes long (or a Latin-1 letter folded
// to one): whitespace and delimiters before it start a word, letters and other multi-byte letters go on.
std::int32_t multiBytePositionBonus(std::int64_t outIdx, std::uint8_t prevByte, std::int32_t bonusBoundaryVal,
                                    std::int32_t bonusBoundaryWhitespaceVal,
                                    std::int32_t bonusBoundaryDelimiterVal);

// Folds the candidate as lowercaseUTF8 does and writes one bonus per folded byte; returns the folded length.
// `bytes` and `bonus` hold at least as many entries as the candidate has bytes.
std::size_t foldWithSmithWatermanBonuses(ByteSpan candidate, bool isASCII, const SmithWatermanConfig& config,
                                         std::span<std::uint8_t> bytes, std::span<std::int32_t> bonus);
std::size_t foldWithSmithWatermanBonuses(ByteSpan candidate, bool isASCII,
                                         const SmithWatermanWeights& weights, std::span<std::uint8_t> bytes,
                                         std::span<std::int32_t> bonus);

// Best local alignment score of the query bytes against the folded candidate with its bonuses; 0 for empty
// input. Sums saturate at the 32-bit range.
std::int32_t smithWatermanScore(ByteSpan query, ByteSpan candidate, std::span<const std::int32_t> bonus,
                                SmithWatermanState& state, const SmithWatermanConfig& config);
std::int32_t smithWatermanScore(ByteSpan query, ByteSpan candidate, std::span<const std::int32_t> bonus,
                                SmithWatermanState& state, const SmithWatermanWeights& weights);

// Weights within this size and candidates up to this length keep every sum of the recurrence far inside 32
// bits: the path through a candidate gains at most three weights a byte, and the first byte a weight squared.
inline constexpr std::int32_t smithWatermanSmallWeight = 1024;
inline constexpr std::size_t smithWatermanSmallLength = 65536;

// Whether every weight is within smithWatermanSmallWeight.
bool hasSmallWeights(const SmithWatermanWeights& weights);

// smithWatermanScore without clamping, for small weights, a candidate of at most smithWatermanSmallLength
// bytes and bonuses among the weights (as folding writes them), where it gives the same score. With gap
// penalties of at least 0 it skips the bytes before the query's first byte and after the last of its last.
std::int32_t smithWatermanScoreUnclamped(ByteSpan query, ByteSpan candidate,
                                         std::span<const std::int32_t> bonus, SmithWatermanState& state,
                                         const SmithWatermanWeights& weights);

// Scores one candidate by local alignment (by atoms for a query split at spaces), with an acronym check for
// short one-piece queries. With `bounded`, a candidate that does not hold every piece in order, which no
// alignment or acronym could then accept, is turned away before it is folded when it is ASCII; the answer is
// the same either way.
std::optional<ScoredMatch> scoreSmithWatermanImpl(ByteSpan candidate, const FuzzyQuery& query,
                                                  const SmithWatermanConfig& swConfig,
                                                  CandidateStorage& candidateStorage,
                                                  SmithWatermanState& smithWatermanState,
                                                  std::vector<std::uint8_t>& wordInitials, bool bounded);

} // namespace sievemark
