/*
 * Checks how a ScoringBuffer sizes the work arrays that scoring reuses between calls. Capacity
 * moves in two ways: ensureCapacity enlarges what is too short for the lengths given, and
 * recordUsage notes the lengths seen and, at the end of a window of calls, lets the buffer give
 * memory back. The traceback follows rules of its own, since its width must equal the query length
 * and long candidates do not enlarge it. The last tests work on the smaller records directly,
 * without the buffer around them.
 */
#include "sievemark/ScoringBuffer.h"

#include <gtest/gtest.h>

using namespace sievemark;

namespace {

TEST(ScoringBuffer, InitialCapacities) {
    const ScoringBuffer buffer(64, 128);
    // An edit distance row has one cell more than the query capacity, so 64 gives 65.
    EXPECT_EQ(buffer.editDistanceState.row.size(), 65u);
    EXPECT_EQ(buffer.editDistanceState.prevRow.size(), 65u);
    EXPECT_EQ(buffer.editDistanceState.prevPrevRow.size(), 65u);
    EXPECT_EQ(buffer.matchPositions.size(), 64u);
    EXPECT_EQ(buffer.candidateStorage.bytes.size(), 128u);
    EXPECT_EQ(buffer.candidateStorage.bonus.size(), 128u);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 128u);
    EXPECT_EQ(buffer.alignmentState.tracebackWidth, 64);
    EXPECT_EQ(buffer.wordInitials.size(), 32u);
    // Three values are kept for each byte of query capacity: 3 x 64 = 192.
    EXPECT_EQ(buffer.smithWatermanState.buffer.size(), 192u);
    EXPECT_EQ(buffer.smithWatermanState.queryCapacity, 64);
    EXPECT_EQ(buffer.shrinkCheckInterval, 1000);
}

TEST(ScoringBuffer, EnsureCapacityGrowsOnlyWhatIsShort) {
    ScoringBuffer buffer(64, 128);
    buffer.ensureCapacity(64, 128);
    EXPECT_EQ(buffer.editDistanceState.row.size(), 65u);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 128u);

    buffer.ensureCapacity(65, 128);
    EXPECT_EQ(buffer.editDistanceState.row.size(), 66u);
    EXPECT_EQ(buffer.matchPositions.size(), 65u);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 65u * 128u);
    EXPECT_EQ(buffer.alignmentState.tracebackWidth, 65);
    EXPECT_EQ(buffer.candidateStorage.bytes.size(), 128u);
}

TEST(ScoringBuffer, TracebackIsLaidOutAnewForAnotherQueryLength) {
    ScoringBuffer buffer(64, 128);
    // Both lengths fit the old table, yet it is laid out again because its width must be the query
    // length: 32 x 100 = 3200 cells.
    buffer.ensureCapacity(32, 100);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 3200u);
    EXPECT_EQ(buffer.alignmentState.tracebackWidth, 32);
    EXPECT_EQ(buffer.alignmentState.maxTracebackCandidateLen, 100);
}

TEST(ScoringBuffer, LongCandidatesLeaveTheTracebackAlone) {
    ScoringBuffer buffer(64, 128);
    buffer.ensureCapacity(64, 600);
    EXPECT_EQ(buffer.candidateStorage.bytes.size(), 600u);
    EXPECT_EQ(buffer.candidateStorage.bonus.size(), 600u);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 128u);
    // 513 is the shortest candidate that leaves the table as it was; 512 still enlarges it.
    buffer.ensureCapacity(64, 513);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 128u);
    buffer.ensureCapacity(64, 512);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 512u);
}

