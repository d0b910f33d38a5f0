/*
 * Pins down edit-distance scoring from the outside in: whole scores through a matcher, then the
 * distances, bonuses, greedy positions and optimal alignment that feed them. A scoring test
 * prepares a query, makes a buffer from the same matcher and passes both to the scorer, which
 * reuses the buffer's storage between calls. The lower-level tests hand over a boundary mask
 * computed from the candidate, and read only as many entries of the shared position vector as the
 * returned count covers. Expected numbers are written out, so a change to a default weight shows
 * up here as a changed score.
 */
#include "sievemark/EditDistance.h"
#include "sievemark/ScoringBonuses.h"
#include "sievemark/Sievemarker.h"
#include "sievemark/SievemarkerStages_p.h"
#include "sievemark/WordBoundary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace sievemark;

namespace {

// The threshold sits between two acronym rows of the table below: eleven words score 0.622727 and
// pass, while one word more falls under 0.62 and gives no match.
MatchConfig searchConfig() {
    MatchConfig config = MatchConfig::editDistance();
    config.minScore = 0.62;
    return config;
}

// Builds a, then count - 2 times x, then b, so words(11) has nine x in the middle. The query ab
// then matches just the first and last initials, and the count sets how thinly they are spread. A
// count below 2 still gives "a b".
std::string words(int count) {
    std::string text = "a";
    for (int i = 1; i < count - 1; ++i)
        text += " x";
    return text + " b";
}

// An empty expected value means that the candidate must be rejected, which is not the same as a
// score of 0.
struct ScoreCase {
    const char* name;
    std::string query;
    std::string candidate;
    std::optional<ScoredMatch> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ScoreCase. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const ScoreCase& c, std::ostream* out) {
    *out << c.name;
}

class EditDistanceScoring : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(EditDistanceScoring, MatchesTheWorkedExamples) {
    const ScoreCase& c = GetParam();
    const Sievemarker matcher(searchConfig());
    ScoringBuffer buffer = matcher.makeBuffer();
    const std::optional<ScoredMatch> result = matcher.score(c.candidate, matcher.prepare(c.query), buffer);
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    // The assertion above has already shown that both sides hold a value or neither does, so
    // reading the expected value inside this branch is sound.
    if (result) {
        // The table gives scores to four to six decimals, hence the coarse tolerance.
        EXPECT_NEAR(result->score, c.expected->score, 1e-4);
        EXPECT_EQ(result->kind, c.expected->kind);
    }
}

// The acronym rows fit 0.55 + 0.4 × query bytes / words: 3 of 3 gives 0.95, 2 of 11 gives
// 0.622727, and 2 of 12 would give 0.6167, below the threshold. The lambda at the end turns the
// row name into the test name, so row names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, EditDistanceScoring,
    ::testing::Values(
        ScoreCase{"empty_query_empty_candidate", "", "", ScoredMatch{1.0, MatchKind::exact}},
        ScoreCase{"empty_query", "", "anything", ScoredMatch{1.0, MatchKind::exact}},
        ScoreCase{"empty_candidate", "hello", "", std::nullopt},
        ScoreCase{"too_short", "hello", "he", std::nullopt},
        ScoreCase{"folded_exact", "Cafe", "CAF\u00C9", ScoredMatch{1.0, MatchKind::exact}},
        ScoreCase{"exact_prefix", "hello", "hello world", ScoredMatch{0.9982, MatchKind::prefix}},
        ScoreCase{"fuzzy_prefix", "helo", "hello", ScoredMatch{0.963667, MatchKind::prefix}},
        ScoreCase{"whole_word_substring", "world", "hello world", ScoredMatch{0.9964, MatchKind::substring}},
        ScoreCase{"acronym_beats_subsequence", "fbb", "foo bar baz", ScoredMatch{0.95, MatchKind::acronym}},
        ScoreCase{"acronym_eleven_words", "ab", words(11), ScoredMatch{0.622727, MatchKind::acronym}},
        ScoreCase{"acronym_twelve_words", "ab", words(12), std::nullopt},
        ScoreCase{"one_byte_exact", "x", "x", ScoredMatch{1.0, MatchKind::exact}},
        ScoreCase{"one_byte_latin1", "e", "\u00C9", ScoredMatch{1.0, MatchKind::exact}},
        ScoreCase{"one_byte_prefix", "a", "abc", ScoredMatch{0.9994, MatchKind::prefix}},
        ScoreCase{"one_byte_boundary", "b", "a b", ScoredMatch{0.9988, MatchKind::substring}},
        ScoreCase{"one_byte_grave_not_folded", "`", "`", std::nullopt},
        ScoreCase{"one_byte_inside_word", "l", "hello", ScoredMatch{0.988, MatchKind::substring}},
        ScoreCase{"one_byte_none", "z", "hello", std::nullopt},
        ScoreCase{"one_byte_skips_greek", "a", "\u03B1", std::nullopt},
        // Only a subsequence: the later word start of a must not hide the match.
        ScoreCase{"subsequence_past_word_start", "ac", "xabc_a", ScoredMatch{0.759667, MatchKind::substring}},
        ScoreCase{"mask_rejects", "xyzw", "abcdefgh", std::nullopt},
        ScoreCase{"typo_full_length", "deplyo", "deploy", ScoredMatch{0.966667, MatchKind::prefix}},
        ScoreCase{"short_fuzzy_prefix_ignored", "hle", "hello", std::nullopt}),
    [](const ::testing::TestParamInfo<ScoreCase>& row) { return std::string(row.param.name); });

