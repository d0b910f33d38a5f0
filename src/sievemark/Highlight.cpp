/*
 * Turns a match into the byte ranges of the candidate that produced it. `highlight` scores the
 * candidate to learn the match kind; `highlightImpl` then folds it, finds where the query's bytes
 * fall in the folded text with the configured algorithm, and maps those places back. Positions
 * count folded bytes until `mapPositionsToRanges` translates them, so the steps before it must not
 * use them as offsets into the original candidate. An absent result at any step is passed outward
 * as "nothing to show", while an empty list is a valid answer.
 */
#include "sievemark/Highlight.h"

#include "sievemark/EditDistance.h"
#include "sievemark/EditDistancePositions.h"
#include "sievemark/HighlightSteps.h"
#include "sievemark/ScoringBonuses.h"
#include "sievemark/ScoringBuffer.h"
#include "sievemark/SmithWaterman.h"
#include "sievemark/SmithWatermanPositions.h"
#include "sievemark/WordBoundary.h"

#include <algorithm>
#include <numeric>
#include <ranges>

namespace sievemark {

namespace {

// Consecutive positions from `start`: run(3, 4) gives 3, 4, 5, 6.
std::vector<std::int64_t> run(std::int64_t start, std::size_t length) {
    std::vector<std::int64_t> positions(length);
    std::iota(positions.begin(), positions.end(), start);
    return positions;
}

// Judges the length from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3. A stray continuation
// byte (0x80 to 0xBF) counts as one byte, and the caller must clip the result to the text's end.
std::size_t sequenceLength(std::uint8_t lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::optional<std::vector<std::int64_t>>
smithWatermanHighlight(const NormalizationMapping& folded, ByteSpan candidateUTF8, const FuzzyQuery& query,
                       const SmithWatermanConfig& swConfig, MatchKind matchKind) {
    const ByteSpan candidate = folded.normalizedBytes;
    const ByteSpan q = query.lowercasedBytes();
    if (matchKind == MatchKind::acronym) {
        // The mask is computed from the original bytes, because folding has already erased upper
        // case, but its bits are read as folded positions.
        return findAcronymPositions(q, candidate,
                                    computeBoundaryMaskCompressed(candidateUTF8, folded.isASCII),
                                    static_cast<std::int64_t>(candidate.size()));
    }
    // Computed once for the whole candidate, since each atom below is aligned against all of it.
    const std::vector<std::int32_t> bonus =
        computeSWBonuses(candidate, candidateUTF8, folded.isASCII, swConfig);
    if (query.atoms().size() < 2)
        return smithWatermanPositions(q, candidate, bonus, swConfig);

    std::vector<std::int64_t> positions;
    // Atoms are aligned independently, so they may match in any order and may claim the same
    // bytes. One atom without a placement discards the whole result.
    for (const QueryAtom& atom : query.atoms()) {
        // The signs are tested before the casts, which would turn a negative value into a huge
        // one; `subspan` itself checks no bounds.
        if (atom.start < 0 || atom.length < 0 ||
            static_cast<std::size_t>(atom.start) + static_cast<std::size_t>(atom.length) > q.size())
            return std::nullopt;
        const auto atomPositions = smithWatermanPositions(
            q.subspan(static_cast<std::size_t>(atom.start), static_cast<std::size_t>(atom.length)), candidate,
            bonus, swConfig);
        if (!atomPositions)
            return std::nullopt;
        positions.insert(positions.end(), atomPositions->begin(), atomPositions->end());
    }
    // Atoms arrive in query order: "bar foo" on "foo bar" collects 4, 5, 6, 0, 1, 2. Positions
    // shared by two atoms stay duplicated here and collapse when ranges are merged.
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

NormalizationMapping buildNormalizationMapping(ByteSpan candidateUTF8) {
    NormalizationMapping result;
    result.isASCII = std::ranges::none_of(candidateUTF8, [](std::uint8_t byte) { return byte >= 0x80; });
    // The fold writes into buffers as long as the candidate, and both are then cut to the length
    // it reports, so that mapping[i] keeps describing normalizedBytes[i].
    result.normalizedBytes.resize(candidateUTF8.size());
    result.mapping.resize(candidateUTF8.size());
    const std::size_t length =
        lowercaseUTF8(candidateUTF8, result.normalizedBytes, result.mapping, result.isASCII);
    result.normalizedBytes.resize(length);
    result.mapping.resize(length);
    return result;
}

// Gives each query byte the earliest unused word start that holds it. With starts 0, 4 and 6 in
// "foo x bar", "fb" takes 0, skips 4 and takes 6. Taking the earliest start never costs a match,
// because it leaves the most starts for the remaining bytes.
std::optional<std::vector<std::int64_t>> findAcronymPositions(ByteSpan querySpan, ByteSpan candidateSpan,
                                                              std::uint64_t boundaryMask,
                                                              std::int64_t candidateLength) {
    if (querySpan.size() < 2 || querySpan.size() > 8)
        return std::nullopt;
    // A negative length counts as zero, and a length beyond the span is cut to it, so the indexing
    // below stays in bounds.
    const std::size_t length =
        std::min(candidateSpan.size(), static_cast<std::size_t>(std::max<std::int64_t>(candidateLength, 0)));

    std::vector<std::size_t> starts;
    // The mask describes only the first 64 positions, and shifting a 64-bit value by 64 or more is
    // undefined. Later positions are judged from neighbouring folded bytes instead.
    for (std::size_t k = 0; k < std::min<std::size_t>(length, 64); ++k) {
        if ((boundaryMask >> k) & 1)
            starts.push_back(k);
    }
    for (std::size_t k = 64; k < length; ++k) {
        if (isWordBoundaryFromPrev(candidateSpan[k - 1], candidateSpan[k]))
            starts.push_back(k);
    }
    if (starts.size() < querySpan.size())
        return std::nullopt;

    std::vector<std::int64_t> positions;
    for (const std::size_t start : starts) {
        // The number of positions found doubles as the index of the next query byte. The size test
        // must come first, or the query would be read past its end once complete.
        if (positions.size() < querySpan.size() && candidateSpan[start] == querySpan[positions.size()])
            positions.push_back(static_cast<std::int64_t>(start));
    }
    if (positions.size() < querySpan.size())
        return std::nullopt;
    return positions;
}

std::vector<std::int32_t> computeSWBonuses(ByteSpan normalizedBytes, ByteSpan candidateUTF8, bool isASCII,
                                           const SmithWatermanConfig& config) {
    // The scorer's own pass folds and scores together; its folded bytes are those already at hand.
    std::vector<std::uint8_t> folded(candidateUTF8.size());
    std::vector<std::int32_t> bonus(candidateUTF8.size());
    const std::size_t length = foldWithSmithWatermanBonuses(candidateUTF8, isASCII, config, folded, bonus);
    // Callers index the bonuses by folded position, so the list takes the folded length, with
    // zeros wherever the pass wrote no entry.
    bonus.resize(normalizedBytes.size());
    if (length < bonus.size())
        std::fill(bonus.begin() + static_cast<std::ptrdiff_t>(length), bonus.end(), 0);
    return bonus;
}

// Tries the most specific explanation first: acronym, prefix, exact substring, full alignment, and
// last a placement that allows edits. Each step runs only if the earlier ones gave no answer, so
// reordering them changes which bytes light up.
std::optional<std::vector<std::int64_t>>
highlightEditDistance(ByteSpan normalizedBytes, ByteSpan candidateUTF8, bool isASCII, const FuzzyQuery& query,
                      const EditDistanceConfig& edConfig, MatchKind matchKind) {
    const ByteSpan q = query.lowercasedBytes();
    const ByteSpan c = normalizedBytes;
    const std::size_t m = q.size();
    const std::size_t n = c.size();
    const std::int64_t budget = query.effectiveMaxEditDistance();
    const std::uint64_t mask = computeBoundaryMaskCompressed(candidateUTF8, isASCII);

    if (matchKind == MatchKind::acronym)
        return findAcronymPositions(q, c, mask, static_cast<std::int64_t>(n));

    EditDistanceState state(static_cast<std::int64_t>(m));
    const std::optional<std::int64_t> prefix = prefixEditDistance(q, c, state, budget);
    // A prefix match is settled here and never falls through, so it cannot be highlighted
    // somewhere later in the candidate.
    if (matchKind == MatchKind::prefix) {
        if (!prefix)
            return std::nullopt;
        if (*prefix == 0)
            return run(0, m);
        return editDistancePositions(q, c, *prefix, true);
    }
    // An absent distance compares unequal to 0, so only an exact prefix returns here.
    if (prefix == 0)
        return run(0, m);

    const std::optional<std::int64_t> substring = substringEditDistance(q, c, state, budget);
    if (substring == 0) {
        const std::int64_t start = findContiguousSubstring(q, c, mask);
        if (start >= 0)
            return run(start, m);
    }

    // `align` and `findMatchPositions` both write into this one list and report how many query
    // bytes they placed.
    std::vector<std::int64_t> positions(m, 0);
    AlignmentState alignment;
    const auto align = [&] {
        return optimalAlignment(q, c, mask, positions, alignment, edConfig).positionCount;
    };
    const bool fitsTraceback = n <= static_cast<std::size_t>(AlignmentState::tracebackCandidateLimit);
    std::int64_t placed = 0;
    // Longer queries go straight to the alignment when the candidate is within its limit. Those of
    // up to four bytes try `findMatchPositions` first and align only if it leaves a byte unplaced.
    if (m > 4) {
        placed = fitsTraceback ? align() : findMatchPositions(q, c, mask, positions);
    } else {
        placed = findMatchPositions(q, c, mask, positions);
        if (placed < static_cast<std::int64_t>(m) && fitsTraceback)
            placed = align();
    }
    // A partial placement is rejected, because an unplaced entry could still hold its initial 0
    // and highlight the candidate's first byte.
    if (placed >= static_cast<std::int64_t>(m) && positions.size() >= m) {
        positions.resize(m);
        return positions;
    }

    if (!prefix && !substring)
        return std::nullopt;
    const std::int64_t distance = prefix ? *prefix : *substring;
    // With m or more edits every query byte could have been edited away, which leaves nothing to
    // point at.
    if (distance >= 1 && distance < static_cast<std::int64_t>(m))
        return editDistancePositions(q, c, distance, false);
    return std::nullopt;
}

// Widens each position to its whole character, then sorts, merges and clips. For the bytes C3 A9
// 61 with mapping 0, 0, 2, positions 0 and 1 both become {0, 2} and leave one range.
std::vector<ByteRange> mapPositionsToRanges(std::span<const std::int64_t> positions,
                                            std::span<const std::int64_t> mapping, ByteSpan candidateUTF8) {
    const std::size_t size = candidateUTF8.size();
    std::vector<ByteRange> ranges;
    ranges.reserve(positions.size());
    for (const std::int64_t position : positions) {
        if (position < 0 || static_cast<std::size_t>(position) >= mapping.size())
            continue;
        const std::int64_t origin = mapping[static_cast<std::size_t>(position)];
        if (origin < 0)
            continue;
        const auto lower = static_cast<std::size_t>(origin);
        // An origin at or past the end gets a one-byte range without reading a lead byte; the
        // clipping below drops it.
        std::size_t upper = lower + 1;
        if (lower < size)
            upper = std::min(lower + sequenceLength(candidateUTF8[lower]), size);
        // Each accepted mark is two bytes long, so {0, 1} followed by two marks grows to {0, 5}.
        // Both bytes must exist before they are read.
        while (upper + 1 < size && isCombiningMark(candidateUTF8[upper], candidateUTF8[upper + 1]))
            upper += 2;
        ranges.push_back({lower, upper});
    }
    // The merge compares a range only with the last one kept, which works only in ascending order.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ByteRange& a, const ByteRange& b) { return a.lower < b.lower; });

    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        // `<=` also joins ranges that merely touch: {0, 1} and {1, 2} become {0, 2}. The maximum
        // matters when the later range ends inside the earlier one.
        if (!merged.empty() && range.lower <= merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, range.upper);
        else
            merged.push_back(range);
    }
    std::vector<ByteRange> result;
    for (ByteRange range : merged) {
        range.lower = std::min(range.lower, size);
        range.upper = std::min(range.upper, size);
        if (range.lower < range.upper)
            result.push_back(range);
    }
    return result;
}

std::optional<std::vector<ByteRange>> highlightImpl(ByteSpan candidateUTF8, const FuzzyQuery& query,
                                                    MatchKind matchKind) {
    if (candidateUTF8.empty())
        return std::nullopt;
    const NormalizationMapping folded = buildNormalizationMapping(candidateUTF8);
    // A candidate equal to the query after folding is highlighted whole, without any alignment.
    if (std::ranges::equal(folded.normalizedBytes, query.lowercased()))
        return std::vector<ByteRange>{{0, candidateUTF8.size()}};

    std::optional<std::vector<std::int64_t>> positions;
    if (const auto sw = query.config().smithWatermanConfig()) {
        positions = smithWatermanHighlight(folded, candidateUTF8, query, *sw, matchKind);
    } else if (const auto ed = query.config().editDistanceConfig()) {
        positions = highlightEditDistance(folded.normalizedBytes, candidateUTF8, folded.isASCII, query, *ed,
                                          matchKind);
    }
    if (!positions)
        return std::nullopt;
    return mapPositionsToRanges(*positions, folded.mapping, candidateUTF8);
}

std::optional<std::vector<ByteRange>> highlight(const Sievemarker& matcher, std::string_view candidate,
                                                const FuzzyQuery& query) {
    // Answered before scoring, so an empty query yields an empty list rather than "no match".
    if (query.lowercased().empty())
        return std::vector<ByteRange>{};
    ScoringBuffer buffer = matcher.makeBuffer();
    const std::optional<ScoredMatch> match = matcher.score(candidate, query, buffer);
    if (!match)
        return std::nullopt;
    return highlightImpl(utf8Bytes(candidate), query, match->kind);
}

// Prepares the query on each call; for many candidates, prepare it once and use the other
// overload.
std::optional<std::vector<ByteRange>> highlight(const Sievemarker& matcher, std::string_view candidate,
                                                std::string_view query) {
    return highlight(matcher, candidate, matcher.prepare(query));
}

std::optional<AttributedText> attributedHighlight(const Sievemarker& matcher, std::string_view candidate,
                                                  const FuzzyQuery& query, const AttributeFiller& applying) {
    const std::optional<std::vector<ByteRange>> ranges = highlight(matcher, candidate, query);
    if (!ranges)
        return std::nullopt;
    AttributedText text{std::string(candidate)};
    AttributeContainer attributes;
    // Calling an empty `std::function` would throw, so a missing filler leaves the attributes as
    // constructed. The filler runs once, and its result serves every range.
    if (applying)
        applying(attributes);
    for (const ByteRange& range : *ranges) {
        const std::optional<std::size_t> begin = text.index(range.lower);
        const std::optional<std::size_t> end = text.index(range.upper);
        if (!begin || !end)
            continue;
        text.mergeAttributes(attributes, *begin, *end);
    }
    return text;
}

std::optional<AttributedText> attributedHighlight(const Sievemarker& matcher, std::string_view candidate,
                                                  std::string_view query, const AttributeFiller& applying) {
    return attributedHighlight(matcher, candidate, matcher.prepare(query), applying);
}

} // namespace sievemark
