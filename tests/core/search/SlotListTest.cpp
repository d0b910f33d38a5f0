/*
 * Exercises a sorted set of slots by comparing it with plain vectors after each series of changes.
 * The first test drives a table of insertions and removals and reads the result through the
 * iterators, the size and the span. The second passes one list through copy and move, then changes
 * one side and looks at the other.
 */
#include "core/search/private/SlotList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrine;

namespace {

std::vector<ItemSlot> slotsOf(const SlotList& list) {
    return {list.begin(), list.end()};
}

// Whatever order the entries are filed and taken out in, the list stays ascending and holds each once,
// in place and past it.
TEST(SlotListTest, StaysAscendingWithoutRepeats) {
    struct Case {
        const char* what;
        std::vector<ItemSlot> filed;
        std::vector<ItemSlot> removed;
        std::vector<ItemSlot> expected;
    };
    // The size is checked beside the contents, so a repeat has to be absent from both: {7, 7} must
    // give one slot and a size of 1.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"one", {7}, {}, {7}},
        {"one filed twice", {7, 7}, {}, {7}},
        {"two out of order", {9, 3}, {}, {3, 9}},
        {"more than fit in place", {5, 1, 9, 3, 7, 0}, {}, {0, 1, 3, 5, 7, 9}},
        {"repeats past the place", {5, 1, 9, 5, 1, 9}, {}, {1, 5, 9}},
        {"the first and the last taken out", {5, 1, 9, 3}, {1, 9}, {3, 5}},
        {"one that is not there", {4, 2}, {3}, {2, 4}},
        {"all taken out, then one filed", {4, 2, 8}, {2, 4, 8}, {}},
    };
    for (const Case& c : cases) {
        SlotList list;
        for (const ItemSlot slot : c.filed)
            list.insert(slot);
        for (const ItemSlot slot : c.removed)
            list.erase(slot);
        EXPECT_EQ(slotsOf(list), c.expected) << c.what;
        EXPECT_EQ(list.size(), c.expected.size()) << c.what;
        EXPECT_EQ(list.empty(), c.expected.empty()) << c.what;
        // The conversion to a span must show the same ascending run as the iterators.
        const std::span<const ItemSlot> span = list;
        EXPECT_EQ(std::vector<ItemSlot>(span.begin(), span.end()), c.expected) << c.what;
    }
}

// An index is copied before it is changed: a copy's list must not follow the original's changes.
TEST(SlotListTest, CopiesAndMovesAreIndependent) {
    for (const std::size_t count : {1u, 2u, 3u, 40u}) {
        SlotList original;
        std::vector<ItemSlot> expected;
        for (ItemSlot slot = 0; slot < count; ++slot) {
            original.insert(slot * 2);
            expected.push_back(slot * 2);
        }
        SlotList copy = original;
        // The filed slots are even and include 0, so 1 is new and 0 is present for each count.
        // With three slots {0, 2, 4} becomes {1, 2, 4}: the size is unchanged, and the comparison
        // must still tell the lists apart.
        original.insert(1);
        original.erase(0);
        EXPECT_EQ(slotsOf(copy), expected) << count;
        EXPECT_FALSE(copy == original) << count;

        SlotList assigned;
        // The target already holds a slot, so assignment has to replace the contents, not merge
        // into them.
        assigned.insert(99);
        assigned = copy;
        EXPECT_EQ(assigned, copy) << count;
        SlotList moved = std::move(assigned);
        EXPECT_EQ(slotsOf(moved), expected) << count;
        // A list that was moved from must still accept an assignment.
        assigned = std::move(moved);
        EXPECT_EQ(slotsOf(assigned), expected) << count;
        assigned.insert(1000);
        EXPECT_EQ(slotsOf(copy), expected) << count;
    }
}

} // namespace