// The r lands at byte 72 and the s at byte 74, past what a 64-bit mask can describe, so their word
// starts have to be found from the bytes themselves. Three initials for three words give the full
// acronym score.
TEST(EditDistanceScoring, AcronymLooksPastTheFirst64Bytes) {
    const Sievemarker matcher(searchConfig());
    ScoringBuffer buffer = matcher.makeBuffer();
    std::string candidate = "q";
    candidate += std::string(70, 'z');
    candidate += " r s";
    const std::optional<ScoredMatch> result = matcher.score(candidate, matcher.prepare("qrs"), buffer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, MatchKind::acronym);
    EXPECT_NEAR(result->score, 0.95, 1e-9);
}

// Calls the staged scorer directly, with the buffer's parts passed one by one, and expects the
// same kind as the one-byte prefix row gets through the matcher.
TEST(EditDistanceScoring, EveryStageRunsOneByteQueriesThroughTheGeneralPipeline) {
    const Sievemarker matcher(searchConfig());
    ScoringBuffer b = matcher.makeBuffer();
    const FuzzyQuery query = matcher.prepare("a");
    // std::get throws if the configuration holds another algorithm, so this depends on the matcher
    // being built from the edit-distance configuration.
    const auto& ed = std::get<EditDistanceConfig>(query.config().algorithm);
    const std::optional<ScoredMatch> result =
        scoreEveryEditDistanceStage(utf8Bytes("abc"), query, ed, b.candidateStorage, b.editDistanceState,
                                    b.matchPositions, b.alignmentState, b.wordInitials);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, MatchKind::prefix);
}

TEST(EditDistanceScoring, ScoreRecordsUsageButScoringWithoutRecordingDoesNot) {
    const Sievemarker matcher(searchConfig());
    ScoringBuffer buffer = matcher.makeBuffer();
    const FuzzyQuery query = matcher.prepare("deploy");
    (void)matcher.score("deploy the service", query, buffer);
    // One recorded call leaves its sizes as high-water marks: "deploy the service" is 18 bytes and
    // the query is 6.
    EXPECT_EQ(buffer.callsSinceLastCheck, 1);
    EXPECT_EQ(buffer.highWaterCandidateLength, 18);
    EXPECT_EQ(buffer.highWaterQueryLength, 6);
    (void)scoreWithoutRecording(utf8Bytes("deploy"), query, buffer);
    // The counter stays at 1, so the second scoring used the buffer without being counted as a
    // call.
    EXPECT_EQ(buffer.callsSinceLastCheck, 1);
}

