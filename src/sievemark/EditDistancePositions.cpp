#include "sievemark/EditDistancePositions.h"

#include <algorithm>
#include <cstddef>

namespace sievemark {

namespace {

enum Step : std::uint8_t { none = 0, diagonal = 1, left = 2, up = 3, transposition = 4 };

// One row j >= 1 of the distance table, from the two rows above it. `steps`, when given, receives the step
// code of every column.
void fillRow(std::span<const std::uint8_t> query, std::span<const std::uint8_t> candidate, std::size_t j,
             bool prefixMode, const std::vector<std::int64_t>& twoAbove,
             const std::vector<std::int64_t>& above, std::vector<std::int64_t>& row, std::uint8_t* steps) {
    const std::size_t m = query.size();
    row[0] = prefixMode ? static_cast<std::int64_t>(j) : 0;
    if (steps != nullptr)
        steps[0] = prefixMode ? up : none;
    const std::uint8_t c = candidate[j - 1];
    for (std::size_t i = 1; i <= m; ++i) {
        std::int64_t best = above[i - 1] + (c == query[i - 1] ? 0 : 1);
        std::uint8_t step = diagonal;
        if (above[i] + 1 < best) {
            best = above[i] + 1;
            step = up;
        }
        if (row[i - 1] + 1 < best) {
            best = row[i - 1] + 1;
            step = left;
        }
        if (i >= 2 && j >= 2 && c == query[i - 2] && candidate[j - 2] == query[i - 1] &&
            twoAbove[i - 2] + 1 < best) {
            best = twoAbove[i - 2] + 1;
            step = transposition;
        }
        row[i] = best;
        if (steps != nullptr)
            steps[i] = step;
    }
}

// Runs the rows 1..lastRow; `onRow(j, row)` sees each finished row, `stepsFor(j)` says where its step codes
// go (nullptr: nowhere).
template <typename OnRow, typename StepsFor>
void runRows(std::span<const std::uint8_t> query, std::span<const std::uint8_t> candidate,
             std::size_t lastRow, bool prefixMode, OnRow onRow, StepsFor stepsFor) {
    const std::size_t m = query.size();
    std::vector<std::int64_t> twoAbove(m + 1), above(m + 1), row(m + 1);
    for (std::size_t i = 0; i <= m; ++i)
        above[i] = static_cast<std::int64_t>(i);
    for (std::size_t j = 1; j <= lastRow; ++j) {
        fillRow(query, candidate, j, prefixMode, twoAbove, above, row, stepsFor(j));
        onRow(j, row);
        std::swap(twoAbove, above);
        std::swap(above, row);
    }
}

} // namespace

std::optional<std::vector<std::int64_t>> editDistancePositions(std::span<const std::uint8_t> query,
                                                               std::span<const std::uint8_t> candidate,
                                                               std::int64_t maxEditDistance,
                                                               bool prefixMode) {
    if (maxEditDistance < 0)
        return std::nullopt;
    const std::size_t m = query.size();
    std::size_t n = candidate.size();
    if (prefixMode)
        n = std::min(n, m + static_cast<std::size_t>(
                                std::min<std::int64_t>(maxEditDistance, static_cast<std::int64_t>(n))));
    if (m == 0 || n == 0)
        return std::nullopt;
    candidate = candidate.first(n);

    // First pass: the end row, the last one with the least distance over the whole query.
    std::size_t end = 0;
    std::int64_t least = 0;
    runRows(
        query, candidate, n, prefixMode,
        [&](std::size_t j, const std::vector<std::int64_t>& row) {
            if (end == 0 || row[m] <= least) {
                end = j;
                least = row[m];
            }
        },
        [](std::size_t) -> std::uint8_t* { return nullptr; });
    if (least > maxEditDistance || end < 1)
        return std::nullopt;

    // Every step that moves up a row without consuming a query byte costs 1, so the traced path spans at most
    // m + least rows above its end. Only those rows' step codes are kept.
    const std::size_t span = m + static_cast<std::size_t>(least) + 1;
    const std::size_t firstRow = end > span ? end - span : 0;
    const std::size_t width = m + 1;
    std::vector<std::uint8_t> steps((end - firstRow + 1) * width, none);
    if (firstRow == 0)
        std::fill(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(width), left);
    runRows(
        query, candidate, end, prefixMode, [](std::size_t, const std::vector<std::int64_t>&) {},
        [&](std::size_t j) -> std::uint8_t* {
            return j >= firstRow ? steps.data() + (j - firstRow) * width : nullptr;
        });

    std::vector<std::int64_t> positions;
    std::size_t i = m;
    std::size_t j = end;
    while (j >= firstRow) {
        const std::uint8_t step = steps[(j - firstRow) * width + i];
        if (step == left) {
            --i;
            if (i == 0)
                break;
        } else if (step == diagonal) {
            positions.push_back(static_cast<std::int64_t>(j - 1));
            --i;
            --j;
            if (i == 0 || j == 0)
                break;
        } else if (step == up) {
            if (j <= 1)
                break;
            --j;
        } else if (step == transposition) {
            positions.push_back(static_cast<std::int64_t>(j - 1));
            positions.push_back(static_cast<std::int64_t>(j - 2));
            if (i < 3 || j < 3)
                break;
            i -= 2;
            j -= 2;
        } else {
            break;
        }
        if (j < firstRow)
            return std::nullopt; // unreachable: the window holds every row the path can visit
    }
    if (positions.empty())
        return std::nullopt;
    std::reverse(positions.begin(), positions.end());
    return positions;
}

} // namespace sievemark
