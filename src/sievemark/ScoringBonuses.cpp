#include "sievemark/ScoringBonuses.h"

#include "sievemark/WordBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sievemark {

namespace {

constexpr double negativeInfinity = -std::numeric_limits<double>::infinity();

struct GapCost {
    double open = 0;
    double extend = 0;

    explicit GapCost(const GapPenalty& penalty) {
        switch (penalty.kind) {
        case GapPenalty::Kind::none:
            break;
        case GapPenalty::Kind::linear:
            open = extend = penalty.perCharacter;
            break;
        case GapPenalty::Kind::affine:
            open = penalty.open;
            extend = penalty.extend;
            break;
        }
    }

    double of(std::int64_t skipped) const { return open + extend * static_cast<double>(skipped - 1); }
};

double firstMatchTerm(std::int64_t first, const EditDistanceConfig& config) {
    if (config.firstMatchBonus > 0 && first >= 0 && first < config.firstMatchBonusRange)
        return config.firstMatchBonus *
               (1.0 - static_cast<double>(first) / static_cast<double>(config.firstMatchBonusRange));
    return 0;
}

double wordBonus(std::int64_t position, ByteSpan candidate, std::uint64_t boundaryMask,
                 const EditDistanceConfig& config) {
    return isBoundaryPosition(position, candidate, boundaryMask) ? config.wordBoundaryBonus : 0.0;
}

// Each query byte at its first occurrence after the previous one: finds the query whenever it is a
// subsequence, which the word-start preference alone does not (it may jump past the only later byte).
std::int64_t leftmostPositions(ByteSpan query, ByteSpan candidate, std::vector<std::int64_t>& positions) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < query.size(); ++i) {
        while (at < candidate.size() && candidate[at] != query[i])
            ++at;
        if (at == candidate.size())
            return 0;
        positions[i] = static_cast<std::int64_t>(at++);
    }
    return static_cast<std::int64_t>(query.size());
}

} // namespace

bool isBoundaryPosition(std::int64_t position, ByteSpan candidate, std::uint64_t boundaryMask) {
    if (position < 0)
        return false;
    if (position < 64)
        return (boundaryMask >> position) & 1U;
    if (position >= static_cast<std::int64_t>(candidate.size()))
        return false;
    const auto j = static_cast<std::size_t>(position);
    return isWordBoundaryFromPrev(candidate[j - 1], candidate[j]);
}

double calculateBonuses(std::span<const std::int64_t> matchPositions, std::int64_t positionCount,
                        ByteSpan candidate, std::uint64_t boundaryMask, const EditDistanceConfig& config) {
    const std::size_t k =
        std::min(static_cast<std::size_t>(std::max<std::int64_t>(positionCount, 0)), matchPositions.size());
    if (k == 0)
        return 0;
    const GapCost gap(config.gapPenalty);
    double total = wordBonus(matchPositions[0], candidate, boundaryMask, config);
    for (std::size_t t = 1; t < k; ++t) {
        const std::int64_t p = matchPositions[t];
        const std::int64_t before = matchPositions[t - 1];
        total += wordBonus(p, candidate, boundaryMask, config);
        if (p == before + 1)
            total += config.consecutiveBonus;
        else if (p > before + 1)
            total -= gap.of(p - before - 1);
    }
    return total + firstMatchTerm(matchPositions[0], config);
}

