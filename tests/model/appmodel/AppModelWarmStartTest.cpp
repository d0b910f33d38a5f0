// A start on the library the last run imported: only what changed while the application was closed is
// read again, and the index, the summary and the status are what a whole import would give.

#include "LibraryEdits.h"
#include "ModelTestSupport.h"

#include "core/library/MarkdownImporter.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppPaths.h"
#include "model/StatusTexts.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Entries as two imports of the same files give them: ids are fresh on every parse.
std::vector<TavrineItem> comparable(std::vector<TavrineItem> items) {
    for (TavrineItem& item : items) {
        item.id.clear();
        for (TavrineCommand& variant : item.commands)
            variant.id.clear();
    }
    // The index, the database and a fresh parse may list entries in different orders; sorting by
    // source path lets the vectors be compared element by element.
    std::sort(items.begin(), items.end(), [](const TavrineItem& a, const TavrineItem& b) {
        return a.sourcePath.toString() < b.sourcePath.toString();
    });
    return items;
}

struct Imported {
    std::vector<TavrineItem> entries;
    ImportSummary summary;
};

// Gives the expected outcome by parsing the folder with an importer of its own. This bypasses the
// model and `gatedIO`, so it does not add to the counts the test checks.
Imported wholeImportOf(const QString& root) {
    MarkdownImporter::ParsedLibrary parsed = MarkdownImporter(MarkdownParser(), nullptr).parseDirectory(root);
    // The size is read here, before the entries are moved out in the next statement; moving the
    // issues leaves the entries untouched.
    ImportSummary summary{static_cast<std::int64_t>(parsed.entries.size()), std::move(parsed.issues)};
    return {comparable(std::move(parsed.entries)), std::move(summary)};
}

// A failed ASSERT leaves only this helper, not the test that called it.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// Declared ahead because the case's functions take the fixture, while the fixture needs the
// complete case as its parameter.
class WarmStartTest;

// One way of closing and reopening the application. An empty function means that nothing happens
// at that point. `filesParsed` counts files read one by one, so it is 0 in the rows where the
// whole library is imported.
struct WarmStartCase {
    const char* name;
    // In the first run, once its import is done.
    std::function<void(WarmStartTest&)> beforeClosing;
    // While the application is closed.
    std::function<void(WarmStartTest&)> whileClosed;
    bool wholeImport;
    int filesParsed; // by the second start
};

void PrintTo(const WarmStartCase& c, std::ostream* out) {
    *out << c.name;
}

// The using declarations make protected members of ModelTest public, because the table's lambdas
// and createNote() reach them from outside the class.
class WarmStartTest : public ModelTest, public ::testing::WithParamInterface<WarmStartCase> {
public:
    using ModelTest::choosers;
    using ModelTest::library;
    using ModelTest::model;

    WarmStartTest()
        : data(home.filePath(u"data"_qs)) {
        options.store = nullptr; // the model's own database under the data home
        options.pluginEngineEnabled = true;
        writeSmallLibrary(library);
        // A file that cannot be parsed gives the library an issue from the first run on, so a warm
        // start has to bring back the issues as well as the entries. The other library has no such
        // file.
        writeText(library + u"/Broken.md"_qs, "No front matter here.\n");
        other = home.filePath(u"other"_qs);
        writeSmallLibrary(other);
        remember(library);
    }

    // Called between two runs, this decides which library the next start restores.
    void remember(const QString& folder) {
        settings->setValue(u"tavrine.importRootBookmark"_qs, QFile::encodeName(folder));
    }

    // Starts the application and waits until it is idle; `gatedIO` counts this run's work alone.
    void startRun() {
        gatedIO = std::make_shared<GatedLibraryIO>();
        // The model gets its file access through `libraryIO`, so the new object has to be in place
        // before createLoaded().
        libraryIO = gatedIO;
        createLoaded();
    }

    void closeRun() {
        // Work still under way, such as writes to the database, is finished before the model goes;
        // the next run would otherwise start from a state that depends on timing.
        idle();
        model.reset();
    }

    DataHome data;
    QString other;
};

