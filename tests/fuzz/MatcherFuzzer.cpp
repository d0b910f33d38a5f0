// The matcher on any bytes: scores stay within 0...1, the bounded and the full pipeline give the same
// answer, and a candidate has a highlight exactly when it scores (for a query that folds to at least
// one byte), with ranges in order, apart and inside the candidate.
//
// Input: a configuration byte, the query's length, the query's bytes, then the candidate's bytes.

#include "sievemark/Highlight.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/Sievemarker.h"
#include "sievemark/SievemarkerStages_p.h"
#include "sievemark/SmithWaterman.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace sievemark;

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "matcher invariant broken: %s\n", what);
        std::abort();
    }
}

const MatchConfig& configuration(std::uint8_t choice) {
    static const MatchConfig wholeQuery = [] {
        MatchConfig config = MatchConfig::smithWaterman();
        std::get<SmithWatermanConfig>(config.algorithm).splitSpaces = false;
        return config;
    }();
    switch (choice % 4) {
    case 0:
        return MatchConfig::editDistance();
    case 1:
        return MatchConfig::smithWaterman();
    case 2:
        return MatchConfig::boundaryTuned();
    default:
        return wholeQuery;
    }
}

bool sameAnswer(const std::optional<ScoredMatch>& a, const std::optional<ScoredMatch>& b) {
    return a.has_value() == b.has_value() && (!a || (a->score == b->score && a->kind == b->kind));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const Sievemarker matcher(configuration(data[0]));
    const std::size_t queryLength = std::min<std::size_t>(data[1], size - 2);
    const std::string_view queryText(reinterpret_cast<const char*>(data + 2), queryLength);
    const std::string_view candidate(reinterpret_cast<const char*>(data + 2 + queryLength),
                                     size - 2 - queryLength);

    const FuzzyQuery query = matcher.prepare(queryText);
    ScoringBuffer buffer = matcher.makeBuffer();
    const std::optional<ScoredMatch> scored = matcher.score(candidate, query, buffer);
    if (scored)
        require(scored->score >= 0.0 && scored->score <= 1.0, "a score outside 0...1");

    // The bounded pipeline turns candidates away early; the full one must come to the same answer.
    ScoringBuffer full = matcher.makeBuffer();
    if (const auto ed = query.config().editDistanceConfig(); ed && query.lowercased().size() != 1) {
        require(sameAnswer(scored, scoreEveryEditDistanceStage(utf8Bytes(candidate), query, *ed,
                                                               full.candidateStorage, full.editDistanceState,
                                                               full.matchPositions, full.alignmentState,
                                                               full.wordInitials)),
                "the bounded and the full edit-distance pipeline differ");
    } else if (const auto sw = query.config().smithWatermanConfig()) {
        require(
            sameAnswer(scored, scoreSmithWatermanImpl(utf8Bytes(candidate), query, *sw, full.candidateStorage,
                                                      full.smithWatermanState, full.wordInitials, false)),
            "the bounded and the full local alignment differ");
    }

    const std::optional<std::vector<ByteRange>> ranges = highlight(matcher, candidate, query);
    if (query.lowercased().empty()) {
        require(ranges && ranges->empty(), "the empty query highlights something");
        return 0;
    }
    require(scored.has_value() == (ranges && !ranges->empty()), "score and highlight disagree");
    if (!ranges)
        return 0;
    std::size_t previousUpper = 0;
    for (std::size_t r = 0; r < ranges->size(); ++r) {
        const ByteRange range = (*ranges)[r];
        require(range.lower < range.upper, "an empty highlight range");
        require(range.upper <= candidate.size(), "a highlight range past the candidate");
        require(r == 0 || previousUpper < range.lower,
                "highlight ranges out of order, overlapping or touching");
        previousUpper = range.upper;
    }
    return 0;
}
