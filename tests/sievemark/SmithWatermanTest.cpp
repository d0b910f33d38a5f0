/*
 * Tests Smith-Waterman scoring from the bottom up: the bonus of each folded byte, the raw
 * alignment score, and the final score between 0 and 1 that Sievemarker returns.
 * foldWithSmithWatermanBonuses fills two parallel arrays and returns how many entries it used, and
 * the scorers must be given just that part. Sievemarker adds the steps around the alignment, such
 * as exact matches, acronyms and queries of several words. The last tests push the weights to
 * their limits and compare the clamped recurrence with the unclamped one.
 */
#include "sievemark/SmithWaterman.h"
#include "sievemark/Sievemarker.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace sievemark;

namespace {

// One bonus is expected for each folded byte, so the list is as long as the folded text, which can
// be shorter than the candidate.
struct BonusCase {
    std::string candidate;
    std::vector<std::int32_t> bonus;
    std::string folded;
};

TEST(SmithWatermanBonuses, PerByteBonusesAndFolding) {
    // A text start or whitespace gives 10, the byte after a slash 9, a mark or the byte after it
    // 8, and a capital after a small letter 5. The order of the rules shows in mixed cases: the 0
    // in r2.0 gets the digit's 5 rather than the 8 after a mark, while the 9 after a tab gets 10.
    // A capital after a digit gets 0. A two-byte letter carries its bonus on the first byte, as in
    // a/ followed by omega: 10, 8, 9, 0.
    const BonusCase cases[] = {
        {"fooBar", {10, 0, 0, 5, 0, 0}, "foobar"},
        {"foo_bar", {10, 0, 0, 8, 8, 0, 0}, "foo_bar"},
        {"r2.0", {10, 5, 8, 5}, "r2.0"},
        {"a/b", {10, 8, 9}, "a/b"},
        {"a B\t9", {10, 10, 10, 10, 10}, "a b\t9"},
        {"1A", {10, 0}, "1a"},
        {"Ab", {10, 0}, "ab"},
        // Non-ASCII: letters go on after a multi-byte letter; marks are dropped without touching the previous
        // byte.
        {"\u00E9x", {10, 0}, "ex"},
        {"x \u00C9t\u00E9", {10, 10, 10, 0, 0}, "x ete"},
        {"a/\u03A9", {10, 8, 9, 0}, "a/\u03C9"},
        {"ab\u03C9", {10, 0, 0, 0}, "ab\u03C9"},
        {"a.\u03C9", {10, 8, 8, 0}, "a.\u03C9"},
        {"e\u0301X", {10, 5}, "ex"},
        {"\u2018x", {10, 8}, "'x"},
        {"a\u2014b", {10, 8, 8}, "a-b"},
        {"a\u00A0b", {10, 10, 10}, "a b"},
        {"\u0104b", {10, 8, 0}, "\u0104b"},
        {"a\u201Ab", {10, 0, 0, 0, 0}, "a\u201Ab"},
    };
    for (const BonusCase& c : cases) {
        // Folding does not lengthen the text in these cases, so the candidate's size is enough for
        // both arrays; the returned length says how much of them counts.
        std::vector<std::uint8_t> bytes(c.candidate.size());
        std::vector<std::int32_t> bonus(c.candidate.size());
        const bool isASCII = std::all_of(c.candidate.begin(), c.candidate.end(),
                                         [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        const std::size_t length = foldWithSmithWatermanBonuses(
            utf8Bytes(c.candidate), isASCII, SmithWatermanConfig::defaults(), bytes, bonus);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)), c.folded)
            << c.candidate;
        EXPECT_EQ(
            std::vector<std::int32_t>(bonus.begin(), bonus.begin() + static_cast<std::ptrdiff_t>(length)),
            c.bonus)
            << c.candidate;
    }
}

