#include "core/search/private/PostingList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tavrine;

namespace {

using Postings = std::vector<std::pair<ItemSlot, PostingKindNumber>>;

constexpr ItemSlot lastSlot = IndexPosting::mostSlots - 1;

std::vector<IndexPosting> plain(const Postings& postings) {
    std::vector<IndexPosting> out;
    for (const auto& [slot, kind] : postings)
        out.emplace_back(slot, kind);
    return out;
}

Postings read(const PostingList& list) {
    Postings out;
    for (const IndexPosting posting : list)
        out.emplace_back(posting.item(), posting.kind());
    return out;
}

// Lists at the edges of the coding: slot distances of every length up to the last slot, slots going
// down (an entry filed again after an update), and kind numbers of every width, each side of the
// ones held beside the distance.
const struct {
    const char* name;
    Postings postings;
} lists[] = {
    {"empty", {}},
    {"one", {{0, 0}}},
    {"one at the last slot", {{lastSlot, 0}}},
    {"one of the last kind", {{lastSlot, 0xFFFF}}},
    {"neighbours", {{1, 1}, {2, 2}, {3, 3}, {4, 14}}},
    {"same slot again", {{5, 0}, {5, 0}, {5, 1}}},
    {"large gaps", {{0, 0}, {127, 0}, {128, 0}, {16511, 0}, {16512, 0}, {2113663, 0}, {lastSlot, 0}}},
    {"down again", {{10, 0}, {20, 1}, {3, 0}, {4, 2}, {0, 14}, {lastSlot, 15}, {0, 0}}},
    {"down by every distance",
     {{lastSlot, 0}, {lastSlot - 1, 0}, {lastSlot - 200, 0}, {lastSlot - 20000, 1}, {0, 0}}},
    {"kind widths",
     {{0, 14}, {0, 15}, {0, 16}, {1, 63}, {2, 64}, {3, 8191}, {4, 8192}, {5, 0xFFFE}, {6, 0xFFFF}, {7, 0}}},
};

TEST(PostingListTest, ListsComeBackAsTheyWereFiled) {
    for (const auto& row : lists) {
        const PostingList list(plain(row.postings));
        EXPECT_EQ(read(list), row.postings) << row.name;
        EXPECT_EQ(list.size(), row.postings.size()) << row.name;
        EXPECT_EQ(list.empty(), row.postings.empty()) << row.name;
        if (!row.postings.empty()) {
            EXPECT_EQ(list.front().item(), row.postings.front().first) << row.name;
            EXPECT_EQ(list.front().kind(), row.postings.front().second) << row.name;
        }
    }
}

Postings readEach(const PostingList& list) {
    Postings out;
    list.forEach([&](const DecodedPosting& posting) { out.emplace_back(posting.item(), posting.kind()); });
    return out;
}

// forEach() decodes runs of one-byte postings eight at a time; what breaks a run (a longer distance,
// an escaped kind, a slot going down) may fall on any byte of the eight, or the list may end there.
TEST(PostingListTest, EachPostingIsVisitedAsTheCursorReadsIt) {
    for (const auto& row : lists)
        EXPECT_EQ(readEach(PostingList(plain(row.postings))), row.postings) << row.name;
    const Postings breaks[] = {{{1000, 0}}, {{5, 15}}, {{0, 0}}, {{900000, 3}}, {{6, 14}, {6, 16}}};
    for (std::size_t run = 0; run <= 20; ++run) {
        for (const Postings& broken : breaks) {
            for (std::size_t at = 0; at <= run; ++at) {
                Postings postings;
                ItemSlot slot = 0;
                for (std::size_t i = 0; i < run; ++i) {
                    if (i == at)
                        for (const auto& [gap, kind] : broken) {
                            slot = gap == 0 ? 0 : slot + gap;
                            postings.emplace_back(slot, kind);
                        }
                    slot += static_cast<ItemSlot>(i % 8);
                    postings.emplace_back(slot, static_cast<PostingKindNumber>(i % PostingList::escape));
                }
                const PostingList list(plain(postings));
                ASSERT_EQ(readEach(list), read(list)) << "run " << run << " broken at " << at;
                ASSERT_EQ(readEach(list), postings) << "run " << run << " broken at " << at;
            }
        }
    }
}

// Appending goes on from the list's last slot, which must come out the same as coding all at once,
// whatever the list held before and however the postings are split.
TEST(PostingListTest, AppendingInPiecesEqualsCodingAtOnce) {
    for (const auto& first : lists) {
        for (const auto& second : lists) {
            Postings whole = first.postings;
            whole.insert(whole.end(), second.postings.begin(), second.postings.end());
            const std::string name = std::string(first.name) + " + " + second.name;

            PostingList bySpan(plain(first.postings));
            bySpan.append(plain(second.postings));
            EXPECT_EQ(read(bySpan), whole) << name;
            EXPECT_EQ(bySpan.size(), whole.size()) << name;

            PostingList byList(plain(first.postings));
            byList.append(PostingList(plain(second.postings)));
            EXPECT_EQ(read(byList), whole) << name;
            EXPECT_EQ(byList.byteCount(), PostingList(plain(whole)).byteCount()) << name;
        }
    }
    // One by one, so that the block grows many times.
    PostingList grown;
    Postings expected;
    for (ItemSlot slot = 0; slot < 3000; ++slot) {
        const ItemSlot filed = slot % 7 == 0 ? lastSlot - slot : slot;
        const auto kind = static_cast<PostingKindNumber>(slot % 40);
        grown.append(plain({{filed, kind}}));
        expected.emplace_back(filed, kind);
    }
    EXPECT_EQ(read(grown), expected);
}

TEST(PostingListTest, ACopyKeepsItsPostingsWhenTheOtherIsAppendedTo) {
    const Postings before{{3, 1}, {9, 20}};
    PostingList original(plain(before));
    const PostingList copy = original;
    original.append(plain({{2, 0}, {40, 3}}));
    EXPECT_EQ(read(copy), before);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(read(original), (Postings{{3, 1}, {9, 20}, {2, 0}, {40, 3}}));

    // Appended to itself, it reads the postings it held before.
    original.append(original);
    EXPECT_EQ(read(original), (Postings{{3, 1}, {9, 20}, {2, 0}, {40, 3}, {3, 1}, {9, 20}, {2, 0}, {40, 3}}));
    PostingList alone(plain(before));
    alone.append(alone);
    EXPECT_EQ(read(alone), (Postings{{3, 1}, {9, 20}, {3, 1}, {9, 20}}));

    PostingList moved = std::move(original);
    EXPECT_EQ(moved.size(), 8u);
    EXPECT_TRUE(original.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(read(copy), before);
}

// What the coding is for: neighbouring slots of the commonest kinds take one byte each.
TEST(PostingListTest, NeighbouringSlotsOfCommonKindsTakeOneByteEach) {
    Postings postings;
    for (ItemSlot slot = 0; slot < 100; ++slot)
        postings.emplace_back(slot * 7, static_cast<PostingKindNumber>(slot % PostingList::escape));
    EXPECT_EQ(PostingList(plain(postings)).byteCount(), postings.size());
}

} // namespace