TEST(EditDistance, Distances) {
    // Both lambdas share this state by reference. Queries of different lengths follow one another
    // through it, so a result must not depend on what the previous call left in it.
    EditDistanceState state(1);
    auto prefix = [&](const char* q, const char* c, std::int64_t k) {
        return prefixEditDistance(utf8Bytes(q), utf8Bytes(c), state, k);
    };
    auto substring = [&](const char* q, const char* c, std::int64_t k) {
        return substringEditDistance(utf8Bytes(q), utf8Bytes(c), state, k);
    };
    EXPECT_EQ(prefix("", "abc", 0), 0);
    EXPECT_EQ(prefix("hello", "hello world", 2), 0);
    EXPECT_EQ(prefix("helo", "hello", 1), 1);
    EXPECT_EQ(prefix("hlelo", "hello", 1), 1); // a transposition is one edit
    // Prefix mode is anchored at the first candidate byte, so the exact occurrence at byte 6
    // doesn't help. Being over budget gives no value, not a distance capped at the budget.
    EXPECT_EQ(prefix("world", "hello world", 2), std::nullopt);
    // With no candidate bytes the cost is three deletions, which the budget of 3 just allows.
    EXPECT_EQ(prefix("abc", "", 3), 3);
    // The distance is bounded by the query length even when the budget is not. The extreme budgets
    // also check that arithmetic on the budget does not overflow into a wrong answer.
    EXPECT_EQ(prefix("abc", "xyz", INT64_MAX), 3);
    EXPECT_EQ(prefix("abc", "abc", INT64_MIN), std::nullopt);
    EXPECT_EQ(substring("world", "hello world", 0), 0);
    EXPECT_EQ(substring("wrold", "hello world", 1), 1);
    // The modes differ on empty input: an empty query has prefix distance 0, but substring mode
    // gives no value when either side is empty.
    EXPECT_EQ(substring("", "x", 1), std::nullopt);
    EXPECT_EQ(substring("x", "", 1), std::nullopt);
    EXPECT_EQ(substring("fbb", "foo bar baz", 1), std::nullopt);
}

TEST(EditDistance, NormalizedScore) {
    const EditDistanceConfig& config = EditDistanceConfig::defaults();
    // The edit ratio is 1 / 5 = 0.2. A prefix match divides it by 1.5 and so loses about 0.133,
    // while a substring match loses the full 0.2.
    EXPECT_NEAR(normalizedScore(1, 5, MatchKind::prefix, config), 1 - 0.2 / 1.5, 1e-12);
    EXPECT_NEAR(normalizedScore(1, 5, MatchKind::substring, config), 0.8, 1e-12);
    // Nine edits on two bytes would come out at 1 - 4.5, so the score is held at 0. A query length
    // of zero must give 1 without a division by zero.
    EXPECT_EQ(normalizedScore(9, 2, MatchKind::substring, config), 0.0);
    EXPECT_EQ(normalizedScore(0, 0, MatchKind::prefix, config), 1.0);
}

// The mask describes one particular text, so callers pass the same text here and as the candidate.
std::uint64_t maskOf(std::string_view text) {
    return computeBoundaryMask(utf8Bytes(text));
}

