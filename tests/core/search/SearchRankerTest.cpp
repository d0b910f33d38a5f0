#include "core/search/SearchRanker.h"
#include "core/search/QueryNormalizer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

SearchQueryPlan planFor(const QString& query) {
    return SearchRanker::plan(QueryNormalizer().parse(query));
}

QStringList tokenTexts(const SearchQueryPlan& plan) {
    QStringList texts;
    for (const SearchQueryPlan::Token& token : plan.tokens)
        texts.append(token.text);
    return texts;
}

TEST(QueryPlanTest, DropsShortWordsWhenALongerOneExistsAndCollectsBugKeys) {
    const SearchQueryPlan plan = planFor(u"Fix ABC-12 in login"_qs);
    EXPECT_EQ(plan.rawText, u"Fix ABC-12 in login"_qs);
    EXPECT_EQ(plan.lowerText, u"fix abc-12 in login"_qs);
    EXPECT_EQ(tokenTexts(plan), (QStringList{u"fix"_qs, u"abc-12"_qs, u"login"_qs}));
    EXPECT_EQ(plan.bugIDVariants,
              (QStringList{u"ABC12"_qs, u"FIX"_qs, u"FIXABC12INLOGIN"_qs, u"IN"_qs, u"LOGIN"_qs}));
    // Variants of a long token keep only those of three or more characters.
    EXPECT_EQ(plan.tokens[1].variants, (QStringList{u"abc-12"_qs, u"abc12"_qs, u"abc"_qs}));
}

TEST(QueryPlanTest, EdgeQueries) {
    const SearchQueryPlan empty = planFor(QString());
    EXPECT_TRUE(empty.rawText.isEmpty());
    EXPECT_TRUE(empty.lowerText.isEmpty());
    EXPECT_TRUE(empty.tokens.empty());
    EXPECT_TRUE(empty.bugIDVariants.isEmpty());

    EXPECT_EQ(tokenTexts(planFor(u"ls -la to x"_qs)), (QStringList{u"ls"_qs, u"la"_qs, u"to"_qs}));
    EXPECT_EQ(tokenTexts(planFor(u"cd to deploy"_qs)), QStringList{u"deploy"_qs});
    const SearchQueryPlan filtered = planFor(u"@Git @OPS  x"_qs);
    EXPECT_EQ(filtered.filters, (QStringList{u"git"_qs, u"ops"_qs}));
    EXPECT_EQ(filtered.rawText, u"x"_qs);
    EXPECT_TRUE(filtered.tokens.empty());
}

TEST(MatchesFiltersTest, WholeTagOrTopicCaseInsensitiveAllRequired) {
    TavrineItem item;
    item.tags = {u"GitHub"_qs, u"Ops"_qs};
    item.topics = {u"Dev"_qs};
    EXPECT_TRUE(SearchRanker::matchesFilters(item, {}));
    EXPECT_TRUE(SearchRanker::matchesFilters(item, {u"github"_qs, u"dev"_qs}));
    EXPECT_TRUE(SearchRanker::matchesFilters(item, {u"OPS"_qs}));
    EXPECT_FALSE(SearchRanker::matchesFilters(item, {u"git"_qs}));
    EXPECT_FALSE(SearchRanker::matchesFilters(item, {u"ops"_qs, u"prod"_qs}));
}

struct FieldCase {
    const char* name;
    const char16_t* query;
    const char16_t* text;
    bool matches;
    std::vector<qsizetype> indexes;
    bool phrase;
    std::vector<SearchTextRange> ranges;
};

void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

class FieldMatchTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldMatchTest, FindsTokensByStage) {
    const FieldCase& c = GetParam();
    const auto match =
        SearchRanker::fieldMatch(SearchField::description, QString::fromUtf16(c.text), u"Description"_qs,
                                 1000, planFor(QString::fromUtf16(c.query)), false);
    ASSERT_EQ(match.has_value(), c.matches);
    if (!match)
        return;
    EXPECT_EQ(match->matchedTokenIndexes, c.indexes);
    EXPECT_EQ(match->phraseMatched, c.phrase);
    EXPECT_EQ(match->match.ranges, c.ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, FieldMatchTest,
    ::testing::Values(
        FieldCase{"phrase only, short token", u"dep", u"deploy now", true, {}, true, {{0, 3}}},
        FieldCase{"substring stage", u"depl", u"deploy now", true, {0}, true, {{0, 4}}},
        FieldCase{"variant prefix", u"deploying", u"a deployment", true, {0}, false, {{2, 10}}},
        FieldCase{"approximate", u"deplyo", u"x deploy", true, {0}, false, {{2, 6}}},
        FieldCase{"three letters never approximate", u"gti", u"git", false, {}, false, {}},
        FieldCase{"same word twice merges", u"push pushing", u"git push", true, {0, 1}, false, {{4, 4}}},
        FieldCase{"overlapping ranges merge", u"git-push push", u"git-push", true, {0, 1}, false, {{0, 8}}},
        FieldCase{"touching ranges merge", u"deploy ment", u"deployment", true, {0, 1}, false, {{0, 10}}},
        FieldCase{"utf16 offsets", u"deploy", u"x \U0001F600 deploy", true, {0}, true, {{5, 6}}},
        FieldCase{"diacritics in phrase", u"cafe", u"Caf\u00e9", true, {0}, true, {{0, 4}}},
        FieldCase{"blank field", u"deploy", u"  \n ", false, {}, false, {}},
        FieldCase{"nothing found", u"deploy", u"restart", false, {}, false, {}}),
    [](const ::testing::TestParamInfo<FieldCase>& row) {
        std::string name = row.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(FieldMatchTest, WorkedExampleScore) {
    const auto match = SearchRanker::fieldMatch(SearchField::name, u"Deploy app"_qs, u"Name"_qs, 32000,
                                                planFor(u"deploy"_qs), false);
    ASSERT_TRUE(match);
    EXPECT_DOUBLE_EQ(match->score, 166408);
    EXPECT_EQ(match->match.text, u"Deploy app"_qs);
    EXPECT_EQ(match->match.ranges, (std::vector<SearchTextRange>{{0, 6}}));
    EXPECT_EQ(match->match.label, u"Name"_qs);
}

TEST(FieldMatchTest, ScoreTermsForDiacriticsAndPartialCoverage) {
    // "cafe" is found in "Café" but earns no plain phrase bonus, and its token matched only by substring.
    const auto cafe = SearchRanker::fieldMatch(SearchField::name, u"Caf\u00e9"_qs, u"Name"_qs, 1000,
                                               planFor(u"cafe"_qs), false);
    ASSERT_TRUE(cafe);
    EXPECT_DOUBLE_EQ(cafe->score, 450 + 250 + 8);
    // One of two tokens, matched exactly: 0.18 x 1/2 coverage.
    const auto half = SearchRanker::fieldMatch(SearchField::name, u"deploy now"_qs, u"Name"_qs, 1000,
                                               planFor(u"deploy server"_qs), false);
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->score, 90 + 8);
}

TEST(FieldMatchTest, ExactOverrideHighlightsTheWholeFieldAndCountsEveryToken) {
    const auto match = SearchRanker::fieldMatch(SearchField::bugID, u" ABC 123 "_qs, u"Bug ID"_qs, 40000,
                                                planFor(u"zzzz"_qs), true);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->matchedTokenIndexes, std::vector<qsizetype>{0});
    EXPECT_EQ(match->match.text, u"ABC 123"_qs);
    EXPECT_EQ(match->match.ranges, (std::vector<SearchTextRange>{{0, 7}}));
    // coverage 1.5w + single exact 1.3w + override 2w + one range.
    EXPECT_DOUBLE_EQ(match->score, 40000 * (1.5 + 1.3 + 2) + 8);

    // When a token matched on its own the override adds its term but changes nothing else.
    const auto found = SearchRanker::fieldMatch(SearchField::bugID, u"ABC 123"_qs, u"Bug ID"_qs, 40000,
                                                planFor(u"abc-123"_qs), true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->match.ranges, (std::vector<SearchTextRange>{{0, 3}}));
    EXPECT_DOUBLE_EQ(found->score, 40000 * (0.45 + 0.25 + 2) + 8);
}

TEST(DisplayTextTest, WindowAroundTheFirstRange) {
    const QString text = QString(1000, u'a');
    const auto display = SearchRanker::displayTextAndRanges(text, {{500, 506}}, 160);
    EXPECT_EQ(display.text, u"..."_qs + QString(160, u'a') + u"..."_qs);
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{83, 6}}));

    const auto atStart = SearchRanker::displayTextAndRanges(text, {{10, 12}}, 160);
    EXPECT_EQ(atStart.text, QString(160, u'a') + u"..."_qs);
    EXPECT_EQ(atStart.ranges, (std::vector<SearchTextRange>{{10, 2}}));

    const auto unchanged = SearchRanker::displayTextAndRanges(u"short"_qs, {}, 160);
    EXPECT_EQ(unchanged.text, u"short"_qs);
    EXPECT_TRUE(unchanged.ranges.empty());
}

