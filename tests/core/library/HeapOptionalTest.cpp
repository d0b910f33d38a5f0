/*
 * Checks that an entry's optional display overrides behave as a plain value although HeapOptional
 * stores them on the heap. The first test copies, edits, assigns and moves an entry; the table
 * then compares absent, empty and filled overrides.
 */
#include "core/library/TavrineItem.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// An entry's badge overrides live on the heap; entries still copy, move and compare as values.
TEST(HeapOptionalTest, EntriesWithBadgeOverridesCopyAndCompareAsValues) {
    TavrineItem labelled;
    labelled.display = TavrineDisplay{u"Ops"_qs, std::nullopt, std::nullopt, std::nullopt, u"red"_qs};
    TavrineItem copy = labelled;
    // Writes through the copy's pointer-like access; the original must keep "Ops", so copying has
    // to duplicate the heap object.
    copy.display->label = u"Dev"_qs;
    EXPECT_EQ(*labelled.display->label, u"Ops"_qs);
    EXPECT_NE(copy, labelled);
    copy = labelled;
    EXPECT_EQ(copy, labelled);
    TavrineItem moved = std::move(copy);
    EXPECT_EQ(moved, labelled);

    struct Case {
        const char* what;
        HeapOptional<TavrineDisplay> a, b;
        bool equal;
    };
    const TavrineDisplay red{std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"red"_qs};
    // Absent and present-but-empty are different values, as they are with std::optional.
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, true},
        {"absent and empty overrides", std::nullopt, TavrineDisplay{}, false},
        {"empty overrides", TavrineDisplay{}, TavrineDisplay{}, true},
        {"same colour", red, red, true},
        {"colour and none", red, TavrineDisplay{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        // Comparing with one side converted, or both, must give the same answer as comparing
        // directly.
        EXPECT_EQ(c.a == std::optional<TavrineDisplay>(c.b), c.equal) << c.what;
        EXPECT_EQ(std::optional<TavrineDisplay>(c.a) == std::optional<TavrineDisplay>(c.b), c.equal)
            << c.what;
    }
}

} // namespace
