#include "core/search/private/FieldMatcher.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchRanker.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrine;
namespace weights = tavrine::RankingWeights;

namespace {

using tavrine::testing::planFor;

TavrineItem namedEntry(const QString& name, const QString& description = QString()) {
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
    TavrineItem item = namedEntry(u"Deploy"_qs, u"Ship it"_qs);
    item.tags = {u"ops"_qs};
    // Both parts at their caps.
    const auto ranked = SearchRanker::rank(item, planFor(u"@ops"_qs), 600, 1000);
    ASSERT_TRUE(ranked);
    EXPECT_DOUBLE_EQ(ranked->score, weights::usageCap + weights::backendCap);
    EXPECT_TRUE(ranked->matches.empty());
    EXPECT_EQ(ranked->matchedText, u"Ship it"_qs);

    const auto nameOnly = SearchRanker::rank(namedEntry(u"Deploy"_qs), planFor(QString()), 250, -3);
    ASSERT_TRUE(nameOnly);
    EXPECT_DOUBLE_EQ(nameOnly->score, weights::backendFactor * 250);
    EXPECT_EQ(nameOnly->matchedText, u"Deploy"_qs);

    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"@git"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"@git deploy"_qs), 0, 0));
}

TEST(RankTest, BugIdentifierHitAddsBonusAndLeadsTheMatches) {
    TavrineItem item = namedEntry(u"Login fails"_qs);
    item.type = TavrineItemType::bug;
    item.bugID = u"ABC 123"_qs;
    const auto hit = SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0);
    ASSERT_TRUE(hit);
    EXPECT_GT(hit->score, weights::bugIDBonus);
    ASSERT_FALSE(hit->matches.empty());
    EXPECT_EQ(hit->matches.front().field, SearchField::bugID);
    EXPECT_EQ(hit->matchedText, hit->matches.front().text);

    // Another bug ID is not read at all: the entry ranks by its other texts, or not at all.
    item.bugID = u"ABC-124"_qs;
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0));
    item.description = u"Seen with abc-123 too"_qs;
    const auto miss = SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0);
    ASSERT_TRUE(miss);
    EXPECT_LT(miss->score, weights::bugIDBonus);
    ASSERT_FALSE(miss->matches.empty());
    for (const SearchMatch& match : miss->matches)
        EXPECT_NE(match.field, SearchField::bugID);
    item.description = QString();

    item.bugID = u"   "_qs;
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"abc-123"_qs), 0, 0));
}