TEST(ScoringBuffer, ShrinkWindows) {
    struct Case {
        std::int64_t laterLongest;
        std::size_t expectedBytes;
    };
    // 600 <= 4 x 600 keeps; 600 > 4 x 100 gives back to 200; 600 <= 4 x 160 keeps.
    const Case cases[] = {{100, 200}, {160, 600}, {150, 600}, {149, 298}};
    for (const Case& c : cases) {
        ScoringBuffer buffer(64, 128);
        // This one long candidate sets the high-water mark of the first window, so the check at
        // its end keeps 600 bytes although the other 999 calls report 10.
        buffer.recordUsage(5, 600);
        buffer.ensureCapacity(5, 600);
        for (int i = 1; i < 1000; ++i)
            buffer.recordUsage(5, 10);
        EXPECT_EQ(buffer.candidateStorage.bytes.size(), 600u) << c.laterLongest;
        EXPECT_EQ(buffer.callsSinceLastCheck, 0);
        // The second window is walked in three steps to pin the check to its 1000th call: 998
        // calls, one more that must change nothing, then the one that checks. The mark of 600 must
        // have been cleared by the first check, or no case here could shrink. With 149, 600 > 4 x
        // 149 = 596, so the storage drops to 2 x 149 = 298.
        for (int i = 0; i < 998; ++i)
            buffer.recordUsage(5, c.laterLongest);
        EXPECT_EQ(buffer.callsSinceLastCheck, 998);
        buffer.recordUsage(5, c.laterLongest);
        EXPECT_EQ(buffer.callsSinceLastCheck, 999) << "the 999th call does not check";
        EXPECT_EQ(buffer.candidateStorage.bytes.size(), 600u);
        buffer.recordUsage(5, c.laterLongest);
        EXPECT_EQ(buffer.callsSinceLastCheck, 0);
        EXPECT_EQ(buffer.candidateStorage.bytes.size(), c.expectedBytes) << c.laterLongest;
        EXPECT_EQ(buffer.candidateStorage.bonus.size(), c.expectedBytes) << c.laterLongest;
    }
}

// Twice the recorded lengths would be 6 and 20, so the floors of 64 and 128 decide the new sizes.
// The direct call also shows that shrinkIfNeeded does not wait for a full window, and that it
// clears both high-water marks.
TEST(ScoringBuffer, ShrinkFloorsAndWordInitials) {
    ScoringBuffer buffer(300, 2000);
    buffer.wordInitials.assign(256, 1);
    buffer.recordUsage(3, 10);
    buffer.shrinkIfNeeded();
    EXPECT_EQ(buffer.candidateStorage.bytes.size(), 128u);
    EXPECT_EQ(buffer.editDistanceState.row.size(), 65u);
    EXPECT_EQ(buffer.matchPositions.size(), 64u);
    EXPECT_EQ(buffer.alignmentState.traceback.size(), 64u * 128u);
    EXPECT_EQ(buffer.smithWatermanState.queryCapacity, 64);
    EXPECT_EQ(buffer.wordInitials.size(), 32u);
    EXPECT_EQ(buffer.highWaterCandidateLength, 0);
    EXPECT_EQ(buffer.highWaterQueryLength, 0);
}

// The current row becomes the previous one, the previous one the one before it, and the oldest
// comes back as the row to write. Three rotations restore the start.
TEST(ScoringBuffer, RotateRowsCyclesRoles) {
    EditDistanceState state(2);
    state.row[0] = 1;
    state.prevRow[0] = 2;
    state.prevPrevRow[0] = 3;
    state.rotateRows();
    EXPECT_EQ(state.row[0], 3);
    EXPECT_EQ(state.prevRow[0], 1);
    EXPECT_EQ(state.prevPrevRow[0], 2);
    state.rotateRows();
    state.rotateRows();
    EXPECT_EQ(state.row[0], 1);
    EXPECT_EQ(state.prevRow[0], 2);
    EXPECT_EQ(state.prevPrevRow[0], 3);
}

TEST(ScoringBuffer, SubRecords) {
    SmithWatermanState sw(4);
    // Asking for less than the capacity of 4 changes nothing, so 3 x 4 = 12 values remain.
    sw.ensureCapacity(3);
    EXPECT_EQ(sw.buffer.size(), 12u);
    sw.ensureCapacity(5);
    EXPECT_EQ(sw.buffer.size(), 15u);
    CandidateStorage storage(0);
    EXPECT_TRUE(storage.bytes.empty());
    storage.ensureCapacity(4);
    storage.withMutableBuffers([](std::span<std::uint8_t> bytes, std::span<std::int32_t> bonus) {
        bytes[3] = 7;
        bonus[3] = -2;
    });
    // A length of 99 is cut to the 4 bytes stored, so the reader is never handed a span past the
    // end.
    const std::size_t seen = storage.withReadBuffers(99, [](auto bytes, auto bonus) {
        EXPECT_EQ(bytes[3], 7);
        EXPECT_EQ(bonus[3], -2);
        return bytes.size();
    });
    EXPECT_EQ(seen, 4u);
    std::vector<std::uint8_t> initials(32);
    growWordInitials(initials, 32);
    EXPECT_EQ(initials.size(), 64u);
}

} // namespace
