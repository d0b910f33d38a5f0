/*
 * Checks that a posting gives back the slot and kind it was built from, alone and in a list, and
 * that equality compares both. A separate guard on slot counts throws std::length_error when the
 * slots given and the fresh ones together exceed mostSlots. Slots start at 0, so a count may equal
 * mostSlots while a slot may not.
 */
#include "core/search/private/IndexPosting.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace tavrine;

namespace {

// Slot and kind share bytes, so each must come back whole beside the other's extremes.
TEST(IndexPostingTest, SlotAndKindComeBackAsGivenAtTheEndsOfTheirRanges) {
    constexpr ItemSlot lastSlot = IndexPosting::mostSlots - 1;
    const struct {
        ItemSlot slot;
        PostingKindNumber kind;
    } rows[] = {
        {0, 0},
        {0, 0xFFFF},
        {lastSlot, 0},
        {lastSlot, 0xFFFF},
        {0x00FF00, 0x00FF},
        {0xFF00FF, 0xFF00},
        {0x800000, 0x0001},
        {0x000001, 0x8000},
        {123456, 4321},
    };
    for (const auto& row : rows) {
        const IndexPosting posting(row.slot, row.kind);
        EXPECT_EQ(posting.item(), row.slot) << "slot " << row.slot << " kind " << row.kind;
        EXPECT_EQ(posting.kind(), row.kind) << "slot " << row.slot << " kind " << row.kind;
    }
    // Read from a list, where postings lie at every byte offset.
    std::vector<IndexPosting> list;
    for (const auto& row : rows)
        list.emplace_back(row.slot, row.kind);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].item(), rows[i].slot) << "row " << i;
        EXPECT_EQ(list[i].kind(), rows[i].kind) << "row " << i;
    }
    // Equal parts make equal postings, and a difference in the slot alone or the kind alone is
    // enough to tell two apart.
    EXPECT_EQ(IndexPosting(lastSlot, 7), IndexPosting(lastSlot, 7));
    EXPECT_NE(IndexPosting(lastSlot, 7), IndexPosting(lastSlot - 1, 7));
    EXPECT_NE(IndexPosting(lastSlot, 7), IndexPosting(lastSlot, 6));
}

TEST(IndexPostingTest, SlotsBeyondWhatAPostingHoldsAreRefused) {
    constexpr std::size_t most = IndexPosting::mostSlots;
    // The sum decides: most - 1 and 1 make exactly most and fit, while most - 1 and 2 are one too
    // many. A count already over the limit is refused even with nothing fresh. In the last row 1
    // plus the largest size_t wraps to 0, which a plain sum would let through.
    const struct {
        std::size_t given;
        std::size_t fresh;
        bool fits;
    } rows[] = {
        {0, 0, true},
        {0, 1, true},
        {0, most, true},
        {0, most + 1, false},
        {most - 2, 1, true},
        {most - 1, 1, true}, // the last slot there is
        {most - 1, 2, false},
        {most, 0, true},
        {most, 1, false},
        {most + 1, 0, false},
        {1, std::numeric_limits<std::size_t>::max(), false}, // no wrap past zero
    };
    for (const auto& row : rows) {
        if (row.fits)
            EXPECT_NO_THROW(IndexPosting::ensureRoomForSlots(row.given, row.fresh))
                << row.given << " + " << row.fresh;
        else
            EXPECT_THROW(IndexPosting::ensureRoomForSlots(row.given, row.fresh), std::length_error)
                << row.given << " + " << row.fresh;
    }
}

} // namespace
