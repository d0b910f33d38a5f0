#include "sievemark/EditDistance.h"

#include <algorithm>
#include <limits>

namespace sievemark {

namespace {

constexpr std::size_t bitParallelLimit = 64;

// One row of the optimal-string-alignment recurrence for candidate byte j (1-based); row[0] is set by the
// caller.
void fillRow(ByteSpan query, ByteSpan candidate, std::size_t j, EditDistanceState& state) {
    const std::size_t q = query.size();
    std::int64_t* row = state.row.data();
    const std::int64_t* prev = state.prevRow.data();
    const std::int64_t* prevPrev = state.prevPrevRow.data();
    const std::uint8_t c = candidate[j - 1];
    for (std::size_t i = 1; i <= q; ++i) {
        const std::int64_t cost = c != query[i - 1] ? 1 : 0;
        std::int64_t value = std::min({prev[i - 1] + cost, prev[i] + 1, row[i - 1] + 1});
        if (j >= 2 && i >= 2 && c == query[i - 2] && candidate[j - 2] == query[i - 1])
            value = std::min(value, prevPrev[i - 2] + 1);
        row[i] = value;
    }
}

void fillFirstRow(std::size_t q, EditDistanceState& state) {
    for (std::size_t i = 0; i <= q; ++i)
        state.prevRow[i] = static_cast<std::int64_t>(i);
}

// Candidate bytes the prefix distance looks at: q + k, never more than the candidate has.
std::int64_t prefixReach(std::int64_t q, std::int64_t n, std::int64_t maxEditDistance) {
    const std::int64_t reach = maxEditDistance > n ? n : q + std::max<std::int64_t>(maxEditDistance, -q);
    return std::clamp<std::int64_t>(reach, 0, n);
}

// The distance column of the optimal-string-alignment recurrence kept as vertical deltas, one bit per
// query byte (Myers' algorithm with Hyyro's transposition term). Each step moves to the next candidate byte
// and returns how the distance of the whole query changed.
struct BitParallelColumn {
    std::uint64_t plusVertical = ~std::uint64_t{0}; // row 0 is 0, 1, 2, ... q
    std::uint64_t minusVertical = 0;
    std::uint64_t diagonalZero = 0;
    std::uint64_t previousMatches = 0;
    unsigned lastRow; // bit of the whole query's row
    // Whether the distance of the empty query grows by one per candidate byte (prefix) or stays 0
    // (substring: a match may start anywhere).
    std::uint64_t topCarry;

    BitParallelColumn(std::size_t q, bool anchored)
        : lastRow(static_cast<unsigned>(q - 1))
        , topCarry(anchored ? 1 : 0) {}

    std::int64_t step(std::uint64_t matches) {
        // A transposition reaches (j, i) when the two bytes are swapped and the previous diagonal grew.
        const std::uint64_t transposed = ((~diagonalZero & matches) << 1) & previousMatches;
        diagonalZero =
            (((matches & plusVertical) + plusVertical) ^ plusVertical) | matches | minusVertical | transposed;
        const std::uint64_t plusHorizontal = minusVertical | ~(diagonalZero | plusVertical);
        const std::uint64_t minusHorizontal = diagonalZero & plusVertical;
        // Shifts rather than tests: the delta stays off the chain that carries the column.
        const auto delta = static_cast<std::int64_t>((plusHorizontal >> lastRow) & 1U) -
                           static_cast<std::int64_t>((minusHorizontal >> lastRow) & 1U);
        const std::uint64_t shiftedPlus = (plusHorizontal << 1) | topCarry;
        const std::uint64_t shiftedMinus = minusHorizontal << 1;
        plusVertical = shiftedMinus | ~(diagonalZero | shiftedPlus);
        minusVertical = shiftedPlus & diagonalZero;
        previousMatches = matches;
        return delta;
    }
};

} // namespace

std::optional<std::int64_t> prefixEditDistanceByRows(ByteSpan query, ByteSpan candidate,
                                                     EditDistanceState& state, std::int64_t maxEditDistance) {
    const auto q = static_cast<std::int64_t>(query.size());
    if (q < 1)
        return 0;
    state.ensureCapacity(q);
    const std::int64_t used = prefixReach(q, static_cast<std::int64_t>(candidate.size()), maxEditDistance);
    fillFirstRow(query.size(), state);
    std::int64_t best = q;
    for (std::int64_t j = 1; j <= used; ++j) {
        state.row[0] = j;
        fillRow(query, candidate, static_cast<std::size_t>(j), state);
        best = std::min(best, state.row[query.size()]);
        if (best == 0)
            return 0;
        const std::int64_t rowMin = *std::min_element(state.row.begin() + 1, state.row.begin() + q + 1);
        state.rotateRows();
        // Even a match for every remaining byte cannot bring the row back within the budget.
        if (maxEditDistance < rowMin - (used - j))
            break;
    }
    if (best <= maxEditDistance)
        return best;
    return std::nullopt;
}

std::optional<std::int64_t> substringEditDistanceByRows(ByteSpan query, ByteSpan candidate,
                                                        EditDistanceState& state,
                                                        std::int64_t maxEditDistance) {
    const auto q = static_cast<std::int64_t>(query.size());
    if (q < 1 || candidate.empty())
        return std::nullopt;
    state.ensureCapacity(q);
    fillFirstRow(query.size(), state);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t j = 1; j <= candidate.size(); ++j) {
        state.row[0] = 0;
        fillRow(query, candidate, j, state);
        const std::int64_t last = state.row[query.size()];
        state.rotateRows();
        if (last == 0)
            return 0;
        best = std::min(best, last);
    }
    if (best <= maxEditDistance)
        return best;
    return std::nullopt;
}

