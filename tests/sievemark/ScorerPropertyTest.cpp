// Exhaustive-style checks over a small alphabet: the cheap paths agree with the full ones, and whatever the
// prefilters let through or hold back, a true match is never lost.
#include "sievemark/EditDistance.h"
#include "sievemark/Prefilters.h"
#include "sievemark/ScoringBonuses.h"
#include "sievemark/Sievemarker.h"
#include "sievemark/SievemarkerStages_p.h"
#include "sievemark/SmithWaterman.h"
#include "sievemark/Trigrams.h"
#include "sievemark/WordBoundary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace sievemark;

namespace {

// Letters that fold together, a word separator, camel case and a two-byte letter.
const std::vector<std::string> alphabet{"a", "b", "A", "c", " ", "_", "\u00E9", "e", "B"};

// Both ends of the length range are included, so empty texts turn up as well. The count is in
// pieces and not bytes, since the accented letter takes two. The generator is passed by reference
// and moves on with each call, so an extra draw anywhere changes all the texts after it.
std::string randomText(std::mt19937& random, std::size_t maxPieces,
                       const std::vector<std::string>& pieces = alphabet) {
    std::uniform_int_distribution<std::size_t> length(0, maxPieces);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n)
        text += pieces[piece(random)];
    return text;
}

// The output starts at the size of the input and is then cut to the length that lowercaseUTF8
// returns. This relies on folding never needing more bytes than the text had.
std::vector<std::uint8_t> foldedBytes(std::string_view text) {
    std::vector<std::uint8_t> out(text.size());
    out.resize(lowercaseUTF8(utf8Bytes(text), out, {}, false));
    return out;
}

// Takes the earliest candidate byte that fits each query byte, which leaves the longest rest for
// the others, so one pass is enough. For "ab" in "acb" the index goes 1, 1, 2 and the answer is
// true. An empty query is a subsequence of anything, so callers that need a real match test for
// that themselves.
bool isSubsequence(const std::vector<std::uint8_t>& query, const std::vector<std::uint8_t>& candidate) {
    std::size_t at = 0;
    for (std::uint8_t byte : candidate)
        if (at < query.size() && query[at] == byte)
            ++at;
    return at == query.size();
}

// The bonus falls in a straight line with the position of the first match. With a range of 10,
// position 0 earns all of it, position 5 earns 1 - 5/10 = half, and position 10 nothing. A range
// of zero never reaches the division, because no position is below it.
double firstMatchTerm(std::int64_t first, const EditDistanceConfig& config) {
    if (first < config.firstMatchBonusRange)
        return config.firstMatchBonus *
               (1.0 - static_cast<double>(first) / static_cast<double>(config.firstMatchBonusRange));
    return 0;
}

// Tests that loop over several configurations run a half or a quarter of this for each one.
constexpr int iterations = 40000;

