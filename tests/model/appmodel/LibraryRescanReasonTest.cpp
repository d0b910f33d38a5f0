/*
 * Checks how a rescan reason absorbs a later one and which event context comes out of it. Merges
 * run from a table: the receiver takes in the other reason and the result is compared whole. The
 * event tests hand eventContext a fingerprint and a time, then read the fields of the context they
 * get back. Plugin reasons are built from sets of ids, so any order seen in an event was made by
 * eventContext.
 */
#include "model/library/LibraryRescanReason.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

using Kind = LibraryRescanReason::Kind;

QSet<QString> ids(std::initializer_list<const char16_t*> texts) {
    QSet<QString> set;
    for (const char16_t* text : texts)
        set.insert(QString::fromUtf16(text));
    return set;
}

LibraryRescanReason plugin(std::initializer_list<const char16_t*> plugins,
                           std::initializer_list<const char16_t*> runs, std::int64_t depth) {
    return LibraryRescanReason::plugin(ids(plugins), ids(runs), depth);
}

// One row of the merge table: receiver.merging(other) must equal expected. The order matters,
// since the receiver is the earlier reason.
struct MergeCase {
    const char* name;
    LibraryRescanReason receiver;
    LibraryRescanReason other;
    LibraryRescanReason expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the row's name
// and not the object's bytes.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, MergesAsTheTableSays) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(c.receiver.merging(c.other), c.expected);
}

const auto initial = LibraryRescanReason::initial();
const auto manual = LibraryRescanReason::manual();
const auto selection = LibraryRescanReason::librarySelection();
const auto filesystem = LibraryRescanReason::filesystem();

// Initial gives way to the other reason and displaces none. Manual gives way to filesystem, and
// filesystem to selection, but a plugin reason stays when filesystem follows it. Two plugin
// reasons unite their ids and keep the greater depth: {a}, {r1}, 3 with {a}, {r2}, 1 gives {a},
// {r1, r2}, 3.
INSTANTIATE_TEST_SUITE_P(
    Reasons, MergeTest,
    ::testing::Values(
        MergeCase{"initial+initial", initial, initial, initial},
        MergeCase{"initial+manual", initial, manual, manual},
        MergeCase{"initial+plugin", initial, plugin({u"a"}, {u"r"}, 1), plugin({u"a"}, {u"r"}, 1)},
        MergeCase{"manual+initial", manual, initial, manual},
        MergeCase{"manual+filesystem", manual, filesystem, filesystem},
        MergeCase{"filesystem+selection", filesystem, selection, selection},
        MergeCase{"selection+plugin", selection, plugin({u"a"}, {}, 2), plugin({u"a"}, {}, 2)},
        MergeCase{"plugin+initial", plugin({u"a"}, {u"r1"}, 1), initial, plugin({u"a"}, {u"r1"}, 1)},
        MergeCase{"plugin+filesystem", plugin({u"a"}, {u"r1"}, 1), filesystem, plugin({u"a"}, {u"r1"}, 1)},
        MergeCase{"plugin+plugin", plugin({u"a"}, {u"r1"}, 1), plugin({u"b"}, {u"r2"}, 2),
                  plugin({u"a", u"b"}, {u"r1", u"r2"}, 2)},
        MergeCase{"plugin+shallower plugin", plugin({u"a"}, {u"r1"}, 3), plugin({u"a"}, {u"r2"}, 1),
                  plugin({u"a"}, {u"r1", u"r2"}, 3)}),
    [](const ::testing::TestParamInfo<MergeCase>& tested) {
        // GoogleTest takes only letters, digits and underscores here, so "plugin+shallower plugin"
        // becomes "plugin_shallower_plugin". Rows must still differ after that. The cast is needed
        // because std::isalnum is undefined for negative char values.
        std::string name = tested.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(LibraryRescanReasonTest, TheInitialLoadAnnouncesNothing) {
    EXPECT_FALSE(LibraryRescanReason::initial().eventContext(u"f"_qs, 10));
}

struct OriginCase {
    LibraryRescanReason reason;
    const char16_t* origin;
};

void PrintTo(const OriginCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "origin", c.origin);
}

class EventOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(EventOriginTest, UserAndFilesystemEventsCarryNoCause) {
    const auto context = GetParam().reason.eventContext(u"/L/a.md:1.0:3"_qs, 1234.5);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->origin, QString::fromUtf16(GetParam().origin));
    // Only the length can be checked, because the id is new for each event.
    EXPECT_EQ(context->id.size(), 36);
    EXPECT_EQ(context->occurredAt, 1234.5);
    EXPECT_EQ(context->libraryFingerprint, u"/L/a.md:1.0:3"_qs);
    // For these origins the plugin fields are absent altogether, unlike a plugin event without
    // ids, whose lists are present and empty.
    EXPECT_FALSE(context->originPluginID);
    EXPECT_FALSE(context->originPluginIDs);
    EXPECT_FALSE(context->scheduledFor);
    EXPECT_TRUE(context->changedPaths.isEmpty());
    EXPECT_EQ(context->causalDepth, 0);
    EXPECT_FALSE(context->causingRunID);
    EXPECT_FALSE(context->causingRunIDs);
}

INSTANTIATE_TEST_SUITE_P(Reasons, EventOriginTest,
                         ::testing::Values(OriginCase{LibraryRescanReason::manual(), u"user"},
                                           OriginCase{LibraryRescanReason::librarySelection(), u"user"},
                                           OriginCase{LibraryRescanReason::filesystem(), u"filesystem"}));

// U+1F600 starts with the surrogate D83D in UTF-16, which is below FFFD, so a plain QString sort
// would swap the last two ids.
TEST(LibraryRescanReasonTest, APluginEventNamesItsCausesInOrder) {
    const auto context =
        plugin({u"b", u"a", u"\U0001F600", u"\uFFFD"}, {u"r2", u"r1"}, 2).eventContext(u"f"_qs, 1);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->origin, u"plugin"_qs);
    // Code-point order puts U+FFFD before U+1F600, which UTF-16 order would not.
    EXPECT_EQ(context->originPluginIDs, (QStringList{u"a"_qs, u"b"_qs, u"\uFFFD"_qs, u"\U0001F600"_qs}));
    // The single-id fields repeat the first entry of the sorted lists: a before b, r1 before r2.
    EXPECT_EQ(context->originPluginID, u"a"_qs);
    EXPECT_EQ(context->causingRunIDs, (QStringList{u"r1"_qs, u"r2"_qs}));
    EXPECT_EQ(context->causingRunID, u"r1"_qs);
    EXPECT_EQ(context->causalDepth, 2);
}

TEST(LibraryRescanReasonTest, APluginEventWithoutIDsHasEmptyListsAndNoFirst) {
    const auto context = plugin({}, {}, 1).eventContext(u"f"_qs, 1);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->originPluginIDs, QStringList());
    EXPECT_FALSE(context->originPluginID);
    EXPECT_EQ(context->causingRunIDs, QStringList());
    EXPECT_FALSE(context->causingRunID);
}

TEST(LibraryRescanReasonTest, EveryEventHasAFreshID) {
    const auto first = LibraryRescanReason::manual().eventContext(u"f"_qs, 1);
    // Same reason, fingerprint and time as the first call, so an id derived from the arguments
    // would repeat.
    const auto second = LibraryRescanReason::manual().eventContext(u"f"_qs, 1);
    EXPECT_NE(first->id, second->id);
}

} // namespace