std::int64_t findMatchPositions(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                std::vector<std::int64_t>& positions) {
    const std::size_t q = query.size();
    const std::size_t m = candidate.size();
    if (q == 0 || m == 0)
        return 0;
    if (positions.size() < q)
        positions.assign(q, 0);
    std::size_t start = 0;
    for (std::size_t i = 0; i < q; ++i) {
        const std::uint8_t wanted = query[i];
        // A short look-ahead for a word start: a later start usually reads better than the first hit.
        const std::size_t windowEnd = std::min(start + q + 5, m);
        std::int64_t found = -1;
        std::int64_t firstEqual = -1;
        for (std::size_t p = start; p < windowEnd; ++p) {
            if (candidate[p] != wanted)
                continue;
            if (isBoundaryPosition(static_cast<std::int64_t>(p), candidate, boundaryMask)) {
                found = static_cast<std::int64_t>(p);
                break;
            }
            if (firstEqual < 0)
                firstEqual = static_cast<std::int64_t>(p);
        }
        if (found < 0)
            found = firstEqual;
        if (found < 0 && windowEnd < m) {
            const void* hit = std::memchr(candidate.data() + windowEnd, wanted, m - windowEnd);
            if (hit)
                found = static_cast<const std::uint8_t*>(hit) - candidate.data();
        }
        if (found < 0)
            return leftmostPositions(query, candidate, positions);
        positions[i] = found;
        start = static_cast<std::size_t>(found) + 1;
    }
    return static_cast<std::int64_t>(q);
}

