/*
 * Checks how SearchHighlight carries ranges recorded against a match's own text over to the text
 * on display. Input ranges are a location and a length, results are half-open lower and upper
 * bounds, and both count UTF-16 units. A table of cases fixes exact results for occurrences,
 * merging and characters of several units. Further tests look at which matches are kept and at
 * merging by itself, and the last sweeps many ranges and checks the shape of the results, not
 * their values.
 */
#include "model/panel/SearchHighlight.h"

#include "QtPrinters.h"
#include "core/text/Graphemes.h"

#include <gtest/gtest.h>

namespace tavrine::text {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// TextRange.
inline void PrintTo(const TextRange& range, std::ostream* out) {
    *out << '[' << range.lower << ',' << range.upper << ')';
}
} // namespace tavrine::text

using namespace tavrine;
using text::TextRange;

namespace {

SearchMatch match(const char16_t* text, std::vector<SearchTextRange> ranges,
                  SearchField field = SearchField::commandBody) {
    // No length is passed, so fromUtf16 reads up to the terminating zero of the literal.
    return SearchMatch(field, std::nullopt, QString::fromUtf16(text), std::move(ranges));
}

// The two range types read differently within a case: the match range {7, 2} starts at 7 and runs
// for 2 units, while the expected {7, 9} gives the same stretch by its bounds.
struct HighlightCase {
    const char* name;
    std::vector<SearchMatch> matches;
    // Only the pointer is stored, so the string must outlive the case, as a literal does.
    const char16_t* displayed;
    std::vector<TextRange> expected;
};

void PrintTo(const HighlightCase& c, std::ostream* out) {
    *out << c.name;
}

class MatchRangesTest : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(MatchRangesTest, MapsRangesOntoTheDisplayedText) {
    const HighlightCase& c = GetParam();
    // Vector equality also covers count and order, so a range that should have been dropped or
    // joined fails the case too.
    EXPECT_EQ(SearchHighlight(c.matches).matchRanges(QString::fromUtf16(c.displayed)), c.expected);
}

// The family emoji is one character of eight UTF-16 units: man, ZWJ, woman, ZWJ, girl.
#define FAMILY u"\U0001F468\u200D\U0001F469\u200D\U0001F467"

// In "xxab" the match text "ab" is found at 2, so its range {0, 1} becomes [2,3). Over "docker ps"
// the three matches give [7,9), [0,6) and, with "ker p" found at 3, [3,8), which merge into [0,9).
// The family emoji fills units 0 to 7 and the space unit 8, so "go" starts at 9, or at 11 behind
// "x ". Regional indicators pair from the left, so the first two of three form one flag and the
// searched pair is no run of whole characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRangesTest,
    ::testing::Values(
        HighlightCase{"no matches", {}, u"docker ps", {}},
        HighlightCase{"matches without ranges", {match(u"docker ps", {})}, u"docker ps", {}},
        HighlightCase{"same text", {match(u"docker ps", {{0, 6}, {7, 2}})}, u"docker ps", {{0, 6}, {7, 9}}},
        HighlightCase{"shifted to the occurrence", {match(u"ab", {{0, 1}})}, u"xxab", {{2, 3}}},
        HighlightCase{"first occurrence only", {match(u"ab", {{0, 2}})}, u"ab ab", {{0, 2}}},
        HighlightCase{"letter case differs", {match(u"Ab", {{0, 2}})}, u"ab", {}},
        HighlightCase{"match longer than the text", {match(u"abc", {{0, 1}})}, u"ab", {}},
        HighlightCase{"empty match text", {match(u"", {{0, 0}})}, u"ab", {}},
        HighlightCase{"range past the end dropped alone",
                      {match(u"abc", {{1, 5}, {0, 1}, {3, 1}, {-1, 2}})},
                      u"abc",
                      {{0, 1}}},
        HighlightCase{
            "range past the match text dropped alone", {match(u"ab", {{1, 2}, {0, 1}})}, u"xab", {{1, 2}}},
        HighlightCase{"empty ranges mark nothing", {match(u"abc", {{1, 0}})}, u"abc", {}},
        HighlightCase{"touching ranges join", {match(u"abcdef", {{0, 3}, {3, 2}})}, u"abcdef", {{0, 5}}},
        HighlightCase{
            "apart ranges stay apart", {match(u"abcdef", {{0, 3}, {4, 1}})}, u"abcdef", {{0, 3}, {4, 5}}},
        HighlightCase{"inner range disappears", {match(u"abcdef", {{0, 5}, {1, 1}})}, u"abcdef", {{0, 5}}},
        HighlightCase{"ranges of several matches sorted and merged",
                      {match(u"docker ps", {{7, 2}}), match(u"docker", {{0, 6}}, SearchField::name),
                       match(u"ker p", {{0, 5}})},
                      u"docker ps",
                      {{0, 9}}},
        HighlightCase{"another field's text inside the displayed text",
                      {match(u"logs", {{0, 4}}, SearchField::commandName)},
                      u"Docker logs",
                      {{7, 11}}},
        // Characters of several units before the range move it by characters, not units.
        HighlightCase{
            "emoji before the range", {match(u"\U0001F600ab", {{2, 1}})}, u"Z\U0001F600ab", {{3, 4}}},
        HighlightCase{
            "combining mark before the range", {match(u"e\u0301x", {{2, 1}})}, u"Ze\u0301x", {{3, 4}}},
        HighlightCase{"joined emoji before the range",
                      {match(FAMILY u" go", {{9, 2}})},
                      u"x " FAMILY u" go",
                      {{11, 13}}},
        HighlightCase{"joined emoji highlighted whole", {match(FAMILY, {{0, 8}})}, u"a" FAMILY, {{1, 9}}},
        // A range that splits a character is dropped.
        HighlightCase{
            "range splits a surrogate pair", {match(u"\U0001F600ab", {{1, 2}})}, u"\U0001F600ab", {}},
        HighlightCase{"range splits a combining sequence", {match(u"e\u0301", {{0, 1}})}, u"e\u0301", {}},
        HighlightCase{"range splits a joined emoji", {match(FAMILY, {{0, 2}})}, u"a" FAMILY, {}},
        // Only whole characters of the displayed text are an occurrence.
        HighlightCase{"occurrence would split a character", {match(u"e", {{0, 1}})}, u"de\u0301f", {}},
        HighlightCase{"later whole occurrence taken", {match(u"e", {{0, 1}})}, u"xe\u0301 e", {{4, 5}}},
        HighlightCase{"flag pair split by the text's own pairs",
                      {match(u"\U0001F1EB\U0001F1F7", {{0, 4}})},
                      u"\U0001F1FA\U0001F1EB\U0001F1F7",
                      {}}));