std::optional<std::int64_t> prefixEditDistanceBitParallel(ByteSpan query, ByteSpan candidate,
                                                          EditDistanceState& state,
                                                          std::int64_t maxEditDistance) {
    const auto q = static_cast<std::int64_t>(query.size());
    if (q < 1)
        return 0;
    if (query.size() > bitParallelLimit)
        return prefixEditDistanceByRows(query, candidate, state, maxEditDistance);
    state.ensureCapacity(q);
    const std::array<std::uint64_t, 256>& masks = state.patternMasksFor(query);
    const std::int64_t used = prefixReach(q, static_cast<std::int64_t>(candidate.size()), maxEditDistance);
    BitParallelColumn column(query.size(), true);
    std::int64_t distance = q;
    std::int64_t best = q;
    for (std::int64_t j = 1; j <= used; ++j) {
        distance += column.step(masks[candidate[static_cast<std::size_t>(j - 1)]]);
        best = std::min(best, distance);
        if (best == 0)
            return 0;
        // The distance falls by at most one per byte, so once even a match for every remaining byte cannot
        // bring it within the budget, nothing later can change the answer.
        if (maxEditDistance < best && maxEditDistance < distance - (used - j))
            break;
    }
    if (best <= maxEditDistance)
        return best;
    return std::nullopt;
}

std::optional<std::int64_t> substringEditDistanceBitParallel(ByteSpan query, ByteSpan candidate,
                                                             EditDistanceState& state,
                                                             std::int64_t maxEditDistance) {
    const auto q = static_cast<std::int64_t>(query.size());
    if (q < 1 || candidate.empty())
        return std::nullopt;
    if (query.size() > bitParallelLimit)
        return substringEditDistanceByRows(query, candidate, state, maxEditDistance);
    state.ensureCapacity(q);
    const std::array<std::uint64_t, 256>& masks = state.patternMasksFor(query);
    const auto n = static_cast<std::int64_t>(candidate.size());
    const std::int64_t span = q + std::max<std::int64_t>(maxEditDistance, 0);
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // One column step waits on the previous one, so a long candidate is scanned as two halves side by
    // side. A match within the budget spans at most q + k bytes, so the second half starts that far before
    // the middle and still sees every such match whole; its other values can only be too high, which the
    // minimum ignores. An exact match (0) is found as well, since it spans q bytes.
    if (maxEditDistance < n && 2 * span <= n) {
        const std::int64_t half = (n + span + 1) / 2;
        const std::int64_t secondStart = n - half;
        BitParallelColumn first(query.size(), false);
        BitParallelColumn second(query.size(), false);
        std::int64_t firstDistance = q;
        std::int64_t secondDistance = q;
        for (std::int64_t t = 0; t < half; ++t) {
            firstDistance += first.step(masks[candidate[static_cast<std::size_t>(t)]]);
            secondDistance += second.step(masks[candidate[static_cast<std::size_t>(secondStart + t)]]);
            best = std::min(best, std::min(firstDistance, secondDistance));
        }
    } else {
        BitParallelColumn column(query.size(), false);
        std::int64_t distance = q;
        for (const std::uint8_t byte : candidate) {
            distance += column.step(masks[byte]);
            best = std::min(best, distance);
        }
    }
    if (best == 0)
        return 0;
    if (best <= maxEditDistance)
        return best;
    return std::nullopt;
}

std::optional<std::int64_t> prefixEditDistance(ByteSpan query, ByteSpan candidate, EditDistanceState& state,
                                               std::int64_t maxEditDistance) {
    if (query.size() <= bitParallelLimit)
        return prefixEditDistanceBitParallel(query, candidate, state, maxEditDistance);
    return prefixEditDistanceByRows(query, candidate, state, maxEditDistance);
}

std::optional<std::int64_t> substringEditDistance(ByteSpan query, ByteSpan candidate,
                                                  EditDistanceState& state, std::int64_t maxEditDistance) {
    if (query.size() <= bitParallelLimit)
        return substringEditDistanceBitParallel(query, candidate, state, maxEditDistance);
    return substringEditDistanceByRows(query, candidate, state, maxEditDistance);
}

double normalizedScore(std::int64_t editDistance, std::int64_t queryLength, MatchKind kind,
                       const EditDistanceConfig& config) {
    const double ratio = std::max(0.0, 1.0 - static_cast<double>(editDistance) /
                                                 static_cast<double>(std::max<std::int64_t>(queryLength, 1)));
    const double weight = kind == MatchKind::prefix ? config.prefixWeight : config.substringWeight;
    return std::max(0.0, 1.0 - (1.0 - ratio) / weight);
}

} // namespace sievemark
