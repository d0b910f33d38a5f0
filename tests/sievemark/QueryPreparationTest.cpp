/*
 * Checks what a matcher works out from a query before it sees a candidate: the folded bytes,
 * character mask and trigrams, the edit limits for edit distance, and the atoms and highest
 * possible score for Smith-Waterman. Each test builds a Sievemarker from a configuration, calls
 * prepare and reads the values back from the FuzzyQuery. Values that belong to the other algorithm
 * are expected to be zero or empty.
 */
#include "sievemark/Sievemarker.h"

#include "RandomBytes.h"

#include <gtest/gtest.h>

using namespace sievemark;

namespace {

using sievemark::randomtext::text;

TEST(QueryPreparation, EditDistanceLimitsByFoldedLength) {
    struct Case {
        std::size_t length;
        std::int64_t budget;
        std::int64_t minCandidateLength;
        std::int64_t tolerance;
    };
    // The columns are length, budget, minimum candidate length and tolerance. The minimum is
    // length minus budget, so 13 gives 13 - 3 = 10, and it may go negative, as 0 - 1 = -1 shows.
    // The tolerance is 0 up to length 3 and equals the budget from 4 on. The lengths sit on both
    // sides of the steps at 4, 5 and 13.
    const Case cases[] = {{0, 1, -1, 0}, {1, 1, 0, 0},   {2, 1, 1, 0},   {3, 1, 2, 0},  {4, 1, 3, 1},
                          {5, 2, 3, 2},  {12, 2, 10, 2}, {13, 3, 10, 3}, {20, 3, 17, 3}};
    const Sievemarker matcher(MatchConfig::editDistance());
    for (const Case& c : cases) {
        const FuzzyQuery query = matcher.prepare(std::string(c.length, 'q'));
        EXPECT_EQ(query.effectiveMaxEditDistance(), c.budget) << c.length;
        EXPECT_EQ(query.minCandidateLength(), c.minCandidateLength) << c.length;
        EXPECT_EQ(query.bitmaskTolerance(), c.tolerance) << c.length;
        EXPECT_EQ(query.maxSmithWatermanScore(), 0);
        EXPECT_TRUE(query.atoms().empty());
    }
}

TEST(QueryPreparation, FoldsAndDerivesMaskAndTrigrams) {
    const Sievemarker matcher(MatchConfig::editDistance());
    const FuzzyQuery empty = matcher.prepare("");
    EXPECT_TRUE(empty.lowercased().empty());
    EXPECT_EQ(empty.charBitmask(), 0u);
    EXPECT_TRUE(empty.trigrams().empty());
    EXPECT_FALSE(empty.containsSpaces());

    const FuzzyQuery hello = matcher.prepare("Hello");
    EXPECT_EQ(hello.original(), "Hello");
    EXPECT_EQ(text(hello.lowercased()), "hello");
    // Five letters give four bits, because both l's set the same one.
    EXPECT_EQ(hello.charBitmask(),
              (1ULL << ('h' - 'a')) | (1ULL << ('e' - 'a')) | (1ULL << ('l' - 'a')) | (1ULL << ('o' - 'a')));
    EXPECT_EQ(hello.trigrams(), (TrigramSet{trigramHash('h', 'e', 'l'), trigramHash('e', 'l', 'l'),
                                            trigramHash('l', 'l', 'o')}));

    // Folding drops accents as well as case, so the two-byte letter becomes a single "e" and the
    // folded text is shorter than the original.
    EXPECT_EQ(text(matcher.prepare("Caf\u00E9").lowercased()), "cafe");
    EXPECT_EQ(text(matcher.prepare("\u00C9COLE").lowercased()), "ecole");
    // A no-break space counts as a space here.
    EXPECT_TRUE(matcher.prepare("a\u00A0b").containsSpaces());
}

TEST(QueryPreparation, SmithWatermanAtomsAndMaximum) {
    const Sievemarker matcher(MatchConfig::smithWaterman());
    const FuzzyQuery abc = matcher.prepare("abc");
    EXPECT_TRUE(abc.atoms().empty());
    // The maxima in this test fit 26 per byte plus 10: "abc" gives 3 * 26 + 10 = 88, two atoms of
    // two bytes give 2 * (2 * 26 + 10) = 124, and " abc" gives 4 * 26 + 10 = 114. The last one
    // counts the leading space, although its only atom covers three bytes.
    EXPECT_EQ(abc.maxSmithWatermanScore(), 88);
    EXPECT_EQ(abc.effectiveMaxEditDistance(), 0);
    EXPECT_EQ(abc.minCandidateLength(), 0);

    const FuzzyQuery two = matcher.prepare("ab cd");
    // An atom is a start offset and a length in the query, so "cd" begins at 3, after the space. A
    // query without spaces has no atoms at all.
    EXPECT_EQ(two.atoms(), (std::vector<QueryAtom>{{0, 2}, {3, 2}}));
    EXPECT_EQ(two.maxSmithWatermanScore(), 124);

    const FuzzyQuery leading = matcher.prepare(" abc");
    EXPECT_EQ(leading.atoms(), (std::vector<QueryAtom>{{1, 3}}));
    EXPECT_EQ(leading.maxSmithWatermanScore(), 114);

    EXPECT_EQ(matcher.prepare("  a  b  ").atoms(), (std::vector<QueryAtom>{{2, 1}, {5, 1}}));
    EXPECT_EQ(matcher.prepare("").maxSmithWatermanScore(), 0);

    MatchConfig unsplit = MatchConfig::smithWaterman();
    std::get<SmithWatermanConfig>(unsplit.algorithm).splitSpaces = false;
    EXPECT_TRUE(Sievemarker(unsplit).prepare("ab cd").atoms().empty());
}

TEST(QueryPreparation, SaturatesAbsurdConfigurations) {
    MatchConfig config = MatchConfig::smithWaterman();
    auto& sw = std::get<SmithWatermanConfig>(config.algorithm);
    // Adding up values this large would overflow a signed integer, which is undefined behaviour,
    // so the sum has to stop at the maximum.
    sw.scoreMatch = INT64_MAX;
    sw.bonusBoundaryWhitespace = INT64_MAX;
    EXPECT_EQ(Sievemarker(config).prepare("ab cd").maxSmithWatermanScore(), INT64_MAX);

    MatchConfig negative = MatchConfig::editDistance();
    // Length minus budget is 4 - INT64_MIN here, which does not fit and must stop at the maximum
    // too.
    std::get<EditDistanceConfig>(negative.algorithm).maxEditDistance = INT64_MIN;
    EXPECT_EQ(Sievemarker(negative).prepare("abcd").minCandidateLength(), INT64_MAX);
}

// A prepared query carries its configuration. Equal settings in two separate matchers give equal
// queries, while a different minimum score alone makes them unequal.
TEST(QueryPreparation, EqualityCoversConfiguration) {
    const Sievemarker a(MatchConfig::editDistance());
    const Sievemarker b(MatchConfig::editDistance());
    EXPECT_EQ(a.prepare("deploy"), b.prepare("deploy"));
    MatchConfig stricter = MatchConfig::editDistance();
    stricter.minScore = 0.62;
    EXPECT_FALSE(a.prepare("deploy") == Sievemarker(stricter).prepare("deploy"));
    EXPECT_FALSE(a.prepare("deploy") == a.prepare("deplot"));
}

// The edit distance row is there even for a Smith-Waterman matcher, so one buffer can serve both
// algorithms.
TEST(QueryPreparation, MakeBufferHasStandardCapacities) {
    const ScoringBuffer buffer = Sievemarker(MatchConfig::smithWaterman()).makeBuffer();
    EXPECT_EQ(buffer.editDistanceState.row.size(), 65u);
    EXPECT_EQ(buffer.candidateStorage.bytes.size(), 128u);
}

} // namespace