// Runs the application three times on one database: a whole import, the start under test, and a
// start after which nothing has changed. For "an entry edited" the imports are 1, 0, 0, and the
// second start parses 1 file, the third none.
TEST_P(WarmStartTest, TheStartImportsOnlyWhatChangedAndEndsAsAWholeImportWould) {
    const WarmStartCase& c = GetParam();
    startRun();
    ASSERT_EQ(gatedIO->imports(), 1) << "the first start imports the whole library";
    if (c.beforeClosing) {
        c.beforeClosing(*this);
        idle();
    }
    closeRun();
    if (c.whileClosed)
        c.whileClosed(*this);

    startRun();
    // The root is taken from the model and not from `library`, because one row switches to the
    // other folder. The expected result is then parsed from the files as they are now.
    const QString root = *model->library().importRootURL();
    const Imported whole = wholeImportOf(root);
    EXPECT_EQ(gatedIO->imports(), c.wholeImport ? 1 : 0);
    EXPECT_EQ(gatedIO->parses(), c.filesParsed);

    std::vector<TavrineItem> indexed;
    // The shared items are what the index holds in memory and allItems() is what the database
    // holds; both are compared, since an update could reach one and miss the other.
    for (const auto& item : model->store()->sharedItems())
        indexed.push_back(*item);
    EXPECT_EQ(comparable(indexed), whole.entries) << "the index";
    EXPECT_EQ(comparable(model->store()->allItems()), whole.entries) << "the database";
    EXPECT_EQ(model->library().importSummary(), whole.summary);
    EXPECT_EQ(model->library().itemCount(), whole.summary.importedCount);
    EXPECT_EQ(model->statusText(), status::indexed(whole.summary.importedCount,
                                                   static_cast<std::int64_t>(whole.summary.issues.size())));
    EXPECT_TRUE(plugins->emitted.empty()) << "the first import after launch announces nothing";

    // The next start finds the library as this one left it.
    closeRun();
    startRun();
    EXPECT_EQ(gatedIO->imports(), 0);
    EXPECT_EQ(gatedIO->parses(), 0);
    EXPECT_EQ(model->library().importSummary(), whole.summary);
}

// A note made with the application's creator, which writes its file and stores it outside an import.
void createNote(WarmStartTest& run) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::note;
    draft.name = u"Created"_qs;
    draft.notes = u"Some words."_qs;
    QFuture<void> saved = run.model->library().saveCreatedEntry(draft);
    // The save runs in the background. Without this wait, the application could be closed before
    // the note's file is there, and the row that removes it would find nothing.
    EXPECT_TRUE(waitUntil([&] { return saved.isFinished(); }));
}

const auto removeFile = [](const QString& path) { EXPECT_TRUE(QFile::remove(path)) << path.toStdString(); };

