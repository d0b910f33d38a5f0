#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace sievemark {

// The folded candidate and, on the Smith-Waterman path, one bonus per folded byte. Both lists always have
// the same size.
struct CandidateStorage {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> bonus;

    CandidateStorage() = default;
    explicit CandidateStorage(std::int64_t maxLength);

    // Both lists become `length` zeros when they hold fewer.
    void ensureCapacity(std::int64_t length);

    template <typename Body> decltype(auto) withMutableBuffers(Body&& body) {
        return std::forward<Body>(body)(std::span<std::uint8_t>(bytes), std::span<std::int32_t>(bonus));
    }

    // The first `length` entries of each list (clamped to their size).
    template <typename Body> decltype(auto) withReadBuffers(std::int64_t length, Body&& body) const {
        const std::size_t n = clampedLength(length);
        return std::forward<Body>(body)(std::span<const std::uint8_t>(bytes.data(), n),
                                        std::span<const std::int32_t>(bonus.data(), n));
    }

private:
    std::size_t clampedLength(std::int64_t length) const;
};

// The current, previous and second-previous rows of the edit-distance recurrences.
struct EditDistanceState {
    std::vector<std::int64_t> row;
    std::vector<std::int64_t> prevRow;
    std::vector<std::int64_t> prevPrevRow;

    // Bit i of patternMasks[b] is set when query byte i is b, for the bit-parallel distances of queries of
    // up to 64 bytes. Kept with the query it was built for, so a search builds it once, not per candidate.
    std::array<std::uint64_t, 256> patternMasks{};
    std::array<std::uint8_t, 64> patternQuery{};
    std::size_t patternLength = 0;

    EditDistanceState() = default;
    explicit EditDistanceState(std::int64_t maxQueryLength);

    // Rows of queryLength + 1 entries unless they already hold more than queryLength.
    void ensureCapacity(std::int64_t queryLength);

    // The oldest row becomes the new current row; nothing is copied or cleared.
    void rotateRows();

    // patternMasks for this query (at most 64 bytes), rebuilt only when it differs from the last one.
    const std::array<std::uint64_t, 256>& patternMasksFor(std::span<const std::uint8_t> query);
};

// Traceback of the optimal alignment: cell (j, i) at index j x tracebackWidth + i; 0 = no match ends here,
// 1 = reached from the diagonal, 2 = first query byte or reached across a gap. `scoreRows` and
// `latestPositions` are scratch for the alignment's rolling score rows and the rows each column needs.
struct AlignmentState {
    std::vector<std::uint8_t> traceback;
    std::int64_t tracebackWidth = 0;
    std::int64_t maxTracebackCandidateLen = 0;
    std::vector<double> scoreRows;
    std::vector<std::size_t> latestPositions;

    // Candidates longer than this get greedy positions instead of a traceback.
    static constexpr std::int64_t tracebackCandidateLimit = 512;

    AlignmentState() = default;
    AlignmentState(std::int64_t maxQueryLength, std::int64_t maxCandidateLength);

    // A traceback large enough but laid out for another query length is laid out anew.
    void ensureCapacity(std::int64_t queryLength, std::int64_t candidateLength);
};

// Match, gap and carried-bonus rows of n entries each in the first 3 x n entries of `buffer`.
struct SmithWatermanState {
    std::vector<std::int32_t> buffer;
    std::int64_t queryCapacity = 0;

    SmithWatermanState() = default;
    explicit SmithWatermanState(std::int64_t maxQueryLength);

    void ensureCapacity(std::int64_t queryLength);
};

// Reusable scratch space for scoring many candidates against one query: once its lists fit the workload,
// scoring allocates nothing. Every 1000 calls it gives back lists that grew far beyond what the last window
// of calls needed.
struct ScoringBuffer {
    CandidateStorage candidateStorage;
    EditDistanceState editDistanceState;
    std::vector<std::int64_t> matchPositions;
    AlignmentState alignmentState;
    std::vector<std::uint8_t> wordInitials;
    SmithWatermanState smithWatermanState;
    std::int64_t highWaterCandidateLength = 0;
    std::int64_t highWaterQueryLength = 0;
    std::int64_t callsSinceLastCheck = 0;
    std::int64_t shrinkCheckInterval = 1000;

    static constexpr std::int64_t minimumWordInitials = 32;

    ScoringBuffer(std::int64_t initialQueryCapacity, std::int64_t initialCandidateCapacity);

    // Grows the edit-distance members for one query length and one candidate length.
    void ensureCapacity(std::int64_t queryLength, std::int64_t candidateLength);

    // Records one scoring call; every shrinkCheckInterval calls runs shrinkIfNeeded(). Inline: it runs for
    // every candidate.
    void recordUsage(std::int64_t queryLength, std::int64_t candidateLength) {
        highWaterCandidateLength = std::max(highWaterCandidateLength, candidateLength);
        highWaterQueryLength = std::max(highWaterQueryLength, queryLength);
        ++callsSinceLastCheck;
        if (callsSinceLastCheck >= shrinkCheckInterval)
            shrinkIfNeeded();
    }

    // Replaces each list that exceeds four times the window's high-water mark by one of twice that.
    void shrinkIfNeeded();

    template <typename Body> decltype(auto) withSmithWatermanBuffers(Body&& body) {
        return std::forward<Body>(body)(candidateStorage, smithWatermanState, wordInitials);
    }

    template <typename Body> decltype(auto) withEditDistanceBuffers(Body&& body) {
        return std::forward<Body>(body)(candidateStorage, editDistanceState, matchPositions, alignmentState,
                                        wordInitials);
    }
};

// Appends `wordInitials.size()` zero bytes (at least minimumWordInitials in all) so index `at` fits.
void growWordInitials(std::vector<std::uint8_t>& wordInitials, std::size_t at);

} // namespace sievemark
