#pragma once

#include "core/search/private/SearchCandidate.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <span>

// The numbers of the ranking in one place. Matching (FieldMatcher), judging (ItemRanker::judge) and
// bounding (ItemRanker::bound, MatchBounds) all read them here, so a bound always follows the score
// it bounds.
namespace tavrine::RankingWeights {

// Lengths, in characters. Shorter query words count only in a query that has no longer one.
inline constexpr qsizetype fullWordLength = 3;
// The whole query text is looked for from this length.
inline constexpr qsizetype phraseMinimumLength = 3;
// A longer spelling variant of a token may match as the beginning of a word from this length.
inline constexpr qsizetype variantMinimumLength = 3;
// Tokens this long may also match inside a word (folded) or within an edit allowance of one.
inline constexpr qsizetype insideMinimumLength = 4;
// Tokens this long are allowed two edits, shorter ones one.
inline constexpr qsizetype twoEditLength = 6;

// Up to two query tokens one must match; from three, half of them and at least two.
constexpr qsizetype requiredTokens(qsizetype tokens) {
    return tokens < 3 ? 1 : std::max<qsizetype>(2, (tokens + 1) / 2);
}

// One field's match, in multiples of the field's weight. The weights are tens of thousands, so each
// of these terms outweighs any number of highlighted ranges.
inline constexpr double phraseFactor = 2.4;         // the field holds the query text as it is
inline constexpr double allExactFactor = 1.5;       // every token matched, each as a word
inline constexpr double someExactFactor = 1.05;     // every token matched, some as words
inline constexpr double noneExactFactor = 0.45;     // every token matched, none as a word
inline constexpr double partialFactor = 0.18;       // times the share of tokens matched, when not all
inline constexpr double singleExactFactor = 1.3;    // a one-token query matched as a word
inline constexpr double singleInexactFactor = 0.25; // a one-token query matched otherwise
inline constexpr double exactOverrideFactor = 2.0;  // the queried bug ID, whatever its tokens did
inline constexpr double perRange = 8;               // each highlighted range, merged

// What one field's match is made of.
struct FieldTerms {
    qsizetype tokens = 0;  // in the plan
    qsizetype matched = 0; // of them, found in the field
    qsizetype exact = 0;   // of those, found as words
    bool phrase = false;   // the field holds the query text as it is
    bool exactOverride = false;
    qsizetype ranges = 0; // highlighted, merged
};

// The score of one field's match. Every term grows with each of the terms' counts, so the score of
// the most a field could hold bounds the score of what it holds.
inline double fieldScore(double weight, const FieldTerms& terms) {
    const qsizetype n = terms.tokens;
    const qsizetype m = terms.matched;
    double score = 0;
    if (terms.phrase)
        score += phraseFactor * weight;
    if (n > 0 && m == n) {
        // Whether all, some or none of the matched tokens were found as words.
        score += weight *
                 (terms.exact >= m ? allExactFactor : (terms.exact > 0 ? someExactFactor : noneExactFactor));
    } else {
        const double coverage = n == 0 ? 1.0 : static_cast<double>(m) / static_cast<double>(n);
        score += partialFactor * coverage * weight;
    }
    if (n == 1)
        score += weight * (terms.exact > 0 ? singleExactFactor : singleInexactFactor);
    if (terms.exactOverride)
        score += exactOverrideFactor * weight;
    score += perRange * static_cast<double>(terms.ranges);
    return score;
}

// Matches are grouped by category (identifier, technical, prose, metadata). A group counts its best
// match in full and the next ones at a share, so that breadth helps without many weak matches
// outweighing a strong one.
inline constexpr std::size_t groupMatchesCounted = 3;
inline constexpr double runnerUpShare = 0.18;

// Adds one group's score to `total`: the first of `strongestFirst` in full, then each of the next
// (up to groupMatchesCounted in all) at runnerUpShare, one term at a time.
inline double addGroupScore(double total, std::span<const double> strongestFirst) {
    for (std::size_t i = 0; i < strongestFirst.size() && i < groupMatchesCounted; ++i)
        total += i == 0 ? strongestFirst[i] : runnerUpShare * strongestFirst[i];
    return total;
}

// What every result gets from its evidence in the index and its copy history: the candidate's
// credit eight times over, so at most 8 x its cap, and the usage score up to a cap.
inline constexpr double backendFactor = 8;
inline constexpr double backendCap = backendFactor * SearchCandidate::maximumScore;
inline constexpr double usageCap = 650;

inline double baseScore(double backendScore, double usageScore) {
    const double usagePart = usageScore <= 0 ? 0 : std::min(usageScore, usageCap);
    const double backendPart =
        backendScore <= 0
            ? 0
            : (backendScore <= SearchCandidate::maximumScore ? backendFactor * backendScore : backendCap);
    return usagePart + backendPart;
}

// An entry that matches every token gets a fixed bonus and more per token; one that matches some gets
// a share of a smaller one.
inline constexpr double fullCoverageBonus = 52000;
inline constexpr double fullCoveragePerToken = 4000;
inline constexpr double partialCoverageBonus = 12000;

inline double coverageBonus(qsizetype covered, qsizetype tokens) {
    return covered == tokens ? fullCoverageBonus + fullCoveragePerToken * static_cast<double>(tokens)
                             : partialCoverageBonus * static_cast<double>(covered) /
                                   static_cast<double>(std::max<qsizetype>(tokens, 1));
}

// Per category in which some field holds the query text as it is.
inline constexpr double varietyBonus = 8000;

// An entry the query names outright: its bug ID, or a name, alias, label, tag or topic equal to the
// query text. Each is far above what matching alone can give.
inline constexpr double bugIDBonus = 200000;
inline constexpr double equalNameBonus = 170000;
inline constexpr double equalAliasBonus = 160000; // an alias or the display label
inline constexpr double equalTagBonus = 120000;
inline constexpr double equalTopicBonus = 90000;

// A matched text is shown as a window of this many characters around its first range.
inline constexpr qsizetype snippetLength = 160;
// Of a longer text (a note of megabytes) the words are read only this far, in UTF-16 units; past it,
// a token not found yet is looked for as it stands, so a search never tokenizes a whole long note.
inline constexpr qsizetype longTextRead = 65536;
// Of a long text whose words are read `wordsRead` units far, the beginning decoded first: a quarter
// more, so that it reaches past the space after them and into the next word, which settles most
// matches without decoding the rest.
constexpr qsizetype beginningFor(qsizetype wordsRead) {
    return wordsRead + wordsRead / 4;
}
// A result explains at most this many matches.
inline constexpr std::size_t matchesKept = 8;

} // namespace tavrine::RankingWeights
