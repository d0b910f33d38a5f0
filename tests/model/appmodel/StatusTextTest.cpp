// The status line's texts.

#include "ModelTestSupport.h"

#include "model/StatusTexts.h"
#include "support/TableRows.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

struct IndexedCase {
    std::int64_t items;
    std::int64_t issues;
    // Points at a string literal, which lives as long as the program, so a case can be copied
    // freely.
    const char16_t* text;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the same namespace
// as the struct.
void PrintTo(const IndexedCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "items", c.items, "issues", c.issues);
}

class IndexedTextTest : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedTextTest, CountsItemsAndIssues) {
    EXPECT_EQ(status::indexed(GetParam().items, GetParam().issues), QString::fromUtf16(GetParam().text));
}

// Each noun follows its own count: 1 is singular, 0 is plural. The issues part appears only when
// there are issues, so 12 and 1 give "12 items with 1 issue" while 240 and 0 stop after the items.
INSTANTIATE_TEST_SUITE_P(Counts, IndexedTextTest,
                         ::testing::Values(IndexedCase{0, 0, u"Indexed 0 items"},
                                           IndexedCase{1, 0, u"Indexed 1 item"},
                                           IndexedCase{240, 0, u"Indexed 240 items"},
                                           IndexedCase{12, 1, u"Indexed 12 items with 1 issue"},
                                           IndexedCase{1, 2, u"Indexed 1 item with 2 issues"},
                                           IndexedCase{0, 3, u"Indexed 0 items with 3 issues"}));

TEST(StatusTextTest, FixedTexts) {
    EXPECT_EQ(status::noImportDirectory, u"No import directory selected"_qs);
    EXPECT_EQ(status::shortcutNotSet, u"Not set"_qs);
    EXPECT_EQ(status::indexCleared, u"Index cleared"_qs);
    EXPECT_EQ(status::indexClearedRescanToReimport, u"Index cleared \u2014 rescan to re-import"_qs);
    EXPECT_EQ(status::created(u"Deploy"_qs), u"Created Deploy"_qs);
    EXPECT_EQ(status::searchFailed(u"x"_qs), u"Search failed: x"_qs);
    EXPECT_EQ(status::importFailed(u"x"_qs), u"Import failed: x"_qs);
    EXPECT_EQ(status::couldNotSaveDirectoryPermission(u"x"_qs), u"Could not save directory permission: x"_qs);
    EXPECT_EQ(status::couldNotClearIndex(u"x"_qs), u"Could not clear index: x"_qs);
    EXPECT_EQ(status::unableToStart(u"x"_qs), u"Unable to start tavrine: x"_qs);
}

TEST(StatusTextTest, DescribesOwnErrorsByTheirSentence) {
    // The program's own error gives its message with nothing added, and a plain standard exception
    // gives its what() text.
    EXPECT_EQ(status::describe(TavrineError::database(u"The disk is full."_qs)), u"The disk is full."_qs);
    EXPECT_EQ(status::describe(std::runtime_error("plain")), u"plain"_qs);
}

// ---- Through the model --------------------------------------------------------------------------

struct ImportCase {
    int entries;
    int broken;
    const char16_t* status;
};

void PrintTo(const ImportCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "entries", c.entries, "broken", c.broken);
}

// ModelTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second testing::Test base.
class ImportStatusTest : public ModelTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportStatusTest, AnImportReportsItsEntriesAndIssues) {
    // The files have to be on disk before chooseLibrary(), as the status checked right after it
    // counts them.
    for (int i = 0; i < GetParam().entries; ++i)
        writeEntry(library, u"Notes/n"_qs + QString::number(i) + u".md"_qs, u"N"_qs + QString::number(i));
    // A file without front matter counts as an issue and not as an item: 12 entries and 1 broken
    // file give 12 items, not 13.
    for (int i = 0; i < GetParam().broken; ++i) {
        QFile file(library + u"/broken"_qs + QString::number(i) + u".md"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no front matter\n");
    }
    createLoaded();
    chooseLibrary();
    EXPECT_EQ(model->statusText(), QString::fromUtf16(GetParam().status));
    EXPECT_EQ(model->library().importSummary().issues.size(), static_cast<std::size_t>(GetParam().broken));
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportStatusTest,
                         ::testing::Values(ImportCase{12, 1, u"Indexed 12 items with 1 issue"},
                                           ImportCase{1, 2, u"Indexed 1 item with 2 issues"},
                                           ImportCase{1, 0, u"Indexed 1 item"},
                                           ImportCase{0, 0, u"Indexed 0 items"}));

TEST_F(ModelTest, AClearThatFailsIsReported) {
    createLoaded();
    engine->fail(u"replaceAll"_qs, u"The database is read-only."_qs);
    model->library().clearIndex(false);
    idle();
    EXPECT_EQ(model->statusText(), u"Could not clear index: The database is read-only."_qs);
    // A clear replaces the stored items and also searches, and a failure in either is reported
    // alike. Passing no message lifts the replaceAll failure, so the second clear gets as far as
    // the failing search.
    engine->fail(u"replaceAll"_qs, std::nullopt);
    engine->fail(u"search"_qs, u"The index is gone."_qs);
    model->library().clearIndex(false);
    idle();
    EXPECT_EQ(model->statusText(), u"Could not clear index: The index is gone."_qs);
}

} // namespace
