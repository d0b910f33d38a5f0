// The fixture library imported through the Markdown importer into a store on a temporary
// database, then searched the way a user types.

#include "SearchTestSupport.h"

#include "QtPrinters.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"

namespace tavrine::testing {
namespace {

class SearchEndToEndTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        MarkdownImporter importer(MarkdownParser(), store);
        summary = importer.importDirectory(QStringLiteral(TAVRINE_TEST_DATA_DIR "/library"));
    }

    ImportSummary summary;
};

TEST_F(SearchEndToEndTest, RealQueriesFindTheRightEntryFirst) {
    struct Row {
        QString query;
        QString first;
    };
    const Row rows[] = {
        {u"docker ps"_qs, u"List running containers"_qs},
        {u"dps"_qs, u"List running containers"_qs},                // alias
        {u"dkr"_qs, u"List running containers"_qs},                // display label
        {u"running cont"_qs, u"List running containers"_qs},       // a word still being typed
        {u"contaners"_qs, u"List running containers"_qs},          // a typo
        {u"@docker"_qs, u"List running containers"_qs},            // filter only
        {u"@containers docker"_qs, u"List running containers"_qs}, // filter and text
        {u"4711"_qs, u"Login fails after update"_qs},              // bug ID
        {u"token cache"_qs, u"Login fails after update"_qs},       // workaround
        {u"login fails"_qs, u"Login fails after update"_qs},
        {u"git log"_qs, u"Git log views"_qs},
        {u"oneline"_qs, u"Git log views"_qs}, // a variant's command
        {u"@git"_qs, u"Status"_qs},
        {u"git status"_qs, u"Status"_qs},
        {u"rsync"_qs, u"Nightly backup"_qs},
        {u"powershell"_qs, u"CRLF script"_qs}, // script language
        {u"stop-process"_qs, u"CRLF script"_qs},
        {u"strasse"_qs, u"\u00dcber Zeichen"_qs}, // a tag, folded
        {u"gr\u00fc\u00dfe"_qs, u"\u00dcber Zeichen"_qs},
        {u"@caf\u00e9"_qs, u"\u00dcber Zeichen"_qs}, // a topic folder
        {u"saved windows"_qs, u"Saved on Windows"_qs},
        {u"inside folder"_qs, u"Inside a folder named like a file"_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        const std::vector<SearchResult> results = store->search(row.query);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front().item.name, row.first);
    }
}

TEST_F(SearchEndToEndTest, NonsenseFindsNothingAndTheEmptyQueryListsEverything) {
    EXPECT_TRUE(store->search(u"qqqqzzzz"_qs).empty());
    EXPECT_TRUE(store->search(u"@nosuchtag"_qs).empty());
    const std::vector<SearchResult> all = store->search(QString(), 100);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()), summary.importedCount);
    EXPECT_EQ(store->countItems(), summary.importedCount);
    EXPECT_FALSE(summary.issues.empty()); // the Broken folder
}

TEST_F(SearchEndToEndTest, TheStoreReopensWithTheSameAnswers) {
    const std::vector<SearchResult> before = store->search(u"git"_qs);
    store.reset();
    store = std::make_shared<NativeSearchStore>(databasePath());
    EXPECT_EQ(store->search(u"git"_qs), before);
}

} // namespace
} // namespace tavrine::testing