// The rule depends on the position and the byte before it, with the boundary, whitespace and
// delimiter bonuses passed as 8, 10 and 9. Position 0 wins over the byte, so a letter there still
// gives 10. A letter, a digit, or a byte such as 0xA9 or 0xD1 goes on with a word and gives 0,
// while 0xE2 counts as a mark and gives 8.
TEST(SmithWatermanBonuses, MultiBytePositionRule) {
    EXPECT_EQ(multiBytePositionBonus(0, 'a', 8, 10, 9), 10);
    EXPECT_EQ(multiBytePositionBonus(3, ' ', 8, 10, 9), 10);
    EXPECT_EQ(multiBytePositionBonus(3, '|', 8, 10, 9), 9);
    EXPECT_EQ(multiBytePositionBonus(3, 'Z', 8, 10, 9), 0);
    EXPECT_EQ(multiBytePositionBonus(3, '7', 8, 10, 9), 0);
    EXPECT_EQ(multiBytePositionBonus(3, 0xA9, 8, 10, 9), 0);
    EXPECT_EQ(multiBytePositionBonus(3, 0xD1, 8, 10, 9), 0);
    EXPECT_EQ(multiBytePositionBonus(3, '-', 8, 10, 9), 8);
    EXPECT_EQ(multiBytePositionBonus(3, 0xE2, 8, 10, 9), 8);
}

struct SwCase {
    const char* name;
    std::string query;
    std::string candidate;
    std::optional<ScoredMatch> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SwCase.
// It makes a failing case show its name instead of the raw bytes of the struct.
void PrintTo(const SwCase& c, std::ostream* out) {
    *out << c.name;
}

class SmithWatermanScoring : public ::testing::TestWithParam<SwCase> {};

TEST_P(SmithWatermanScoring, MatchesTheWorkedExamples) {
    const SwCase& c = GetParam();
    const Sievemarker matcher(MatchConfig::smithWaterman());
    ScoringBuffer buffer = matcher.makeBuffer();
    const std::optional<ScoredMatch> result = matcher.score(c.candidate, matcher.prepare(c.query), buffer);
    // This must be an ASSERT: it ends the test on a mismatch, so c.expected is not read below when
    // it is empty.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
        EXPECT_NEAR(result->score, c.expected->score, 1e-9);
        EXPECT_EQ(result->kind, c.expected->kind);
    }
}

// The fractions divide the raw score by the best one possible. One letter can reach 16 + 2 x 10 =
// 36, so the a inside banana gives 16/36. Two letters can reach 36 + 26 = 62: xab earns 16 + 20 =
// 36, and a b loses 3 for its gap and earns 59. An acronym's fixed 0.95 stands where the alignment
// is lower: gpu has 66 of 88, which is 0.75. Words of a query are aligned separately, so their
// order in the candidate does not matter, but a trailing space stays part of the piece and has to
// be found.
INSTANTIATE_TEST_SUITE_P(
    Examples, SmithWatermanScoring,
    ::testing::Values(
        SwCase{"empty_query", "", "abc", ScoredMatch{1.0, MatchKind::exact}},
        SwCase{"empty_query_empty_candidate", "", "", ScoredMatch{1.0, MatchKind::exact}},
        SwCase{"empty_candidate", "a", "", std::nullopt},
        SwCase{"folded_exact_with_space", "foo bar", "Foo Bar", ScoredMatch{1.0, MatchKind::exact}},
        SwCase{"single_at_start", "a", "apple", ScoredMatch{1.0, MatchKind::alignment}},
        SwCase{"single_inside", "a", "banana", ScoredMatch{16.0 / 36.0, MatchKind::alignment}},
        SwCase{"run_after_space", "ab", "x ab", ScoredMatch{1.0, MatchKind::alignment}},
        SwCase{"run_inside_word", "ab", "xab", ScoredMatch{36.0 / 62.0, MatchKind::alignment}},
        SwCase{"one_gap", "ab", "a b", ScoredMatch{59.0 / 62.0, MatchKind::alignment}},
        SwCase{"acronym_wins", "gpu", "Graphics Processing Unit", ScoredMatch{0.95, MatchKind::acronym}},
        SwCase{"acronym_dashes", "abc", "a-b-c", ScoredMatch{0.95, MatchKind::acronym}},
        SwCase{"atoms_any_order", "foo bar", "bar foo", ScoredMatch{1.0, MatchKind::alignment}},
        SwCase{"atom_missing", "foo baz", "foo bar", std::nullopt},
        SwCase{"trailing_space_one_piece", "ab ", "ab x", ScoredMatch{1.0, MatchKind::alignment}},
        SwCase{"trailing_space_needs_space", "ab ", "ab", std::nullopt},
        SwCase{"mask_rejects", "xyz", "abc", std::nullopt},
        SwCase{"folded_candidate", "cafe", "le CAF\u00C9", ScoredMatch{1.0, MatchKind::alignment}}),
    [](const ::testing::TestParamInfo<SwCase>& row) { return std::string(row.param.name); });

