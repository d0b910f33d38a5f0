// Importing only the files that changed, against importing the whole library.

#include "model/library/LibraryChanges.h"

#include "LibraryEdits.h"
#include "ModelTestSupport.h"

#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// A fingerprint is a list of path:time:size lines joined by a vertical bar. The expected changes
// hold the added, the changed and the removed paths, in that order.
struct ChangesCase {
    const char* name;
    const char16_t* before;
    const char16_t* after;
    // No value means that the two texts cannot be compared, which differs from an empty
    // LibraryChanges, where they were compared and found equal.
    std::optional<LibraryChanges> expected;
};

void PrintTo(const ChangesCase& c, std::ostream* out) {
    *out << c.name;
}

class LibraryChangesTest : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(LibraryChangesTest, ComparesFingerprintsFileByFile) {
    EXPECT_EQ(libraryChanges(QString::fromUtf16(GetParam().before), QString::fromUtf16(GetParam().after)),
              GetParam().expected);
}

// Lines are ordered as whole lines, not by path: /L/b.md.md: comes before /L/b.md: because a full
// stop sorts before a colon. Time and size are the last two fields, so a colon in /L/x:y.md stays
// part of the path. A line without these fields, or lines out of order, give no value.
INSTANTIATE_TEST_SUITE_P(
    Fingerprints, LibraryChangesTest,
    ::testing::Values(
        ChangesCase{"nothing", u"/L/a.md:1.0:2", u"/L/a.md:1.0:2", LibraryChanges{}},
        ChangesCase{"touched", u"/L/a.md:1.0:2", u"/L/a.md:1.5:2", LibraryChanges{{}, {u"/L/a.md"_qs}, {}}},
        ChangesCase{"resized", u"/L/a.md:1.0:2|/L/b.md:1.0:2", u"/L/a.md:1.0:2|/L/b.md:1.0:3",
                    LibraryChanges{{}, {u"/L/b.md"_qs}, {}}},
        ChangesCase{"added and removed", u"/L/a.md:1.0:2|/L/c.md:1.0:2", u"/L/b.md:1.0:2|/L/c.md:1.0:2",
                    LibraryChanges{{u"/L/b.md"_qs}, {}, {u"/L/a.md"_qs}}},
        ChangesCase{"from nothing", u"", u"/L/a.md:1.0:2", LibraryChanges{{u"/L/a.md"_qs}, {}, {}}},
        ChangesCase{"to nothing", u"/L/a.md:1.0:2", u"", LibraryChanges{{}, {}, {u"/L/a.md"_qs}}},
        ChangesCase{"a path that continues another", u"/L/b.md.md:1.0:2|/L/b.md:1.0:2",
                    u"/L/b.md.md:1.0:2|/L/b.md:2.0:2", LibraryChanges{{}, {u"/L/b.md"_qs}, {}}},
        ChangesCase{"colons in a path", u"/L/x:y.md:1.0:2", u"/L/x:y.md:2.0:2",
                    LibraryChanges{{}, {u"/L/x:y.md"_qs}, {}}},
        ChangesCase{"not a fingerprint", u"/L/a.md", u"/L/a.md:1.0:2", std::nullopt},
        ChangesCase{"out of order", u"/L/b.md:1.0:2|/L/a.md:1.0:2", u"/L/a.md:1.0:2", std::nullopt}),
    [](const ::testing::TestParamInfo<ChangesCase>& tested) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "added
        // and removed" becomes added_and_removed. Two cases whose names differ only in punctuation
        // would collide.
        std::string name = tested.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A walk's fingerprint and stamps.
struct StampedWalk {
    QString fingerprint;
    QByteArray stamps;
};

// The options hold only a pointer to the stamps, so the array has to outlive the walk that fills
// it.
StampedWalk stampedWalk(const QString& root) {
    LibraryWalkOptions options;
    QByteArray stamps;
    options.stamps = &stamps;
    const QString fingerprint = walkLibrary(root, options).fingerprint;
    return {fingerprint, stamps};
}

// Sets the file's modification time back to what it was.
void restoreTime(const QString& path, const struct stat& before) {
    // Setting the access and modification times does not bring back the inode's change time, which
    // the system moves on by itself. That is how an edit can keep its fingerprint line and still
    // leave a trace.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Edits the fingerprint does not show (the same time and size) show in the stamps, each file once.
TEST(RestampedFilesTest, AreTheFilesEditedWithoutAChangeOfTimeOrSize) {
    QTemporaryDir home;
    const QString root = home.path();
    writeSmallLibrary(root);
    const StampedWalk before = stampedWalk(root);
    LibraryChanges all; // against no stamps: each Markdown file the walk lined up, once
    ASSERT_TRUE(addRestampedFiles(all, QByteArray(), before.stamps, before.fingerprint));
    // Whole paths are sorted, capitals before small letters, so a.md comes last. Work/draft.txt is
    // missing because it is not Markdown.
    EXPECT_EQ(all.changed, QStringList({root + u"/Notes/Deep/d1.md"_qs, root + u"/Notes/n1.md"_qs,
                                        root + u"/Notes/n2.md"_qs, root + u"/Work/Old/o1.md"_qs,
                                        root + u"/Work/w1.md"_qs, root + u"/a.md"_qs}));

    struct stat info {};
    const QString inPlace = root + u"/Notes/n1.md"_qs;
    const QString replaced = root + u"/Work/w1.md"_qs;
    const QString touched = root + u"/a.md"_qs;
    // The times are read before the file is written over, as they could not be recovered
    // afterwards. The new name x1 is as long as n1, so the size stays the same as well.
    ASSERT_EQ(::stat(QFile::encodeName(inPlace).constData(), &info), 0);
    writeEntry(root, u"Notes/n1.md"_qs, u"x1"_qs);
    restoreTime(inPlace, info);
    ASSERT_EQ(::stat(QFile::encodeName(replaced).constData(), &info), 0);
    // The second way to hide an edit: another file, given the old times, is renamed over the
    // entry, so the path now leads to a different inode.
    writeEntry(root, u"Work/w1.md.new"_qs, u"x1"_qs);
    restoreTime(replaced + u".new"_qs, info);
    ASSERT_EQ(::rename(QFile::encodeName(replaced + u".new"_qs).constData(),
                       QFile::encodeName(replaced).constData()),
              0);
    // Files written within one tick of the file system's clock could get equal times; the pause
    // makes sure that the touched file's time differs from the one in the first walk.
    QThread::msleep(5);
    appendLine(touched); // a change the fingerprint shows too
    writeEntry(root, u"Fresh/f.md"_qs, u"f"_qs);

    const StampedWalk after = stampedWalk(root);
    std::optional<LibraryChanges> changes = libraryChanges(before.fingerprint, after.fingerprint);
    ASSERT_TRUE(changes);
    // The fingerprints alone show the new file and the touched one. Neither of the two edits with
    // restored times appears yet, which proves that they are hidden.
    EXPECT_EQ(*changes, (LibraryChanges{{root + u"/Fresh/f.md"_qs}, {touched}, {}}));
    // Adds the two hidden edits to the changed files and keeps the list sorted. The touched file
    // has a new stamp too but is not listed twice, and Fresh/f.md stays among the added files
    // only.
    ASSERT_TRUE(addRestampedFiles(*changes, before.stamps, after.stamps, after.fingerprint));
    EXPECT_EQ(*changes, (LibraryChanges{{root + u"/Fresh/f.md"_qs}, {inPlace, replaced, touched}, {}}));

    LibraryChanges unchanged;
    // A new walk of an untouched library has to give equal stamps, or each rescan would import
    // files that nobody edited.
    ASSERT_TRUE(addRestampedFiles(unchanged, after.stamps, stampedWalk(root).stamps, after.fingerprint));
    EXPECT_EQ(unchanged, LibraryChanges{});
    // Stamps that cannot be read (cut short, out of order): nothing is added, and the caller imports the
    // whole library.
    for (const QByteArray& damaged :
         {QByteArray("no whole record"), after.stamps.chopped(1), after.stamps.right(16) + after.stamps}) {
        // Each damaged input works on its own copy, so that the comparison below shows whether a
        // refused call left the changes alone.
        LibraryChanges kept = unchanged;
        EXPECT_FALSE(addRestampedFiles(kept, damaged, after.stamps, after.fingerprint));
        EXPECT_EQ(kept, unchanged);
    }
}

// Sorted, because the engines compared here were filled in different orders: one file by file
// after a first import, the other in a single import.
QStringList namesOf(std::vector<TavrineItem> items) {
    QStringList names;
    for (const TavrineItem& item : items)
        names.append(item.name);
    names.sort();
    return names;
}

// A file without front matter is not imported as an entry but still counts in the import's
// summary, so it serves as a file that fails.
void writeBroken(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no front matter\n");
}

TEST(ImportChangesTest, GivesWhatAWholeImportGives) {
    QTemporaryDir home;
    const QString root = home.filePath(u"L"_qs);
    writeEntry(root, u"a.md"_qs, u"A"_qs);
    writeEntry(root, u"b.md"_qs, u"B"_qs);
    writeEntry(root, u"c.md"_qs, u"C"_qs);
    writeBroken(root + u"/Broken/x.md"_qs);
    writeBroken(root + u"/Broken/y.md"_qs);
    MarkdownLibraryIO io;
    auto engine = std::make_shared<ScriptedEngine>();
    // This summary is the base that importChanges later updates. Broken/y.md is never touched
    // again, so its failure can reach the new summary only from here.
    const ImportSummary first = io.importDirectory(root, engine);
    const QString before = libraryFingerprint(root);

    QThread::msleep(5);
    writeEntry(root, u"a.md"_qs, u"A changed"_qs); // changed
    QFile::remove(root + u"/b.md"_qs);             // removed
    writeBroken(root + u"/c.md"_qs);               // now broken
    writeEntry(root, u"Broken/x.md"_qs, u"X fixed"_qs);
    writeBroken(root + u"/Broken/z.md"_qs); // a new broken file
    writeEntry(root, u"d.md"_qs, u"D"_qs);  // a new entry
    const std::optional<LibraryChanges> changes = libraryChanges(before, libraryFingerprint(root));
    ASSERT_TRUE(changes);
    // Two files are added (Broken/z.md and d.md), three changed (a.md, c.md and Broken/x.md) and
    // one removed (b.md). A file that breaks or is mended counts as changed, since fingerprints
    // know nothing of contents.
    EXPECT_EQ(changes->size(), 6);
    const ImportSummary summary = importChanges(io, engine, root, *changes, first);

    // The comparison needs an engine that starts empty, as entries left from the first import
    // would hide a missed removal.
    auto whole = std::make_shared<ScriptedEngine>();
    const ImportSummary expected = io.importDirectory(root, whole);
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(namesOf(engine->items()), namesOf(whole->items()));
    EXPECT_EQ(namesOf(engine->items()), (QStringList{u"A changed"_qs, u"D"_qs, u"X fixed"_qs}));
}

// ---- Through the model --------------------------------------------------------------------------

class IncrementalRescanTest : public ModelTest {
protected:
    // Three good entries and one broken file, written before the model exists, so that the first
    // import takes in all four and reports a failure.
    IncrementalRescanTest() {
        for (int i = 0; i < 3; ++i)
            writeEntry(library, u"Notes/n"_qs + QString::number(i) + u".md"_qs,
                       u"Note "_qs + QString::number(i));
        writeBroken(library + u"/Notes/broken.md"_qs);
    }
    bool engineHolds(const QString& name) const {
        const std::vector<TavrineItem> items = engine->items();
        return std::any_of(items.begin(), items.end(),
                           [&](const TavrineItem& item) { return item.name == name; });
    }
    // Imports into an engine of its own and through its own MarkdownLibraryIO, so that neither the
    // model's index nor the count in gatedIO is affected.
    ImportSummary wholeImport() const {
        auto scratch = std::make_shared<ScriptedEngine>();
        return MarkdownLibraryIO().importDirectory(library, scratch);
    }
};

TEST_F(IncrementalRescanTest, AFileTheWatchSawChangeIsImportedAlone) {
    createLoaded();
    chooseLibrary();
    ASSERT_EQ(gatedIO->imports(), 1);
    QThread::msleep(5);
    writeEntry(library, u"Notes/broken.md"_qs, u"Mended"_qs);
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Mended"_qs); }, 3000));
    idle();
    EXPECT_EQ(gatedIO->imports(), 1) << "no whole import for one file";
    EXPECT_EQ(model->library().importSummary(), wholeImport());
    // The three notes from the fixture and the mended file. The summary must also have lost the
    // failure that the first import recorded for it.
    EXPECT_EQ(model->library().itemCount(), 4);
    EXPECT_EQ(model->statusText(), u"Indexed 4 items"_qs);
    EXPECT_EQ(model->library().lastFingerprint(), libraryFingerprint(library));
}

TEST_F(IncrementalRescanTest, ManyChangedFilesAreImportedWhole) {
    createLoaded();
    chooseLibrary();
    QThread::msleep(5);
    // The loop includes its upper bound, so it writes one file more than may be imported alone.
    // The wait below names Many 64 and so needs a limit of at least 64.
    for (int i = 0; i <= LibraryModel::maxChangesImportedAlone; ++i)
        writeEntry(library, u"Many/m"_qs + QString::number(i) + u".md"_qs, u"Many "_qs + QString::number(i));
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Many 64"_qs) && engineHolds(u"Many 0"_qs); }, 5000));
    idle();
    // A lower bound only: the first import and at least one whole import after it. How many
    // rescans the writes set off is left open.
    EXPECT_GE(gatedIO->imports(), 2);
    EXPECT_EQ(model->library().importSummary(), wholeImport());
}

TEST_F(IncrementalRescanTest, AfterAClearTheNextChangeImportsEverything) {
    createLoaded();
    chooseLibrary();
    model->library().clearIndex(false);
    idle();
    QThread::msleep(5);
    writeEntry(library, u"Notes/n0.md"_qs, u"Note zero"_qs);
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Note zero"_qs); }, 3000));
    idle();
    EXPECT_EQ(gatedIO->imports(), 2);
    // Note 1 was not edited after the clear, so its return shows that everything was imported.
    // Importing n0.md alone would have left one item instead of three.
    EXPECT_TRUE(engineHolds(u"Note 1"_qs));
    EXPECT_EQ(model->library().itemCount(), 3);
}

TEST_F(IncrementalRescanTest, OtherReasonsImportEverything) {
    createLoaded();
    chooseLibrary();
    // No file has changed here, so a comparison of fingerprints would find nothing to do; a rescan
    // asked for by hand imports all the same.
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    EXPECT_EQ(gatedIO->imports(), 2);
}

// Each edit, seen by the watch through its folders' events alone, leaves the index as a whole import would.
class WatchedEditTest : public ModelTest, public ::testing::WithParamInterface<LibraryEdit> {
protected:
    WatchedEditTest() { writeSmallLibrary(library); }
    // Each entry's file, name and body (entries without an id in their file get a new one each import).
    static QStringList entriesOf(const std::vector<TavrineItem>& items) {
        QStringList entries;
        for (const TavrineItem& item : items)
            entries.append(item.sourcePath + u' ' + item.name + u' ' + item.notes);
        entries.sort();
        return entries;
    }
};

TEST_P(WatchedEditTest, LeavesTheIndexAsAWholeImport) {
    const QString outside = home.filePath(u"outside"_qs);
    QDir().mkpath(outside);
    createLoaded();
    chooseLibrary();
    // An edit made before the watch's first walk would be taken in by that walk and would not test
    // the handling of a later change.
    ASSERT_TRUE(waitUntil([&] { return model->library().watch().walkCount() > 0; }));
    const QString before = model->library().lastFingerprint();
    QThread::msleep(5);
    GetParam().apply(library, outside);
    // Two waits are needed because an edit can take several steps, such as two files written one
    // after the other. The fingerprint may first move to a half-finished state and only then match
    // the library on disk.
    ASSERT_TRUE(waitUntil([&] { return model->library().lastFingerprint() != before; }, 3000));
    ASSERT_TRUE(
        waitUntil([&] { return model->library().lastFingerprint() == libraryFingerprint(library); }, 3000));
    idle();
    auto whole = std::make_shared<ScriptedEngine>();
    const ImportSummary expected = MarkdownLibraryIO().importDirectory(library, whole);
    EXPECT_EQ(entriesOf(engine->items()), entriesOf(whole->items()));
    EXPECT_EQ(model->library().importSummary(), expected);
    // The summary and the item count are kept apart from the index, so each is checked against the
    // whole import as well.
    EXPECT_EQ(model->library().itemCount(), expected.importedCount);
    EXPECT_EQ(gatedIO->imports(), 1) << "the changed files alone were imported";
    EXPECT_EQ(model->library().watch().wholeWalkCount(), 1)
        << "only the watch's first walk took in everything";
}

INSTANTIATE_TEST_SUITE_P(Edits, WatchedEditTest, ::testing::ValuesIn(libraryEdits()),
                         [](const auto& tested) { return testNameOf(tested.param); });

} // namespace
