/*
 * Checks that an entry's command variants, held in a HeapVector, act like a std::vector and like a
 * value. One test empties the container in every way listed and expects the entry to equal a fresh
 * one. The other copies, edits, assigns and moves entries and reads the result as a std::vector.
 */
#include "core/library/TavrineItem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrine;

namespace {

const TavrineCommand statusCommand{u"v1"_qs, u"Status"_qs, u"git status"_qs, u"clean"_qs};
// Has no expected output, so the two commands differ in every field.
const TavrineCommand push{u"v2"_qs, u"Push"_qs, u"git push"_qs, {}};

// However the variants are emptied, the entry has none again: empty, no memory held, and equal to
// an entry that never had any.
TEST(HeapVectorTest, EmptiedVariantsAreNoVariants) {
    struct Case {
        const char* what;
        // Takes the entry's container by reference and must leave it with no elements.
        std::function<void(HeapVector<TavrineCommand>&)> empty;
    };
    const Case cases[] = {
        {"cleared", [](HeapVector<TavrineCommand>& v) { v.clear(); }},
        {"resized to none", [](HeapVector<TavrineCommand>& v) { v.resize(0); }},
        {"assigned none", [](HeapVector<TavrineCommand>& v) { v.assign(0, statusCommand); }},
        {"the last ones taken off",
         [](HeapVector<TavrineCommand>& v) {
             // Two calls, one for each variant the group starts with.
             v.pop_back();
             v.pop_back();
         }},
        {"given an empty vector", [](HeapVector<TavrineCommand>& v) { v = std::vector<TavrineCommand>(); }},
        {"given an empty list", [](HeapVector<TavrineCommand>& v) { v = {}; }},
    };
    for (const Case& c : cases) {
        TavrineItem group;
        group.commands = {statusCommand, push};
        c.empty(group.commands);
        EXPECT_TRUE(group.commands.empty()) << c.what;
        EXPECT_EQ(group.commands.size(), 0u) << c.what;
        // Iterating an emptied container must be a loop of no steps.
        EXPECT_EQ(group.commands.begin(), group.commands.end()) << c.what;
        EXPECT_TRUE(group.commands.vector().empty()) << c.what;
        // Compares the whole entry, so an emptied container that differed from an unused one would
        // fail.
        EXPECT_EQ(group, TavrineItem()) << c.what;
    }
}

TEST(HeapVectorTest, EntriesWithVariantsCopyAndCompareAsValues) {
    TavrineItem group;
    group.commands.push_back(statusCommand);
    group.commands.emplace_back(push);
    TavrineItem copy = group;
    // Edits through both indexing and iteration, to show that neither reaches the entry copied
    // from.
    copy.commands[0].command = u"git status -s"_qs;
    for (TavrineCommand& variant : copy.commands)
        variant.expectedOutput = u"changed"_qs;
    EXPECT_EQ(group.commands.vector(), (std::vector<TavrineCommand>{statusCommand, push}));
    EXPECT_NE(copy, group);
    copy = group;
    EXPECT_EQ(copy, group);
    const TavrineItem moved = std::move(copy);
    EXPECT_EQ(moved, group);
    // Read as the std::vector that callers take.
    const std::vector<TavrineCommand>& read = moved.commands;
    EXPECT_EQ(read.size(), 2u);
    // The order of insertion survives copying, assigning and moving.
    EXPECT_EQ(read.back(), push);
}

} // namespace
