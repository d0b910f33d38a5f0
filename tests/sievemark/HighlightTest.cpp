/*
 * Follows a highlight from folded byte positions to ranges in the caller's text. The lower steps
 * are tested alone: folding with a map back to original offsets, joining positions into ranges,
 * acronym positions, and the choice of positions for a given match kind. The later tests go
 * through the public calls with both scorers, and then into attributed text. Positions count
 * folded bytes while ranges count original bytes, so a step must get the map built from the same
 * candidate. The random test at the end ties highlighting to the scorer's own verdict.
 */
#include "sievemark/Highlight.h"
#include "sievemark/HighlightSteps.h"
#include "sievemark/WordBoundary.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sievemark {
namespace {

using Ranges = std::optional<std::vector<ByteRange>>;
using Positions = std::optional<std::vector<std::int64_t>>;

// A function-local static is built once on first use and lives until the program ends, so the case
// tables can hold plain references to it.
const Sievemarker& editDistance() {
    static const Sievemarker matcher{MatchConfig::editDistance()};
    return matcher;
}

const Sievemarker& smithWaterman() {
    static const Sievemarker matcher{MatchConfig::smithWaterman()};
    return matcher;
}

// Gives the braces a vector type. In a table row, ranges({}) is then an optional holding an empty
// list, meaning a match with nothing to mark, whereas bare braces would mean no match.
std::vector<ByteRange> ranges(std::initializer_list<ByteRange> list) {
    return list;
}

TEST(MapPositionsToRanges, Examples) {
    struct Case {
        const char* name;
        std::string candidate;
        std::vector<std::int64_t> positions;
        std::vector<ByteRange> expected;
    };
    // Positions are folded bytes. In "xe" with an accent, position 1 is the e at byte 1, and the
    // two accent bytes after it are taken in, giving 1 to 4. The opening quote is three bytes but
    // folds to one, so positions 0 and 1 cover bytes 0 to 2 and byte 3, which join into 0 to 4. A
    // negative position or one past the map is ignored.
    const Case cases[] = {
        {"gap splits", "abcdefg", {2, 3, 5}, {{2, 4}, {5, 6}}},
        {"run merges", "abcdefg", {2, 3, 4}, {{2, 5}}},
        {"any order, duplicates", "abcdefg", {5, 2, 3, 2}, {{2, 4}, {5, 6}}},
        {"no positions", "abc", {}, {}},
        {"beyond the map skipped", "abc", {1, 3, 99, -1}, {{1, 2}}},
        {"precomposed letter: both bytes", "x\xC3\xA9y", {1}, {{1, 3}}},
        {"base letter takes its combining accent", "xe\xCC\x81y", {1}, {{1, 4}}},
        {"two accents", "e\xCC\x81\xCD\x85z", {0}, {{0, 5}}},
        {"three-byte character", "a\xE2\x82\xAC", {1}, {{1, 4}}},
        {"four-byte character", "\xF0\x9F\x98\x80!", {0}, {{0, 4}}},
        {"truncated sequence stops at the end", "a\xE2\x82", {1}, {{1, 3}}},
        {"dropped quote folds to one byte", "\xE2\x80\x98x", {0, 1}, {{0, 4}}},
    };
    for (const Case& c : cases) {
        const NormalizationMapping folded = buildNormalizationMapping(utf8Bytes(c.candidate));
        EXPECT_EQ(mapPositionsToRanges(c.positions, folded.mapping, utf8Bytes(c.candidate)), c.expected)
            << c.name;
    }
}

TEST(BuildNormalizationMapping, FoldsWithTheFirstByteOfEachCharacter) {
    const NormalizationMapping folded = buildNormalizationMapping(utf8Bytes("\xC3\xA9x"));
    EXPECT_EQ(folded.normalizedBytes, (std::vector<std::uint8_t>{'e', 'x'}));
    // The é takes bytes 0 and 1 but folds to a single e, so the x at folded index 1 maps back to
    // byte 2.
    EXPECT_EQ(folded.mapping, (std::vector<std::int64_t>{0, 2}));
    EXPECT_FALSE(folded.isASCII);
    // Capital letters change in folding but still count as ASCII.
    EXPECT_TRUE(buildNormalizationMapping(utf8Bytes("AbC")).isASCII);
    EXPECT_EQ(buildNormalizationMapping(utf8Bytes("AbC")).normalizedBytes,
              (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST(FindAcronymPositions, Examples) {
    struct Case {
        const char* name;
        std::string query;
        std::string candidate;
        Positions expected;
    };
    std::string longCandidate(70, 'x');
    // After 70 letters the a is at byte 71 and the b at 73, both out of reach of a 64-bit mask.
    longCandidate += " a b";
    // Queries of two to eight bytes are what these rows allow: one byte and nine bytes both give
    // nothing, even though nine words are there to match.
    const Case cases[] = {
        {"word starts", "gcp", "git cherry pick", std::vector<std::int64_t>{0, 4, 11}},
        {"camel case and underscore", "fbq", "fooBar_qux", std::vector<std::int64_t>{0, 3, 7}},
        {"one byte is too short", "g", "git cherry pick", std::nullopt},
        {"nine bytes are too long", "abcdefghi", "a b c d e f g h i", std::nullopt},
        {"fewer word starts than bytes", "abc", "ab cd", std::nullopt},
        {"initials in the wrong order", "pcg", "git cherry pick", std::nullopt},
        {"word starts beyond the mask", "xab", longCandidate, std::vector<std::int64_t>{0, 71, 73}},
    };
    for (const Case& c : cases) {
        const auto candidate = utf8Bytes(c.candidate);
        const NormalizationMapping folded = buildNormalizationMapping(candidate);
        // The mask is computed from the original candidate, because folding lowers the B in
        // "fooBar" and with it the only sign that a word starts at byte 3.
        EXPECT_EQ(findAcronymPositions(utf8Bytes(c.query), folded.normalizedBytes,
                                       computeBoundaryMaskCompressed(candidate, folded.isASCII),
                                       static_cast<std::int64_t>(folded.normalizedBytes.size())),
                  c.expected)
            << c.name;
    }
}

TEST(HighlightEditDistance, PositionsPerMatchKind) {
    struct Case {
        const char* name;
        std::string query;
        std::string candidate;
        MatchKind kind;
        Positions expected;
    };
    // The kind is given by the row rather than by the scorer, so a row can ask for a kind that the
    // text does not support, such as a prefix in "xxconf". For "hlowd" the l at 3 is chosen over
    // the one at 2 because it runs on into the o at 4. In "abxd" the x occurs nowhere, so no
    // subsequence exists and the y at byte 5 is marked in its place.
    const Case cases[] = {
        {"exact prefix", "conf", "config", MatchKind::prefix, std::vector<std::int64_t>{0, 1, 2, 3}},
        {"fuzzy prefix", "helo", "hello", MatchKind::prefix, std::vector<std::int64_t>{0, 1, 3, 4}},
        {"no prefix within the budget", "conf", "xxconf", MatchKind::prefix, std::nullopt},
        {"exact prefix for a substring kind", "hel", "hello", MatchKind::substring,
         std::vector<std::int64_t>{0, 1, 2}},
        {"whole-word occurrence", "ab", "xab ab", MatchKind::substring, std::vector<std::int64_t>{4, 5}},
        {"subsequence, greedy", "fbb", "foo bar baz", MatchKind::substring,
         std::vector<std::int64_t>{0, 4, 8}},
        {"subsequence, aligned", "hlowd", "hello world", MatchKind::alignment,
         std::vector<std::int64_t>{0, 3, 4, 6, 10}},
        {"edit-distance fallback", "abxd", "zz abyd", MatchKind::substring,
         std::vector<std::int64_t>{3, 4, 5, 6}},
        {"acronym", "gcp", "git cherry pick", MatchKind::acronym, std::vector<std::int64_t>{0, 4, 11}},
        {"nothing close", "abcd", "wxyz", MatchKind::substring, std::nullopt},
    };
    for (const Case& c : cases) {
        const FuzzyQuery query = editDistance().prepare(c.query);
        const auto candidate = utf8Bytes(c.candidate);
        const NormalizationMapping folded = buildNormalizationMapping(candidate);
        // The dereference depends on the query having been prepared by the edit-distance matcher.
        EXPECT_EQ(highlightEditDistance(folded.normalizedBytes, candidate, folded.isASCII, query,
                                        *query.config().editDistanceConfig(), c.kind),
                  c.expected)
            << c.name;
    }
}

TEST(Highlight, Examples) {
    struct Case {
        const char* name;
        const Sievemarker& matcher;
        std::string candidate;
        std::string query;
        Ranges expected;
    };
    // A whole-text match covers original bytes, so "Café" gives 0 to 5 for a four-byte query, and
    // a combining accent stretches the same word to six bytes. Words of a split query are searched
    // one by one and may come in any order, with the space between them left unmarked: "foo bar"
    // in "bar foo" gives 0 to 3 and 4 to 7. When the folded text equals the query, spaces are
    // marked as well.
    const Case cases[] = {
        {"empty query, matching", editDistance(), "anything", "", ranges({})},
        {"empty query, even the empty candidate", smithWaterman(), "", "", ranges({})},
        {"no match", editDistance(), "hello", "xyz", std::nullopt},
        {"empty candidate", editDistance(), "", "a", std::nullopt},
        {"folding equals the query: whole candidate", editDistance(), "Caf\xC3\xA9", "cafe",
         ranges({{0, 5}})},
        {"prefix", editDistance(), "hello world", "hello", ranges({{0, 5}})},
        {"whole word", editDistance(), "hello world", "world", ranges({{6, 11}})},
        {"acronym", editDistance(), "foo bar baz", "fbb", ranges({{0, 1}, {4, 5}, {8, 9}})},
        {"precomposed letter in the match", editDistance(), "my caf\xC3\xA9!", "cafe", ranges({{3, 8}})},
        {"combining accent in the match", editDistance(), "my cafe\xCC\x81!", "cafe", ranges({{3, 9}})},
        {"one byte at a word start", editDistance(), "a b", "b", ranges({{2, 3}})},
        {"alignment after a space", smithWaterman(), "x ab", "ab", ranges({{2, 4}})},
        {"alignment over a gap", smithWaterman(), "a b", "ab", ranges({{0, 1}, {2, 3}})},
        {"acronym by alignment scorer", smithWaterman(), "Graphics Processing Unit", "gpu",
         ranges({{0, 1}, {9, 10}, {20, 21}})},
        {"atoms in any order", smithWaterman(), "bar foo", "foo bar", ranges({{0, 3}, {4, 7}})},
        {"atoms apart", smithWaterman(), "foo and bar", "bar foo", ranges({{0, 3}, {8, 11}})},
        {"an atom that matches nowhere", smithWaterman(), "foo bar", "foo baz", std::nullopt},
        {"exact with spaces", smithWaterman(), "Foo Bar", "foo bar", ranges({{0, 7}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(highlight(c.matcher, c.candidate, c.query), c.expected) << c.name;
}

TEST(Highlight, PreparedQueryUsesItsOwnConfiguration) {
    const FuzzyQuery query = smithWaterman().prepare("ab");
    EXPECT_EQ(highlight(editDistance(), "x ab", query), ranges({{2, 4}}));
}

// The word foo is present, but one missing word voids the whole result instead of leaving partial
// ranges. Asking for a kind directly does not change that, nor does an empty candidate.
TEST(Highlight, AtomThatMatchesNowhereGivesNoRanges) {
    const FuzzyQuery query = smithWaterman().prepare("foo baz");
    EXPECT_EQ(highlightImpl(utf8Bytes("foo bar"), query, MatchKind::alignment), std::nullopt);
    EXPECT_EQ(highlightImpl(utf8Bytes(""), query, MatchKind::alignment), std::nullopt);
}

// Highlighting a long candidate with the alignment scorer keeps its traceback within a fixed budget.
TEST(Highlight, LongCandidateByAlignment) {
    std::string candidate(std::size_t{1} << 20, '.');
    candidate += " needle";
    // The last six bytes are the word itself, and the space before it stays outside the range.
    EXPECT_EQ(highlight(smithWaterman(), candidate, "needle"),
              ranges({{candidate.size() - 6, candidate.size()}}));
}

TEST(AttributedHighlight, MergesTheCallersAttributesIntoTheRanges) {
    const AttributeFiller bold = [](AttributeContainer& attributes) { attributes["weight"] = "bold"; };
    const std::optional<AttributedText> text =
        attributedHighlight(editDistance(), "foo bar baz", "fbb", bold);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "foo bar baz");
    const AttributeContainer none;
    const AttributeContainer strong{{"weight", "bold"}};
    // The runs cover the whole text, so the stretches between the marked initials appear with no
    // attributes.
    EXPECT_EQ(
        text->runs(),
        (std::vector<AttributedRun>{
            {0, 1, strong}, {1, 4, none}, {4, 5, strong}, {5, 8, none}, {8, 9, strong}, {9, 11, none}}));
    EXPECT_EQ(attributedHighlight(editDistance(), "hello", "xyz", bold), std::nullopt);
    const std::optional<AttributedText> whole = attributedHighlight(smithWaterman(), "ab", "", bold);
    // An empty query matches with no ranges, so the text comes back as one plain run. This is
    // different from the missing value above for a candidate that does not match.
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->runs(), (std::vector<AttributedRun>{{0, 2, none}}));
}

// Over a small alphabet, highlighting agrees with the scorer: it gives ranges exactly when the candidate
// matches, the ranges are in order and apart, and where the scorer matched the query's bytes themselves
// (exact, acronym, alignment, an exact prefix or a subsequence) the highlighted bytes spell the query.
TEST(Highlight, AgreesWithTheScorerOverSmallAlphabet) {
    std::mt19937 random(5);
    const auto text = [&](std::size_t minLength, std::size_t maxLength, std::string_view alphabet) {
        std::string s(std::uniform_int_distribution<std::size_t>(minLength, maxLength)(random), 'a');
        for (char& ch : s)
            ch = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return s;
    };
    const auto isSubsequence = [](std::string_view query, std::string_view candidate) {
        std::size_t k = 0;
        // Greedy matching is enough to decide whether a subsequence exists. The length test comes
        // first, so once the query is used up it is not read past its end.
        for (const char ch : candidate)
            k += k < query.size() && query[k] == ch;
        return k == query.size();
    };
    const auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(lowercaseASCII(static_cast<std::uint8_t>(ch)));
        return s;
    };
    for (const Sievemarker* matcher : {&editDistance(), &smithWaterman()}) {
        for (int round = 0; round < 3000; ++round) {
            // The candidate may be empty, but the query has at least one byte and no spaces, so it
            // is not split into words here. Capitals, underscores and spaces in the candidate
            // create word starts.
            const std::string candidate = text(0, 24, "abAB _c");
            const std::string queryText = text(1, 6, "abc");
            const FuzzyQuery query = matcher->prepare(queryText);
            ScoringBuffer buffer = matcher->makeBuffer();
            const std::optional<ScoredMatch> match = matcher->score(candidate, query, buffer);
            const Ranges got = highlight(*matcher, candidate, query);
            const std::string where = "candidate '" + candidate + "' query '" + queryText + "'";
            // This holds in both directions: no ranges without a match, and no match left without
            // ranges.
            ASSERT_EQ(got.has_value(), match.has_value()) << where;
            if (!got)
                continue;
            std::string highlighted;
            for (std::size_t r = 0; r < got->size(); ++r) {
                const ByteRange range = (*got)[r];
                ASSERT_LT(range.lower, range.upper) << where;
                ASSERT_LE(range.upper, candidate.size()) << where;
                if (r > 0) {
                    // The strict comparison also rules out ranges that touch, since those should
                    // have been joined into one.
                    ASSERT_LT((*got)[r - 1].upper, range.lower) << where;
                }
                highlighted += candidate.substr(range.lower, range.upper - range.lower);
            }
            // The ranges cut from the original text, which can hold A and B, while the query is
            // lowercase.
            highlighted = lower(highlighted);
            const std::string folded = lower(candidate);
            // Fuzzy prefixes and the edit-distance fallback are left out, because there a marked
            // byte may be a substitution or a query byte may have no place in the text. With "abc"
            // against "abb", for example, the marked text could not spell the query. For prefix
            // and substring kinds the text itself is therefore checked first.
            const bool spellsQuery =
                match->kind == MatchKind::exact || match->kind == MatchKind::acronym ||
                match->kind == MatchKind::alignment ||
                (match->kind == MatchKind::prefix && folded.starts_with(queryText)) ||
                (match->kind == MatchKind::substring && isSubsequence(queryText, folded));
            if (spellsQuery) {
                ASSERT_EQ(highlighted, queryText) << where << " kind " << description(match->kind);
            }
        }
    }
}

} // namespace
} // namespace sievemark
