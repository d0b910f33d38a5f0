#pragma once

#include "sievemark/FuzzyQuery.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/MatchResult.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/TextFolding.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sievemark {

// The fuzzy matcher: a configuration and nothing else, so one matcher may be shared freely. All mutable
// scratch state lives in the caller's ScoringBuffer.
class Sievemarker {
public:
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
