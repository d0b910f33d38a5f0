/*
 * Scores a candidate against a prepared query by local alignment with affine gap penalties, giving
 * a match between 0 and 1 or none. scoreSmithWatermanImpl() drives the rest: cheap rejections come
 * first, then folding writes the folded bytes and a bonus per byte into the candidate storage, and
 * the alignment reads both back. The alignment exists twice, with clamped 64-bit sums and with
 * plain 32-bit sums for small weights and short candidates, and both must keep the same
 * recurrence. Scratch rows and storage belong to the caller and are reused between calls, so their
 * old contents must not be relied on.
 */
#include "sievemark/SmithWaterman.h"

#include "sievemark/Prefilters.h"
#include "sievemark/SaturatingArithmetic.h"
#include "sievemark/Subsequences.h"
#include "sievemark/WordBoundary.h"

#include <algorithm>
#include <cstring>

namespace sievemark {

namespace {

// True for UTF-8 continuation bytes, for the lead byte 0xC3 (U+00C0 to U+00FF) and for the leads
// 0xCE to 0xD1 (U+0380 to U+047F). A byte that follows one of these is taken to go on with a word,
// not to start one.
constexpr bool isLetterContinuation(std::uint8_t byte) {
    return (byte >= 0x80 && byte <= 0xBF) || byte == 0xC3 || (byte >= 0xCE && byte <= 0xD1);
}

// A byte copied alone on the non-ASCII path: ASCII letters go on after a multi-byte letter, and a byte of
// 0x80 or above counts as punctuation.
std::int32_t singleByteBonus(std::uint8_t prev, std::uint8_t current, const SmithWatermanWeights& w) {
    if (current >= 0x80)
        return w.bonusBoundary;
    const ByteClass own = classOf(current);
    // Without this test the "t" after a character ending in 0xA9 would be judged by the ASCII
    // rules, which know nothing of multi-byte letters.
    if ((own == ByteClass::lower || own == ByteClass::upper) && isLetterContinuation(prev))
        return 0;
    return w.asciiBonus(prev, current);
}

std::int64_t sat(std::int64_t a, std::int64_t b) {
    return saturatingAdd(a, b);
}

} // namespace

// Bonus for the first byte of a multi-byte character, chosen by the byte before it. The start of
// the output counts as following whitespace. After a letter or digit it is 0, so an accented
// letter inside a word does not look like a word start.
std::int32_t multiBytePositionBonus(std::int64_t outIdx, std::uint8_t prevByte, std::int32_t bonusBoundaryVal,
                                    std::int32_t bonusBoundaryWhitespaceVal,
                                    std::int32_t bonusBoundaryDelimiterVal) {
    if (outIdx == 0)
        return bonusBoundaryWhitespaceVal;
    switch (classOf(prevByte)) {
    case ByteClass::whitespace:
        return bonusBoundaryWhitespaceVal;
    case ByteClass::delimiter:
        return bonusBoundaryDelimiterVal;
    case ByteClass::digit:
    case ByteClass::upper:
    case ByteClass::lower:
        return 0;
    case ByteClass::other:
        // Bytes of multi-byte letters must be told apart from punctuation here: after 0xA9 the
        // result is 0, after an ASCII byte of this class it is the boundary bonus.
        return isLetterContinuation(prevByte) ? 0 : bonusBoundaryVal;
    }
    return 0;
}

std::size_t foldWithSmithWatermanBonuses(ByteSpan candidate, bool isASCII, const SmithWatermanConfig& config,
                                         std::span<std::uint8_t> bytes, std::span<std::int32_t> bonus) {
    return foldWithSmithWatermanBonuses(candidate, isASCII, SmithWatermanWeights(config), bytes, bonus);
}

// Writes folded bytes and their bonuses side by side and returns how many were written, which may
// be fewer than were read. Callers must cut both spans to that count. Input beyond the shortest of
// the three spans is ignored.
std::size_t foldWithSmithWatermanBonuses(ByteSpan candidate, bool isASCII, const SmithWatermanWeights& w,
                                         std::span<std::uint8_t> bytes, std::span<std::int32_t> bonus) {
    const std::size_t count = std::min({candidate.size(), bytes.size(), bonus.size()});
    if (count == 0)
        return 0;
    const std::uint8_t* in = candidate.data();
    std::uint8_t* out = bytes.data();
    std::int32_t* outBonus = bonus.data();

    if (isASCII) {
        out[0] = foldASCII(in[0]);
        outBonus[0] = w.bonusBoundaryWhitespace;
        for (std::size_t i = 1; i < count; ++i) {
            out[i] = foldASCII(in[i]);
            // The bonus is taken from the unfolded input, because folding has already removed the
            // difference between upper and lower case from the output.
            outBonus[i] = w.asciiBonus(in[i - 1], in[i]);
        }
        return count;
    }

    // The first byte of a character carries its bonus, the rest none. `prev` is the last byte the character
    // rules read: the unfolded one, or the ASCII byte a confusable became.
    const ByteSpan input = candidate.first(count);
    // Reading and writing positions are kept apart because a character may fold to fewer bytes
    // than it had. Writes are not checked against the spans, so a character must never fold to
    // more bytes than it takes up.
    std::size_t i = 0;
    std::size_t o = 0;
    std::uint8_t prev = 0;
    while (i < count) {
        const std::uint8_t c = in[i];
        const FoldedCharacter folded = foldCharacter(input, i);
        std::int32_t first = 0;
        switch (folded.kind) {
        // A mark leaves `prev` alone, so the character after it is judged against whatever stood
        // before the mark.
        case FoldedCharacter::Kind::mark:
            break;
        case FoldedCharacter::Kind::ascii:
        case FoldedCharacter::Kind::loneByte:
            first = singleByteBonus(prev, c, w);
            prev = c;
            break;
        case FoldedCharacter::Kind::confusable:
            first = folded.bytes[0] == ' ' ? w.bonusBoundaryWhitespace : w.bonusBoundary;
            prev = folded.bytes[0];
            break;
        case FoldedCharacter::Kind::sequence:
            first = multiBytePositionBonus(static_cast<std::int64_t>(o), prev, w.bonusBoundary,
                                           w.bonusBoundaryWhitespace, w.bonusBoundaryDelimiter);
            // The last input byte is kept, not the folded one. After a sequence ending in 0xA9, an
            // ASCII letter then gets 0 from singleByteBonus().
            prev = in[i + folded.length - 1];
            break;
        }
        for (std::size_t k = 0; k < folded.size; ++k, ++o) {
            out[o] = folded.bytes[k];
            // The test on `o` gives the first byte written the whitespace bonus whatever its kind,
            // matching the ASCII path.
            outBonus[o] = k > 0 ? 0 : o == 0 ? w.bonusBoundaryWhitespace : first;
        }
        i += folded.length;
    }
    return o;
}

namespace {

// A match cell: its score and the bonus it carries on to the next byte of a run.
template <typename Int> struct MatchCell {
    Int score = 0;
    Int carried = 0;
};

// The cell where a candidate byte matches the query byte: extending a match run from the cell
// before (keeping the run's carried bonus, at least the consecutive bonus) or ending a gap. `Int`
// is wide enough that no sum overflows: 64 bits in general, 32 bits for small weights.
template <typename Int>
MatchCell<Int> matchCell(Int prevMatch, Int prevGap, Int prevCarried, Int bonus,
                         const SmithWatermanWeights& w) {
    MatchCell<Int> cell;
    // A predecessor of 0 means the earlier query bytes have not been matched up to here, so
    // nothing may be built on it. This is what forces the query's bytes to match in order.
    if (prevMatch > 0) {
        Int carried = std::max<Int>(prevCarried, w.bonusConsecutive);
        // Only a bonus of boundary strength replaces the one the run carries. With a consecutive
        // bonus of 4 and a boundary bonus of 8, a byte with bonus 6 adds 6 to a run carrying 4,
        // but the run goes on carrying 4.
        if (bonus >= w.bonusBoundary)
            carried = std::max(carried, bonus);
        // With a match score of 16, a previous score of 20, a carried bonus of 8 and no bonus of
        // its own, the cell becomes 20 + 16 + 8 = 44 and still carries 8.
        const Int extended = prevMatch + w.scoreMatch + std::max(carried, bonus);
        if (extended > 0)
            cell = {extended, carried};
    }
    if (prevGap > 0) {
        const Int afterGap = prevGap + w.scoreMatch + bonus;
        // The comparison is strict, so on a tie the run's cell and its carried bonus stay.
        if (afterGap > cell.score)
            cell = {afterGap, bonus};
    }
    return cell;
}

} // namespace

std::int32_t smithWatermanScore(ByteSpan query, ByteSpan candidate, std::span<const std::int32_t> bonus,
                                SmithWatermanState& state, const SmithWatermanConfig& config) {
    return smithWatermanScore(query, candidate, bonus, state, SmithWatermanWeights(config));
}

// Keeps one row per kind of cell, indexed by query byte j: the best score with query bytes 0 to j
// matched and j matched at the current candidate byte, the same with candidate bytes skipped
// since, and the bonus carried by the run. Memory thus depends on the query length alone.
std::int32_t smithWatermanScore(ByteSpan query, ByteSpan candidate, std::span<const std::int32_t> bonus,
                                SmithWatermanState& state, const SmithWatermanWeights& w) {
    const std::size_t n = query.size();
    const std::size_t length = std::min(candidate.size(), bonus.size());
    if (n == 0 || length == 0)
        return 0;
    state.ensureCapacity(static_cast<std::int64_t>(n));
    std::int32_t* matchRow = state.buffer.data();
    std::int32_t* gapRow = matchRow + n;
    std::int32_t* carriedRow = gapRow + n;
    // The three rows lie one after another in a buffer that still holds the previous call's cells,
    // so they must be cleared.
    std::fill(matchRow, matchRow + 3 * n, 0);

    // Sums are taken in 64 bits and stored back clamped to the 32-bit range.
    std::int64_t best = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = candidate[i];
        const std::int64_t b = bonus[i];
        std::int64_t prevM = matchRow[0];
        std::int64_t prevG = gapRow[0];
        std::int64_t prevC = carriedRow[0];
        // Opening a gap costs the start penalty and each further byte the extend penalty, never
        // going below 0. From a match of 20 with penalties 3 and 1, the skipped bytes give 17, 16,
        // 15.
        gapRow[0] =
            clampToInt32(std::max({std::int64_t{0}, prevM - w.penaltyGapStart, prevG - w.penaltyGapExtend}));
        if (c == query[0]) {
            // The first query byte may start afresh at any candidate byte. The multiplier raises
            // only this cell: with match score 16, bonus 8 and multiplier 2 it scores 32, but the
            // run carries the plain 8.
            matchRow[0] = clampToInt32(sat(w.scoreMatch, b * w.bonusFirstCharMultiplier));
            carriedRow[0] = static_cast<std::int32_t>(b);
        } else {
            matchRow[0] = 0;
            carriedRow[0] = 0;
        }
        for (std::size_t j = 1; j < n; ++j) {
            const std::int64_t oldM = matchRow[j];
            const std::int64_t oldG = gapRow[j];
            const std::int64_t oldC = carriedRow[j];
            gapRow[j] = clampToInt32(
                std::max({std::int64_t{0}, oldM - w.penaltyGapStart, oldG - w.penaltyGapExtend}));
            if (c != query[j]) {
                matchRow[j] = 0;
                carriedRow[j] = 0;
            } else {
                const MatchCell<std::int64_t> cell = matchCell(prevM, prevG, prevC, b, w);
                matchRow[j] = clampToInt32(cell.score);
                carriedRow[j] = clampToInt32(cell.carried);
            }
            // The next column needs this column's values from before the current candidate byte.
            // Using the new ones would let one byte match twice: the query "aa" would score
            // against a single "a".
            prevM = oldM;
            prevG = oldG;
            prevC = oldC;
        }
        // With penalties of at least 0 a gap cell never exceeds the match it came from; the gap
        // row can raise the result only when a penalty is negative.
        best = std::max({best, std::int64_t{matchRow[n - 1]}, std::int64_t{gapRow[n - 1]}});
    }
    return clampToInt32(best);
}

