/*
 * Pins down how text is cut into tokens and how a token is widened into the other forms a search
 * may match. tokenRuns yields raw ranges, and tokenRanges yields lower-case, composed tokens with
 * their place in the original text. variants adds joined forms, parts and the stems from
 * morphologicalVariants. tokens gathers all of these from a text in sorted order, while
 * queryTokens returns the plain tokens in the order typed.
 */
#include "core/search/private/SearchTokenizer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrine;

namespace {

struct RangeCase {
    const char16_t* text;
    std::vector<SearchTokenizer::TokenRange> expected;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.text).toStdString() << '\'';
}

class TokenRangesTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TokenRangesTest, CutsRunsOfTokenCharacters) {
    const RangeCase& c = GetParam();
    const auto ranges = SearchTokenizer::tokenRanges(QString::fromUtf16(c.text));
    // Must stop the test on a difference, since the loop below uses one index for both lists.
    ASSERT_EQ(ranges.size(), c.expected.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].token, c.expected[i].token) << i;
        EXPECT_EQ(ranges[i].range, c.expected[i].range) << i;
    }
    // The raw runs hold every token's range; a reused buffer loses its old content.
    std::vector<text::TextRange> runs{{99, 100}};
    SearchTokenizer::tokenRuns(QString::fromUtf16(c.text), runs);
    EXPECT_GE(runs.size(), ranges.size());
    for (const SearchTokenizer::TokenRange& range : ranges)
        EXPECT_NE(std::find(runs.begin(), runs.end(), range.range), runs.end()) << range.token.toStdString();
}

TEST(TokenRunsTest, KeepsShortRunsAndJoinersThatTokensDrop) {
    std::vector<text::TextRange> runs;
    SearchTokenizer::tokenRuns(u"x+y a-- _-_ \u00e9t\u00e9", runs);
    // "+" separates, while hyphens and underscores belong to the run, so "a--" is {4, 7} and "_-_"
    // is {8, 11}. Trimmed of their joiners, neither has the two characters a token needs.
    EXPECT_EQ(runs, (std::vector<text::TextRange>{{0, 1}, {2, 3}, {4, 7}, {8, 11}, {12, 15}}));
}

using TR = SearchTokenizer::TokenRange;

// A dot separates, which splits "node.js" in two. In "-foo-" the joiners are trimmed from the
// token but stay in its range, {0, 5}. The joined emoji pair takes five units, 11 to 16, so "go"
// starts at 16.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenRangesTest,
    ::testing::Values(
        RangeCase{u"Fix-login_bug now!", {TR{u"fix-login_bug"_qs, {0, 13}}, TR{u"now"_qs, {14, 17}}}},
        RangeCase{u"-foo-", {TR{u"foo"_qs, {0, 5}}}},
        RangeCase{u"node.js http2", {TR{u"node"_qs, {0, 4}}, TR{u"js"_qs, {5, 7}}, TR{u"http2"_qs, {8, 13}}}},
        RangeCase{u"x+y a b", {}},
        RangeCase{u"\u00dcbergr\u00f6\u00dfe", {TR{u"\u00fcbergr\u00f6\u00dfe"_qs, {0, 9}}}},
        RangeCase{u"... / :: ", {}}, RangeCase{u"--- _-_", {}}, RangeCase{u"a-b", {TR{u"a-b"_qs, {0, 3}}}},
        // Combining marks stay with their letter and the token is composed.
        RangeCase{u"Cafe\u0301 ok", {TR{u"caf\u00e9"_qs, {0, 5}}, TR{u"ok"_qs, {6, 8}}}},
        // An emoji separates; ranges are UTF-16 offsets.
        RangeCase{u"x \U0001F600 deploy\U0001F468\u200D\U0001F469go",
                  {TR{u"deploy"_qs, {5, 11}}, TR{u"go"_qs, {16, 18}}}},
        RangeCase{u"\u65e5\u672c\u8a9e", {TR{u"\u65e5\u672c\u8a9e"_qs, {0, 3}}}}));