TEST(DisplayTextTest, RangesOutsideTheWindowAreDroppedNotInverted) {
    const QString text = QString(1000, u'a');
    // The second range lies past the window: clamping gives lower 900 > upper 160.
    const auto display = SearchRanker::displayTextAndRanges(text, {{0, 4}, {155, 170}, {900, 910}}, 160);
    EXPECT_EQ(display.text, QString(160, u'a') + u"..."_qs);
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{0, 4}, {155, 5}}));
}

TEST(DisplayTextTest, WindowCountsCharactersAndRangesCountUtf16) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QString::fromUtf16(u"\U0001F600");
    const qsizetype start = text.size();
    text += u"deploy"_qs;
    const auto display = SearchRanker::displayTextAndRanges(text, {{start, start + 6}}, 160);
    // 80 emoji before the hit, each two UTF-16 units.
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{3 + 160, 6}}));
    EXPECT_TRUE(display.text.startsWith(u"..."_qs));
    EXPECT_TRUE(display.text.endsWith(u"deploy"_qs));
}

TEST(MergedTest, JoinsOverlappingAndTouching) {
    using R = text::TextRange;
    EXPECT_TRUE(SearchRanker::merged({}).empty());
    EXPECT_EQ(SearchRanker::merged({R{0, 3}, R{3, 5}, R{4, 9}, R{10, 12}}),
              (std::vector<R>{R{0, 9}, R{10, 12}}));
    EXPECT_EQ(SearchRanker::merged({R{0, 10}, R{2, 4}}), (std::vector<R>{R{0, 10}}));
}

TEST(EditDistanceTest, CountsCharacters) {
    EXPECT_EQ(SearchRanker::editDistance(u"deplyo", u"deploy"), 2);
    EXPECT_EQ(SearchRanker::editDistance(u"", u"abc"), 3);
    EXPECT_EQ(SearchRanker::editDistance(u"abc", u""), 3);
    EXPECT_EQ(SearchRanker::editDistance(u"caf\u00e9", u"cafe\u0301"), 0);
    EXPECT_EQ(SearchRanker::editDistance(u"\U0001F600a", u"a"), 1);
    EXPECT_EQ(SearchRanker::approximateRange(u"deplyo", u"x deploy"), (text::TextRange{2, 8}));
    EXPECT_EQ(SearchRanker::approximateRange(u"deplyo", u"x dep"), std::nullopt);
}

TEST(StrongestMatchPerFieldTest, KeepsTheFirstOfEqualScores) {
    const auto make = [](SearchField field, double score, const char16_t* text) {
        return SearchRanker::ScoredMatch{
            score, SearchMatch(field, std::nullopt, QString::fromUtf16(text), {}), {}, false};
    };
    const auto kept = SearchRanker::strongestMatchPerField(
        {make(SearchField::notes, 5, u"first"), make(SearchField::name, 3, u"n"),
         make(SearchField::notes, 5, u"second"), make(SearchField::name, 4, u"stronger")});
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& match : kept) {
        if (match.match.field == SearchField::notes)
            EXPECT_EQ(match.match.text, u"first"_qs);
        else
            EXPECT_EQ(match.match.text, u"stronger"_qs);
    }
}

} // namespace