// Recomputes by direct means whether a candidate ought to match, then demands that score() found
// something. The check is one-sided: a result without such a reason is allowed, but a reason
// without a result is a failure.
TEST(ScorerProperties, PrefiltersNeverLoseATrueMatch) {
    std::mt19937 random(7);
    MatchConfig permissive = MatchConfig::editDistance();
    permissive.minScore = -1e9; // every stage that finds anything reports it
    const Sievemarker matcher(permissive);
    // One buffer serves all iterations, so contents left over from an earlier pair would show up
    // as wrong answers. The direct distance checks use their own rows and leave this buffer alone.
    ScoringBuffer buffer = matcher.makeBuffer();
    EditDistanceState rows(8);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const std::string queryText = randomText(random, 7);
        const std::string candidate = randomText(random, 12);
        const FuzzyQuery query = matcher.prepare(queryText);
        const std::vector<std::uint8_t>& q = query.lowercased();
        const std::vector<std::uint8_t> c = foldedBytes(candidate);
        const std::optional<ScoredMatch> result = matcher.score(candidate, query, buffer);
        SCOPED_TRACE("query '" + queryText + "' candidate '" + candidate + "'");

        // Single-byte queries are left out, and so are empty candidates. From four bytes on, a
        // widely scattered subsequence may share too few trigrams with the candidate and be turned
        // away by design, so the promise covers only candidates that pass that filter.
        if (q.size() >= 2 && !c.empty() && isSubsequence(q, c) &&
            (q.size() < 4 || passesTrigramFilter(c, query.trigrams(), query.effectiveMaxEditDistance()))) {
            EXPECT_TRUE(result) << "subsequence lost";
        }
        if (q.size() > 3 && !c.empty()) {
            const std::int64_t k = query.effectiveMaxEditDistance();
            // Both functions return nothing when the distance exceeds k, so having a value means
            // that the query is within its own budget. No filter is consulted as an excuse here: a
            // match within budget has to get through all of them.
            const bool nearPrefix = prefixEditDistance(q, c, rows, k).has_value();
            const bool nearSubstring = substringEditDistance(q, c, rows, k).has_value();
            if (nearPrefix || nearSubstring) {
                EXPECT_TRUE(result) << "edit-distance match lost";
            }
        }
        // The trigram fast path counts exactly what the definition counts.
        if (q.size() >= 4 && result) {
            // The opposite direction: whatever was reported must also pass both filters when they
            // are worked out afresh from the folded bytes.
            EXPECT_TRUE(passesTrigramFilter(c, query.trigrams(), query.effectiveMaxEditDistance()));
            EXPECT_TRUE(
                passesCharBitmask(query.charBitmask(), computeCharBitmask(c), query.bitmaskTolerance()));
        }
    }
}

// The common-subsequence bound that score() applies before the stages turns away only candidates that no
// stage would accept, whatever the configuration.
TEST(ScorerProperties, TheSubsequenceBoundNeverChangesAScore) {
    // Every other iteration draws from this pool, so that pure ASCII pairs come up as often as
    // pairs that may hold a two-byte letter.
    const std::vector<std::string> asciiOnly{"a", "b", "A", "c", " ", "_", "`", "'", "B", "e"};
    MatchConfig permissive = MatchConfig::editDistance();
    permissive.minScore = -1e9;
    // Starts from the defaults and so keeps their minimum score, unlike the variants below, which
    // copy the permissive configuration and report whatever a stage finds.
    MatchConfig withoutSubsequences = MatchConfig::editDistance();
    std::get<EditDistanceConfig>(withoutSubsequences.algorithm).isSubsequenceMatchingEnabled = false;
    MatchConfig exactOnly = permissive;
    std::get<EditDistanceConfig>(exactOnly.algorithm).maxEditDistance = 0;
    MatchConfig negativeBudget = permissive;
    // Long queries have a limit of their own, so both are set to make the budget negative whatever
    // the length.
    std::get<EditDistanceConfig>(negativeBudget.algorithm).maxEditDistance = -1;
    std::get<EditDistanceConfig>(negativeBudget.algorithm).longQueryMaxEditDistance = -1;
    MatchConfig generous = permissive;
    std::get<EditDistanceConfig>(generous.algorithm).maxEditDistance = 10;
    struct Case {
        const char* name;
        MatchConfig config;
    };
    const Case cases[] = {
        {"defaults", MatchConfig::editDistance()},
        {"boundary tuned", MatchConfig::boundaryTuned()},
        {"every stage reports", permissive},
        {"no subsequences", withoutSubsequences},
        {"no edits", exactOnly},
        {"negative budget", negativeBudget},
        {"generous budget", generous},
    };
    std::mt19937 random(19);
    for (const Case& test : cases) {
        const Sievemarker matcher(test.config);
        // Each side works in its own buffer, so neither can pick up or disturb what the other left
        // behind.
        ScoringBuffer buffer = matcher.makeBuffer();
        ScoringBuffer full = matcher.makeBuffer();
        for (int iteration = 0; iteration < iterations / 4; ++iteration) {
            const bool ascii = iteration % 2 == 0;
            const std::string queryText =
                ascii ? randomText(random, 7, asciiOnly) : randomText(random, 7, alphabet);
            // Every sixteenth candidate may reach 80 bytes, more than the 64 positions a boundary
            // mask has bits for. Multiples of 16 are even, so these long candidates are always
            // ASCII.
            const std::size_t pieces = iteration % 16 == 0 ? 80 : 14;
            const std::string candidate =
                ascii ? randomText(random, pieces, asciiOnly) : randomText(random, pieces, alphabet);
            const FuzzyQuery query = matcher.prepare(queryText);
            if (query.lowercased().size() == 1)
                continue; // the dispatch takes its own path for one byte
            // The settings are read from the query and not from the test case, so the direct call
            // works with what prepare() stored.
            const auto& ed = std::get<EditDistanceConfig>(query.config().algorithm);
            const std::optional<ScoredMatch> bounded = matcher.score(candidate, query, buffer);
            const std::optional<ScoredMatch> unbounded = scoreEveryEditDistanceStage(
                utf8Bytes(candidate), query, ed, full.candidateStorage, full.editDistanceState,
                full.matchPositions, full.alignmentState, full.wordInitials);
            // Has to come first: once both sides agree on having a value, testing one of them is
            // enough to read both. An ASSERT also ends the test at the first mismatch, which keeps
            // the output to one pair.
            ASSERT_EQ(bounded.has_value(), unbounded.has_value())
                << test.name << ": query '" << queryText << "' candidate '" << candidate << "'";
            if (bounded) {
                // Compared for exact equality, without a tolerance, because the bound may only
                // decide whether the stages run and must not touch the arithmetic.
                ASSERT_EQ(bounded->score, unbounded->score)
                    << test.name << ": '" << queryText << "' '" << candidate << "'";
                ASSERT_EQ(bounded->kind, unbounded->kind)
                    << test.name << ": '" << queryText << "' '" << candidate << "'";
            }
        }
    }
}

