/*
 * Checks the byte offsets at which text may be split and how attributes laid over spans turn into
 * runs. Each merge works on half-open byte spans, and reading the runs afterwards must give a
 * gapless, ordered cover of the text in which neighbours differ.
 */
#include "sievemark/AttributedText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sievemark {
namespace {

TEST(AttributedText, IndicesOnlyAtCharacterStartsOrTheEnd) {
    const AttributedText text("a\xC3\xA9\xE2\x82\xAC"); // a, é, €
    struct Case {
        std::size_t offset;
        std::optional<std::size_t> expected;
    };
    // The text is six bytes long: a at 0, é at 1 and 2, € at 3 to 5. Offsets 2, 4 and 5 fall
    // inside a character, 6 is the end and 7 lies past it.
    const Case cases[] = {
        {0, 0}, {1, 1},           {2, std::nullopt}, {3, 3}, {4, std::nullopt}, {5, std::nullopt},
        {6, 6}, {7, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(text.index(c.offset), c.expected) << "offset " << c.offset;
}

TEST(AttributedText, MergedAttributesReplaceOldValuesAndKeepOthers) {
    AttributedText text("abcdef");
    text.mergeAttributes({{"weight", "bold"}, {"colour", "red"}}, 1, 4);
    text.mergeAttributes({{"colour", "blue"}}, 3, 5);
    const AttributeContainer none;
    // The spans 1 to 4 and 3 to 5 overlap at byte 3 only, where weight survives and the later
    // colour wins.
    EXPECT_EQ(text.runs(), (std::vector<AttributedRun>{{0, 1, none},
                                                       {1, 3, {{"weight", "bold"}, {"colour", "red"}}},
                                                       {3, 4, {{"weight", "bold"}, {"colour", "blue"}}},
                                                       {4, 5, {{"colour", "blue"}}},
                                                       {5, 6, none}}));

    // Neighbours that end up alike become one run; empty and reversed spans change nothing.
    text.mergeAttributes({{"weight", "bold"}, {"colour", "blue"}}, 1, 5);
    text.mergeAttributes({{"x", "y"}}, 2, 2);
    text.mergeAttributes({{"x", "y"}}, 4, 2);
    EXPECT_EQ(text.runs(),
              (std::vector<AttributedRun>{
                  {0, 1, none}, {1, 5, {{"weight", "bold"}, {"colour", "blue"}}}, {5, 6, none}}));
    // An empty text has no runs at all, not one run of length zero.
    EXPECT_TRUE(AttributedText("").runs().empty());
}

} // namespace
} // namespace sievemark
