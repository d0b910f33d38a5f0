// The model over the real search store and a library folder on disk, as the application runs it.

#include "ModelTestSupport.h"

#include "core/search/NativeSearchStore.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

class AppModelEndToEndTest : public ModelTest {
protected:
    // These overrides have to be in place before createLoaded builds the model from them, and the
    // entries before chooseLibrary imports the folder.
    AppModelEndToEndTest()
        : data(home.filePath(u"data"_qs)) {
        options.store = nullptr; // the model opens its database under the data home
        libraryIO = nullptr;     // and reads the library with the Markdown importer
        writeEntry(library, u"Commands/Files/copy-tree.md"_qs, u"Copy a tree"_qs,
                   u"type: command\ncommand: rsync -a src/ dst/\ntags: [files]\n"_qs);
        writeEntry(library, u"Notes/deploy.md"_qs, u"Deploy checklist"_qs);
        writeEntry(library, u"Bugs/login.md"_qs, u"Login loops"_qs, u"type: bug\nbug_id: BUG-42\n"_qs);
    }

    // Searches the query and waits for its answer.
    void search(const QString& query) {
        model->search().updateQuery(query);
        idle();
    }
    QStringList visibleNames() const {
        QStringList names;
        for (const SearchResult& result : model->search().visibleResults())
            names.append(result.item.name);
        return names;
    }
    // Asks the store directly, so polling it leaves the session's query and results alone.
    bool searchable(const QString& query) const { return !model->store()->search(query, 5).empty(); }

    DataHome data;
};

TEST_F(AppModelEndToEndTest, ChooseSearchCopyEditAndCreate) {
    createLoaded();
    chooseLibrary();
    ASSERT_EQ(model->library().itemCount(), 3);
    EXPECT_EQ(model->statusText(), u"Indexed 3 items"_qs);
    ASSERT_FALSE(model->search().filterSuggestions().empty());

    // The word rsync occurs only in the entry's command, so this match cannot come from its name.
    search(u"rsync"_qs);
    ASSERT_EQ(visibleNames(), QStringList{u"Copy a tree"_qs});
    model->search().copySelectedAndClose();
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{u"rsync -a src/ dst/"_qs});

    search(u"@files tree"_qs);
    EXPECT_EQ(visibleNames(), QStringList{u"Copy a tree"_qs});

    // An edit is found by the watch and imported.
    QThread::msleep(5);
    writeEntry(library, u"Notes/deploy.md"_qs, u"Deploy zebrafish checklist"_qs);
    // The import is awaited in the store first; searching the session earlier could answer from
    // the old index.
    ASSERT_TRUE(waitUntil([&] { return searchable(u"zebrafish"_qs); }, 5000));
    idle();
    search(u"zebrafish"_qs);
    EXPECT_EQ(visibleNames(), QStringList{u"Deploy zebrafish checklist"_qs});

    TavrineEntryDraft draft;
    draft.type = TavrineItemType::command;
    draft.name = u"Sync photos"_qs;
    draft.command = u"rsync -a photos/ backup/"_qs;
    draft.topicPath = u"Media"_qs;
    QFuture<void> saved = model->library().saveCreatedEntry(draft);
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    idle();
    // The type gives the folder Commands, the topic path gives Media, and the name "Sync photos"
    // becomes sync-photos.md.
    EXPECT_TRUE(QFile::exists(library + u"/Commands/Media/sync-photos.md"_qs));
    EXPECT_EQ(model->search().query(), u"Sync photos"_qs);
    // value(0) yields an empty string for an empty list, so having no results fails the comparison
    // instead of crashing.
    EXPECT_EQ(visibleNames().value(0), u"Sync photos"_qs);
    EXPECT_EQ(model->library().itemCount(), 4);
    EXPECT_EQ(model->statusText(), u"Created Sync photos"_qs);
    spin(200); // the watch sees the new file as already imported
    EXPECT_EQ(model->library().itemCount(), 4);
    EXPECT_FALSE(model->library().isRescanning());
}

TEST_F(AppModelEndToEndTest, ARestartRestoresTheLibraryAndItsEntries) {
    createLoaded();
    chooseLibrary();
    // Passing the item's id ties the copied text to that entry, which is what the ranking check
    // after the restart relies on.
    model->search().copyText(u"BUG-42"_qs, model->store()->search(u"BUG-42"_qs, 1).front().item.id);
    idle();
    model.reset();

    createLoaded();
    // chooseLibrary is not called this time: the folder has to be restored from the settings.
    EXPECT_EQ(model->library().importRootURL(), library);
    EXPECT_EQ(model->library().itemCount(), 3);
    EXPECT_EQ(model->search().results().size(), 3u);
    EXPECT_EQ(model->search().results().front().item.bugID, u"BUG-42"_qs) << "the copied entry ranks first";
    search(u"BUG-42"_qs);
    EXPECT_EQ(visibleNames(), QStringList{u"Login loops"_qs});
}

} // namespace