namespace {

// Where the best path through the alignment ends, and whether it ends on a matched byte or in a gap.
struct AlignmentEnd {
    double best = negativeInfinity;
    std::size_t end = 0;
    bool fromM = true;
};

// Fills the traceback (cleared by the caller) column by column with rolling rows of the two score matrices.
// Tests every value for finiteness, so any parameters, however large or odd, give the defined answer.
AlignmentEnd fillAlignmentChecked(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                  AlignmentState& state, const EditDistanceConfig& config) {
    const std::size_t q = query.size();
    const std::size_t m = candidate.size();
    std::uint8_t* traceback = state.traceback.data();
    double* prevM = state.scoreRows.data();
    double* prevG = prevM + q;
    double* curM = prevG + q;
    double* curG = curM + q;
    std::fill(prevM, prevM + 2 * q, negativeInfinity);

    const GapCost gap(config.gapPenalty);
    AlignmentEnd result;
    for (std::size_t j = 0; j < m; ++j) {
        const double bonus = wordBonus(static_cast<std::int64_t>(j), candidate, boundaryMask, config);
        for (std::size_t i = 0; i < q; ++i) {
            double g = negativeInfinity;
            if (j > 0) {
                if (std::isfinite(prevG[i]) && prevM[i] - gap.open <= prevG[i] - gap.extend)
                    g = prevG[i] - gap.extend;
                else if (std::isfinite(prevM[i]))
                    g = prevM[i] - gap.open;
            }
            double mScore = negativeInfinity;
            if (candidate[j] == query[i]) {
                std::uint8_t code = 0;
                if (i == 0) {
                    mScore = bonus;
                    code = 2;
                } else if (j > 0) {
                    const double diagonal = std::isfinite(prevM[i - 1])
                                                ? prevM[i - 1] + config.consecutiveBonus + bonus
                                                : negativeInfinity;
                    const double acrossGap =
                        std::isfinite(prevG[i - 1]) ? prevG[i - 1] + bonus : negativeInfinity;
                    if (std::isfinite(acrossGap) && (!std::isfinite(diagonal) || acrossGap > diagonal)) {
                        mScore = acrossGap;
                        code = 2;
                    } else if (std::isfinite(diagonal)) {
                        mScore = diagonal;
                        code = 1;
                    }
                }
                traceback[j * q + i] = code;
            }
            curM[i] = mScore;
            curG[i] = g;
            if (i == q - 1) {
                if (mScore > result.best)
                    result = {mScore, j, true};
                if (g > result.best)
                    result = {g, j, false};
            }
        }
        std::swap(prevM, curM);
        std::swap(prevG, curG);
    }
    return result;
}

// The same fill for parameters of at most alignmentSafeMagnitude: no sum of them over a traceback's columns
// comes near overflowing, so a cell no path reaches is -inf and stays so under IEEE arithmetic without
// being tested, and finite cells see the same operations in the same order. Each column fills only the rows
// a path to the end can use: row i once query bytes 0..i have occurred (before that it is -inf), and only
// while bytes i + 1.. can still follow. Every cell such a row reads, and every cell the traceback reads, is
// one of those.
AlignmentEnd fillAlignmentFinite(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                 AlignmentState& state, const EditDistanceConfig& config) {
    const std::size_t q = query.size();
    const std::size_t m = candidate.size();
    AlignmentEnd result;
    // latest[i]: the last position of query byte i that leaves room for bytes i + 1.. after it.
    std::size_t* latest = state.latestPositions.data();
    std::size_t at = m;
    for (std::size_t i = q; i-- > 0;) {
        while (at > 0 && candidate[at - 1] != query[i])
            --at;
        if (at == 0)
            return result; // not a subsequence: no path
        latest[i] = --at;
    }
    std::uint8_t* traceback = state.traceback.data();
    double* prevM = state.scoreRows.data();
    double* prevG = prevM + q;
    double* curM = prevG + q;
    double* curG = curM + q;
    std::fill(prevM, prevM + 4 * q, negativeInfinity);

    const GapCost gap(config.gapPenalty);
    const double consecutive = config.consecutiveBonus;
    std::uint64_t inQuery[4] = {0, 0, 0, 0};
    for (const std::uint8_t byte : query)
        inQuery[byte >> 6] |= std::uint64_t{1} << (byte & 63U);
    // Columns before the first byte of the query reach nothing. With gap penalties of at least 0, a gap
    // never scores above the cell it leaves, so nothing after the last usable byte of the query's end can
    // beat the best.
    const auto first = static_cast<std::size_t>(
        static_cast<const std::uint8_t*>(std::memchr(candidate.data(), query[0], m)) - candidate.data());
    const std::size_t end = gap.open >= 0 && gap.extend >= 0 ? latest[q - 1] + 1 : m;
    std::size_t occurred = 0; // query bytes found in order so far
    std::size_t low = 0;      // the first row still useful
    for (std::size_t j = first; j < end; ++j) {
        const std::uint8_t byte = candidate[j];
        if (occurred < q && byte == query[occurred])
            ++occurred;
        while (low + 1 < q && latest[low + 1] <= j)
            ++low;
        const std::size_t high = occurred; // one past the last row that can be finite
        for (std::size_t i = low; i < high; ++i)
            curG[i] =
                prevM[i] - gap.open <= prevG[i] - gap.extend ? prevG[i] - gap.extend : prevM[i] - gap.open;
        if (((inQuery[byte >> 6] >> (byte & 63U)) & 1U) == 0) {
            std::fill(curM + low, curM + high, negativeInfinity);
        } else {
            const double bonus = wordBonus(static_cast<std::int64_t>(j), candidate, boundaryMask, config);
            std::uint8_t* codes = traceback + j * q;
            for (std::size_t i = low; i < high; ++i) {
                double mScore = negativeInfinity;
                if (byte == query[i]) {
                    std::uint8_t code = 2;
                    if (i == 0) {
                        mScore = bonus;
                    } else {
                        const double diagonal = prevM[i - 1] + consecutive + bonus;
                        const double acrossGap = prevG[i - 1] + bonus;
                        if (acrossGap > diagonal) {
                            mScore = acrossGap;
                        } else {
                            mScore = diagonal;
                            code = diagonal > negativeInfinity ? 1 : 0;
                        }
                    }
                    codes[i] = code;
                }
                curM[i] = mScore;
            }
        }
        if (curM[q - 1] > result.best)
            result = {curM[q - 1], j, true};
        if (curG[q - 1] > result.best)
            result = {curG[q - 1], j, false};
        std::swap(prevM, curM);
        std::swap(prevG, curG);
    }
    return result;
}

bool withinSafeMagnitude(double value) {
    return std::abs(value) <= alignmentSafeMagnitude; // false for NaN
}

} // namespace

