// The bit-parallel distances against the row-by-row recurrence over a small alphabet, where transpositions,
// repeats and near misses are common.
#include "sievemark/EditDistance.h"

#include "RandomBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace sievemark;

namespace {

using sievemark::randomtext::randomBytes;
using sievemark::randomtext::text;

// Budgets around the interesting range plus the extremes.
std::int64_t randomBudget(std::mt19937& random, std::size_t queryLength) {
    // Three of the ten draws give an extreme: the largest and smallest 64-bit values and one below
    // minus the query length. The other seven fall in -2 to query length + 2, so for a 5-byte
    // query they run from -2 to 7 and straddle the largest useful distance, 5, where the whole
    // query is edited away.
    switch (std::uniform_int_distribution<int>(0, 9)(random)) {
    case 0:
        return std::numeric_limits<std::int64_t>::max();
    case 1:
        return std::numeric_limits<std::int64_t>::min();
    case 2:
        return -static_cast<std::int64_t>(queryLength) - 1;
    default:
        return std::uniform_int_distribution<std::int64_t>(-2, static_cast<std::int64_t>(queryLength) +
                                                                   2)(random);
    }
}

struct Shape {
    const char* name;
    std::size_t minQuery;
    std::size_t maxQuery;
    std::size_t maxCandidate;
    char letters;
};

} // namespace

TEST(EditDistanceBitParallel, AgreesWithTheRecurrence) {
    // Queries stop at 64 bytes, the number of bits in one machine word, and two shapes reach that
    // edge.
    const Shape shapes[] = {
        {"short, three letters", 1, 8, 14, 3},          {"medium, two letters", 1, 20, 40, 2},
        {"short query, long candidate", 1, 10, 120, 3}, {"up to a full word, four letters", 40, 64, 90, 4},
        {"full word exactly", 64, 64, 130, 3},
    };
    // A fixed seed makes a failing iteration come back on the next run.
    std::mt19937 random(20240611);
    // One state for everything, as in a search: the masks must follow each change of query.
    EditDistanceState fast;
    // The recurrence has a state of its own, so neither side can lean on values the other left
    // behind.
    EditDistanceState rows;
    for (const Shape& shape : shapes) {
        for (int iteration = 0; iteration < 12000; ++iteration) {
            const std::vector<std::uint8_t> query =
                randomBytes(random, shape.minQuery, shape.maxQuery, shape.letters);
            const std::vector<std::uint8_t> candidate =
                randomBytes(random, 0, shape.maxCandidate, shape.letters);
            const std::int64_t budget = randomBudget(random, query.size());
            SCOPED_TRACE(std::string(shape.name) + ": query '" + text(query) + "' candidate '" +
                         text(candidate) + "' budget " + std::to_string(budget));
            ASSERT_EQ(prefixEditDistanceBitParallel(query, candidate, fast, budget),
                      prefixEditDistanceByRows(query, candidate, rows, budget));
            ASSERT_EQ(substringEditDistanceBitParallel(query, candidate, fast, budget),
                      substringEditDistanceByRows(query, candidate, rows, budget));
        }
    }
}

TEST(EditDistanceBitParallel, LongerQueriesUseTheRecurrence) {
    const std::vector<std::uint8_t> query(65, 'a');
    std::vector<std::uint8_t> candidate(70, 'a');
    // A prefix alignment must cross this byte and pays one substitution. The 66 bytes after it are
    // all a, so a substring alignment finds room for the 65-byte query at no cost.
    candidate[3] = 'b';
    EditDistanceState state;
    EXPECT_EQ(prefixEditDistance(query, candidate, state, 3), 1);
    EXPECT_EQ(substringEditDistance(query, candidate, state, 3), 0);
    EXPECT_EQ(prefixEditDistanceBitParallel(query, candidate, state, 3), 1);
}
