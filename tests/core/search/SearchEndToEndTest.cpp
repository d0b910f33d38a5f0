// The fixture library imported through the Markdown importer into a store on a temporary
// database, then searched the way a user types.

#include "SearchTestSupport.h"

#include "ImportWalkTesting.h"
#include "QtPrinters.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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

TEST_F(SearchEndToEndTest, EveryKeystrokeOfATypedQueryKeepsTheEntryInView) {
    struct Row {
        QString typed;
        QString entry;
        std::size_t firstKeystrokeAtTop; // from this many characters on it must lead
    };
    const Row rows[] = {
        {u"docker ps"_qs, u"List running containers"_qs, 6},
        {u"login fails"_qs, u"Login fails after update"_qs, 5},
        {u"rsync"_qs, u"Nightly backup"_qs, 5}, // a word of the script: whole tokens only
        {u"BUG-4711"_qs, u"Login fails after update"_qs, 8},
    };
    for (const Row& row : rows) {
        for (qsizetype typed = 1; typed <= row.typed.size(); ++typed) {
            const QString query = row.typed.left(typed);
            SCOPED_TRACE(query.toStdString());
            const std::vector<SearchResult> results = store->search(query);
            if (static_cast<std::size_t>(typed) >= row.firstKeystrokeAtTop) {
                ASSERT_FALSE(results.empty());
                EXPECT_EQ(results.front().item.name, row.entry);
            }
        }
    }
}

TEST_F(SearchEndToEndTest, CopiesLiftAnEntryAndARescanKeepsThem) {
    // The empty query lists by usage, so a few copies are enough to reorder it.
    const std::vector<SearchResult> before = store->search(QString(), 100);
    ASSERT_GE(before.size(), 2u);
    const QString lifted = before.back().item.sourcePath;
    for (int copy = 0; copy < 5; ++copy)
        store->recordCopy(before.back().id);
    EXPECT_EQ(store->search(QString()).front().item.sourcePath, lifted);

    // A rescan parses every file again, each with a new id; the entry keeps its own, and its copies.
    MarkdownImporter importer(MarkdownParser(), store);
    importer.importDirectory(QStringLiteral(TAVRINE_TEST_DATA_DIR "/library"));
    const std::vector<SearchResult> after = store->search(QString());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().item.sourcePath, lifted);
    EXPECT_EQ(after.front().id, before.back().id);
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

// A large library reads the index on several threads at once; the same entries must rank the same
// among thousands of others that match nothing.
TEST_F(SearchEndToEndTest, ALargeLibraryRanksItsEntriesAsASmallOneDoes) {
    const QStringList queries = {u"docker ps"_qs,   u"running cont"_qs, u"contaners"_qs,     u"4711"_qs,
                                 u"token cache"_qs, u"git log"_qs,      u"git status"_qs,    u"@git"_qs,
                                 u"oneline"_qs,     u"stop-process"_qs, u"saved windows"_qs, u"strasse"_qs,
                                 u"ontainers"_qs,   u"tatus"_qs};
    std::vector<std::vector<SearchResult>> small;
    for (const QString& query : queries)
        small.push_back(store->search(query));

    // Names of five letters out of "jqxz" share no word, prefix, n-gram or near word with the queries.
    std::vector<TavrineItem> items = store->allItems();
    const QString letters = u"jqxz"_qs;
    for (int i = 0; i < 17000; ++i) {
        QString name;
        for (int place = 0, rest = i; place < 5; ++place, rest /= 4)
            name += letters[rest % 4];
        items.push_back(entry(name));
    }
    QTemporaryDir largeFolder;
    ASSERT_TRUE(largeFolder.isValid());
    NativeSearchStore large(largeFolder.path() + u"/tavrine.sqlite"_qs);
    large.replaceAll(items);
    for (qsizetype i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(queries[i].toStdString());
        const std::vector<SearchResult>& expected = small[static_cast<std::size_t>(i)];
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(large.search(queries[i]), expected);
    }
}

// A library folder moved away while a rescan reads it must not look like a library without entries:
// the store keeps every entry, id and copy counter of the import before, also on disk.
TEST_F(StoreTest, ALibraryMovedAwayDuringARescanLeavesEntriesAndCopiesAsTheyWere) {
    QTemporaryDir temporary;
    const QString library = temporary.path() + u"/library"_qs;
    ASSERT_TRUE(QDir().mkpath(library + u"/Notes"_qs));
    for (const QString& name : {u"alpha"_qs, u"beta"_qs, u"gamma"_qs}) {
        QFile file(library + u"/Notes/"_qs + name + u".md"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("---\nschema: tavrine/v1\ntype: note\nname: " + name.toUtf8() + "\n---\nBody.\n");
    }
    MarkdownImporter(MarkdownParser(), store).importDirectory(library);
    const std::vector<TavrineItem> items = store->allItems();
    ASSERT_EQ(items.size(), 3u);
    for (int copy = 0; copy < 3; ++copy)
        store->recordCopy(items.back().id);
    const auto copies = SearchStoreProbe::metadataStore(*store).allUsageSnapshots();
    ASSERT_EQ(copies.size(), 1);

    const ImportWalkTouch touch([&](const QString& path) {
        if (path.endsWith(u"/alpha.md"_qs))
            std::rename(QFile::encodeName(library).constData(),
                        QFile::encodeName(library + u".gone"_qs).constData());
    });
    EXPECT_THROW(MarkdownImporter(MarkdownParser(), store).importDirectory(library), IoError);
    for (int reopened = 0; reopened < 2; ++reopened) {
        SCOPED_TRACE(reopened);
        EXPECT_EQ(store->allItems(), items);
        EXPECT_EQ(SearchStoreProbe::metadataStore(*store).allUsageSnapshots(), copies);
        EXPECT_EQ(names(store->search(u"beta"_qs)), QStringList{u"beta"_qs});
        store.reset();
        store = std::make_shared<NativeSearchStore>(databasePath());
    }
}

} // namespace
} // namespace tavrine::testing
