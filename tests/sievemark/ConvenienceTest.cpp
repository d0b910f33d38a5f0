#include "sievemark/Sievemarker.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using namespace sievemark;

namespace {

std::vector<std::string> candidatesOf(const std::vector<MatchResult>& results) {
    std::vector<std::string> out;
    for (const MatchResult& r : results)
        out.push_back(r.candidate);
    return out;
}

// With the Smith-Waterman defaults and the query "a" (a perfect score is 36): "xa", "ya", "za" score 16/36
// (no bonus), "xA" 26/36 (camel case), "x a" 1.0 (after a space).
const Sievemarker defaultMatcher(MatchConfig::smithWaterman());

TEST(Convenience, TopMatchesReplacesOnlyOnAStrictlyHigherScore) {
    // In sequence: low, best, low, middle, low. After the third the list is full (best, first low, second
    // low); the middle one replaces the last low; the fifth only ties the kept low and is dropped.
    const std::vector<std::string> rows{"xa", "x a", "ya", "xA", "za"};
    const std::vector<MatchResult> top = defaultMatcher.topMatches(rows, "a", 3);
    EXPECT_EQ(candidatesOf(top), (std::vector<std::string>{"x a", "xA", "xa"}));
    EXPECT_NEAR(top[1].match.score, 26.0 / 36.0, 1e-12);
}

TEST(Convenience, TopMatchesWithRoomKeepsAllInRankingOrder) {
    const std::list<std::string> rows{"xa", "x a", "bab"};
    const std::vector<MatchResult> top = defaultMatcher.topMatches(rows, defaultMatcher.prepare("a"), 10);
    EXPECT_EQ(candidatesOf(top), (std::vector<std::string>{"x a", "xa", "bab"}));
}

TEST(Convenience, LimitsOfZeroOrLessGiveNothing) {
    const std::vector<std::string> rows{"a", "b"};
    EXPECT_TRUE(defaultMatcher.topMatches(rows, "", 0).empty());
    EXPECT_TRUE(defaultMatcher.topMatches(rows, "", -5).empty());
    EXPECT_TRUE(defaultMatcher.topMatches(std::vector<std::string>{}, "a", 3).empty());
}

TEST(Convenience, MatchesSortsStably) {
    const std::vector<const char*> rows{"xa", "x a", "ya", "zzz"};
    const std::vector<MatchResult> all = defaultMatcher.matches(rows, "a");
    EXPECT_EQ(candidatesOf(all), (std::vector<std::string>{"x a", "xa", "ya"}));
    EXPECT_EQ(all[0].match.kind, MatchKind::alignment);
}

TEST(Convenience, EmptyQueryMatchesEverythingInOrder) {
    const std::vector<std::string> rows{"c", "", "a", "b"};
    for (const MatchConfig& config : {MatchConfig::editDistance(), MatchConfig::smithWaterman()}) {
        const Sievemarker m(config);
        const std::vector<MatchResult> all = m.matches(rows, "");
        EXPECT_EQ(candidatesOf(all), rows);
        for (const MatchResult& r : all)
            EXPECT_EQ(r.match, (ScoredMatch{1.0, MatchKind::exact}));
        EXPECT_EQ(candidatesOf(m.topMatches(rows, "", 2)), (std::vector<std::string>{"c", ""}));
    }
}

TEST(Convenience, OneShotScoreEqualsScoringWithAFreshBuffer) {
    const std::pair<const char*, const char*> cases[] = {
        {"hello world", "hello"}, {"deploy", "deplyo"}, {"", "a"}, {"foo bar baz", "fbb"}, {"x", ""}};
    for (const MatchConfig& config : {MatchConfig::editDistance(), MatchConfig::smithWaterman()}) {
        const Sievemarker m(config);
        for (const auto& [candidate, query] : cases) {
            ScoringBuffer buffer = m.makeBuffer();
            EXPECT_EQ(m.score(candidate, query), m.score(candidate, m.prepare(query), buffer)) << candidate;
        }
        EXPECT_EQ(m.score("", "a"), std::nullopt);
    }
}

} // namespace