TEST(SmithWatermanScore, RawScores) {
    // The state starts with room for one query byte and is shared by the calls below, so nothing
    // an earlier call leaves in it may change a later score.
    SmithWatermanState state(1);
    const SmithWatermanConfig& config = SmithWatermanConfig::defaults();
    // The query goes to the scorer as given, so it must already be folded, and the candidate must
    // be ASCII because the flag passed for it is true.
    auto raw = [&](std::string_view query, std::string_view candidate) {
        std::vector<std::uint8_t> bytes(candidate.size());
        std::vector<std::int32_t> bonus(candidate.size());
        const std::size_t length =
            foldWithSmithWatermanBonuses(utf8Bytes(candidate), true, config, bytes, bonus);
        return smithWatermanScore(utf8Bytes(query), ByteSpan(bytes.data(), length),
                                  std::span<const std::int32_t>(bonus.data(), length), state, config);
    };
    // g at the start gives 36. The p of processing adds 26 less 10 for a gap of 8 bytes (3 + 7 x
    // 1), and the u of unit adds 26 less 12 for a gap of 10: 36 + 16 + 14 = 66.
    EXPECT_EQ(raw("gpu", "graphics processing unit"), 66);
    EXPECT_EQ(raw("abc", "a-b-c"), 78);
    EXPECT_EQ(raw("ab", "a b"), 59);
    EXPECT_EQ(raw("", "abc"), 0);
    EXPECT_EQ(raw("abc", ""), 0);
    EXPECT_EQ(raw("zz", "abc"), 0);
}

// Signed overflow is undefined in C++, and INT64_MIN cannot even be negated, so these weights
// reach the sums and products where clamping matters. A match is not required, but a score that is
// returned must still lie between 0 and 1.
TEST(SmithWatermanScore, HugeWeightsSaturateInsteadOfOverflowing) {
    MatchConfig config = MatchConfig::smithWaterman();
    auto& sw = std::get<SmithWatermanConfig>(config.algorithm);
    sw.scoreMatch = INT64_MAX;
    sw.bonusBoundaryWhitespace = INT32_MAX;
    sw.bonusFirstCharMultiplier = INT32_MAX;
    sw.bonusConsecutive = INT64_MIN;
    sw.penaltyGapStart = INT64_MIN;
    sw.penaltyGapExtend = INT64_MIN;
    const Sievemarker matcher(config);
    ScoringBuffer buffer = matcher.makeBuffer();
    const std::string candidates[] = {"abc abc", "a b c d e", "xaxbxc", std::string(300, 'a') + "bc"};
    for (const std::string& candidate : candidates) {
        // The second query, a c, takes the path for several words; its result is dropped because
        // completing the call is what counts.
        const std::optional<ScoredMatch> result = matcher.score(candidate, matcher.prepare("abc"), buffer);
        if (result) {
            EXPECT_GE(result->score, 0.0) << candidate;
            EXPECT_LE(result->score, 1.0) << candidate;
        }
        (void)matcher.score(candidate, matcher.prepare("a c"), buffer);
    }
}