TEST(SearchTokenizerTest, VariantsAreOrderedTokenFirstThenLongerThenCodePoint) {
    // After the token itself, longer forms come first and equal lengths go by code point, so
    // "log-file" precedes "logfiles". Dropping "s" gives "file" and dropping "es" gives "fil".
    EXPECT_EQ(SearchTokenizer::variants(u"log-files"),
              (QStringList{u"log-files"_qs, u"log-file"_qs, u"logfiles"_qs, u"log-fil"_qs, u"logfile"_qs,
                           u"logfil"_qs, u"files"_qs, u"file"_qs, u"fil"_qs, u"log"_qs}));
    EXPECT_EQ(SearchTokenizer::variants(u"ls"), QStringList{u"ls"_qs});
    EXPECT_EQ(SearchTokenizer::variants(u"-a_"), QStringList{});
    // The joined form "ab" is left out because a token of three or more characters takes no
    // variants shorter than three. "ls" above is itself short and stays.
    EXPECT_EQ(SearchTokenizer::variants(u"a-b"), QStringList{u"a-b"_qs});
    EXPECT_EQ(SearchTokenizer::variants(u"-Logs-"), (QStringList{u"logs"_qs, u"log"_qs}));
    // Suffix rules look at the end of the whole token only.
    EXPECT_EQ(SearchTokenizer::variants(u"logs-dir"),
              (QStringList{u"logs-dir"_qs, u"logsdir"_qs, u"logs"_qs, u"dir"_qs, u"log"_qs}));
}

struct MorphCase {
    const char16_t* token;
    QStringList forms;
};

void PrintTo(const MorphCase& c, std::ostream* out) {
    *out << QString::fromUtf16(c.token).toStdString();
}

class MorphologyTest : public ::testing::TestWithParam<MorphCase> {};

TEST_P(MorphologyTest, AppliesEverySuffixRuleInOrder) {
    const MorphCase& c = GetParam();
    EXPECT_EQ(SearchTokenizer::morphologicalVariants(QString::fromUtf16(c.token)), c.forms);
}

// The rules go by spelling: "queries" turns "ies" into "y", then drops "es", then "s". Results
// need not be words, as "clas" shows. Short words are spared, so "used" and "ring" yield nothing
// and "does" loses its "s" but not "es".
INSTANTIATE_TEST_SUITE_P(Tokens, MorphologyTest,
                         ::testing::Values(MorphCase{u"queries", {u"query"_qs, u"queri"_qs, u"querie"_qs}},
                                           MorphCase{u"caching", {u"cach"_qs, u"cache"_qs}},
                                           MorphCase{u"fixed", {u"fix"_qs, u"fixe"_qs}},
                                           MorphCase{u"class", {u"clas"_qs}}, MorphCase{u"does", {u"doe"_qs}},
                                           MorphCase{u"used", {}}, MorphCase{u"bus", {}},
                                           MorphCase{u"ring", {}}, MorphCase{u"cats", {u"cat"_qs}},
                                           MorphCase{u"\u00e9t\u00e9s", {u"\u00e9t\u00e9"_qs}}));

TEST(SearchTokenizerTest, TokensCollectVariantsAboveTheMinimumLength) {
    EXPECT_EQ(SearchTokenizer::tokens(u"Log-files ok", 2),
              (QStringList{u"fil"_qs, u"file"_qs, u"files"_qs, u"log"_qs, u"log-fil"_qs, u"log-file"_qs,
                           u"log-files"_qs, u"logfil"_qs, u"logfile"_qs, u"logfiles"_qs, u"ok"_qs}));
    // The minimum is inclusive: "log-files" has exactly nine characters and passes at 9, but not
    // at 10.
    EXPECT_EQ(SearchTokenizer::tokens(u"Log-files ok", 9), QStringList{u"log-files"_qs});
    EXPECT_TRUE(SearchTokenizer::tokens(u"Log-files ok", 10).isEmpty());
    EXPECT_TRUE(SearchTokenizer::tokens(u"!? -- ", 2).isEmpty());
}

TEST(SearchTokenizerTest, QueryTokensKeepFirstAppearance) {
    // Repeats are found after lowering, so "Git" and "git" count once, at the first position. The
    // last case does the same for composed and decomposed spellings.
    EXPECT_EQ(SearchTokenizer::queryTokens(u"Git push git"), (QStringList{u"git"_qs, u"push"_qs}));
    EXPECT_EQ(SearchTokenizer::queryTokens(u"a b c"), QStringList{});
    EXPECT_EQ(SearchTokenizer::queryTokens(u"cafe\u0301 caf\u00e9"), QStringList{u"caf\u00e9"_qs});
}

} // namespace
