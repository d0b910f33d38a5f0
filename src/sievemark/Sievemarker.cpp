#include "sievemark/Sievemarker.h"
#include "sievemark/SievemarkerStages_p.h"

#include "sievemark/BitCount.h"
#include "sievemark/EditDistance.h"
#include "sievemark/Prefilters.h"
#include "sievemark/SaturatingArithmetic.h"

#include "sievemark/ScoringBonuses.h"
#include "sievemark/SmithWaterman.h"
#include "sievemark/Subsequences.h"
#include "sievemark/Trigrams.h"
#include "sievemark/WordBoundary.h"

#include <algorithm>
#include <cstring>

namespace sievemark {

namespace {

// Whether at least `needed` trigram windows of the candidate are among the query's keys; stops counting once
// they are.
bool sharesTrigrams(ByteSpan candidate, const FuzzyQuery& query, std::int64_t needed) {
    const std::vector<std::uint32_t>& keys = query.sortedTrigrams();
    if (needed <= 0)
        return true;
    if (candidate.size() < 3 || keys.empty())
        return false;
    const TrigramFilter& filter = query.trigramFilter();
    std::int64_t shared = 0;
    for (std::size_t i = 0; i + 2 < candidate.size(); ++i) {
        if (candidate[i] == ' ' || candidate[i + 1] == ' ' || candidate[i + 2] == ' ')
            continue;
        const std::uint32_t key = trigramHash(candidate[i], candidate[i + 1], candidate[i + 2]);
        if (filter.mayContain(key) && std::binary_search(keys.begin(), keys.end(), key) && ++shared >= needed)
            return true;
    }
    return false;
}

// What the edit-distance stages of one candidate share.
struct ScoringState {
    double bestScore = -1.0;
    MatchKind bestKind = MatchKind::prefix;
    std::int64_t cachedPositionCount = -1; // -1: positions not computed yet
    double cachedBonus = 0.0;
    bool needsAlignment = false;
    std::uint64_t boundaryMask = 0; // valid once boundaryMaskKnown
    bool boundaryMaskKnown = false;
    std::optional<bool> isSubsequence; // of the folded candidate; absent until asked
    std::int64_t effectiveMaxEditDistance = 0;
};

// The scratch parts one edit-distance call works in.
struct Scratch {
    ByteSpan query;
    ByteSpan candidate; // folded
    ByteSpan original;  // as given: word starts are decided on it
    bool isASCII;
    const EditDistanceConfig& config;
    double minScore;
    EditDistanceState& rows;
    std::vector<std::int64_t>& positions;
    AlignmentState& alignment;
    std::vector<std::uint8_t>& wordInitials;
};

// Word starts are needed only for bonuses and acronyms, which most candidates never reach.
std::uint64_t boundaryMask(ScoringState& state, const Scratch& scratch) {
    if (!state.boundaryMaskKnown) {
        state.boundaryMask = computeBoundaryMaskCompressed(scratch.original, scratch.isASCII);
        state.boundaryMaskKnown = true;
    }
    return state.boundaryMask;
}

// Whether the query bytes occur in the folded candidate in order; both the subsequence and the acronym stage
// need it.
bool isSubsequence(ScoringState& state, const Scratch& scratch) {
    if (!state.isSubsequence) {
        const std::uint8_t* at = scratch.candidate.data();
        const std::uint8_t* const end = at + scratch.candidate.size();
        bool found = true;
        for (const std::uint8_t wanted : scratch.query) {
            const void* hit = std::memchr(at, wanted, static_cast<std::size_t>(end - at));
            if (!hit) {
                found = false;
                break;
            }
            at = static_cast<const std::uint8_t*>(hit) + 1;
        }
        state.isSubsequence = found;
    }
    return *state.isSubsequence;
}

struct AlignmentBonus {
    std::int64_t count = 0;
    double bonus = 0;
};

AlignmentBonus computeAlignmentIfNeeded(ScoringState& state, Scratch& scratch) {
    if (state.cachedPositionCount >= 0)
        return {state.cachedPositionCount, state.cachedBonus};
    // Both ways of placing the query find it exactly when it is a subsequence: a fuzzy match that is not
    // one (a typo) gets no positions, and the table need not be filled to learn that.
    AlignmentBonus result;
    if (!isSubsequence(state, scratch)) {
        result = {0, 0.0};
    } else if (scratch.query.size() <= 4) {
        const std::uint64_t mask = boundaryMask(state, scratch);
        result.count = findMatchPositions(scratch.query, scratch.candidate, mask, scratch.positions);
        if (result.count >= 1)
            result.bonus =
                calculateBonuses(scratch.positions, result.count, scratch.candidate, mask, scratch.config);
    } else {
        const AlignmentResult aligned =
            optimalAlignment(scratch.query, scratch.candidate, boundaryMask(state, scratch),
                             scratch.positions, scratch.alignment, scratch.config);
        result = {aligned.positionCount, aligned.bonus};
    }
    state.cachedPositionCount = result.count;
    state.cachedBonus = result.bonus;
    return result;
}

// An exact hit takes the whole bonus up to 1; a fuzzy one at most 80% of the distance left to 1.
double withBonus(double score, std::int64_t distance, ScoringState& state, Scratch& scratch) {
    const AlignmentBonus aligned = computeAlignmentIfNeeded(state, scratch);
    if (aligned.count < 1)
        return score;
    if (distance == 0)
        return std::min(1.0, score + aligned.bonus);
    return score + std::min((1.0 - score) * 0.8, aligned.bonus);
}

double lengthPenalty(const Scratch& scratch) {
    const auto n = countOf(scratch.candidate.size());
    const auto q = countOf(scratch.query.size());
    return n > q ? scratch.config.lengthPenalty * static_cast<double>(n - q) : 0.0;
}

void store(ScoringState& state, double score, MatchKind kind) {
    state.bestScore = score;
    state.bestKind = kind;
}

std::optional<std::int64_t> scorePrefix(ScoringState& state, Scratch& scratch) {
    const auto q = countOf(scratch.query.size());
    const auto n = countOf(scratch.candidate.size());
    const std::optional<std::int64_t> distance =
        prefixEditDistance(scratch.query, scratch.candidate, scratch.rows, state.effectiveMaxEditDistance);
    // A short query with a fuzzy prefix in a longer candidate is mostly noise.
    if (!distance || !(q > 3 || *distance == 0 || n == q))
        return std::nullopt;
    const std::int64_t d = *distance;
    double s = normalizedScore(d, q, MatchKind::prefix, scratch.config);
    if (n == q && d > 0)
        s += (1.0 - s) * 0.7;
    if (state.needsAlignment)
        s = withBonus(s, d, state, scratch);
    if (n > q) {
        const double penalty = lengthPenalty(scratch);
        s -= penalty;
        if (d == 0)
            s += std::min(0.15, 0.9 * penalty);
    }
    s = std::min(s, 1.0);
    if (s >= scratch.minScore)
        store(state, s, MatchKind::prefix);
    return d;
}

// `start` is the query's exact occurrence or -1, `distance` the least distance to a part of the candidate.
void scoreSubstring(ScoringState& state, Scratch& scratch, std::int64_t start, std::int64_t distance) {
    const auto q = countOf(scratch.query.size());
    const auto n = countOf(scratch.candidate.size());
    std::int64_t f = 0;
    if (start < 0) {
        if (state.bestScore >= 0.7)
            return;
        f = distance;
    }
    double s = normalizedScore(f, q, MatchKind::substring, scratch.config);
    if (state.needsAlignment) {
        if (start >= 0) {
            if (countOf(scratch.positions.size()) < q)
                scratch.positions.assign(static_cast<std::size_t>(q), 0);
            for (std::int64_t t = 0; t < q; ++t)
                scratch.positions[static_cast<std::size_t>(t)] = start + t;
            state.cachedPositionCount = q;
            state.cachedBonus = calculateBonuses(scratch.positions, q, scratch.candidate,
                                                 boundaryMask(state, scratch), scratch.config);
            s = withBonus(s, 0, state, scratch);
        } else {
            s = withBonus(s, f, state, scratch);
        }
    }
    const double penalty = lengthPenalty(scratch);
    s -= penalty;
    if (f == 0 && state.cachedPositionCount == q && q >= 1) {
        const std::int64_t first = scratch.positions[0];
        const std::int64_t last = scratch.positions[static_cast<std::size_t>(q - 1)];
        const bool contiguous = last - first + 1 == q;
        const bool endsWord =
            last + 1 >= n || !isASCIIAlphanumeric(scratch.candidate[static_cast<std::size_t>(last + 1)]);
        if (contiguous && endsWord && isWordBoundary(first, scratch.candidate))
            s += std::min(0.15, 0.8 * penalty);
    }
    s = std::min(s, 1.0);
    if (s > state.bestScore && s >= scratch.minScore)
        store(state, s, MatchKind::substring);
}

// Returns false when the candidate folded to nothing, which also rules out the acronym stage.
bool scoreSubsequence(ScoringState& state, Scratch& scratch) {
    const auto q = countOf(scratch.query.size());
    const auto n = countOf(scratch.candidate.size());
    if (state.cachedPositionCount < 0) {
        if (n == 0)
            return false;
        if (!isSubsequence(state, scratch))
            return true;
    }
    const AlignmentBonus aligned = computeAlignmentIfNeeded(state, scratch);
    if (aligned.count != q || q < 1)
        return true;
    std::int64_t gaps = 0;
    for (std::size_t i = 1; i < static_cast<std::size_t>(q); ++i)
        gaps += scratch.positions[i] - scratch.positions[i - 1] - 1;
    double s =
        std::max(1.0 - static_cast<double>(gaps + scratch.positions[0]) / static_cast<double>(n), 0.3) *
        scratch.config.substringWeight;
    s += std::min((1.0 - s) * 0.8, aligned.bonus);
    s -= lengthPenalty(scratch);
    s = std::min(s, 1.0);
    if (s > state.bestScore && s >= scratch.minScore)
        store(state, s, MatchKind::substring);
    return true;
}

void scoreAcronym(ScoringState& state, Scratch& scratch) {
    const auto q = countOf(scratch.query.size());
    // The initials are candidate bytes in order, so they hold the query only when the candidate does.
    if (scratch.candidate.empty() || !isSubsequence(state, scratch))
        return;
    const std::uint64_t mask = boundaryMask(state, scratch);
    const std::int64_t words = countWordStarts(scratch.candidate, mask);
    if (words < 3 || words < q)
        return;
    const std::int64_t initials = collectWordInitials(scratch.candidate, mask, scratch.wordInitials);
    std::int64_t matched = 0;
    for (std::int64_t i = 0; i < initials && matched < q; ++i)
        if (scratch.wordInitials[static_cast<std::size_t>(i)] ==
            scratch.query[static_cast<std::size_t>(matched)])
            ++matched;
    if (matched < q)
        return;
    double s =
        (static_cast<double>(q) / static_cast<double>(initials) * 0.4 + 0.55) * scratch.config.acronymWeight;
    s = std::min(s, 1.0);
    if (s > state.bestScore && s >= scratch.minScore)
        store(state, s, MatchKind::acronym);
}

// What the common subsequences with the query tell about a candidate's bytes (folded, or ASCII ones read
// through the masks that fold them): whether the query is a subsequence, and the part [from, to) that holds
// every part within k edits of the query.
struct SubsequenceBound {
    bool isSubsequence = false;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Absent when no stage could accept the candidate: its common subsequence with the query is too short for
// the query to be within k edits of any part of it or to be a subsequence of it. A part within budget
// shares q - k bytes with the query in order and is at most q + k bytes long, so it ends where the common
// subsequence read from the start has grown to q - k and starts where the one read from the end has.
std::optional<SubsequenceBound> boundBySubsequences(ByteSpan bytes,
                                                    const std::array<std::uint64_t, 256>& masks,
                                                    const std::array<std::uint64_t, 256>& reversedMasks,
                                                    std::size_t queryLength, std::int64_t k) {
    const auto q = countOf(queryLength);
    const auto n = countOf(bytes.size());
    const std::int64_t needed = q - std::max<std::int64_t>(k, 0);
    const CommonSubsequence forward = commonSubsequence(bytes, masks, queryLength, needed);
    if (forward.length < needed)
        return std::nullopt;
    SubsequenceBound bound{forward.length == q, 0, n};
    if (k < 0)
        return bound; // no part is within the budget, wherever the search looks
    bound.from = std::clamp<std::int64_t>(forward.reachedAt - q - k, 0, n);
    // A subsequence is never turned away, and mostly occurs whole, which needs no search: the end stays open.
    if (bound.isSubsequence)
        return bound;
    const CommonSubsequence backward = commonSubsequenceFromEnd(
        bytes.subspan(static_cast<std::size_t>(bound.from)), reversedMasks, queryLength, needed);
    if (backward.length < needed)
        return std::nullopt;
    bound.to = std::clamp<std::int64_t>(n - backward.reachedAt + q + k, bound.from, n);
    // Every part within budget lies between the two, so together they must hold q - k bytes in order.
    const ByteSpan between =
        bytes.subspan(static_cast<std::size_t>(bound.from), static_cast<std::size_t>(bound.to - bound.from));
    if (commonSubsequence(between, masks, queryLength, needed).length < needed)
        return std::nullopt;
    return bound;
}

// The stages from folding on, for a candidate that passed the character mask, and the subsequence bound
// when it is given (`boundable` when the bound applies at all).
std::optional<ScoredMatch>
scoreFolded(ByteSpan candidate, bool isASCII, const FuzzyQuery& query, const EditDistanceConfig& edConfig,
            std::optional<SubsequenceBound> bound, bool boundable, CandidateStorage& candidateStorage,
            EditDistanceState& editDistanceState, std::vector<std::int64_t>& matchPositions,
            AlignmentState& alignmentState, std::vector<std::uint8_t>& wordInitials) {
    const ByteSpan queryBytes = query.lowercasedBytes();
    const auto q = countOf(queryBytes.size());
    const auto c = countOf(candidate.size());
    const std::int64_t k = query.effectiveMaxEditDistance();
    const double minScore = query.config().minScore;
    editDistanceState.ensureCapacity(q);
    candidateStorage.ensureCapacity(c);
    if (countOf(matchPositions.size()) < q)
        matchPositions.assign(static_cast<std::size_t>(q), 0);
    const std::size_t n = lowercaseUTF8(candidate, candidateStorage.bytes, {}, isASCII);
    const ByteSpan folded(candidateStorage.bytes.data(), n);

    if (n == queryBytes.size() && std::memcmp(folded.data(), queryBytes.data(), n) == 0)
        return ScoredMatch{1.0, MatchKind::exact};

    if (boundable && !bound) {
        bound = boundBySubsequences(folded, query.patternMasks(), query.reversedPatternMasks(),
                                    queryBytes.size(), k);
        if (!bound)
            return std::nullopt;
    }

    if (q >= 4) {
        const auto trigramCount = countOf(query.trigrams().size());
        // Each edit breaks at most three windows.
        const std::int64_t allowed =
            3 * std::clamp<std::int64_t>(k, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
        if (allowed < trigramCount && !sharesTrigrams(folded, query, trigramCount - allowed))
            return std::nullopt;
    }

    ScoringState state;
    state.effectiveMaxEditDistance = k;
    if (bound)
        state.isSubsequence = bound->isSubsequence;
    state.needsAlignment = edConfig.wordBoundaryBonus > 0 || edConfig.consecutiveBonus > 0 ||
                           edConfig.gapPenalty.kind != GapPenalty::Kind::none || edConfig.firstMatchBonus > 0;
    Scratch scratch{queryBytes,        folded,         candidate,      isASCII,     edConfig, minScore,
                    editDistanceState, matchPositions, alignmentState, wordInitials};

    // The substring distance is the least over every part of the candidate, prefixes included, and the
    // budget is below the query length: without a part within budget the prefix stage finds nothing either.
    // A short query accepts a distance above 0 only at full length, and has none then without an exact
    // occurrence. Parts within budget lie inside the bound. (The mask takes no part in finding the
    // occurrence.)
    const std::int64_t start = findContiguousSubstring(queryBytes, folded, 0);
    std::optional<std::int64_t> distance = 0;
    if (start < 0 && (q >= 4 || countOf(n) == q)) {
        const ByteSpan searched = bound ? folded.subspan(static_cast<std::size_t>(bound->from),
                                                         static_cast<std::size_t>(bound->to - bound->from))
                                        : folded;
        distance = substringEditDistance(queryBytes, searched, editDistanceState, k);
    } else if (start < 0) {
        distance = std::nullopt;
    }
    if (distance) {
        const std::optional<std::int64_t> prefixDistance = scorePrefix(state, scratch);
        if (!(prefixDistance && *prefixDistance == 0))
            scoreSubstring(state, scratch, start, *distance);
    }
    bool foldedToSomething = true;
    if (edConfig.isSubsequenceMatchingEnabled && state.bestScore < minScore)
        foldedToSomething = scoreSubsequence(state, scratch);
    if (foldedToSomething && q >= 2 && q < 9)
        scoreAcronym(state, scratch);

    if (state.bestScore >= minScore)
        return ScoredMatch{std::min(state.bestScore, 1.0), state.bestKind};
    return std::nullopt;
}

// The edit-distance stages for one candidate. With `bounded`, a candidate that shares too short a common
// subsequence with the query for any stage to find it is turned away first, before an ASCII candidate is
// even folded; the stages would find nothing in it. Most candidates are turned away here, so the stages
// after folding are a function of their own that this one's callers do not pay for.
std::optional<ScoredMatch>
scoreEditDistance(ByteSpan candidate, const FuzzyQuery& query, const EditDistanceConfig& edConfig,
                  CandidateStorage& candidateStorage, EditDistanceState& editDistanceState,
                  std::vector<std::int64_t>& matchPositions, AlignmentState& alignmentState,
                  std::vector<std::uint8_t>& wordInitials, bool bounded) {
    const ByteSpan queryBytes = query.lowercasedBytes();
    const auto q = countOf(queryBytes.size());
    const auto c = countOf(candidate.size());
    if (q == 0)
        return ScoredMatch{1.0, MatchKind::exact};
    if (c == 0 || c < query.minCandidateLength())
        return std::nullopt;
    const CharBitmaskCheck check = computeCharBitmaskWithASCIICheck(candidate);
    const std::uint64_t missing = query.charBitmask() & ~check.mask;
    const std::int64_t tolerance = query.bitmaskTolerance();
    if (tolerance < 0 || (missing != 0 && bitCount(missing) > tolerance))
        return std::nullopt;

    // When the bound turns a candidate away no stage stores a score, and the initial best is the answer,
    // which only a floor at or below it accepts.
    const double minScore = query.config().minScore;
    const bool boundable = bounded && q <= 64 && minScore > ScoringState{}.bestScore;
    std::optional<SubsequenceBound> bound;
    if (boundable && check.isASCII) {
        bound = boundBySubsequences(candidate, query.asciiPatternMasks(), query.asciiReversedPatternMasks(),
                                    queryBytes.size(), query.effectiveMaxEditDistance());
        if (!bound)
            return std::nullopt;
    }

    return scoreFolded(candidate, check.isASCII, query, edConfig, bound, boundable, candidateStorage,
                       editDistanceState, matchPositions, alignmentState, wordInitials);
}

// A 1-byte query against the raw candidate bytes, folded only partly (ASCII and Latin-1 letters). A byte
// matches only where folding leaves it standing on its own, so that the highlight finds every match scored
// here, whatever the bytes (a query byte of 0x80 or above comes only from text that is not UTF-8).
std::optional<ScoredMatch> scoreTinyQuery1(ByteSpan candidate, std::int64_t candidateLength, std::uint8_t q0,
                                           const EditDistanceConfig& edConfig, double minScore) {
    const std::int64_t c = std::clamp<std::int64_t>(candidateLength, 0, countOf(candidate.size()));
    // A letter without an ASCII base has base 0, which must not match a NUL query byte.
    auto isBaseLetter = [q0](std::uint8_t second) {
        const std::uint8_t base = latin1ToASCII(lowercaseLatinExtended(second));
        return base != 0 && base == q0;
    };
    if (c == 2 && candidate[0] == 0xC3 && isBaseLetter(candidate[1]))
        return ScoredMatch{1.0, MatchKind::exact};
    if (c == 1) {
        if (lowercaseASCII(candidate[0]) == q0)
            return ScoredMatch{1.0, MatchKind::exact};
        return std::nullopt;
    }
    if (c < 1)
        return std::nullopt;

    const double penalty = edConfig.lengthPenalty * static_cast<double>(c - 1);
    auto firstMatchTerm = [&](std::int64_t at) {
        if (edConfig.firstMatchBonus > 0 && at < edConfig.firstMatchBonusRange)
            return edConfig.firstMatchBonus *
                   (1.0 - static_cast<double>(at) / static_cast<double>(edConfig.firstMatchBonusRange));
        return 0.0;
    };

    std::int64_t boundaryAt = -1;
    std::int64_t boundaryWidth = 1;
    std::int64_t remembered = -1;
    std::int64_t i = 0;
    while (i < c) {
        const auto at = static_cast<std::size_t>(i);
        const std::uint8_t byte = candidate[at];
        if (byte == 0xCE || byte == 0xCF || byte == 0xD0 || byte == 0xD1) {
            i += 2;
            continue;
        }
        std::int64_t width = 1;
        bool matches = false;
        if (byte == 0xC3 && i + 1 < c) {
            width = 2;
            matches = isBaseLetter(candidate[at + 1]);
        } else if ((byte == 0xC2 || byte == 0xCA) && i + 1 < c) {
            width = 2; // folded as one character, even when the next byte is ASCII (text that is not UTF-8)
        } else if (byte == 0xE2 && i + 2 < c) {
            width = 3; // likewise
        } else if (i + 1 < c && isCombiningMark(byte, candidate[at + 1])) {
            width = 2; // dropped by folding
        } else {
            matches = lowercaseASCII(byte) == q0;
        }
        if (matches) {
            if (i == 0 || isWordBoundaryFromPrev(candidate[at - 1], byte)) {
                boundaryAt = i;
                boundaryWidth = width;
                break;
            }
            if (remembered < 0)
                remembered = i;
        }
        i += width;
    }

    double s = 0;
    MatchKind kind = MatchKind::substring;
    if (boundaryAt == 0) {
        s = std::min(1.0, 1.0 + edConfig.wordBoundaryBonus + edConfig.firstMatchBonus) - penalty +
            std::min(0.15, 0.9 * penalty);
        kind = MatchKind::prefix;
    } else if (boundaryAt > 0) {
        s = std::min(1.0, 1.0 + edConfig.wordBoundaryBonus + firstMatchTerm(boundaryAt)) - penalty;
        const std::int64_t after = boundaryAt + boundaryWidth;
        if (after >= c || !isASCIIAlphanumeric(candidate[static_cast<std::size_t>(after)]))
            s += std::min(0.15, 0.8 * penalty);
    } else if (remembered >= 0) {
        s = std::min(1.0, 1.0 + firstMatchTerm(remembered)) - penalty;
    } else {
        return std::nullopt;
    }
    s = std::min(s, 1.0);
    if (s < minScore)
        return std::nullopt;
    return ScoredMatch{s, kind};
}

} // namespace

FuzzyQuery Sievemarker::prepare(std::string_view query) const {
    const ByteSpan raw = utf8Bytes(query);
    const bool isASCII = std::none_of(raw.begin(), raw.end(), [](std::uint8_t byte) { return byte >= 0x80; });
    std::vector<std::uint8_t> folded(raw.size(), 0);
    folded.resize(lowercaseUTF8(raw, folded, {}, isASCII));
    const std::uint64_t mask = computeCharBitmask(folded);
    const bool containsSpaces = std::find(folded.begin(), folded.end(), ' ') != folded.end();
    TrigramSet trigrams = folded.size() > 2 ? computeTrigrams(folded) : TrigramSet{};
    return FuzzyQuery(std::string(query), std::move(folded), mask, std::move(trigrams), containsSpaces,
                      config_);
}

ScoringBuffer Sievemarker::makeBuffer() const {
    return ScoringBuffer(64, 128);
}

std::optional<ScoredMatch> Sievemarker::score(std::string_view candidate, const FuzzyQuery& query,
                                              ScoringBuffer& buffer) const {
    return score(utf8Bytes(candidate), query, buffer);
}

std::optional<ScoredMatch> Sievemarker::score(ByteSpan utf8, const FuzzyQuery& query,
                                              ScoringBuffer& buffer) const {
    buffer.recordUsage(countOf(query.lowercased().size()), countOf(utf8.size()));
    return scoreWithoutRecording(utf8, query, buffer);
}

std::optional<ScoredMatch> scoreWithoutRecording(ByteSpan utf8, const FuzzyQuery& query,
                                                 ScoringBuffer& buffer) {
    if (const auto* sw = std::get_if<SmithWatermanConfig>(&query.config().algorithm))
        return scoreSmithWatermanImpl(utf8, query, *sw, buffer.candidateStorage, buffer.smithWatermanState,
                                      buffer.wordInitials, true);
    const auto& ed = std::get<EditDistanceConfig>(query.config().algorithm);
    if (query.lowercased().size() == 1)
        return scoreTinyQuery1(utf8, countOf(utf8.size()), query.lowercased()[0], ed,
                               query.config().minScore);
    return scoreEditDistance(utf8, query, ed, buffer.candidateStorage, buffer.editDistanceState,
                             buffer.matchPositions, buffer.alignmentState, buffer.wordInitials, true);
}

std::optional<ScoredMatch>
scoreEveryEditDistanceStage(ByteSpan candidate, const FuzzyQuery& query, const EditDistanceConfig& edConfig,
                            CandidateStorage& candidateStorage, EditDistanceState& editDistanceState,
                            std::vector<std::int64_t>& matchPositions, AlignmentState& alignmentState,
                            std::vector<std::uint8_t>& wordInitials) {
    return scoreEditDistance(candidate, query, edConfig, candidateStorage, editDistanceState, matchPositions,
                             alignmentState, wordInitials, false);
}

std::optional<ScoredMatch> Sievemarker::score(std::string_view candidate, std::string_view query) const {
    ScoringBuffer buffer = makeBuffer();
    return score(candidate, prepare(query), buffer);
}

} // namespace sievemark