TEST(RankTest, TokenCoverageRequirement) {
    const TavrineItem item = namedEntry(u"Deploy"_qs);
    EXPECT_TRUE(SearchRanker::rank(item, planFor(u"deploy app"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(item, planFor(u"deploy app server"_qs), 0, 0));
    const TavrineItem both = namedEntry(u"Deploy app"_qs);
    EXPECT_TRUE(SearchRanker::rank(both, planFor(u"deploy app server"_qs), 0, 0));
    // Four tokens need two, five need three.
    EXPECT_TRUE(SearchRanker::rank(both, planFor(u"deploy app xxx yyy"_qs), 0, 0));
    EXPECT_FALSE(SearchRanker::rank(both, planFor(u"deploy app xxx yyy zzz"_qs), 0, 0));
    // A one-character word gives no token and so no result.
    EXPECT_FALSE(SearchRanker::rank(namedEntry(u"R"_qs), planFor(u"r"_qs), 0, 0));
}

TEST(RankTest, WhatTheQueryNamesOutrightComesFirst) {
    TavrineItem aliased = namedEntry(u"Ship"_qs);
    aliased.aliases = {u"Deploy"_qs};
    TavrineItem tagged = namedEntry(u"Ship it"_qs);
    tagged.tags = {u"deploy"_qs};
    TavrineItem prose = namedEntry(u"Ship it now"_qs, u"How we deploy"_qs);
    prose.notes = u"deploy deploy"_qs;
    // Strongest first: equal name, equal alias, equal tag, a name holding it, a description holding it,
    // a description holding a near word.
    const std::vector<TavrineItem> expected{
        namedEntry(u"Deploy"_qs),         aliased, tagged,
        namedEntry(u"Deploy the app"_qs), prose,   namedEntry(u"Ship"_qs, u"Deplyo"_qs)};
    const SearchQueryPlan plan = planFor(u"deploy"_qs);
    double previous = std::numeric_limits<double>::infinity();
    for (const TavrineItem& item : expected) {
        const auto ranked = SearchRanker::rank(item, plan, 0, 0);
        ASSERT_TRUE(ranked) << item.name.toString().toStdString();
        EXPECT_LT(ranked->score, previous) << item.name.toString().toStdString();
        previous = ranked->score;
    }
}

TEST(RankTest, NameEqualToTheQueryAddsExactlyItsBonus) {
    // The two names match "deploy" alike (the query text, its one token as a word, one range).
    const auto equal = SearchRanker::rank(namedEntry(u"Deploy"_qs), planFor(u"deploy"_qs), 0, 0);
    const auto holding = SearchRanker::rank(namedEntry(u"Deploy app"_qs), planFor(u"deploy"_qs), 0, 0);
    ASSERT_TRUE(equal && holding);
    EXPECT_NEAR(equal->score - holding->score, weights::equalNameBonus, 1e-6);
    EXPECT_EQ(equal->matchedText, u"Deploy"_qs);
}

TEST(RankTest, VarietyCountsCategoriesNotFields) {
    // The query text in the name and the notes (two categories), in the name and an alias (one), or in
    // the name alone.
    const SearchQueryPlan plan = planFor(u"deploy app"_qs);
    TavrineItem twoKinds = namedEntry(u"deploy app"_qs);
    twoKinds.notes = u"deploy app"_qs;
    TavrineItem oneKind = namedEntry(u"deploy app"_qs);
    oneKind.aliases = {u"deploy app"_qs};
    const auto a = SearchRanker::rank(twoKinds, plan, 0, 0);
    const auto b = SearchRanker::rank(oneKind, plan, 0, 0);
    const auto alone = SearchRanker::rank(namedEntry(u"deploy app"_qs), plan, 0, 0);
    ASSERT_TRUE(a && b && alone);
    FieldMatcher matcher(plan);
    const double notes =
        matcher.match(u"deploy app", weightsOf(EntryText::Kind::notes, twoKinds.type).ranking, false)->score;
    const double alias =
        matcher.match(u"deploy app", weightsOf(EntryText::Kind::alias, oneKind.type).ranking, false)->score;
    // Another category: its variety bonus and its best match in full.
    EXPECT_NEAR(a->score - alone->score, weights::varietyBonus + notes, 1e-6);
    // The same category: no variety bonus, and the second match at a share; the alias also equals the query.
    EXPECT_NEAR(b->score - alone->score, weights::equalAliasBonus + weights::runnerUpShare * alias, 1e-6);
}

TEST(RankTest, EqualScoresOrderByFieldNameAndAtMostEightMatches) {
    TavrineItem item = namedEntry(u"zzz"_qs, u"restart nginx"_qs);
    item.command = u"restart nginx"_qs;
    // A bug's description weighs as much as a command: equal scores.
    item.type = TavrineItemType::bug;
    const auto bug = SearchRanker::rank(item, planFor(u"restart"_qs), 0, 0);
    ASSERT_TRUE(bug);
    EXPECT_EQ(fieldsOf(*bug), (std::vector<SearchField>{SearchField::commandBody, SearchField::description}));
    EXPECT_EQ(bug->matchedText, u"Command: restart nginx"_qs);

    TavrineItem wide = namedEntry(u"deploy"_qs, u"deploy"_qs);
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
    EXPECT_EQ(many->matches.size(), weights::matchesKept);
}

TEST(RankTest, MatchedTextOfANameMatchIsTheFullName) {
    const QString longName = QString(300, u'x') + u" deploy"_qs;
    const auto ranked = SearchRanker::rank(namedEntry(longName), planFor(u"deploy"_qs), 0, 0);
    ASSERT_TRUE(ranked);
    ASSERT_EQ(ranked->matches.front().field, SearchField::name);
    EXPECT_TRUE(ranked->matches.front().text.startsWith(u"..."_qs));
    EXPECT_EQ(ranked->matchedText, longName);
}

} // namespace
