// The sample library that scripts/run opens for a newcomer: every file imports, every entry type is
// there with tags and topics, and everyday queries find the entry one would expect.

#include "core/library/MarkdownImporter.h"
#include "core/search/NativeSearchStore.h"
#include "support/TableRows.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

namespace tavrine {
namespace {

// The macro must be a string literal, as it is joined to the rest of the path at compile time.
const QString libraryPath = QStringLiteral(TAVRINE_SOURCE_DIR "/examples/library");

TEST(ExampleLibraryTest, EveryFileImportsAndEveryTypeIsThere) {
    // Without a store the importer only parses here; the query tests below import into a real one.
    const MarkdownImporter importer(MarkdownParser{}, nullptr);
    const MarkdownImporter::ParsedLibrary parsed = importer.parseDirectory(libraryPath);
    // ADD_FAILURE does not end the test, so one run names every file with an issue.
    for (const ImportIssue& issue : parsed.issues)
        ADD_FAILURE() << issue.path.toStdString() << ": " << issue.message.toStdString();
    EXPECT_GE(parsed.entries.size(), 30u);

    std::map<TavrineItemType, int> perType;
    QSet<QString> bugIDs;
    for (const TavrineItem& entry : parsed.entries) {
        ++perType[entry.type];
        EXPECT_FALSE(entry.tags.isEmpty()) << entry.relativePath.toString().toStdString();
        EXPECT_GE(entry.topics.size(), 2)
            << entry.relativePath.toString().toStdString(); // its kind and its subject
        // Entries without a bug ID are passed over; two that share one would fail here.
        if (entry.bugID) {
            EXPECT_FALSE(bugIDs.contains(*entry.bugID)) << entry.bugID->toStdString();
            bugIDs.insert(*entry.bugID);
        }
    }
    // A type that no entry has is created by operator[] with a count of 0, so it fails the check
    // like any count below 5.
    for (const TavrineItemType type : {TavrineItemType::command, TavrineItemType::commandGroup,
                                       TavrineItemType::bug, TavrineItemType::script, TavrineItemType::note})
        EXPECT_GE(perType[type], 5) << rawValue(type).toStdString();
}

struct QueryCase {
    const char* query;
    const char* expectedName;
};

void PrintTo(const QueryCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "query", c.query);
}

class ExampleQueryTest : public ::testing::TestWithParam<QueryCase> {
protected:
    // The library is imported once for the whole suite, and the cases share the store because they
    // only search it.
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        store_ = std::make_shared<NativeSearchStore>(folder_->filePath(u"tavrine.sqlite"_qs));
        MarkdownImporter(MarkdownParser{}, store_).importDirectory(libraryPath);
    }
    static void TearDownTestSuite() {
        // The store goes before the folder, since its database file lies inside and deleting the
        // QTemporaryDir removes the files.
        store_.reset();
        delete folder_;
    }
    static inline QTemporaryDir* folder_ = nullptr;
    static inline std::shared_ptr<NativeSearchStore> store_;
};

TEST_P(ExampleQueryTest, EverydayQueriesFindTheEntryFirst) {
    const std::vector<SearchResult> results = store_->search(QString::fromUtf8(GetParam().query), 20);
    // ASSERT ends the case here, as front() on an empty vector is undefined.
    ASSERT_FALSE(results.empty()) << GetParam().query;
    // Up to 20 results are asked for, but only the first counts: the right entry in second place
    // fails.
    EXPECT_EQ(results.front().item.name, QString::fromUtf8(GetParam().expectedName)) << GetParam().query;
}

// The first two cases want the same entry whether or not the ID is typed with its capitals and
// hyphen. Others use words that the expected name lacks, such as "uncommit" for "Undo the last
// commit, keep the changes", so a match on names alone would not do. Renaming an entry in the
// sample library means changing its name here too.
INSTANTIATE_TEST_SUITE_P(
    Queries, ExampleQueryTest,
    ::testing::Values(QueryCase{"OPS-1042", "Postgres refuses connections after a deploy"},
                      QueryCase{"ops1042", "Postgres refuses connections after a deploy"},
                      QueryCase{"uncommit", "Undo the last commit, keep the changes"},
                      QueryCase{"git log views", "Git log views"},
                      QueryCase{"@ssh tunnel", "Tunnel a remote Postgres to a local port"},
                      QueryCase{"disk full", "On-call: a disk is full"},
                      QueryCase{"virtualenv", "Create a virtual environment and install the requirements"}));

} // namespace
} // namespace tavrine
