#include "sievemark/SmithWatermanPositions.h"

#include "sievemark/SmithWaterman.h"

#include <algorithm>
#include <limits>

namespace sievemark {

namespace {

// Scores are 32-bit values: every sum saturates at the 32-bit range, as the scorer's do.
std::int64_t saturate(std::int64_t value) {
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

std::int64_t add(std::int64_t a, std::int64_t b) {
    return saturate(a + b); // both operands are within the 32-bit range
}

using Parameters = SmithWatermanWeights;

// Step code bits of one cell: how its match score was reached, and whether that score is positive.
constexpr std::uint8_t stepMask = 3;
constexpr std::uint8_t stepDiagonal = 1;
constexpr std::uint8_t positiveMatch = 4;

bool usable(std::uint8_t cell) {
    return (cell & positiveMatch) != 0 && (cell & stepMask) != 0;
}

// The match, gap and carried-bonus scores of one candidate row, computed from the row before.
class Rows {
public:
    Rows(std::span<const std::uint8_t> query, std::span<const std::uint8_t> candidate,
         std::span<const std::int32_t> bonus, const Parameters& p)
        : query_(query)
        , candidate_(candidate)
        , bonus_(bonus)
        , p_(p)
        , match_(query.size())
        , gap_(query.size())
        , carried_(query.size())
        , prevMatch_(query.size())
        , prevGap_(query.size())
        , prevCarried_(query.size()) {}

    // Computes row r (rows must come in order from 0); `steps`, when given, receives each column's code.
    void advance(std::size_t r, std::uint8_t* steps) {
        std::swap(match_, prevMatch_);
        std::swap(gap_, prevGap_);
        std::swap(carried_, prevCarried_);
        const std::uint8_t b = candidate_[r];
        const std::int64_t beta = r < bonus_.size() ? bonus_[r] : 0;
        for (std::size_t i = 0; i < query_.size(); ++i) {
            gap_[i] = r == 0
                          ? 0
                          : std::max({std::int64_t{0}, add(prevMatch_[i], -std::int64_t{p_.penaltyGapStart}),
                                      add(prevGap_[i], -std::int64_t{p_.penaltyGapExtend})});
            std::int64_t m = 0;
            std::int64_t c = 0;
            std::uint8_t step = 0;
            if (b == query_[i]) {
                if (i == 0) {
                    m = add(std::int64_t{p_.scoreMatch}, saturate(beta * p_.bonusFirstCharMultiplier));
                    c = beta;
                    step = 2;
                } else if (r > 0) {
                    if (prevMatch_[i - 1] > 0) {
                        std::int64_t carried =
                            std::max(prevCarried_[i - 1], std::int64_t{p_.bonusConsecutive});
                        if (beta >= p_.bonusBoundary && beta > carried)
                            carried = beta;
                        const std::int64_t h =
                            add(add(prevMatch_[i - 1], std::int64_t{p_.scoreMatch}), std::max(carried, beta));
                        if (h > 0) {
                            m = h;
                            c = carried;
                            step = stepDiagonal;
                        }
                    }
                    if (prevGap_[i - 1] > 0) {
                        const std::int64_t g = add(add(prevGap_[i - 1], std::int64_t{p_.scoreMatch}), beta);
                        if (g > m) {
                            m = g;
                            c = beta;
                            step = 2;
                        }
                    }
                }
            }
            match_[i] = m;
            carried_[i] = c;
            if (steps != nullptr)
                steps[i] = static_cast<std::uint8_t>(step | (m > 0 ? positiveMatch : 0));
        }
    }

    std::int64_t lastMatch() const { return match_.back(); }
    std::int64_t lastGap() const { return gap_.back(); }

private:
    std::span<const std::uint8_t> query_;
    std::span<const std::uint8_t> candidate_;
    std::span<const std::int32_t> bonus_;
    const Parameters& p_;
    std::vector<std::int64_t> match_, gap_, carried_, prevMatch_, prevGap_, prevCarried_;
};

// Step codes for a window of rows ending at a given row. The traceback only ever reads rows at or above the
// last one it read, so a row above the window moves the window up, recomputing the recurrences from row 0.
class StepWindow {
public:
    StepWindow(std::span<const std::uint8_t> query, std::span<const std::uint8_t> candidate,
               std::span<const std::int32_t> bonus, const Parameters& p, std::size_t rowsPerWindow)
        : query_(query)
        , candidate_(candidate)
        , bonus_(bonus)
        , p_(p)
        , rowsPerWindow_(rowsPerWindow) {}

    std::uint8_t at(std::size_t row, std::size_t column) {
        if (!loaded_ || row < first_ || row > last_)
            load(row);
        return steps_[(row - first_) * query_.size() + column];
    }

private:
    void load(std::size_t last) {
        last_ = last;
        first_ = last + 1 > rowsPerWindow_ ? last + 1 - rowsPerWindow_ : 0;
        steps_.assign((last_ - first_ + 1) * query_.size(), 0);
        Rows rows(query_, candidate_, bonus_, p_);
        for (std::size_t r = 0; r <= last_; ++r)
            rows.advance(r, r >= first_ ? steps_.data() + (r - first_) * query_.size() : nullptr);
        loaded_ = true;
    }

    std::span<const std::uint8_t> query_;
    std::span<const std::uint8_t> candidate_;
    std::span<const std::int32_t> bonus_;
    const Parameters& p_;
    std::size_t rowsPerWindow_;
    std::vector<std::uint8_t> steps_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    bool loaded_ = false;
};

} // namespace

std::optional<std::vector<std::int64_t>> smithWatermanPositions(std::span<const std::uint8_t> query,
                                                                std::span<const std::uint8_t> candidate,
                                                                std::span<const std::int32_t> bonus,
                                                                const SmithWatermanConfig& config,
                                                                std::size_t tracebackCellLimit) {
    const std::size_t n = query.size();
    const std::size_t rowCount = candidate.size();
    if (n == 0 || rowCount == 0)
        return std::nullopt;
    const Parameters p(config);

    // The end: the first row with the highest last-column score, the match score winning a tie with the gap.
    std::size_t end = 0;
    std::int64_t best = 0;
    bool fromGap = false;
    {
        Rows rows(query, candidate, bonus, p);
        for (std::size_t r = 0; r < rowCount; ++r) {
            rows.advance(r, nullptr);
            const bool gapWins = rows.lastGap() > rows.lastMatch();
            const std::int64_t value = gapWins ? rows.lastGap() : rows.lastMatch();
            if (r == 0 || value > best) {
                best = value;
                end = r;
                fromGap = gapWins;
            }
        }
    }
    if (best <= 0)
        return std::nullopt;

    StepWindow steps(query, candidate, bonus, p, std::max<std::size_t>(1, tracebackCellLimit / n));
    // Nearest row at or above `from` whose match in `column` is positive and was reached by a step.
    const auto nearestUsable = [&](std::size_t from, std::size_t column) -> std::optional<std::size_t> {
        for (std::size_t r = from + 1; r-- > 0;) {
            if (usable(steps.at(r, column)))
                return r;
        }
        return std::nullopt;
    };

    std::vector<std::int64_t> positions(n);
    std::size_t row = end;
    if (fromGap) {
        const auto found = nearestUsable(end, n - 1);
        if (!found)
            return std::nullopt;
        row = *found;
    }
    positions[n - 1] = static_cast<std::int64_t>(row);
    for (std::size_t i = n - 1; i > 0; --i) {
        if ((steps.at(row, i) & stepMask) == stepDiagonal) {
            --row; // a diagonal step is never taken in row 0
        } else {
            const auto found = row > 0 ? nearestUsable(row - 1, i - 1) : std::nullopt;
            if (!found)
                return std::nullopt;
            row = *found;
        }
        positions[i - 1] = static_cast<std::int64_t>(row);
    }
    return positions;
}

} // namespace sievemark