// Likewise for local alignment: turning away a candidate that lacks a piece in order never changes an answer.
TEST(ScorerProperties, TheSmithWatermanBoundNeverChangesAScore) {
    const std::vector<std::string> asciiOnly{"a", "b", "A", "c", " ", "_", "/", "'", "B", "e"};
    auto withFloor = [](double minScore) {
        MatchConfig config = MatchConfig::smithWaterman();
        config.minScore = minScore;
        return config;
    };
    // A low floor lets the smallest alignment scores through, where a bound that ignored the gap rewards
    // would show.
    auto withGaps = [](std::int64_t start, std::int64_t extend) {
        // A negative penalty works as a reward, so a longer gap can raise the score. The floor
        // below zero keeps weak alignments from being dropped before they can be compared.
        MatchConfig config = MatchConfig::smithWaterman();
        config.minScore = -0.5;
        std::get<SmithWatermanConfig>(config.algorithm).penaltyGapStart = start;
        std::get<SmithWatermanConfig>(config.algorithm).penaltyGapExtend = extend;
        return config;
    };
    MatchConfig unsplit = MatchConfig::smithWaterman();
    std::get<SmithWatermanConfig>(unsplit.algorithm).splitSpaces = false;
    struct Case {
        const char* name;
        MatchConfig config;
    };
    // The floors -1.0 and -0.999 lie on and just above the same value, so a comparison there that
    // is strict where it should not be, or the reverse, changes one of the two cases.
    const Case cases[] = {
        {"defaults", MatchConfig::smithWaterman()},
        {"every score reports", withFloor(-1e9)},
        {"floor at -1", withFloor(-1.0)},
        {"floor just above -1", withFloor(-0.999)},
        {"free gaps", withGaps(0, 0)},
        {"rewarded gaps", withGaps(-3, -1)},
        {"rewarded gap start", withGaps(-2, 1)},
        {"unsplit spaces", unsplit},
    };
    std::mt19937 random(29);
    for (const Case& test : cases) {
        const Sievemarker matcher(test.config);
        // As in the test above, separate buffers keep the two runs independent.
        ScoringBuffer bounded = matcher.makeBuffer();
        ScoringBuffer full = matcher.makeBuffer();
        for (int iteration = 0; iteration < iterations / 4; ++iteration) {
            const bool ascii = iteration % 2 == 0;
            const std::string queryText =
                ascii ? randomText(random, 7, asciiOnly) : randomText(random, 7, alphabet);
            const std::string candidate = ascii ? randomText(random, iteration % 16 == 0 ? 80 : 14, asciiOnly)
                                                : randomText(random, 14, alphabet);
            const FuzzyQuery query = matcher.prepare(queryText);
            const auto& sw = std::get<SmithWatermanConfig>(query.config().algorithm);
            // The two calls differ only in their buffers and the last argument, which switches the
            // early rejection on or off. Any difference in the answers must therefore come from
            // the rejection.
            const std::optional<ScoredMatch> a =
                scoreSmithWatermanImpl(utf8Bytes(candidate), query, sw, bounded.candidateStorage,
                                       bounded.smithWatermanState, bounded.wordInitials, true);
            const std::optional<ScoredMatch> b =
                scoreSmithWatermanImpl(utf8Bytes(candidate), query, sw, full.candidateStorage,
                                       full.smithWatermanState, full.wordInitials, false);
            const std::string trace =
                std::string(test.name) + ": query '" + queryText + "' candidate '" + candidate + "'";
            ASSERT_EQ(a.has_value(), b.has_value()) << trace;
            if (a) {
                ASSERT_EQ(a->score, b->score) << trace;
                ASSERT_EQ(a->kind, b->kind) << trace;
            }
        }
    }
}

