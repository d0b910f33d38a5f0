#include "core/search/QueryNormalizer.h"
#include "core/search/SearchRanker.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

SearchQueryPlan planFor(const QString& query) {
    return SearchRanker::plan(QueryNormalizer().parse(query));
}

TavrineItem entry(const QString& name, const QString& description = QString()) {
    TavrineItem item;
    item.id = name;
    item.name = name;
    item.description = description;
    return item;
}

std::vector<SearchField> fieldsOf(const SearchRanker::RankedItem& ranked) {
    std::vector<SearchField> fields;
    for (const SearchMatch& match : ranked.matches)
        fields.push_back(match.field);
    return fields;
}

TEST(RankTest, EmptyQueryScoresTheBaseAlone) {
    TavrineItem item = entry(u"Deploy"_qs, u"Ship it"_qs);
    item.tags = {u"ops"_qs};
    const auto ranked = SearchRanker::rank(item, planFor(u"@ops"_qs), 600, 1000);
    ASSERT_TRUE(ranked);
    EXPECT_DOUBLE_EQ(ranked->score, 650 + 4000);
    EXPECT_TRUE(ranked->matches.empty());
    EXPECT_EQ(ranked->matchedText, u"Ship it"_qs);

    const auto nameOnly = SearchRanker::rank(entry(u"Deploy"_qs), planFor(QString()), 250, -3);
    ASSERT_TRUE(nameOnly);
    EXPECT_DOUBLE_EQ(nameOnly->score, 2000);
    EXPECT_EQ(nameOnly->matchedText, u"Deploy"_qs);

    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"@git"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"@git deploy"_qs), 0, 0));
}

TEST(RankTest, BugIdentifierHitAddsBonusAndLeadsTheMatches) {
    TavrineItem item = entry(u"Login fails"_qs);
    item.type = TavrineItemType::bug;
    item.bugID = u"ABC 123"_qs;
    const auto hit = SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0);
    ASSERT_TRUE(hit);
    EXPECT_GT(hit->score, 200000);
    ASSERT_FALSE(hit->matches.empty());
    EXPECT_EQ(hit->matches.front().field, SearchField::bugID);
    EXPECT_EQ(hit->matchedText, hit->matches.front().text);

    item.bugID = u"ABC-124"_qs;
    const auto miss = SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0);
    if (miss) {
        EXPECT_LT(miss->score, 200000);
        for (const SearchMatch& match : miss->matches)
            EXPECT_NE(match.field, SearchField::bugID);
    }

    item.bugID = u"   "_qs;
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0));
}

TEST(RankTest, TokenCoverageRequirement) {
    const TavrineItem item = entry(u"Deploy"_qs);
    EXPECT_TRUE(SearchRanker::rank(item, planFor(u"deploy app"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"deploy app server"_qs), 0, 0));
    const TavrineItem both = entry(u"Deploy app"_qs);
    EXPECT_TRUE(SearchRanker::rank(both, planFor(u"deploy app server"_qs), 0, 0));
    // Four tokens need two, five need three.
    EXPECT_TRUE(SearchRanker::rank(both, planFor(u"deploy app xxx yyy"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(both, planFor(u"deploy app xxx yyy zzz"_qs), 0, 0));
    // A one-character word gives no token and so no result.
    EXPECT_FALSE(SearchRanker::rank(entry(u"R"_qs), planFor(u"r"_qs), 0, 0));
}

TEST(RankTest, NameEqualToQueryScoresTheWorkedTotal) {
    const auto ranked = SearchRanker::rank(entry(u"Deploy"_qs), planFor(u"deploy"_qs), 0, 0);
    ASSERT_TRUE(ranked);
    // 170000 equality + 56000 coverage + 8000 variety + the name's field match 32000 x 5.2 + 8.
    EXPECT_DOUBLE_EQ(ranked->score, 170000 + 56000 + 8000 + 32000 * 5.2 + 8);
    EXPECT_EQ(ranked->matchedText, u"Deploy"_qs);
}

TEST(RankTest, VarietyCountsCategoriesNotFields) {
    // Phrase in name (identifier) and notes (prose) versus name and alias (both identifier).
    TavrineItem twoKinds = entry(u"deploy app"_qs);
    twoKinds.id = u"a"_qs;
    twoKinds.notes = u"deploy app"_qs;
    TavrineItem oneKind = entry(u"deploy app"_qs);
    oneKind.id = u"b"_qs;
    oneKind.aliases = {u"deploy app"_qs};
    const SearchQueryPlan plan = planFor(u"deploy app"_qs);
    const auto a = SearchRanker::rank(twoKinds, plan, 0, 0);
    const auto b = SearchRanker::rank(oneKind, plan, 0, 0);
    ASSERT_TRUE(a && b);
    const double nameMatch = 32000 * (2.4 + 1.5) + 8;
    EXPECT_DOUBLE_EQ(a->score, 170000 + 60000 + 16000 + nameMatch + 10000 * (2.4 + 1.5) + 8);
    EXPECT_DOUBLE_EQ(b->score, 170000 + 160000 + 60000 + 8000 + nameMatch + 0.18 * (30000 * (2.4 + 1.5) + 8));
}

TEST(RankTest, EqualScoresOrderByFieldNameAndAtMostEightMatches) {
    TavrineItem item = entry(u"zzz"_qs, u"restart nginx"_qs);
    item.command = u"restart nginx"_qs;
    // A bug's description weighs as much as a command: equal scores.
    item.type = TavrineItemType::bug;
    const auto bug = SearchRanker::rank(item, planFor(u"restart"_qs), 0, 0);
    ASSERT_TRUE(bug);
    EXPECT_EQ(fieldsOf(*bug), (std::vector<SearchField>{SearchField::commandBody, SearchField::description}));
    EXPECT_EQ(bug->matchedText, u"Command: restart nginx"_qs);

    TavrineItem wide = entry(u"deploy"_qs, u"deploy"_qs);
    wide.aliases = {u"deploy"_qs};
    wide.tags = {u"deploy"_qs};
    wide.topics = {u"deploy"_qs};
    wide.command = u"deploy"_qs;
    wide.commands = {{u"v"_qs, u"deploy"_qs, u"x"_qs, u"deploy"_qs}};
    wide.scriptLanguage = u"deploy"_qs;
    wide.script = u"deploy"_qs;
    wide.workaround = u"deploy"_qs;
    wide.resolution = u"deploy"_qs;
    wide.notes = u"deploy"_qs;
    const auto many = SearchRanker::rank(wide, planFor(u"deploy"_qs), 0, 0);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->matches.size(), 8u);
}

TEST(RankTest, MatchedTextOfANameMatchIsTheFullName) {
    const QString longName = QString(300, u'x') + u" deploy"_qs;
    const auto ranked = SearchRanker::rank(entry(longName), planFor(u"deploy"_qs), 0, 0);
    ASSERT_TRUE(ranked);
    ASSERT_EQ(ranked->matches.front().field, SearchField::name);
    EXPECT_TRUE(ranked->matches.front().text.startsWith(u"..."_qs));
    EXPECT_EQ(ranked->matchedText, longName);
}

} // namespace
