// The candidate set's crediting rule, the rescue's gate, the usage score, the result cache and the
// bounded edit distance: the small pure pieces of a ranked search.

#include "core/search/private/SearchCandidate.h"
#include "core/search/private/FuzzyRescue.h"
#include "core/search/private/SearchCandidateStages.h"
#include "core/search/private/SearchResultCache.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrine {
namespace {

TEST(SearchCandidateSetTest, CreditsClampAddUpAndSaturate) {
    struct Row {
        const char* name;
        std::vector<double> credits;
        double expected;
    };
    const Row rows[] = {
        {"one credit", {120}, 120},
        {"credits add up", {120, 80.5}, 200.5},
        {"a single credit above the ceiling", {534}, 500},
        {"earlier score and credits past the ceiling", {300, 280}, 500},
        {"a negative credit counts as nothing", {100, -50}, 100},
        {"not a number counts as nothing", {std::numeric_limits<double>::quiet_NaN(), 10}, 10},
        {"infinity is the ceiling", {std::numeric_limits<double>::infinity()}, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SearchCandidateSet set;
        // All credits of a row go to the same slot, so they have to end in one candidate. The
        // ceiling applies to the running sum too: 300 + 280 = 580 becomes 500.
        for (double credit : row.credits)
            set.credit(7, credit, CandidateSource::token);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_DOUBLE_EQ(set.find(7)->score, row.expected);
    }
}

TEST(SearchCandidateSetTest, KeepsOneCandidatePerEntryWithEverySource) {
    SearchCandidateSet set;
    EXPECT_DOUBLE_EQ(set.maxScore(), 0);
    EXPECT_FALSE(set.containsExact());
    set.credit(1, 100, CandidateSource::token);
    set.credit(2, 300, CandidateSource::ngram);
    set.credit(1, 50, CandidateSource::prefix);
    set.credit(1, 10, CandidateSource::token);
    ASSERT_EQ(set.size(), 2u);
    // Sources gather as a set: the second token credit adds its 10 points to reach 100 + 50 + 10 =
    // 160, but no further source.
    EXPECT_EQ(set.find(1)->sources, (CandidateSources{CandidateSource::token, CandidateSource::prefix}));
    EXPECT_DOUBLE_EQ(set.find(1)->score, 160);
    EXPECT_DOUBLE_EQ(set.maxScore(), 300);
    EXPECT_FALSE(set.containsExact());
    // A credit of 0 still records its source. The gate of the rescue relies on this, as it asks
    // for an exact source and not for a score.
    set.credit(3, 0, CandidateSource::exact);
    EXPECT_TRUE(set.containsExact());
    // An entry that was never credited gives a null pointer, so find() may be dereferenced only
    // for slots known to be in the set.
    EXPECT_EQ(set.find(4), nullptr);
}

// Slots run from 0 to count - 1, so each credit makes a candidate of its own. The default score of
// 100 and the token source keep clear of the gate's other two conditions, leaving the count to
// decide.
SearchCandidateSet weakCandidates(int count, double score = 100) {
    SearchCandidateSet set;
    for (int i = 0; i < count; ++i)
        set.credit(static_cast<ItemSlot>(i), score, CandidateSource::token);
    return set;
}

TEST(FuzzyRescueGateTest, RunsBelowTheCandidateCeilingOfEachLimit) {
    struct Row {
        std::int64_t limit;
        int largestCountThatRuns;
    };
    // The ceiling is the limit kept between 4 and 8.
    const Row rows[] = {{20, 7}, {100, 7}, {9, 7}, {8, 7}, {5, 4}, {4, 3}, {3, 3}, {1, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        for (int count = 0; count <= 9; ++count)
            EXPECT_EQ(FuzzyRescue::shouldRun(weakCandidates(count), row.limit),
                      count <= row.largestCountThatRuns)
                << count << " candidates";
    }
}

TEST(FuzzyRescueGateTest, StrongOrExactEvidenceStopsIt) {
    // The score bound is inclusive: a best score of 260 already stops the rescue, while 259.9 does
    // not.
    EXPECT_FALSE(FuzzyRescue::shouldRun(weakCandidates(1, 260), 20));
    EXPECT_TRUE(FuzzyRescue::shouldRun(weakCandidates(1, 259.9), 20));
    EXPECT_TRUE(FuzzyRescue::shouldRun(SearchCandidateSet(), 1));
    SearchCandidateSet exact;
    // The score of 0 leaves the exact source as the only thing that can stop the rescue here.
    exact.credit(0, 0, CandidateSource::exact);
    EXPECT_FALSE(FuzzyRescue::shouldRun(exact, 20));
}

TEST(UsageScoreTest, CopiesAndRecency) {
    const Timestamp now = 1'800'000'000;
    const double day = SearchCandidateStages::secondsPerDay;
    struct Row {
        const char* name;
        std::optional<SearchUsageSnapshot> usage;
        double expected;
    };
    // Each copy gives 16 points, and recency gives 180 less 12 per day since the last copy, down
    // to nothing after 15 days. Three copies two days ago make 48 + (180 - 24) = 204; twenty
    // copies would make 320 and are held at 220.
    const Row rows[] = {
        {"never copied", std::nullopt, 0},
        {"3 copies, the last 2 days ago", SearchUsageSnapshot{3, now - 2 * day}, 48 + 156},
        {"20 copies, the last 20 days ago", SearchUsageSnapshot{20, now - 20 * day}, 220},
        {"1 copy just now", SearchUsageSnapshot{1, now}, 16 + 180},
        {"a copy time in the future counts as now", SearchUsageSnapshot{2, now + 5 * day}, 32 + 180},
        {"half a day ago", SearchUsageSnapshot{1, now - day / 2}, 16 + 174},
        {"recency ends after 15 days", SearchUsageSnapshot{1, now - 15 * day}, 16},
        {"no copy time", SearchUsageSnapshot{5, std::nullopt}, 80},
        {"a huge count stays at the cap",
         SearchUsageSnapshot{std::numeric_limits<std::int64_t>::max(), std::nullopt}, 220},
        {"a damaged negative count counts as none", SearchUsageSnapshot{-4, std::nullopt}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(SearchCandidateStages::usageScore(row.usage, now), row.expected, 1e-9);
    }
}

// The list holds a single result whose ID is the given name, which is enough to tell which stored
// list a lookup gives back.
SearchResultCache::Results listNamed(const QString& name) {
    RankedSearchCandidate candidate;
    candidate.result.id = name;
    return std::make_shared<const std::vector<RankedSearchCandidate>>(std::vector{candidate});
}

SearchCacheKey key(int n) {
    // Only the query text changes with n; the other two fields stay the same, so keys are equal
    // exactly when their n is.
    return {u"query "_qs + QString::number(n), 20, 3};
}

TEST(SearchResultCacheTest, KeepsTheSixtyFourMostRecentlyStored) {
    SearchResultCache cache;
    // 65 lists go into room for 64, so the first one stored, key 0, is pushed out and keys 1 to 64
    // remain, oldest first.
    for (int n = 0; n < 65; ++n)
        cache.store(key(n), listNamed(QString::number(n)));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache.find(key(0)), nullptr);
    EXPECT_EQ(cache.find(key(1))->front().result.id, u"1"_qs);
    EXPECT_EQ(cache.keys().front(), key(1));
    EXPECT_EQ(cache.keys().back(), key(64));

    // Reading key 1 does not protect it; storing key 2 again makes it the newest.
    cache.store(key(2), listNamed(u"2 again"_qs));
    // Storing key 2 again replaced its list without pushing anything out, so key 1 is still the
    // oldest, and this new key removes it despite the lookup above.
    cache.store(key(65), listNamed(u"65"_qs));
    EXPECT_EQ(cache.find(key(1)), nullptr);
    EXPECT_EQ(cache.find(key(2))->front().result.id, u"2 again"_qs);
    EXPECT_EQ(cache.keys().back(), key(65));
    EXPECT_EQ(cache.size(), 64u);
    // The keys are held in one vector so that begin and end below belong to the same range.
    const std::vector<SearchCacheKey> keys = cache.keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key(2)), 1);

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(cache.keys().empty());
}

TEST(SearchResultCacheTest, KeysDifferInEachField) {
    SearchResultCache cache;
    cache.store({u"deploy"_qs, 20, 1}, listNamed(u"a"_qs));
    // Each of the three failing lookups differs from the stored key in one field only, so a
    // comparison that skipped that field would find the list.
    EXPECT_EQ(cache.find({u"deploy"_qs, 20, 2}), nullptr);
    EXPECT_EQ(cache.find({u"deploy"_qs, 19, 1}), nullptr);
    EXPECT_EQ(cache.find({u"deploy x"_qs, 20, 1}), nullptr);
    EXPECT_NE(cache.find({u"deploy"_qs, 20, 1}), nullptr);
}

} // namespace
} // namespace tavrine
