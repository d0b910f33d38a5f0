/*
 * Sizes, reuses and gives back the scratch lists that scoring works in. Each part grows itself
 * when asked for more than it holds, and growing overwrites the old contents with zeros, so
 * capacity must be ensured before anything is written; only the word initials keep their bytes as
 * they grow. Shrinking is driven by the high-water lengths gathered since the last check, which it
 * then resets.
 */
#include "sievemark/ScoringBuffer.h"

#include "sievemark/SaturatingArithmetic.h"

#include <algorithm>
#include <cstdint>

namespace sievemark {

namespace {

// A negative length counts as 0 here; cast directly, it would become a huge unsigned size.
std::size_t sizeOf(std::int64_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Products of lengths in 64 bits; saturates rather than wrapping for absurd lengths.
std::int64_t product(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return INT64_MAX;
    return result;
}

} // namespace

CandidateStorage::CandidateStorage(std::int64_t maxLength)
    : bytes(sizeOf(maxLength), 0)
    , bonus(sizeOf(maxLength), 0) {}

void CandidateStorage::ensureCapacity(std::int64_t length) {
    if (countOf(bytes.size()) < length) {
        bytes.assign(sizeOf(length), 0);
        bonus.assign(sizeOf(length), 0);
    }
}

std::size_t CandidateStorage::clampedLength(std::int64_t length) const {
    return std::min({sizeOf(length), bytes.size(), bonus.size()});
}

EditDistanceState::EditDistanceState(std::int64_t maxQueryLength)
    : row(sizeOf(maxQueryLength) + 1, 0)
    , prevRow(sizeOf(maxQueryLength) + 1, 0)
    , prevPrevRow(sizeOf(maxQueryLength) + 1, 0) {}

void EditDistanceState::ensureCapacity(std::int64_t queryLength) {
    // A row needs one entry more than the query has bytes, so 65 entries serve a query of 64 but
    // not one of 65.
    if (countOf(row.size()) > queryLength)
        return;
    const std::size_t size = sizeOf(queryLength) + 1;
    row.assign(size, 0);
    prevRow.assign(size, 0);
    prevPrevRow.assign(size, 0);
}

// With A, B, C as current, previous and second-previous, the swaps leave C, A, B. The new current
// row still holds old values, so a cell must be written before it is read.
void EditDistanceState::rotateRows() {
    std::swap(row, prevPrevRow);     // row = old prevPrev, prevPrev = old row
    std::swap(prevRow, prevPrevRow); // prev = old row, prevPrev = old prev
}

const std::array<std::uint64_t, 256>&
EditDistanceState::patternMasksFor(std::span<const std::uint8_t> query) {
    // Clipping to 64 bytes keeps the shift below within the width of a mask.
    const std::size_t q = std::min(query.size(), patternQuery.size());
    if (patternLength == q &&
        std::equal(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(q), patternQuery.begin()))
        return patternMasks;
    // Clears just the entries the last query set, which must happen before patternQuery is
    // overwritten.
    for (std::size_t i = 0; i < patternLength; ++i)
        patternMasks[patternQuery[i]] = 0;
    for (std::size_t i = 0; i < q; ++i) {
        patternQuery[i] = query[i];
        // A repeated byte collects several bits: for "aba" the mask of 'a' is 101 in binary and
        // that of 'b' is 010.
        patternMasks[query[i]] |= std::uint64_t{1} << i;
    }
    patternLength = q;
    return patternMasks;
}

AlignmentState::AlignmentState(std::int64_t maxQueryLength, std::int64_t maxCandidateLength)
    : traceback(sizeOf(product(std::max<std::int64_t>(maxQueryLength, 0),
                               std::max<std::int64_t>(maxCandidateLength, 0))),
                0)
    , tracebackWidth(maxQueryLength)
    , maxTracebackCandidateLen(maxCandidateLength) {}

void AlignmentState::ensureCapacity(std::int64_t queryLength, std::int64_t candidateLength) {
    if (candidateLength > tracebackCandidateLimit)
        return;
    // Each length is clamped first, since two negative ones would multiply to a positive cell
    // count.
    const std::int64_t cells =
        product(std::max<std::int64_t>(queryLength, 0), std::max<std::int64_t>(candidateLength, 0));
    // The width must match exactly because it is the stride of the cell index; a larger list with
    // another stride would put cells in the wrong place.
    if (countOf(traceback.size()) >= cells && tracebackWidth == queryLength)
        return;
    traceback.assign(sizeOf(cells), 0);
    tracebackWidth = queryLength;
    maxTracebackCandidateLen = candidateLength;
}

SmithWatermanState::SmithWatermanState(std::int64_t maxQueryLength)
    : buffer(3 * sizeOf(maxQueryLength), 0)
    , queryCapacity(maxQueryLength) {}

void SmithWatermanState::ensureCapacity(std::int64_t queryLength) {
    if (queryCapacity >= queryLength)
        return;
    queryCapacity = queryLength;
    buffer.assign(3 * sizeOf(queryLength), 0);
}

ScoringBuffer::ScoringBuffer(std::int64_t initialQueryCapacity, std::int64_t initialCandidateCapacity)
    : candidateStorage(initialCandidateCapacity)
    , editDistanceState(initialQueryCapacity)
    , matchPositions(sizeOf(initialQueryCapacity), 0)
    , alignmentState(initialQueryCapacity, initialCandidateCapacity)
    , wordInitials(minimumWordInitials, 0)
    , smithWatermanState(initialQueryCapacity) {}

// Leaves the Smith-Waterman rows and the word initials alone; those grow through their own
// functions.
void ScoringBuffer::ensureCapacity(std::int64_t queryLength, std::int64_t candidateLength) {
    editDistanceState.ensureCapacity(queryLength);
    candidateStorage.ensureCapacity(candidateLength);
    if (countOf(matchPositions.size()) < queryLength)
        matchPositions.assign(sizeOf(queryLength), 0);
    alignmentState.ensureCapacity(queryLength, candidateLength);
}

// Replaces lists outright, so no span or reference into the buffer may be held across this call.
// recordUsage raises the marks first, so the call that triggers the check is counted.
void ScoringBuffer::shrinkIfNeeded() {
    const std::int64_t c = highWaterCandidateLength;
    const std::int64_t q = highWaterQueryLength;
    const std::int64_t newC = std::max<std::int64_t>(product(2, c), 128);
    const std::int64_t newQ = std::max<std::int64_t>(product(2, q), 64);
    // A list is given back only when its replacement is smaller: with the floors of 64 query and 128
    // candidate bytes, a replacement for short queries can be as large as the list itself, or larger, and
    // replacing it at every check would allocate for ever on a steady workload.
    const auto bytes = countOf(candidateStorage.bytes.size());
    // With a longest candidate of 20, a list of 1000 exceeds 80 and is replaced by one of 128,
    // while a list of 128 stays.
    if (bytes > product(4, c) && newC < bytes)
        candidateStorage = CandidateStorage(newC);
    const auto rows = countOf(editDistanceState.row.size());
    // The extra 4 is four times the additional entry per row; capping the product at INT64_MAX - 4
    // keeps that sum from overflowing.
    if (rows > std::min(product(4, q), INT64_MAX - 4) + 4 && newQ + 1 < rows)
        editDistanceState = EditDistanceState(newQ);
    const auto positions = countOf(matchPositions.size());
    if (positions > product(4, q) && newQ < positions)
        matchPositions.assign(sizeOf(newQ), 0);
    const auto cells = countOf(alignmentState.traceback.size());
    if (cells > product(product(4, c), q) && product(newQ, newC) < cells)
        alignmentState = AlignmentState(newQ, newC);
    if (wordInitials.size() > 128)
        wordInitials.assign(minimumWordInitials, 0);
    if (smithWatermanState.queryCapacity > product(4, q) && newQ < smithWatermanState.queryCapacity)
        smithWatermanState = SmithWatermanState(newQ);
    highWaterCandidateLength = 0;
    highWaterQueryLength = 0;
    callsSinceLastCheck = 0;
}

void growWordInitials(std::vector<std::uint8_t>& wordInitials, std::size_t at) {
    if (wordInitials.size() < ScoringBuffer::minimumWordInitials)
        wordInitials.resize(ScoringBuffer::minimumWordInitials, 0);
    // Doubling ends because the size is at least 32 by now; from 32, index 70 takes it to 64 and
    // then 128.
    while (wordInitials.size() <= at)
        wordInitials.resize(wordInitials.size() * 2, 0);
}

} // namespace sievemark