bool hasSmallWeights(const SmithWatermanWeights& w) {
    bool small = true;
    forEachSmithWatermanWeight(
        [&](const SmithWatermanWeightName&, std::int32_t weight) {
            small = small && weight >= -smithWatermanSmallWeight && weight <= smithWatermanSmallWeight;
        },
        w);
    return small;
}

// The same recurrence without clamping. The caller must have checked hasSmallWeights() and the
// length limit first, since a signed 32-bit overflow would be undefined behaviour.
std::int32_t smithWatermanScoreUnclamped(ByteSpan query, ByteSpan candidate,
                                         std::span<const std::int32_t> bonus, SmithWatermanState& state,
                                         const SmithWatermanWeights& w) {
    const std::size_t n = query.size();
    std::size_t end = std::min(candidate.size(), bonus.size());
    if (n == 0 || end == 0)
        return 0;
    state.ensureCapacity(static_cast<std::int64_t>(n));
    std::int32_t* matchRow = state.buffer.data();
    std::int32_t* gapRow = matchRow + n;
    std::int32_t* carriedRow = gapRow + n;
    std::fill(matchRow, matchRow + 3 * n, 0);

    std::size_t begin = 0;
    // A negative penalty would lift a cell above 0 without a match, so trimming is left out then.
    // Otherwise, for the query "ab" in "xxabyy", only positions 2 and 3 are visited.
    if (w.penaltyGapStart >= 0 && w.penaltyGapExtend >= 0) {
        // Every cell stays 0 until the query's first byte matches, and once its last byte can match no more,
        // the last row only shrinks.
        const void* first = std::memchr(candidate.data(), query[0], end);
        if (!first)
            return 0;
        begin = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - candidate.data());
        while (end > begin && candidate[end - 1] != query[n - 1])
            --end;
    }
    std::int32_t best = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint8_t c = candidate[i];
        const std::int32_t b = bonus[i];
        std::int32_t prevM = matchRow[0];
        std::int32_t prevG = gapRow[0];
        std::int32_t prevC = carriedRow[0];
        gapRow[0] = std::max(0, std::max(prevM - w.penaltyGapStart, prevG - w.penaltyGapExtend));
        if (c == query[0]) {
            matchRow[0] = w.scoreMatch + b * w.bonusFirstCharMultiplier;
            carriedRow[0] = b;
        } else {
            matchRow[0] = 0;
            carriedRow[0] = 0;
        }
        for (std::size_t j = 1; j < n; ++j) {
            const std::int32_t oldM = matchRow[j];
            const std::int32_t oldG = gapRow[j];
            const std::int32_t oldC = carriedRow[j];
            gapRow[j] = std::max(0, std::max(oldM - w.penaltyGapStart, oldG - w.penaltyGapExtend));
            const MatchCell<std::int32_t> cell =
                c == query[j] ? matchCell(prevM, prevG, prevC, b, w) : MatchCell<std::int32_t>{};
            matchRow[j] = cell.score;
            carriedRow[j] = cell.carried;
            prevM = oldM;
            prevG = oldG;
            prevC = oldC;
        }
        best = std::max(best, std::max(matchRow[n - 1], gapRow[n - 1]));
    }
    return best;
}