TEST(ScorerProperties, ScoresStayInRangeForEveryConfiguration) {
    std::mt19937 random(11);
    // The configurations are temporaries, but the list they belong to lives as long as the loop,
    // so the reference stays valid.
    for (const MatchConfig& config :
         {MatchConfig::editDistance(), MatchConfig::boundaryTuned(), MatchConfig::smithWaterman()}) {
        const Sievemarker matcher(config);
        ScoringBuffer buffer = matcher.makeBuffer();
        for (int iteration = 0; iteration < iterations / 2; ++iteration) {
            const std::string queryText = randomText(random, 6);
            const std::string candidate = randomText(random, 14);
            const FuzzyQuery query = matcher.prepare(queryText);
            const std::optional<ScoredMatch> result = matcher.score(candidate, query, buffer);
            // Finding nothing is a legitimate outcome; only reported scores are checked.
            if (!result)
                continue;
            SCOPED_TRACE("query '" + queryText + "' candidate '" + candidate + "'");
            { EXPECT_GE(result->score, config.minScore); }
            EXPECT_LE(result->score, 1.0);
            // No algorithm matches a candidate that lacks more query characters than the tolerance allows.
            const std::uint64_t candidateMask = computeCharBitmask(foldedBytes(candidate));
            // With a tolerance of 1, the query "abcd" may match a candidate that lacks d, but not
            // one that lacks both c and d. One-byte queries are exempt from this check.
            EXPECT_TRUE(passesCharBitmask(query.charBitmask(), candidateMask, query.bitmaskTolerance()) ||
                        query.lowercased().size() == 1);
            // For queries of two bytes or more, the exact kind promises that the whole candidate
            // equals the query after folding, not merely that it contains it. Empty and one-byte
            // queries are not held to that.
            if (result->kind == MatchKind::exact && !query.lowercased().empty() &&
                query.lowercased().size() != 1) {
                EXPECT_EQ(foldedBytes(candidate), query.lowercased());
            }
        }
    }
}

