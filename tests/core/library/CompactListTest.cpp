/*
 * Holds CompactList<QString> to the behaviour of the QStringList it is built from. The first test
 * runs a table of lists through size, access, conversion, joining, and pairwise equality and
 * hashing. The second follows one shared block through copying, assigning, moving and clearing.
 */
#include "core/library/CompactList.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrine;

namespace {

// A list made from a QStringList gives back exactly its texts, null and empty ones apart, and
// compares, hashes and joins as the QStringList would.
TEST(CompactListTest, KeepsExactlyTheTextsItWasGiven) {
    struct Case {
        const char* what;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"one empty text", {u""_qs}},
        {"one null text", {QString()}},
        {"one text", {u"ops"_qs}},
        {"several", {u"ops"_qs, u"deploy"_qs, u"k8s"_qs}},
        {"the same, reordered", {u"deploy"_qs, u"ops"_qs, u"k8s"_qs}},
        {"beyond Latin-1", {u"\u65e5\u672c"_qs, u"caf\u00e9"_qs, u"\U0001F680"_qs}},
    };
    for (const Case& c : cases) {
        const CompactList<QString> list = c.texts;
        // Stops before the loop below can index past the end of a shorter list.
        ASSERT_EQ(list.size(), c.texts.size()) << c.what;
        EXPECT_EQ(list.isEmpty(), c.texts.isEmpty()) << c.what;
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(list[i], c.texts[i]) << c.what;
            // QString compares null and empty as equal, so the line above cannot tell them apart;
            // only isNull() can.
            EXPECT_EQ(list[i].isNull(), c.texts[i].isNull()) << c.what;
        }
        EXPECT_EQ(list.toList(), c.texts) << c.what;
        EXPECT_EQ(list.join(u" / "), c.texts.join(u" / "_qs)) << c.what;
        for (const Case& other : cases) {
            const CompactList<QString> theirs = other.texts;
            // Every pair is tried, in both orders and against itself. The empty-text and null-text
            // cases are equal as QStringLists, so they must be equal here too and, as equal
            // values, share a hash.
            EXPECT_EQ(list == theirs, c.texts == other.texts) << c.what << " vs " << other.what;
            if (list == theirs) {
                EXPECT_EQ(qHash(list, 7), qHash(theirs, 7)) << c.what << " vs " << other.what;
            }
        }
    }
}

// Copies share one block until one is given another list; then the other keeps its own.
TEST(CompactListTest, CopiesStayIndependentValues) {
    CompactList<QString> tags = QStringList{u"ops"_qs, u"deploy"_qs};
    CompactList<QString> copy = tags;
    // Equal begin() pointers show that the copy refers to the same block rather than to equal
    // texts elsewhere.
    EXPECT_EQ(copy.begin(), tags.begin());
    copy = QStringList{u"ops"_qs};
    EXPECT_EQ(tags.toList(), QStringList({u"ops"_qs, u"deploy"_qs}));
    EXPECT_NE(copy, tags);
    CompactList<QString> moved = std::move(tags);
    EXPECT_EQ(moved.toList(), QStringList({u"ops"_qs, u"deploy"_qs}));
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    // A cleared list equals one that never held anything, while `copy` below keeps its own text.
    EXPECT_EQ(moved, CompactList<QString>());
    EXPECT_EQ(copy.toList(), QStringList({u"ops"_qs}));
}

} // namespace