namespace {

// `maximum` must be above 0, which both callers check before dividing.
double ratio(std::int64_t raw, std::int64_t maximum) {
    return std::clamp(static_cast<double>(raw) / static_cast<double>(maximum), 0.0, 1.0);
}

} // namespace

std::optional<ScoredMatch> scoreSmithWatermanImpl(ByteSpan candidate, const FuzzyQuery& query,
                                                  const SmithWatermanConfig& swConfig,
                                                  CandidateStorage& candidateStorage,
                                                  SmithWatermanState& smithWatermanState,
                                                  std::vector<std::uint8_t>& wordInitials, bool bounded) {
    const ByteSpan queryBytes = query.lowercasedBytes();
    const auto n = static_cast<std::int64_t>(queryBytes.size());
    const double minScore = query.config().minScore;
    // An empty query matches even an empty candidate, whatever the minimum score, so this test has
    // to come before the next one.
    if (n == 0)
        return ScoredMatch{1.0, MatchKind::exact};
    if (candidate.empty())
        return std::nullopt;
    candidateStorage.ensureCapacity(static_cast<std::int64_t>(candidate.size()));
    smithWatermanState.ensureCapacity(n);
    const CharBitmaskCheck check = computeCharBitmaskWithASCIICheck(candidate);
    // One character bit of the query missing from the candidate is enough to reject it before any
    // folding.
    if ((query.charBitmask() & ~check.mask) != 0)
        return std::nullopt;

    // A cell scores above 0 only through a match of its query byte that extends a positive cell, and with
    // gap penalties of at least 0 a gap keeps a cell positive only after a positive one: a piece scores only
    // when it occurs in the candidate in order, and so do the acronym's initials. Without that, a split query
    // fails, and a whole one gets -1, a match only under a floor at or below it.
    const std::vector<QueryAtom>& atoms = query.atoms();
    // The query carries its configuration's weights, worked out once.
    std::optional<SmithWatermanWeights> own;
    const auto* prepared = std::get_if<SmithWatermanConfig>(&query.config().algorithm);
    const SmithWatermanWeights& weights = prepared && *prepared == swConfig && query.smithWatermanWeights()
                                              ? *query.smithWatermanWeights()
                                              : own.emplace(swConfig);
    const bool boundable = bounded && n <= 64 && weights.penaltyGapStart >= 0 &&
                           weights.penaltyGapExtend >= 0 && (atoms.size() >= 2 || minScore > -1.0);
    // An ASCII candidate can be tested on its raw bytes, which saves the folding pass on a
    // rejection. Others are tested further down, once folded.
    if (boundable && check.isASCII &&
        !holdsPiecesInOrder(candidate, query.asciiPatternMasks(), query.pieceStarts(), query.pieceEnds()))
        return std::nullopt;

    const std::size_t length = foldWithSmithWatermanBonuses(candidate, check.isASCII, weights,
                                                            candidateStorage.bytes, candidateStorage.bonus);
    const ByteSpan folded(candidateStorage.bytes.data(), length);
    const std::span<const std::int32_t> bonus(candidateStorage.bonus.data(), length);
    // Equality is tested on folded bytes, so a difference in case alone still gives 1.0, and the
    // minimum score is not consulted.
    if (length == queryBytes.size() && std::memcmp(folded.data(), queryBytes.data(), length) == 0)
        return ScoredMatch{1.0, MatchKind::exact};
    if (boundable && !check.isASCII &&
        !holdsPiecesInOrder(folded, query.patternMasks(), query.pieceStarts(), query.pieceEnds()))
        return std::nullopt;

    const std::int64_t maximum = query.maxSmithWatermanScore();
    // Folding writes only the weights as bonuses, so small weights keep every sum in 32 bits.
    const bool unclamped = hasSmallWeights(weights) && length <= smithWatermanSmallLength;
    auto score = [&](ByteSpan piece) {
        return unclamped ? smithWatermanScoreUnclamped(piece, folded, bonus, smithWatermanState, weights)
                         : smithWatermanScore(piece, folded, bonus, smithWatermanState, weights);
    };
    if (atoms.size() < 2) {
        double s = -1;
        if (length > 0) {
            const std::int32_t raw = score(queryBytes);
            if (raw > 0 && maximum >= 1) {
                s = ratio(raw, maximum);
                if (s < minScore)
                    s = -1;
            }
        }
        MatchKind kind = MatchKind::alignment;
        if (n >= 2 && n <= 8) {
            // The mask is made from the unfolded candidate but applied to the folded bytes, so its
            // positions must count folded bytes.
            const std::uint64_t mask = computeBoundaryMaskCompressed(candidate, check.isASCII);
            const std::int64_t words = countWordStarts(folded, mask);
            // With fewer words than query bytes the initials cannot hold the query, so collecting
            // them is skipped.
            if (words >= 3 && words >= n) {
                const std::int64_t initials = collectWordInitials(folded, mask, wordInitials);
                std::int64_t j = 0;
                // Walks the initials once and may skip some, but the query's bytes must appear in
                // order.
                for (std::int64_t k = 0; k < initials && j < n; ++k)
                    if (queryBytes[static_cast<std::size_t>(j)] == wordInitials[static_cast<std::size_t>(k)])
                        ++j;
                if (j == n) {
                    // The value grows with the share of initials used: 2 of 3 gives about 0.82,
                    // and all of them give 0.95.
                    const double v =
                        std::min(static_cast<double>(n) / static_cast<double>(initials) * 0.4 + 0.55, 1.0);
                    // On a tie the alignment result is kept.
                    if (v > s && v >= minScore) {
                        s = v;
                        kind = MatchKind::acronym;
                    }
                }
            }
        }
        if (s >= minScore)
            return ScoredMatch{std::min(s, 1.0), kind};
        return std::nullopt;
    }

    std::int64_t total = 0;
    // Each piece is aligned on its own against the whole candidate, so pieces may match in any
    // order and may overlap. One piece without a score fails the candidate.
    for (const QueryAtom& atom : atoms) {
        // Comparing `start` with `n - length` avoids a sum that could overflow, and keeps
        // subspan() within the query.
        if (atom.length < 1 || length < 1 || atom.start < 0 || atom.start > n - atom.length)
            return std::nullopt;
        const ByteSpan piece =
            queryBytes.subspan(static_cast<std::size_t>(atom.start), static_cast<std::size_t>(atom.length));
        const std::int32_t raw = score(piece);
        if (raw <= 0)
            return std::nullopt;
        total += raw;
    }
    if (maximum <= 0)
        return std::nullopt;
    // Piece scores of 40 and 30 against a maximum of 100 give 0.7. Acronyms are not tried for a
    // split query.
    const double s = ratio(total, maximum);
    if (s >= minScore)
        return ScoredMatch{s, MatchKind::alignment};
    return std::nullopt;
}

} // namespace sievemark
