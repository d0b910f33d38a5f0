// The bit-parallel subsequence tests against the textbook table and a plain scan, over small alphabets.
#include "sievemark/Subsequences.h"

#include "RandomBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace sievemark;

namespace {

using sievemark::randomtext::randomBytes;
using sievemark::randomtext::text;

// Bit i of a byte's mask is set where the query holds that byte at i: for aba, a has bits 0 and 2
// and b has bit 1. The query may have at most 64 bytes, because a shift by 64 or more is
// undefined.
std::array<std::uint64_t, 256> masksOf(const std::vector<std::uint8_t>& query) {
    std::array<std::uint64_t, 256> masks{};
    for (std::size_t i = 0; i < query.size(); ++i)
        masks[query[i]] |= std::uint64_t{1} << i;
    return masks;
}

// The sizes are inclusive limits and letters is the size of the alphabet. Few letters make repeats
// frequent, so many different alignments compete.
struct SubsequenceShape {
    const char* name;
    std::size_t minQuery;
    std::size_t maxQuery;
    std::size_t maxCandidate;
    char letters;
};

// The last shape fills a 64-bit word to its top bits, where a lost carry or a wrong shift would
// show. No shape allows an empty query, which the random cuts further down depend on.
const SubsequenceShape shapesTried[] = {
    {"short, three letters", 1, 8, 14, 3},
    {"medium, two letters", 1, 20, 40, 2},
    {"full word, four letters", 60, 64, 90, 4},
};

} // namespace

TEST(Subsequences, CommonSubsequenceAgreesWithTheTable) {
    std::mt19937 random(20240612);
    for (const SubsequenceShape& shape : shapesTried) {
        for (int iteration = 0; iteration < 6000; ++iteration) {
            const std::vector<std::uint8_t> query =
                randomBytes(random, shape.minQuery, shape.maxQuery, shape.letters);
            const std::vector<std::uint8_t> candidate =
                randomBytes(random, 0, shape.maxCandidate, shape.letters);
            const std::array<std::uint64_t, 256> masks = masksOf(query);
            // The textbook table, one row per query byte; the last row holds every candidate prefix.
            std::vector<std::int64_t> above(candidate.size() + 1, 0);
            // Cell 0 stands for the empty candidate prefix and stays 0 in both rows.
            std::vector<std::int64_t> row(candidate.size() + 1, 0);
            for (const std::uint8_t byte : query) {
                for (std::size_t j = 1; j <= candidate.size(); ++j)
                    row[j] = candidate[j - 1] == byte ? above[j - 1] + 1 : std::max(above[j], row[j - 1]);
                // After the swap, above holds the row just finished. For query ab and candidate ba
                // the rows are 0 0 1 and then 0 1 1, so the length is 1 and a target of 1 is
                // reached after one candidate byte.
                std::swap(above, row);
            }
            // The range takes in -1 and 0, which are met before any byte is read, and lengths the
            // candidate may never reach.
            const auto target = std::uniform_int_distribution<std::int64_t>(
                -1, static_cast<std::int64_t>(query.size()))(random);
            // Past the end of the row (one more than the candidate's size) when never reached.
            const std::int64_t reachedAt =
                std::find_if(above.begin(), above.end(),
                             [&](std::int64_t length) { return length >= target; }) -
                above.begin();
            // The length is that of the whole candidate, even when the target is met earlier.
            const CommonSubsequence expected{above[candidate.size()], target > 0 ? reachedAt : 0};
            ASSERT_EQ(commonSubsequence(candidate, masks, query.size(), target), expected)
                << shape.name << ": query '" << text(query) << "' candidate '" << text(candidate)
                << "' target " << target;
            // Read from the end with the reversed query's masks, it is the same as reading both reversed.
            std::array<std::uint64_t, 256> reversedMasks{};
            // Bit 0 now stands for the last query byte: for ab, b has bit 0 and a has bit 1.
            for (std::size_t i = 0; i < query.size(); ++i)
                reversedMasks[query[query.size() - 1 - i]] |= std::uint64_t{1} << i;
            const std::vector<std::uint8_t> reversed(candidate.rbegin(), candidate.rend());
            ASSERT_EQ(commonSubsequenceFromEnd(candidate, reversedMasks, query.size(), target),
                      commonSubsequence(reversed, reversedMasks, query.size(), target))
                << shape.name << ": query '" << text(query) << "' candidate '" << text(candidate) << "'";
        }
    }
}

// Each piece has to be a subsequence of the candidate on its own. The scan starts again from the
// candidate's first byte for each piece, so two pieces may use the same bytes or lie in another
// order than in the query.
TEST(Subsequences, PiecesAgreeWithAPlainScan) {
    std::mt19937 random(20240613);
    for (const SubsequenceShape& shape : shapesTried) {
        for (int iteration = 0; iteration < 6000; ++iteration) {
            const std::vector<std::uint8_t> query =
                randomBytes(random, shape.minQuery, shape.maxQuery, shape.letters);
            const std::vector<std::uint8_t> candidate =
                randomBytes(random, 0, shape.maxCandidate, shape.letters);
            // Cut the query into pieces at random; a gap of skipped bytes may lie between two pieces.
            std::uint64_t starts = 0;
            std::uint64_t ends = 0;
            bool expected = true;
            std::size_t at = 0;
            while (at < query.size()) {
                // A length of at least 1 makes the loop end, and the upper limit keeps the piece
                // inside the query.
                const std::size_t length =
                    std::uniform_int_distribution<std::size_t>(1, query.size() - at)(random);
                // A piece at 2 of length 3 sets start bit 2 and end bit 4; a piece of one byte
                // sets the same bit in both words.
                starts |= std::uint64_t{1} << at;
                ends |= std::uint64_t{1} << (at + length - 1);
                std::size_t matched = 0;
                // Taking the earliest fitting byte is enough, as it leaves the most candidate for
                // the rest of the piece. The length test comes first so that query is not read
                // past the piece.
                for (const std::uint8_t byte : candidate)
                    if (matched < length && byte == query[at + matched])
                        ++matched;
                expected = expected && matched == length;
                // A skipped byte still has its bit in the masks but belongs to no piece, so it
                // must not affect the answer.
                at += length + std::uniform_int_distribution<std::size_t>(0, 1)(random);
            }
            ASSERT_EQ(holdsPiecesInOrder(candidate, masksOf(query), starts, ends), expected)
                << shape.name << ": query '" << text(query) << "' candidate '" << text(candidate) << "'";
        }
    }
}