AlignmentResult optimalAlignment(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                 std::vector<std::int64_t>& positions, AlignmentState& state,
                                 const EditDistanceConfig& config) {
    const GapCost gap(config.gapPenalty);
    const bool finite = withinSafeMagnitude(gap.open) && withinSafeMagnitude(gap.extend) &&
                        withinSafeMagnitude(config.consecutiveBonus) &&
                        withinSafeMagnitude(config.wordBoundaryBonus);
    return optimalAlignment(query, candidate, boundaryMask, positions, state, config, !finite);
}

AlignmentResult optimalAlignment(ByteSpan query, ByteSpan candidate, std::uint64_t boundaryMask,
                                 std::vector<std::int64_t>& positions, AlignmentState& state,
                                 const EditDistanceConfig& config, bool checked) {
    const std::size_t q = query.size();
    const std::size_t m = candidate.size();
    if (q == 0 || m == 0)
        return {};
    if (static_cast<std::int64_t>(m) > AlignmentState::tracebackCandidateLimit) {
        const std::int64_t count = findMatchPositions(query, candidate, boundaryMask, positions);
        if (count == 0)
            return {};
        return {count, calculateBonuses(positions, count, candidate, boundaryMask, config)};
    }
    if (positions.size() < q)
        positions.assign(q, 0);
    state.ensureCapacity(static_cast<std::int64_t>(q), static_cast<std::int64_t>(m));
    std::uint8_t* traceback = state.traceback.data();
    std::memset(traceback, 0, q * m);
    if (state.scoreRows.size() < 4 * q)
        state.scoreRows.assign(4 * q, 0.0);
    if (state.latestPositions.size() < q)
        state.latestPositions.assign(q, 0);
    const AlignmentEnd found = checked ? fillAlignmentChecked(query, candidate, boundaryMask, state, config)
                                       : fillAlignmentFinite(query, candidate, boundaryMask, state, config);
    if (!std::isfinite(found.best))
        return {};
    std::size_t end = found.end;
    auto cell = [&](std::size_t j, std::size_t i) { return traceback[j * q + i]; };
    if (!found.fromM) {
        // The gap was still open at the end: the match ended at the last position where the query's last
        // byte was matched.
        std::size_t j = end + 1;
        while (j > 0 && cell(j - 1, q - 1) == 0)
            --j;
        if (j == 0)
            return {};
        end = j - 1;
    }
    positions[q - 1] = static_cast<std::int64_t>(end);
    for (std::size_t i = q - 1; i >= 1; --i) {
        const auto j = static_cast<std::size_t>(positions[i]);
        if (cell(j, i) == 1) {
            positions[i - 1] = static_cast<std::int64_t>(j - 1);
            continue;
        }
        std::size_t earlier = j;
        while (earlier > 0 && cell(earlier - 1, i - 1) == 0)
            --earlier;
        if (earlier == 0)
            return {};
        positions[i - 1] = static_cast<std::int64_t>(earlier - 1);
    }
    return {static_cast<std::int64_t>(q), found.best + firstMatchTerm(positions[0], config)};
}

std::int64_t findContiguousSubstring(ByteSpan query, ByteSpan candidate, std::uint64_t /*boundaryMask*/) {
    const std::size_t q = query.size();
    const std::size_t m = candidate.size();
    if (q == 0 || m < q)
        return -1;
    std::int64_t first = -1;
    const std::uint8_t* data = candidate.data();
    std::size_t s = 0;
    while (s + q <= m) {
        const void* hit = std::memchr(data + s, query[0], m - q + 1 - s);
        if (!hit)
            break;
        s = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        if (std::memcmp(data + s, query.data(), q) == 0) {
            if (first < 0)
                first = static_cast<std::int64_t>(s);
            const bool endsWord = s + q >= m || !isASCIIAlphanumeric(data[s + q]);
            if (endsWord && isWordBoundary(static_cast<std::int64_t>(s), candidate))
                return static_cast<std::int64_t>(s);
        }
        ++s;
    }
    return first;
}

} // namespace sievemark