// Runs the greedy search and the optimal alignment on the same input and holds both to the same
// rules for positions.
TEST(ScorerProperties, PositionsAreInRangeIncreasingAndOnTheQueryBytes) {
    std::mt19937 random(13);
    const EditDistanceConfig& config = EditDistanceConfig::defaults();
    ScoringBuffer buffer(64, 128);
    std::vector<std::int64_t> greedy;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const std::vector<std::uint8_t> q = foldedBytes(randomText(random, 6));
        const std::vector<std::uint8_t> c = foldedBytes(randomText(random, 14));
        const std::uint64_t mask = computeBoundaryMask(c);
        const std::int64_t greedyCount = findMatchPositions(q, c, mask, greedy);
        const AlignmentResult aligned =
            optimalAlignment(q, c, mask, buffer.matchPositions, buffer.alignmentState, config);
        // Empty input is ruled out separately because isSubsequence accepts an empty query,
        // whereas both searches report zero positions for it.
        const bool subsequence = !q.empty() && !c.empty() && isSubsequence(q, c);
        // The count is all or nothing: either every query byte has a position or the result is 0,
        // never a partial match.
        ASSERT_EQ(greedyCount, subsequence ? static_cast<std::int64_t>(q.size()) : 0);
        ASSERT_EQ(aligned.positionCount, greedyCount);
        if (!subsequence)
            continue;
        // The vectors are reused between iterations, so only the first q.size() entries are read
        // as the current answer.
        for (const std::vector<std::int64_t>* positions : {&greedy, &buffer.matchPositions}) {
            for (std::size_t i = 0; i < q.size(); ++i) {
                const std::int64_t p = (*positions)[i];
                ASSERT_GE(p, 0);
                ASSERT_LT(p, static_cast<std::int64_t>(c.size()));
                // Positions index the folded bytes, which may be fewer than those of the original
                // text.
                ASSERT_EQ(c[static_cast<std::size_t>(p)], q[i]);
                if (i > 0) {
                    // Strictly increasing, so no candidate byte serves two query bytes.
                    ASSERT_GT(p, (*positions)[i - 1]);
                }
            }
        }
        // The alignment's path total is the best there is: at least the greedy path's.
        const double greedyTotal =
            calculateBonuses(greedy, greedyCount, c, mask, config) - firstMatchTerm(greedy[0], config);
        const double alignedTotal = aligned.bonus - firstMatchTerm(buffer.matchPositions[0], config);
        // The small slack absorbs rounding, as the two totals may add the same terms in a
        // different order.
        EXPECT_GE(alignedTotal, greedyTotal - 1e-9);
    }
}

// The quicker alignment fill against the one that tests every cell, for parameters up to the safe magnitude:
// the same positions and the same bonus to the last bit.
TEST(ScorerProperties, AlignmentFillsAgree) {
    // The first two values form the gap penalty, the other two the bonuses. Negative values turn a
    // penalty into a reward and a bonus into a penalty.
    auto withParameters = [](double open, double extend, double consecutive, double boundary) {
        EditDistanceConfig config = EditDistanceConfig::defaults();
        config.gapPenalty = GapPenalty::affine(open, extend);
        config.consecutiveBonus = consecutive;
        config.wordBoundaryBonus = boundary;
        return config;
    };
    const double safe = alignmentSafeMagnitude;
    EditDistanceConfig linear = EditDistanceConfig::defaults();
    linear.gapPenalty = GapPenalty::linear(0.02);
    EditDistanceConfig none = EditDistanceConfig::defaults();
    none.gapPenalty = GapPenalty::none();
    struct Case {
        const char* name;
        EditDistanceConfig config;
    };
    // The cases vary the sign and size of the parameters, since a shortcut that skips cells could
    // rest on penalties being positive. The last one uses the largest allowed magnitude with
    // alternating signs.
    const Case cases[] = {
        {"defaults", EditDistanceConfig::defaults()},
        {"boundary tuned", EditDistanceConfig::boundaryTuned()},
        {"linear gaps", linear},
        {"no gap penalty", none},
        {"rewarded gaps", withParameters(-0.03, -0.2, 0.05, 0.1)},
        {"penalised runs", withParameters(0.03, 0.005, -0.3, -0.1)},
        {"all zero", withParameters(0, 0, 0, 0)},
        {"at the safe magnitude", withParameters(safe, -safe, safe, -safe)},
    };
    std::mt19937 random(23);
    ScoringBuffer quick(64, 128);
    ScoringBuffer checked(64, 128);
    for (const Case& test : cases) {
        for (int iteration = 0; iteration < iterations / 4; ++iteration) {
            const std::vector<std::uint8_t> q = foldedBytes(randomText(random, 7));
            const std::vector<std::uint8_t> c = foldedBytes(randomText(random, iteration % 8 == 0 ? 60 : 16));
            const std::uint64_t mask = computeBoundaryMask(c);
            // The final argument picks the fill: false takes the quicker one, true the one that
            // tests every cell.
            const AlignmentResult a =
                optimalAlignment(q, c, mask, quick.matchPositions, quick.alignmentState, test.config, false);
            const AlignmentResult b = optimalAlignment(q, c, mask, checked.matchPositions,
                                                       checked.alignmentState, test.config, true);
            const std::string trace = std::string(test.name) + ": query '" + std::string(q.begin(), q.end()) +
                                      "' candidate '" + std::string(c.begin(), c.end()) + "'";
            ASSERT_EQ(a.positionCount, b.positionCount) << trace;
            ASSERT_EQ(a.bonus, b.bonus) << trace;
            // Only positionCount entries belong to this result; later ones may be left over. The
            // loop must run before the call below, which leaves the last argument out and writes
            // into the same quick buffer.
            for (std::size_t i = 0; i < static_cast<std::size_t>(a.positionCount); ++i)
                ASSERT_EQ(quick.matchPositions[i], checked.matchPositions[i]) << trace;
            // The dispatch takes the quicker fill for these parameters.
            ASSERT_EQ(optimalAlignment(q, c, mask, quick.matchPositions, quick.alignmentState, test.config),
                      b)
                << trace;
        }
    }
}