#undef FAMILY

TEST(SearchHighlightTest, KeepsOnlyMatchesWithRanges) {
    const SearchHighlight highlight({match(u"a", {}), match(u"b", {{0, 1}}), match(u"c", {})});
    // An ASSERT, because the next line indexes element 0.
    ASSERT_EQ(highlight.matches().size(), 1u);
    EXPECT_EQ(highlight.matches()[0].text, u"b"_qs);
    // Equality with a highlight built from the middle match alone shows that the dropped matches
    // leave no trace.
    EXPECT_EQ(highlight, SearchHighlight({match(u"b", {{0, 1}})}));
}

TEST(SearchHighlightTest, MergedJoinsOverlappingAndTouchingRanges) {
    EXPECT_EQ(SearchHighlight::merged({}), std::vector<TextRange>{});
    EXPECT_EQ(SearchHighlight::merged({{0, 3}, {3, 5}}), (std::vector<TextRange>{{0, 5}}));
    EXPECT_EQ(SearchHighlight::merged({{0, 3}, {4, 5}}), (std::vector<TextRange>{{0, 3}, {4, 5}}));
    EXPECT_EQ(SearchHighlight::merged({{0, 5}, {1, 2}}), (std::vector<TextRange>{{0, 5}}));
    // [0,2) and [1,4) overlap into [0,4), [4,6) touches its end and extends it to [0,6), and the
    // gap from 6 to 8 keeps [8,9) separate.
    EXPECT_EQ(SearchHighlight::merged({{0, 2}, {1, 4}, {4, 6}, {8, 9}}),
              (std::vector<TextRange>{{0, 6}, {8, 9}}));
}

// Every range lies inside the displayed text on character boundaries, sorted and apart, whatever
// the matches say.
TEST(SearchHighlightTest, RangesStayInsideTheTextOnCharacterBoundaries) {
    // The samples hold a surrogate pair, two decomposed letters, a CR LF pair that counts as one
    // character, plain letters and nothing at all.
    const std::vector<QString> texts{u"a\U0001F600b"_qs, u"e\u0301e\u0301"_qs, u"\r\nx"_qs, u"abc"_qs,
                                     u""_qs};
    for (const QString& matchText : texts) {
        for (const QString& displayed : texts) {
            std::vector<SearchTextRange> ranges;
            // The bounds go one step beyond the text on both sides. For "abc" the locations -1 to
            // 4 and lengths 0 to 4 make 30 ranges, among them empty, negative and overlong ones.
            for (std::int64_t location = -1; location <= matchText.size() + 1; ++location)
                for (std::int64_t length = 0; length <= matchText.size() + 1; ++length)
                    ranges.push_back({location, length});
            const SearchMatch m(SearchField::notes, std::nullopt, matchText, ranges);
            // The leading bracket moves an occurrence at 0 to 1, so unshifted ranges would show
            // up.
            const QString shown = u"<"_qs + displayed + u">"_qs;
            for (const QString& target : {displayed, shown}) {
                const text::Graphemes characters(target);
                // Starting at -1 lets a first range begin at 0 and still rejects a negative lower
                // bound.
                qsizetype previousEnd = -1;
                for (const TextRange& range : SearchHighlight({m}).matchRanges(target)) {
                    EXPECT_LT(range.lower, range.upper);
                    // Strictly greater, since a range starting right at the previous end should
                    // have been joined to it.
                    EXPECT_GT(range.lower, previousEnd);
                    EXPECT_LE(range.upper, target.size());
                    EXPECT_TRUE(characters.isBoundary(range.lower) && characters.isBoundary(range.upper))
                        << target.toStdString();
                    previousEnd = range.upper;
                }
            }
        }
    }
}

} // namespace