// Gives `path` another entry of the same size and the modification time it had: what restoring a backup, or a
// tool that sets the times back, leaves. In place, or (`replace`) as a new file renamed over it.
void editKeepingTimeAndSize(const QString& path, bool replace) {
    // The times have to be read before the entry is written, as writing in place changes them.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QString edited = replace ? path + u".new"_qs : path;
    writeEntry(QFileInfo(edited).path(), QFileInfo(edited).fileName(), u"Nx"_qs);
    ASSERT_EQ(QFileInfo(edited).size(), before.st_size) << "the same size";
    // utimensat takes the access time first, then the modification time, both to the nanosecond.
    // It cannot set the change time, which therefore still tells the edited file from the old one;
    // a file renamed over the path also has another inode.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(edited).constData(), times, 0), 0);
    if (replace) {
        // POSIX rename replaces an existing target in one step, whereas QFile::rename refuses to.
        // The modification time set above moves along with the file.
        ASSERT_EQ(::rename(QFile::encodeName(edited).constData(), QFile::encodeName(path).constData()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WarmStartTest,
    ::testing::Values(
        WarmStartCase{"unchanged", {}, {}, false, 0},
        WarmStartCase{"an entry edited",
                      {},
                      [](WarmStartTest& run) { appendLine(run.library + u"/Notes/n1.md"_qs); },
                      false,
                      1},
        WarmStartCase{
            "an entry edited keeping its time and size",
            {},
            [](WarmStartTest& run) { editKeepingTimeAndSize(run.library + u"/Notes/n1.md"_qs, false); },
            false,
            1},
        WarmStartCase{
            "an entry replaced by one of the same time and size",
            {},
            [](WarmStartTest& run) { editKeepingTimeAndSize(run.library + u"/Notes/n2.md"_qs, true); },
            false,
            1},
        WarmStartCase{"an entry added",
                      {},
                      [](WarmStartTest& run) { writeEntry(run.library, u"Notes/n3.md"_qs, u"n3"_qs); },
                      false,
                      1},
        WarmStartCase{"an entry removed",
                      {},
                      [](WarmStartTest& run) { removeFile(run.library + u"/Work/w1.md"_qs); },
                      false,
                      0},
        WarmStartCase{"an entry renamed",
                      {},
                      [](WarmStartTest& run) {
                          // A rename is seen as one entry removed and one added; only the added
                          // file has to be read, hence 1.
                          EXPECT_TRUE(
                              QDir().rename(run.library + u"/a.md"_qs, run.library + u"/Notes/a2.md"_qs));
                      },
                      false,
                      1},
        WarmStartCase{"a broken entry mended",
                      {},
                      [](WarmStartTest& run) { writeEntry(run.library, u"Broken.md"_qs, u"Mended"_qs); },
                      false,
                      1},
        WarmStartCase{
            "an entry broken",
            {},
            [](WarmStartTest& run) { writeText(run.library + u"/Notes/n2.md"_qs, "---\nname: [\n"); },
            false,
            1},
        WarmStartCase{"more changes than are imported alone",
                      {},
                      [](WarmStartTest& run) {
                          // With <= the loop writes one file more than the limit, the smallest
                          // number of changes that leads to a whole import.
                          for (int i = 0; i <= LibraryModel::maxChangesImportedAlone; ++i)
                              writeEntry(run.library, u"Many/m"_qs + QString::number(i) + u".md"_qs,
                                         u"m"_qs + QString::number(i));
                      },
                      true,
                      0},
        // Read once more: the stamps of the start before do not know it.
        WarmStartCase{"an entry created in the application", createNote, {}, false, 1},
        WarmStartCase{"an entry created in the application, then removed", createNote,
                      [](WarmStartTest& run) { removeFile(run.library + u"/Notes/created.md"_qs); }, false,
                      0},
        WarmStartCase{"the index cleared before closing",
                      [](WarmStartTest& run) { run.model->library().clearIndex(false); },
                      {},
                      true,
                      0},
        WarmStartCase{"an import that stopped after its first write",
                      {},
                      [](WarmStartTest& run) {
                          // Takes an entry out of the database behind the application's back while
                          // its file stays unchanged. The files alone would look up to date, so
                          // the start has to notice that the database has moved on from the last
                          // import.
                          NativeSearchStore(paths::standardDatabasePath())
                              .deleteSourcePaths({run.library + u"/a.md"_qs});
                      },
                      true,
                      0},
        WarmStartCase{
            "another library chosen", {}, [](WarmStartTest& run) { run.remember(run.other); }, true, 0},
        WarmStartCase{"another library chosen in the application, then the first again",
                      [](WarmStartTest& run) {
                          // The chooser answers with the other library, whose import replaces the
                          // entries in the database. Saving the first folder again afterwards does
                          // not bring its entries back, so it is imported whole.
                          run.choosers->folder = run.other;
                          run.model->library().chooseImportRoot();
                      },
                      [](WarmStartTest& run) { run.remember(run.library); }, true, 0},
        WarmStartCase{"the stored base damaged",
                      {},
                      [](WarmStartTest&) {
                          // The text x is not valid JSON, so the stored summary cannot be read and
                          // the start falls back to a whole import instead of failing.
                          SqliteDatabase(paths::standardDatabasePath()).write([](SqliteTransaction& tx) {
                              tx.execute("UPDATE import_base SET summary_json = 'x'");
                          });
                      },
                      true,
                      0}),
    [](const ::testing::TestParamInfo<WarmStartCase>& param) {
        // GoogleTest allows only letters, digits and underscores here, and the results must stay
        // distinct: "an entry edited" becomes an_entry_edited. The cast is needed because isalnum
        // is undefined for negative char values.
        std::string name = param.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
