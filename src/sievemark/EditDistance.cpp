#include "sievemark/EditDistance.h"

#include <algorithm>
#include <limits>

namespace sievemark {

namespace {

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

} // namespace

std::optional<std::int64_t> prefixEditDistance(ByteSpan query, ByteSpan candidate, EditDistanceState& state,
                                               std::int64_t maxEditDistance) {
    const auto q = static_cast<std::int64_t>(query.size());
    if (q < 1)
        return 0;
    state.ensureCapacity(q);
    const auto n = static_cast<std::int64_t>(candidate.size());
    const std::int64_t reach = maxEditDistance > n ? n : q + std::max<std::int64_t>(maxEditDistance, -q);
    const std::int64_t used = std::clamp<std::int64_t>(reach, 0, n);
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

std::optional<std::int64_t> substringEditDistance(ByteSpan query, ByteSpan candidate,
                                                  EditDistanceState& state, std::int64_t maxEditDistance) {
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

double normalizedScore(std::int64_t editDistance, std::int64_t queryLength, MatchKind kind,
                       const EditDistanceConfig& config) {
    const double ratio = std::max(0.0, 1.0 - static_cast<double>(editDistance) /
                                                 static_cast<double>(std::max<std::int64_t>(queryLength, 1)));
    const double weight = kind == MatchKind::prefix ? config.prefixWeight : config.substringWeight;
    return std::max(0.0, 1.0 - (1.0 - ratio) / weight);
}

} // namespace sievemark