TEST(ScoringBonuses, BonusesOfPositions) {
    const EditDistanceConfig& config = EditDistanceConfig::defaults();
    struct Case {
        const char* candidate;
        std::vector<std::int64_t> positions;
        double bonus;
    };
    // The figures fit 0.1 per word start, 0.05 per adjacent pair and 0.15 for the first match,
    // fading by a tenth per byte of offset. For positions 6 to 10 that is 0.1 + 4 × 0.05 + 0.15 ×
    // 0.4 = 0.36. Gaps cost 0.03 for the first skipped byte and 0.005 for each further one, so {0,
    // 4, 8} gives 0.3 + 0.15 - 2 × 0.04 = 0.37.
    const Case cases[] = {
        {"hello world", {0, 1, 2, 3, 4}, 0.45},
        {"hello world", {6, 7, 8, 9, 10}, 0.36},
        {"foo bar baz", {0, 4, 8}, 0.37},
        {"hello", {0, 1, 2, 4}, 0.32},
        {"hello", {}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(calculateBonuses(c.positions, static_cast<std::int64_t>(c.positions.size()),
                                     utf8Bytes(c.candidate), maskOf(c.candidate), config),
                    c.bonus, 1e-12)
            << c.candidate;
    EditDistanceConfig linear = config;
    // Positions 0 and 4 skip three bytes, which cost 0.01 each under the linear penalty. Only byte
    // 0 starts a word.
    linear.gapPenalty = GapPenalty::linear(0.01);
    const std::vector<std::int64_t> spread{0, 4};
    EXPECT_NEAR(calculateBonuses(spread, 2, utf8Bytes("abcdef"), maskOf("abcdef"), linear), 0.1 - 0.03 + 0.15,
                1e-12);
}

TEST(ScoringBonuses, BoundaryBeyond64UsesTheRule) {
    std::string candidate(70, 'a');
    candidate[65] = ' ';
    // With all bits set, a lookup that wrapped past bit 63 would call position 67 a boundary. The
    // bytes decide instead: 66 follows a space, 67 follows a letter, and 70 is the end of the
    // text. Position 10 is inside a word, yet the mask is believed there.
    const std::uint64_t mask = ~0ULL; // the mask never speaks for positions from 64 on
    EXPECT_TRUE(isBoundaryPosition(66, utf8Bytes(candidate), mask));
    EXPECT_FALSE(isBoundaryPosition(67, utf8Bytes(candidate), mask));
    EXPECT_FALSE(isBoundaryPosition(70, utf8Bytes(candidate), mask));
    EXPECT_TRUE(isBoundaryPosition(10, utf8Bytes(candidate), mask));
}

TEST(ScoringBonuses, GreedyPositions) {
    std::vector<std::int64_t> positions;
    // An a stands at 1 and at 4. The one at 4 starts a word and has a b after it, so it is taken
    // over the leftmost one.
    EXPECT_EQ(findMatchPositions(utf8Bytes("ab"), utf8Bytes("xab ab"), maskOf("xab ab"), positions), 2);
    EXPECT_EQ(positions[0], 4);
    EXPECT_EQ(positions[1], 5);
    const std::string far = "a" + std::string(19, 'x') + "b";
    EXPECT_EQ(findMatchPositions(utf8Bytes("ab"), utf8Bytes(far), maskOf(far), positions), 2);
    EXPECT_EQ(positions[1], 20);
    // A partly matched query counts as 0 positions, not as the number of bytes found so far.
    EXPECT_EQ(findMatchPositions(utf8Bytes("ab"), utf8Bytes("aaa"), maskOf("aaa"), positions), 0);
    EXPECT_EQ(findMatchPositions({}, utf8Bytes("aaa"), 1, positions), 0);
    // The word start at 4 leaves no b after it: the query is still found, at its leftmost positions.
    EXPECT_EQ(findMatchPositions(utf8Bytes("ab"), utf8Bytes("xab_a"), maskOf("xab_a"), positions), 2);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 2);
}

TEST(ScoringBonuses, OptimalAlignment) {
    const EditDistanceConfig& config = EditDistanceConfig::defaults();
    ScoringBuffer buffer(64, 128);
    std::vector<std::int64_t>& positions = buffer.matchPositions;
    const AlignmentResult hello =
        optimalAlignment(utf8Bytes("hello"), utf8Bytes("hello world"), maskOf("hello world"), positions,
                         buffer.alignmentState, config);
    // The same positions are worth 0.45 in the bonus table above, so the alignment and the
    // separate bonus calculation must agree.
    EXPECT_EQ(hello.positionCount, 5);
    EXPECT_NEAR(hello.bonus, 0.45, 1e-12);

    // Word starts beat the earlier letters inside words.
    const AlignmentResult initials =
        optimalAlignment(utf8Bytes("fbbaz"), utf8Bytes("foo bar baz"), maskOf("foo bar baz"), positions,
                         buffer.alignmentState, config);
    EXPECT_EQ(initials.positionCount, 5);
    // Just the first five entries are compared, because the buffer's vector can be longer than the
    // result.
    EXPECT_EQ((std::vector<std::int64_t>(positions.begin(), positions.begin() + 5)),
              (std::vector<std::int64_t>{0, 4, 8, 9, 10}));

    // With gaps, word starts and runs worth nothing, only the first-match bonus is left. It
    // depends on the first position alone, so endings in both copies of abcde tie and the earliest
    // must win: bytes 2 to 6, worth 0.15 × 0.8.
    EditDistanceConfig flat = config;
    flat.gapPenalty = GapPenalty::none();
    flat.wordBoundaryBonus = 0;
    flat.consecutiveBonus = 0;
    const AlignmentResult earliest =
        optimalAlignment(utf8Bytes("abcde"), utf8Bytes("xxabcdeabcde"), maskOf("xxabcdeabcde"), positions,
                         buffer.alignmentState, flat);
    EXPECT_EQ(earliest.positionCount, 5);
    EXPECT_EQ(positions[4], 6);
    EXPECT_NEAR(earliest.bonus, 0.15 * 0.8, 1e-12);

    // All five letters are present but in reverse order, so no alignment exists and the result is
    // zero positions with zero bonus.
    EXPECT_EQ(optimalAlignment(utf8Bytes("abcde"), utf8Bytes("edcba"), maskOf("edcba"), positions,
                               buffer.alignmentState, config),
              (AlignmentResult{0, 0.0}));
}

TEST(ScoringBonuses, LongCandidatesUseGreedyPositionsAndKeepTheTraceback) {
    ScoringBuffer buffer(64, 128);
    // A copy taken before the call. Comparing it afterwards shows that a 600-byte candidate
    // neither resized the traceback nor wrote different values into it.
    const std::vector<std::uint8_t> before = buffer.alignmentState.traceback;
    std::string candidate(600, 'z');
    candidate.replace(300, 6, "deploy");
    const AlignmentResult result =
        optimalAlignment(utf8Bytes("deploy"), utf8Bytes(candidate), maskOf(candidate), buffer.matchPositions,
                         buffer.alignmentState, EditDistanceConfig::defaults());
    EXPECT_EQ(result.positionCount, 6);
    EXPECT_EQ(buffer.matchPositions[0], 300);
    EXPECT_EQ(buffer.alignmentState.traceback, before);
}

TEST(ScoringBonuses, ContiguousSubstring) {
    // An occurrence standing as a whole word beats an earlier one inside a word, so 4 is chosen
    // over 1. In "xab xab" neither occurrence starts a word and the first is taken. An empty query
    // or a candidate that is too short gives -1.
    EXPECT_EQ(findContiguousSubstring(utf8Bytes("ab"), utf8Bytes("xab ab"), 0), 4);
    EXPECT_EQ(findContiguousSubstring(utf8Bytes("ab"), utf8Bytes("xab xab"), 0), 1);
    EXPECT_EQ(findContiguousSubstring(utf8Bytes("ab"), utf8Bytes("a"), 0), -1);
    EXPECT_EQ(findContiguousSubstring(utf8Bytes(""), utf8Bytes("a"), 0), -1);
    EXPECT_EQ(findContiguousSubstring(utf8Bytes("ab"), utf8Bytes("abab"), 0), 0);
    EXPECT_EQ(findContiguousSubstring(utf8Bytes("ab"), utf8Bytes("ab"), 0), 0);
}

} // namespace
