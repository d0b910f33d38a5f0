#pragma once

#include "sievemark/FuzzyQuery.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/MatchKind.h"
#include "sievemark/MatchResult.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"
#include "sievemark/WordBoundary.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace sievemark {

// The fuzzy matcher: a configuration and nothing else, so one matcher may be shared freely. All mutable
// scratch state lives in the caller's ScoringBuffer.
class Sievemarker {
public:
    // What the edit-distance stages of one candidate share.
    struct ScoringState {
        double bestScore = -1.0;
        MatchKind bestKind = MatchKind::prefix;
        std::int64_t cachedPositionCount = -1; // -1: positions not computed yet
        double cachedBonus = 0.0;
        bool needsAlignment = false;
        std::uint64_t boundaryMask = 0; // valid once boundaryMaskKnown
        bool boundaryMaskKnown = false;
        std::optional<bool> isSubsequence; // of the folded candidate; absent until asked
        std::int64_t effectiveMaxEditDistance = 0;
    };

    explicit Sievemarker(MatchConfig config)
        : config_(std::move(config)) {}

    const MatchConfig& config() const { return config_; }

    FuzzyQuery prepare(std::string_view query) const;

    // A buffer with room for 64 query bytes and 128 candidate bytes.
    ScoringBuffer makeBuffer() const;

    // Scores one candidate with the configuration the query was prepared with. Records the call in the
    // buffer first.
    std::optional<ScoredMatch> score(std::string_view candidate, const FuzzyQuery& query,
                                     ScoringBuffer& buffer) const;
    std::optional<ScoredMatch> score(ByteSpan utf8, const FuzzyQuery& query, ScoringBuffer& buffer) const;

    // As score(), without recording the call in the buffer.
    std::optional<ScoredMatch> scoreDispatch(ByteSpan utf8, const FuzzyQuery& query,
                                             ScoringBuffer& buffer) const;

    // The edit-distance pipeline alone, with every scratch part passed separately; a 1-byte query runs the
    // general pipeline here. Every stage runs: scoreDispatch() first turns away candidates none of them
    // could accept, and the two agree on every input.
    static std::optional<ScoredMatch>
    scoreImpl(ByteSpan candidate, const FuzzyQuery& query, const EditDistanceConfig& edConfig,
              CandidateStorage& candidateStorage, EditDistanceState& editDistanceState,
              std::vector<std::int64_t>& matchPositions, AlignmentState& alignmentState,
              std::vector<std::uint8_t>& wordInitials);

    // A 1-byte query against the raw candidate bytes, folded only partly (ASCII and Latin-1 letters).
    // A byte matches only where folding leaves it standing on its own, so that the highlight finds every
    // match scored here, whatever the bytes (a query byte of 0x80 or above comes only from text that is
    // not UTF-8).
    static std::optional<ScoredMatch> scoreTinyQuery1(ByteSpan candidate, std::int64_t candidateLength,
                                                      std::uint8_t q0, const EditDistanceConfig& edConfig,
                                                      double minScore);

    // True at position 0, otherwise the boundary rule from the two bytes.
    static constexpr bool isWordBoundaryInline(std::int64_t at, std::uint8_t prev, std::uint8_t curr);

    // One-shot scoring: prepares the query and makes a buffer for this one call.
    std::optional<ScoredMatch> score(std::string_view candidate, std::string_view query) const;

    // The best `limit` matches, best first; equal scores keep the candidates' order and at the cut the
    // earlier candidate wins.
    template <std::ranges::input_range Candidates>
    std::vector<MatchResult> topMatches(Candidates&& candidates, const FuzzyQuery& query,
                                        std::int64_t limit) const;
    template <std::ranges::input_range Candidates>
    std::vector<MatchResult> topMatches(Candidates&& candidates, std::string_view query,
                                        std::int64_t limit) const {
        return topMatches(std::forward<Candidates>(candidates), prepare(query), limit);
    }

    // Every match, best first; equal scores keep the candidates' order.
    template <std::ranges::input_range Candidates>
    std::vector<MatchResult> matches(Candidates&& candidates, const FuzzyQuery& query) const;
    template <std::ranges::input_range Candidates>
    std::vector<MatchResult> matches(Candidates&& candidates, std::string_view query) const {
        return matches(std::forward<Candidates>(candidates), prepare(query));
    }

private:
    MatchConfig config_;

    static void sortByScore(std::vector<MatchResult>& results) {
        std::stable_sort(results.begin(), results.end(), [](const MatchResult& a, const MatchResult& b) {
            return a.match.score > b.match.score;
        });
    }
};

constexpr bool Sievemarker::isWordBoundaryInline(std::int64_t at, std::uint8_t prev, std::uint8_t curr) {
    return at == 0 || isWordBoundaryFromPrev(prev, curr);
}

template <std::ranges::input_range Candidates>
std::vector<MatchResult> Sievemarker::topMatches(Candidates&& candidates, const FuzzyQuery& query,
                                                 std::int64_t limit) const {
    std::vector<MatchResult> results;
    if (limit <= 0)
        return results;
    const auto capacity = static_cast<std::size_t>(limit);
    results.reserve(std::min<std::size_t>(capacity, 1024));
    ScoringBuffer buffer = makeBuffer();
    for (auto&& candidate : candidates) {
        const std::string_view text(candidate);
        const std::optional<ScoredMatch> match = score(text, query, buffer);
        if (!match)
            continue;
        if (results.size() < capacity) {
            results.push_back(MatchResult{std::string(text), *match});
            if (results.size() == capacity)
                sortByScore(results);
        } else if (match->score > results.back().match.score) {
            // Enters at the last place and moves up only past lower scores.
            results.back() = MatchResult{std::string(text), *match};
            sortByScore(results);
        }
    }
    if (results.size() < capacity)
        sortByScore(results);
    return results;
}

template <std::ranges::input_range Candidates>
std::vector<MatchResult> Sievemarker::matches(Candidates&& candidates, const FuzzyQuery& query) const {
    std::vector<MatchResult> results;
    ScoringBuffer buffer = makeBuffer();
    for (auto&& candidate : candidates) {
        const std::string_view text(candidate);
        if (const std::optional<ScoredMatch> match = score(text, query, buffer))
            results.push_back(MatchResult{std::string(text), *match});
    }
    sortByScore(results);
    return results;
}

} // namespace sievemark
