/*
 * Checks which candidate bytes an edit-distance alignment marks, in prefix and in substring mode.
 * A simple reference fills complete distance and step tables and walks them back from the best
 * end. Both forms are first held to the same hand-written examples, and then the reference serves
 * as the oracle for random texts. A last case uses a candidate so long that complete tables would
 * be costly. Since both forms must return identical positions, their tie-breaking rules have to
 * match, not just their distances.
 */
#include "sievemark/EditDistancePositions.h"
#include "sievemark/TextFolding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sievemark {
namespace {

using Positions = std::optional<std::vector<std::int64_t>>;

Positions positionsOf(std::string_view query, std::string_view candidate, std::int64_t maxEdits,
                      bool prefix) {
    return editDistancePositions(utf8Bytes(query), utf8Bytes(candidate), maxEdits, prefix);
}

// Whole tables for every row, traced back from the end: the plain form of the alignment, to check the
// row-window form against.
Positions fullTableReference(std::string_view q, std::string_view c, std::int64_t maxEdits, bool prefix) {
    const std::size_t m = q.size();
    // A prefix longer than the query plus the budget would need more insertions than the budget
    // allows, so those rows cannot matter.
    const std::size_t n = prefix ? std::min(c.size(), m + static_cast<std::size_t>(maxEdits)) : c.size();
    if (m == 0 || n == 0)
        return std::nullopt;
    std::vector<std::vector<std::int64_t>> d(n + 1, std::vector<std::int64_t>(m + 1));
    std::vector<std::vector<int>> t(n + 1, std::vector<int>(m + 1));
    // Before any candidate byte, reaching query column i costs i deletions. Step code 2 means that
    // a query byte is dropped.
    for (std::size_t i = 0; i <= m; ++i) {
        d[0][i] = static_cast<std::int64_t>(i);
        t[0][i] = 2;
    }
    for (std::size_t j = 1; j <= n; ++j) {
        // Prefix mode charges for each candidate byte skipped at the front. Substring mode may
        // start at any row for free, and code 0 ends the walk there.
        d[j][0] = prefix ? static_cast<std::int64_t>(j) : 0;
        t[j][0] = prefix ? 3 : 0;
        for (std::size_t i = 1; i <= m; ++i) {
            std::int64_t best = d[j - 1][i - 1] + (c[j - 1] == q[i - 1] ? 0 : 1);
            // Each later option must be strictly cheaper to replace an earlier one. Ties therefore
            // go to the diagonal step first, then to skipping a candidate byte (3), dropping a
            // query byte (2) and a transposition (4). Changing this order changes the positions
            // even where the distance stays the same.
            int code = 1;
            if (d[j - 1][i] + 1 < best)
                best = d[j - 1][i] + 1, code = 3;
            if (d[j][i - 1] + 1 < best)
                best = d[j][i - 1] + 1, code = 2;
            // A swapped pair costs one edit and jumps back two rows and two columns, hence the
            // lower limits on i and j.
            if (i >= 2 && j >= 2 && c[j - 1] == q[i - 2] && c[j - 2] == q[i - 1] &&
                d[j - 2][i - 2] + 1 < best)
                best = d[j - 2][i - 2] + 1, code = 4;
            d[j][i] = best;
            t[j][i] = code;
        }
    }
    // The less-or-equal comparison moves to the later row on a tie, so "ab" in "ab ab" ends at the
    // second copy. The search starts at row 1 because an end at row 0 would mark nothing.
    std::size_t f = 1;
    for (std::size_t j = 1; j <= n; ++j) {
        if (d[j][m] <= d[f][m])
            f = j;
    }
    if (d[f][m] > maxEdits)
        return std::nullopt;
    std::vector<std::int64_t> out;
    std::size_t i = m;
    // For "teh" in "the" the walk starts at row 3, column 3 with code 4 and records 2 and 1. It
    // lands on row 1, column 1, where code 1 records 0 and uses up the query. Sorting gives {0, 1,
    // 2}.
    for (;;) {
        const int code = t[f][i];
        if (code == 2) {
            if (--i == 0)
                break;
        } else if (code == 1) {
            // The diagonal step records the byte whether it matched or was substituted.
            out.push_back(static_cast<std::int64_t>(f - 1));
            if (--i == 0 || --f == 0)
                break;
        } else if (code == 3) {
            if (f <= 1)
                break;
            --f;
        } else if (code == 4) {
            out.push_back(static_cast<std::int64_t>(f - 1));
            out.push_back(static_cast<std::int64_t>(f - 2));
            // The pair just recorded used up the last query bytes or the first candidate bytes,
            // and stopping here keeps the unsigned indices from reaching zero.
            if (i < 3 || f < 3)
                break;
            i -= 2;
            f -= 2;
        } else {
            break;
        }
    }
    // If no candidate byte was placed there is nothing to mark, and this counts as no result.
    if (out.empty())
        return std::nullopt;
    std::sort(out.begin(), out.end());
    return out;
}

struct EditDistancePositionCase {
    const char* name;
    std::string_view query;
    std::string_view candidate;
    std::int64_t maxEdits;
    bool prefix;
    Positions expected;
};

TEST(EditDistancePositions, Examples) {
    // In the "helo" row one l of "hello" is an insertion, so byte 2 is left out. For "bc" in
    // "abc", prefix mode pays one edit for the a and then marks 1 and 2. In the last row the x
    // stands in for b and a is dropped, two edits in total.
    const EditDistancePositionCase cases[] = {
        {"transposition and a match", "teh", "the", 1, false, std::vector<std::int64_t>{0, 1, 2}},
        {"prefix uses query length + budget bytes", "conf", "config", 1, true,
         std::vector<std::int64_t>{0, 1, 2, 3}},
        {"equal distances: the later end wins", "ab", "ab ab", 0, false, std::vector<std::int64_t>{3, 4}},
        {"substitution is included, later end", "abc", "abx abx", 1, false,
         std::vector<std::int64_t>{4, 5, 6}},
        {"prefix with an inserted byte", "helo", "hello", 1, true, std::vector<std::int64_t>{0, 1, 3, 4}},
        {"over the budget", "abc", "xyz", 2, false, std::nullopt},
        {"empty query", "", "abc", 1, false, std::nullopt},
        {"empty candidate", "abc", "", 1, false, std::nullopt},
        {"negative budget", "abc", "abc", -1, false, std::nullopt},
        {"prefix mode never starts later", "bc", "abc", 1, true, std::vector<std::int64_t>{1, 2}},
        {"a substituted byte is placed", "ab", "x", 2, false, std::vector<std::int64_t>{0}},
    };
    for (const EditDistancePositionCase& c : cases) {
        EXPECT_EQ(positionsOf(c.query, c.candidate, c.maxEdits, c.prefix), c.expected) << c.name;
        // Holding the reference to the same answers guards the random comparison below against an
        // oracle that is itself wrong.
        EXPECT_EQ(fullTableReference(c.query, c.candidate, c.maxEdits, c.prefix), c.expected) << c.name;
    }
}

// The traceback keeps only the rows an alignment of the found distance can reach; over random texts it
// gives exactly what whole tables give.
TEST(EditDistancePositions, AgreesWithWholeTablesOverSmallAlphabet) {
    std::mt19937 random(7);
    const auto text = [&](std::size_t maxLength) {
        std::string s(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), 'a');
        for (char& ch : s)
            ch = "abc"[std::uniform_int_distribution<int>(0, 2)(random)];
        return s;
    };
    for (int round = 0; round < 4000; ++round) {
        // Either text may come out empty, so the early exits are compared too. Three letters and
        // short queries make ties and swaps frequent.
        const std::string query = text(6);
        const std::string candidate = text(40);
        const auto maxEdits = std::uniform_int_distribution<std::int64_t>(0, 4)(random);
        const bool prefix = round % 2 == 0;
        const Positions got = positionsOf(query, candidate, maxEdits, prefix);
        ASSERT_EQ(got, fullTableReference(query, candidate, maxEdits, prefix))
            << "query " << query << " candidate " << candidate << " max " << maxEdits << " prefix " << prefix;
        if (got) {
            ASSERT_TRUE(std::is_sorted(got->begin(), got->end()));
            // After the sorted check, no equal neighbours means that no candidate byte is marked
            // twice.
            ASSERT_TRUE(std::adjacent_find(got->begin(), got->end()) == got->end());
            ASSERT_LT(got->back(), static_cast<std::int64_t>(candidate.size()));
        }
    }
}

// A near miss at the end of a 4 MiB candidate is found without tables that grow with the candidate.
TEST(EditDistancePositions, LongCandidateTracesOnlyTheRowsNearTheEnd) {
    std::string candidate(std::size_t{4} << 20, 'x');
    // The near miss has one z too many and is followed by two more x. Seven of its eight bytes are
    // marked, ending at the b, and the test leaves open which z is skipped.
    candidate.replace(candidate.size() - 10, 8, "fuzzzyab");
    const Positions got = positionsOf("fuzzyab", candidate, 1, false);
    ASSERT_TRUE(got);
    const auto start = static_cast<std::int64_t>(candidate.size() - 10);
    EXPECT_EQ(got->size(), 7u);
    EXPECT_GE(got->front(), start);
    EXPECT_EQ(got->back(), start + 7);
}

} // namespace
} // namespace sievemark
