#include "core/search/private/PostingKinds.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace tavrine;

namespace {

// Kinds that differ in one member each, at the ends of its range, so that no two share a number.
TEST(PostingKindsTest, KindsDifferingInAnyOneMemberGetTheirOwnNumbers) {
    const PostingKind base{PostingKind::heaviest, allSearchFieldBits, SearchField::topics, true};
    const PostingKind rows[] = {
        base,
        {0, allSearchFieldBits, SearchField::topics, true},
        {PostingKind::heaviest - 1, allSearchFieldBits, SearchField::topics, true},
        {PostingKind::heaviest, 0, SearchField::topics, true},
        {PostingKind::heaviest, fieldBit(SearchField::topics), SearchField::topics, true},
        {PostingKind::heaviest, allSearchFieldBits, SearchField::name, true},
        {PostingKind::heaviest, allSearchFieldBits, SearchField::tags, true},
        {PostingKind::heaviest, allSearchFieldBits, SearchField::topics, false},
        {},
    };
    PostingKinds kinds;
    for (const PostingKind& kind : rows)
        kinds.number(kind);
    ASSERT_EQ(kinds.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kinds.find(rows[i]), std::optional<PostingKindNumber>(static_cast<PostingKindNumber>(i)))
            << "row " << i;
        EXPECT_EQ(kinds[static_cast<PostingKindNumber>(i)], rows[i]) << "row " << i;
        // A kind comes back under the number it was given.
        EXPECT_EQ(kinds.number(rows[i]), i) << "row " << i;
    }
    EXPECT_EQ(kinds.size(), std::size(rows));
}

// The distinct kind with this ordinal, for filling a table.
PostingKind kindNumbered(std::size_t ordinal) {
    return {static_cast<std::uint16_t>(ordinal % (PostingKind::heaviest + 1)),
            static_cast<SearchFieldSet>(ordinal / (PostingKind::heaviest + 1)), SearchField::name, false};
}

TEST(PostingKindsTest, AFullTableRefusesANewKindAndKeepsWhatItHolds) {
    PostingKinds kinds;
    for (std::size_t i = 0; i + 1 < PostingKinds::most; ++i)
        ASSERT_EQ(kinds.number(kindNumbered(i)), i);
    // One place left: the last number there is.
    EXPECT_THROW(kinds.ensureRoomFor(2), std::length_error);
    EXPECT_NO_THROW(kinds.ensureRoomFor(1));
    EXPECT_EQ(kinds.number(kindNumbered(PostingKinds::most - 1)), PostingKinds::most - 1);
    ASSERT_EQ(kinds.size(), PostingKinds::most);

    EXPECT_NO_THROW(kinds.ensureRoomFor(0));
    EXPECT_THROW(kinds.ensureRoomFor(1), std::length_error);
    EXPECT_THROW(kinds.number(kindNumbered(PostingKinds::most)), std::length_error);
    EXPECT_EQ(kinds.size(), PostingKinds::most);
    EXPECT_FALSE(kinds.find(kindNumbered(PostingKinds::most)));
    // Known kinds are still numbered, as they were.
    EXPECT_EQ(kinds.number(kindNumbered(0)), 0);
    EXPECT_EQ(kinds.number(kindNumbered(12345)), 12345);
    EXPECT_EQ(kinds[PostingKinds::most - 1], kindNumbered(PostingKinds::most - 1));
}

// The new numbers must follow the uses, and every lookup the old kinds, whichever way round a mix-up
// of old and new numbers would go.
TEST(PostingKindsTest, RenumberingByUsePutsTheMostUsedFirstAndTiesInTheirOldOrder) {
    PostingKinds kinds;
    for (std::size_t i = 0; i < 5; ++i)
        kinds.number(kindNumbered(i));
    const std::size_t uses[] = {1, 7, 0, 7, 3};
    const std::vector<PostingKindNumber> renumbered = kinds.renumberByUse(uses);
    const std::vector<PostingKindNumber> expected{3, 0, 4, 1, 2};
    EXPECT_EQ(renumbered, expected);
    ASSERT_EQ(kinds.size(), 5u);
    for (std::size_t old = 0; old < 5; ++old) {
        EXPECT_EQ(kinds[renumbered[old]], kindNumbered(old)) << "kind " << old;
        EXPECT_EQ(kinds.find(kindNumbered(old)), renumbered[old]) << "kind " << old;
    }
    // Numbering goes on after them.
    EXPECT_EQ(kinds.number(kindNumbered(5)), 5);
    EXPECT_EQ(kinds.number(kindNumbered(1)), 0);
}

} // namespace