TEST(ScorerProperties, FastMasksAgreeWithTheFoldedDefinition) {
    std::mt19937 random(17);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Every third text ends in a Cyrillic capital, a curly quote and a no-break space, so that
        // two- and three-byte sequences outside the small alphabet are covered too.
        const std::string text = randomText(random, 10) + (iteration % 3 == 0 ? "\u0416\u201C\u00A0" : "");
        const std::vector<std::uint8_t> folded = foldedBytes(text);
        // This mask is computed from the unfolded text in one go, yet it must equal the one taken
        // from the folded bytes.
        const CharBitmaskCheck check = computeCharBitmaskWithASCIICheck(utf8Bytes(text));
        ASSERT_EQ(check.mask, computeCharBitmask(folded)) << text;
        // A text compared with its own trigrams shares every window that has no space in it.
        // Repeats count each time: "aaaa" has one distinct trigram but two windows, so the
        // expected count is 2.
        ASSERT_EQ(countSharedTrigrams(folded, computeTrigrams(folded)),
                  static_cast<std::int64_t>(folded.size() < 3 ? 0 : [&] {
                      std::int64_t windows = 0;
                      // Written as i + 2 < size because size - 2 would wrap around to a huge
                      // unsigned number for very short texts.
                      for (std::size_t i = 0; i + 2 < folded.size(); ++i)
                          windows += folded[i] != ' ' && folded[i + 1] != ' ' && folded[i + 2] != ' ';
                      return windows;
                  }()));
        // Computed from the original bytes, but its bits stand for folded positions. The two
        // differ as soon as a two-byte letter folds to one byte.
        const std::uint64_t compressed = computeBoundaryMaskCompressed(utf8Bytes(text), check.isASCII);
        // Every word start lies on a folded position.
        if (folded.size() < 64) {
            // Shifting a 64-bit value by 64 or more is undefined, hence the guard. With three
            // folded bytes, bits 0 to 2 may be set and anything above them fails the check.
            ASSERT_EQ(compressed >> folded.size(), 0u) << text;
        }
    }
}

TEST(ScorerProperties, LongCandidatesAndWarmBuffers) {
    const Sievemarker matcher(MatchConfig::editDistance());
    const Sievemarker sw(MatchConfig::smithWaterman());
    ScoringBuffer buffer = matcher.makeBuffer();
    // Builds 715 copies of "Deploy_" and 4285 of the short piece, 17860 bytes in all, far beyond
    // the 128 bytes the candidate storage starts with.
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += i % 7 == 0 ? "Deploy_" : "x\u00E9";
    // The queries range from a single byte to a long run and all go through one buffer, which the
    // two algorithms use in turn. Each call must therefore cope with the sizes and contents that
    // the previous one left.
    for (const char* query : {"deploy", "dx", "d", "deploy x", "xxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
        const std::optional<ScoredMatch> a = matcher.score(longText, matcher.prepare(query), buffer);
        const std::optional<ScoredMatch> b = sw.score(longText, sw.prepare(query), buffer);
        for (const auto& r : {a, b})
            if (r) {
                EXPECT_GE(r->score, 0.3) << query;
                EXPECT_LE(r->score, 1.0) << query;
            }
    }
    // The traceback never grows beyond the 512-byte candidate limit.
    EXPECT_LE(buffer.alignmentState.traceback.size(), 64u * 512u);
}

} // namespace