// Without clamping, small weights give the clamped recurrence's score exactly, whatever their signs, with the
// leading and trailing bytes skipped or not.
TEST(SmithWatermanScore, UnclampedAgreesForSmallWeights) {
    // The pieces cover the classes the bonuses tell apart: small letters, a capital, whitespace, a
    // delimiter, another mark and a digit. The accented letter folds from two bytes to one, so the
    // folded length often differs from the candidate's size.
    const std::string letters[] = {"a", "b", "c", "A", " ", "/", "_", "1", "\u00E9"};
    std::mt19937 random(31);
    auto text = [&](std::size_t maxPieces) {
        std::string out;
        for (std::size_t n = std::uniform_int_distribution<std::size_t>(0, maxPieces)(random); n > 0; --n)
            out += letters[std::uniform_int_distribution<std::size_t>(0, std::size(letters) - 1)(random)];
        return out;
    };
    const std::int64_t edge = smithWatermanSmallWeight;
    // Half of the draws are the largest small weight, its negative or zero, and the rest lie
    // between -20 and 20. The typed zero is needed, since a lambda without a declared return type
    // must return the same type from each branch.
    auto weight = [&] {
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            return edge;
        case 1:
            return -edge;
        case 2:
            return std::int64_t{0};
        default:
            return std::uniform_int_distribution<std::int64_t>(-20, 20)(random);
        }
    };
    // Each scorer has its own state, kept through the iterations, so neither can read what the
    // other left behind.
    SmithWatermanState clamped(1);
    SmithWatermanState unclamped(1);
    for (int iteration = 0; iteration < 20000; ++iteration) {
        SmithWatermanConfig config =
            iteration % 4 == 0 ? SmithWatermanConfig::defaults() : SmithWatermanConfig{};
        if (iteration % 4 != 0) {
            config.scoreMatch = weight();
            // Two thirds of these iterations keep the penalties at zero or above; the others let
            // them go negative, which turns a gap into a gain.
            config.penaltyGapStart = iteration % 3 == 0 ? weight() : std::abs(weight());
            config.penaltyGapExtend = iteration % 3 == 0 ? weight() : std::abs(weight());
            config.bonusConsecutive = weight();
            config.bonusBoundary = weight();
            config.bonusBoundaryWhitespace = weight();
            config.bonusBoundaryDelimiter = weight();
            config.bonusCamelCase = weight();
            config.bonusFirstCharMultiplier = weight();
        }
        const SmithWatermanWeights weights(config);
        // Small weights are the precondition of the unclamped scorer, so this is checked before
        // its result is compared.
        ASSERT_TRUE(hasSmallWeights(weights));
        const std::string queryText = text(6);
        const std::string candidate = text(iteration % 10 == 0 ? 70 : 14);
        std::vector<std::uint8_t> query(queryText.size());
        query.resize(lowercaseUTF8(utf8Bytes(queryText), query, {}, false));
        std::vector<std::uint8_t> bytes(candidate.size());
        std::vector<std::int32_t> bonus(candidate.size());
        const std::size_t length =
            foldWithSmithWatermanBonuses(utf8Bytes(candidate), false, config, bytes, bonus);
        const ByteSpan folded(bytes.data(), length);
        const std::span<const std::int32_t> bonuses(bonus.data(), length);
        ASSERT_EQ(smithWatermanScoreUnclamped(query, folded, bonuses, unclamped, weights),
                  smithWatermanScore(query, folded, bonuses, clamped, config))
            << "query '" << queryText << "' candidate '" << candidate << "' match " << config.scoreMatch
            << " gaps " << config.penaltyGapStart << "/" << config.penaltyGapExtend;
    }
    SmithWatermanConfig large;
    // The limit itself is allowed, as the draws above use it; a single bonus one past it is enough
    // to refuse the whole set.
    large.bonusCamelCase = edge + 1;
    EXPECT_FALSE(hasSmallWeights(SmithWatermanWeights(large)));
}

} // namespace
