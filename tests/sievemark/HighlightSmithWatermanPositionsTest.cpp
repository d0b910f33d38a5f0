/*
 * Checks the positions chosen by the Smith-Waterman alignment, given one bonus value per candidate
 * byte. Hand-written cases fix how ties, bonuses and gaps steer the choice. Random cases then
 * repeat each alignment with different limits on the traceback storage and demand the same answer
 * as with the default limit. The last case uses a candidate of a mebibyte, where the best end lies
 * far from both the start and the end of the text.
 */
#include "sievemark/SmithWatermanPositions.h"
#include "sievemark/TextFolding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sievemark {
namespace {

using Positions = std::optional<std::vector<std::int64_t>>;

struct SmithWatermanPositionCase {
    const char* name;
    std::string_view query;
    std::string_view candidate;
    // One entry for each candidate byte, in the same order, so its length has to equal the
    // candidate's.
    std::vector<std::int32_t> bonus;
    SmithWatermanConfig config;
    Positions expected;
};

SmithWatermanConfig negativeGapStart() {
    SmithWatermanConfig config;
    config.penaltyGapStart = -5; // a gap then scores above the match that opened it
    return config;
}

TEST(SmithWatermanPositions, Examples) {
    const SmithWatermanConfig defaults;
    // In the equal-ends row both a score alike and the first is kept. Two rows make the later byte
    // win through its bonus alone: 10 against 8 for "xa a", and 5 against 0 for "abb". Where the
    // gap scores above the match, the path must still end on the matched b at byte 1 and not on
    // the x.
    const SmithWatermanPositionCase cases[] = {
        {"a run after a space", "ab", "x ab", {10, 10, 10, 0}, defaults, std::vector<std::int64_t>{2, 3}},
        {"across a one-byte gap", "ab", "a b", {10, 10, 10}, defaults, std::vector<std::int64_t>{0, 2}},
        {"equal ends: the first row wins", "a", "a a", {10, 10, 10}, defaults, std::vector<std::int64_t>{0}},
        {"a higher bonus later wins", "a", "xa a", {10, 8, 10, 10}, defaults, std::vector<std::int64_t>{3}},
        {"the higher bonus of two", "b", "abb", {10, 0, 5}, defaults, std::vector<std::int64_t>{2}},
        {"best end from the gap score",
         "ab",
         "abx",
         {10, 0, 0},
         negativeGapStart(),
         std::vector<std::int64_t>{0, 1}},
        {"no alignment", "ab", "xy", {10, 0}, defaults, std::nullopt},
        {"query byte order matters", "ba", "ab", {10, 0}, defaults, std::nullopt},
        {"empty query", "", "ab", {10, 0}, defaults, std::nullopt},
        {"empty candidate", "ab", "", {}, defaults, std::nullopt},
    };
    for (const SmithWatermanPositionCase& c : cases)
        EXPECT_EQ(smithWatermanPositions(utf8Bytes(c.query), utf8Bytes(c.candidate), c.bonus, c.config),
                  c.expected)
            << c.name;
}

// However few rows of step codes are held at once, the traceback is the same.
TEST(SmithWatermanPositions, WindowOfHeldRowsNeverChangesTheResult) {
    std::mt19937 random(11);
    const auto text = [&](std::size_t minLength, std::size_t maxLength) {
        std::string s(std::uniform_int_distribution<std::size_t>(minLength, maxLength)(random), 'a');
        for (char& ch : s)
            ch = "ab_ "[std::uniform_int_distribution<int>(0, 3)(random)];
        return s;
    };
    SmithWatermanConfig config;
    for (int round = 0; round < 3000; ++round) {
        const std::string query = text(1, 5);
        const std::string candidate = text(1, 60);
        std::vector<std::int32_t> bonus(candidate.size());
        // The bonuses are unrelated to the text, so the best path is often not the one that word
        // starts would suggest.
        for (auto& b : bonus)
            b = std::uniform_int_distribution<std::int32_t>(0, 10)(random);
        config.penaltyGapExtend = round % 3; // 0: gaps never close
        const Positions whole = smithWatermanPositions(utf8Bytes(query), utf8Bytes(candidate), bonus, config);
        // The limits run from a single code to seven times the query length, which forces the walk
        // to cross from one held window into another at many different points.
        for (const std::size_t limit : {std::size_t{1}, query.size() * 2, query.size() * 7}) {
            ASSERT_EQ(smithWatermanPositions(utf8Bytes(query), utf8Bytes(candidate), bonus, config, limit),
                      whole)
                << "query '" << query << "' candidate '" << candidate << "' limit " << limit;
        }
        if (whole) {
            // Unlike an edit-distance alignment, this one has no substitutions: there is one
            // position per query byte, it holds that very byte, and the positions strictly rise.
            ASSERT_EQ(whole->size(), query.size());
            for (std::size_t i = 0; i < query.size(); ++i) {
                ASSERT_EQ(candidate[static_cast<std::size_t>((*whole)[i])], query[i]);
                if (i > 0) {
                    ASSERT_LT((*whole)[i - 1], (*whole)[i]);
                }
            }
        }
    }
}

// A 1 MiB candidate with a 50-byte query would need four tables of 50 million cells; the traceback holds a
// bounded window of one-byte step codes instead.
TEST(SmithWatermanPositions, LongCandidateIsTracedWithinBoundedMemory) {
    // Fifty bytes that run through the alphabet once and start again, so the letters a to x occur
    // twice.
    std::string query;
    for (int i = 0; query.size() < 50; ++i)
        query += static_cast<char>('a' + i % 26);
    std::string candidate(std::size_t{1} << 20, '.');
    // The planted copy is followed by 150 dots, so the walk has to begin at the best row and not
    // at the last one. Dots never occur in the query and the bonus is the same everywhere, so the
    // planted run is the only possible alignment.
    const std::size_t start = candidate.size() - 200;
    candidate.replace(start, query.size(), query);
    std::vector<std::int32_t> bonus(candidate.size(), 8);
    const Positions got =
        smithWatermanPositions(utf8Bytes(query), utf8Bytes(candidate), bonus, SmithWatermanConfig{});
    ASSERT_TRUE(got);
    for (std::size_t i = 0; i < query.size(); ++i)
        EXPECT_EQ((*got)[i], static_cast<std::int64_t>(start + i)) << i;
}

} // namespace
} // namespace sievemark
