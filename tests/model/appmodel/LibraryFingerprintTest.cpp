/*
 * Tests the text that sums up a library's Markdown files, one path:time:size line for each, and
 * the walks that build it. The first half covers how a single line is formed, which files count,
 * their order, and cancelled walks. The second half keeps a LibrarySnapshot from a first walk,
 * changes the disk, and has rewalkFolders visit the reported folders only. Its result has to equal
 * a fresh walkLibrary of the whole library, which serves as the reference throughout.
 */
#include "model/library/LibraryFingerprint.h"

#include "LibraryEdits.h"
#include "QtPrinters.h"
#include "support/ChildProcess.h"
#include "support/TableRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrine;

namespace tavrine {
// Declared in namespace tavrine so that GoogleTest finds it through the argument's type. The test
// of a closed folder also calls it directly, to send a walk's description out of the child
// process.
void PrintTo(const LibraryWalk& walk, std::ostream* out) {
    *out << "{" << walk.folders << " folders, " << walk.unlistedFolders << " unlisted, separator "
         << walk.separatorInPath << ", cancelled " << walk.cancelled << ", \""
         << walk.fingerprint.toStdString() << "\"}";
}
} // namespace tavrine

namespace {

struct SecondsCase {
    double seconds;
    const char* text;
};

void PrintTo(const SecondsCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "seconds", c.seconds);
}

class FingerprintSecondsTest : public ::testing::TestWithParam<SecondsCase> {};

// Whole seconds keep a ".0", and very large or small values are written without an exponent. Near
// 1700000000 neighbouring doubles lie about 0.00000024 apart, so seven decimals are enough to tell
// them apart and 1700000000.123456789 ends in .1234567.
TEST_P(FingerprintSecondsTest, IsTheShortestDecimalWithAPoint) {
    EXPECT_EQ(fingerprintSeconds(GetParam().seconds), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Times, FingerprintSecondsTest,
                         ::testing::Values(SecondsCase{1700000000, "1700000000.0"},
                                           SecondsCase{1700000001.5, "1700000001.5"}, SecondsCase{0, "0.0"},
                                           SecondsCase{0.1, "0.1"}, SecondsCase{1e-7, "0.0000001"},
                                           SecondsCase{1700000000.123456789, "1700000000.1234567"},
                                           SecondsCase{1e21, "1000000000000000000000.0"}));

// Writes a file of `size` bytes modified at `seconds` + `nanoseconds`.
void writeFile(const QString& path, int size, time_t seconds, long nanoseconds = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    // Closed before the times are set, because data still in the buffer would be written later and
    // move the modification time to now.
    file.close();
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Only two files count. Hidden files and folders, links to files or folders, a folder named like
// an entry, and sub/amd, which has no dot before its last letters, are all left out. The ending
// matches in any case, as b.MD shows.
TEST(LibraryFingerprintTest, ListsTheLibrarysMarkdownFilesInOrder) {
    QTemporaryDir home;
    const QString root = home.filePath(u"L"_qs);
    writeFile(root + u"/a.md"_qs, 10, 1700000000);
    // Half a second is 500000000 nanoseconds, which gives 1700000001.5 in the line.
    writeFile(root + u"/sub/b.MD"_qs, 3, 1700000001, 500000000);
    writeFile(root + u"/.hidden.md"_qs, 1, 1);
    writeFile(root + u"/.hidden/x.md"_qs, 1, 1);
    writeFile(root + u"/notes.txt"_qs, 1, 1);
    writeFile(root + u"/sub/amd"_qs, 1, 1);
    ASSERT_TRUE(QFile::link(root + u"/a.md"_qs, root + u"/link.md"_qs));
    ASSERT_TRUE(QFile::link(root + u"/sub"_qs, root + u"/linked-folder"_qs));
    QDir().mkpath(root + u"/folder.md"_qs);
    EXPECT_EQ(libraryFingerprint(root),
              root + u"/a.md:1700000000.0:10|"_qs + root + u"/sub/b.MD:1700000001.5:3"_qs);
}

TEST(LibraryFingerprintTest, OrdersLinesByCodePoint) {
    QTemporaryDir home;
    const QString root = home.path();
    writeFile(root + u"/\U0001F600.md"_qs, 1, 5);
    writeFile(root + u"/\uFFFD.md"_qs, 1, 5);
    writeFile(root + u"/Z.md"_qs, 1, 5);
    writeFile(root + u"/a.md"_qs, 1, 5);
    const QStringList lines = libraryFingerprint(root).split(u'|');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(root + u"/Z.md"_qs));
    EXPECT_TRUE(lines[1].startsWith(root + u"/a.md"_qs));
    EXPECT_TRUE(lines[2].startsWith(root + u"/\uFFFD.md"_qs));
    EXPECT_TRUE(lines[3].startsWith(root + u"/\U0001F600.md"_qs));
}

TEST(LibraryFingerprintTest, ChangesWhenAFileIsTouchedResizedAddedOrRemoved) {
    QTemporaryDir home;
    const QString root = home.path();
    writeFile(root + u"/a.md"_qs, 4, 100);
    const QString before = libraryFingerprint(root);
    // One thing changes at a time: here the time goes from 100 to 101 with the size kept, and next
    // the size goes from 4 to 5 with the time kept.
    writeFile(root + u"/a.md"_qs, 4, 101);
    const QString touched = libraryFingerprint(root);
    EXPECT_NE(touched, before);
    writeFile(root + u"/a.md"_qs, 5, 101);
    const QString resized = libraryFingerprint(root);
    EXPECT_NE(resized, touched);
    writeFile(root + u"/b/c.md"_qs, 1, 1);
    const QString added = libraryFingerprint(root);
    EXPECT_NE(added, resized);
    QFile::remove(root + u"/b/c.md"_qs);
    // The folder b is still there but empty. Folders leave no line of their own, so the
    // fingerprint is exactly the earlier one.
    EXPECT_EQ(libraryFingerprint(root), resized);
}

TEST(LibraryFingerprintTest, IsEmptyForAMissingFolderOrOneWithoutMarkdown) {
    QTemporaryDir home;
    EXPECT_EQ(libraryFingerprint(home.filePath(u"missing"_qs)), QString());
    writeFile(home.filePath(u"readme.txt"_qs), 1, 1);
    EXPECT_EQ(libraryFingerprint(home.path()), QString());
    // A path that leads to a file instead of a folder gives an empty fingerprint too.
    EXPECT_EQ(libraryFingerprint(home.filePath(u"readme.txt"_qs)), QString());
}

// Folders closed to the user the walk runs as: the tests may run as root, who reads every folder, so the
// walks run in a child process as a user to whom permissions apply.
const QFileDevice::Permissions closedFolder = QFileDevice::WriteOwner;
const QFileDevice::Permissions openFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

TEST(LibraryFingerprintTest, SkipsAFolderItCannotList) {
    QTemporaryDir home;
    writeFile(home.filePath(u"a.md"_qs), 1, 7);
    writeFile(home.filePath(u"closed/b.md"_qs), 1, 7);
    tavrine::testing::handToUnprivilegedUser(home.path());
    const std::string seen = tavrine::testing::runInChild(
        [&] {
            // The folder is closed inside the child, after the files were handed over, since only
            // a folder's owner or root may change its permissions.
            if (!QFile::setPermissions(home.filePath(u"closed"_qs), closedFolder))
                return std::string("<could not close the folder>");
            return libraryFingerprint(home.path()).toStdString();
        },
        tavrine::testing::ChildUser::unprivileged);
    // Opened again so that QTemporaryDir can remove what is inside it.
    QFile::setPermissions(home.filePath(u"closed"_qs), openFolder);
    EXPECT_EQ(seen, (home.filePath(u"a.md"_qs) + u":7.0:1"_qs).toStdString());
}

TEST(LibraryFingerprintTest, AWalkReportsItsFoldersAndStopsWhenCancelled) {
    QTemporaryDir home;
    writeFile(home.filePath(u"a/b/c.md"_qs), 1, 1);
    QStringList listed;
    LibraryWalkOptions options;
    options.beforeListing = [&](const std::string& folder, dev_t) {
        listed.append(QString::fromStdString(folder));
    };
    const LibraryWalk walk = walkLibrary(home.path(), options);
    // The library folder itself, a, and a/b. The callback ran once for each of them.
    EXPECT_EQ(walk.folders, 3);
    EXPECT_EQ(listed.size(), 3);
    EXPECT_FALSE(walk.cancelled);

    // Set before the walk starts. A cancelled walk returns no partial fingerprint, as that would
    // look like a library from which files were removed.
    const std::atomic<bool> cancel{true};
    options.cancel = &cancel;
    const LibraryWalk stopped = walkLibrary(home.path(), options);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.fingerprint, QString());
}

} // namespace

namespace {

TEST(LibraryFingerprintTest, AFilesLineGoesInItsPlace) {
    QTemporaryDir home;
    const QString root = home.path();
    writeFile(root + u"/a.md"_qs, 1, 10);
    writeFile(root + u"/c.md"_qs, 1, 10);
    const QString before = libraryFingerprint(root);
    writeFile(root + u"/b.md"_qs, 2, 20);
    const std::optional<QString> line = fingerprintLineOf(root + u"/b.md"_qs);
    ASSERT_EQ(line, root + u"/b.md:20.0:2"_qs);
    // The line for b.md has to land between those of a.md and c.md, since a fingerprint out of
    // order would not equal one from a walk.
    EXPECT_EQ(fingerprintWithLine(before, root + u"/b.md"_qs, *line), libraryFingerprint(root));
    writeFile(root + u"/b.md"_qs, 3, 30);
    const QString after = libraryFingerprint(root);
    EXPECT_EQ(fingerprintWithLine(after, root + u"/b.md"_qs, *fingerprintLineOf(root + u"/b.md"_qs)), after)
        << "a file's line replaces its earlier one";
    // The first line put into an empty fingerprint stands alone, without a separator.
    EXPECT_EQ(fingerprintWithLine(QString(), u"/x:y.md"_qs, u"/x:y.md:1.0:1"_qs), u"/x:y.md:1.0:1"_qs);
    // Both /x and /x:y.md begin with "/x:", so looking for that prefix alone would replace the
    // wrong line. The new line goes first because 2 sorts before y.
    EXPECT_EQ(fingerprintWithLine(u"/x:y.md:1.0:1|/z.md:1.0:1"_qs, u"/x"_qs, u"/x:2.0:2"_qs),
              u"/x:2.0:2|/x:y.md:1.0:1|/z.md:1.0:1"_qs)
        << "a path that begins another's is not that one";
    EXPECT_FALSE(fingerprintLineOf(root + u"/missing.md"_qs));
}

} // namespace

// ---- Walking only the folders that changed --------------------------------------------------------

namespace {

using namespace tavrine::testing;

// The snapshot is taken before a test edits anything, so it describes the library as it was, and
// each rewalkFolders call has to bring it up to date. The initial walk is kept to prove that an
// edit really had an effect.
class FolderRewalkTest : public ::testing::Test {
protected:
    FolderRewalkTest() {
        root = home.filePath(u"library"_qs);
        outside = home.filePath(u"outside"_qs);
        QDir().mkpath(outside);
        writeSmallLibrary(root);
        initial = walkLibrary(root, {}, snapshot);
    }
    std::string pathOf(const QString& relative) const {
        // Folders are named by their encoded bytes, as the walk names them. An empty relative path
        // gives the library folder without a trailing slash.
        return QFile::encodeName(relative.isEmpty() ? root : root + u'/' + relative).toStdString();
    }

    QTemporaryDir home;
    QString root;
    QString outside;
    LibrarySnapshot snapshot;
    LibraryWalk initial;
};

class FolderRewalkEditTest : public FolderRewalkTest, public ::testing::WithParamInterface<LibraryEdit> {};

TEST_P(FolderRewalkEditTest, WalkingTheReportedFoldersGivesTheWholeWalk) {
    QThread::msleep(5); // a later modification time
    GetParam().apply(root, outside);
    std::vector<LibraryFolderRefresh> reported;
    for (const auto& [relative, deep] : GetParam().reported)
        reported.push_back({pathOf(relative), deep});
    const LibraryWalk whole = walkLibrary(root);
    // Without this check, an edit that did nothing would pass, because the old snapshot would
    // already match.
    ASSERT_NE(whole, initial) << "the edit changed the library";
    EXPECT_EQ(rewalkFolders(snapshot, reported), whole);
    // With no folders reported, the result comes from the snapshot, so this fails if the call
    // above returned the right walk but did not store it.
    EXPECT_EQ(rewalkFolders(snapshot, {}), whole) << "the snapshot holds the library as it is now";
}

INSTANTIATE_TEST_SUITE_P(Edits, FolderRewalkEditTest, ::testing::ValuesIn(libraryEdits()),
                         [](const auto& tested) { return testNameOf(tested.param); });

TEST_F(FolderRewalkTest, OverlappingAndUnknownFoldersAreWalkedOnce) {
    QThread::msleep(5);
    appendLine(root + u"/Notes/Deep/d1.md"_qs);
    writeEntry(root, u"Later/Inner/l.md"_qs, u"l"_qs);
    // The same folders several times over, one inside another, and a folder the snapshot never saw
    // reported as if only its files had changed.
    const LibraryWalk walked = rewalkFolders(snapshot, {{pathOf(u"Notes/Deep"_qs), false},
                                                        {pathOf(u"Notes"_qs), true},
                                                        {pathOf(u"Notes/Deep"_qs), false},
                                                        {pathOf(u"Notes"_qs), false},
                                                        {pathOf(u"Later"_qs), false},
                                                        {pathOf(u"Work"_qs), false},
                                                        {pathOf(u"Work"_qs), false}});
    EXPECT_EQ(walked, walkLibrary(root));
    EXPECT_NE(walked, initial);
    // The library folder, Notes, Notes/Deep, Work, Work/Old, Later and Later/Inner. A folder
    // counted again for each report would raise the number, and Later walked without its subfolder
    // would lower it.
    EXPECT_EQ(walked.folders, 7);
}

TEST_F(FolderRewalkTest, ALibraryFolderThatWentEmptiesTheWalkUntilItIsBack) {
    ASSERT_TRUE(QDir().rename(root, outside + u"/gone"_qs));
    // A missing library folder gives the same result as a walk that found nothing, and the old
    // folders are dropped from the snapshot instead of being kept for its return.
    EXPECT_EQ(rewalkFolders(snapshot, {{pathOf({}), false}}), LibraryWalk());
    EXPECT_TRUE(snapshot.folders.empty());
    ASSERT_TRUE(QDir().rename(outside + u"/gone"_qs, root));
    EXPECT_EQ(rewalkFolders(snapshot, {}), walkLibrary(root)) << "an empty snapshot walks everything";
}

TEST_F(FolderRewalkTest, ACancelledWalkLeavesTheSnapshotAsItWas) {
    const LibrarySnapshot before = snapshot;
    QThread::msleep(5);
    // The edit gives the walk something to find, so a snapshot that is updated in spite of the
    // cancellation would differ from the copy.
    appendLine(root + u"/Notes/n1.md"_qs);
    const std::atomic<bool> cancel{true};
    LibraryWalkOptions options;
    options.cancel = &cancel;
    EXPECT_TRUE(rewalkFolders(snapshot, {{pathOf(u"Notes"_qs), false}}, options).cancelled);
    EXPECT_EQ(snapshot.lines, before.lines);
    EXPECT_EQ(snapshot.folders, before.folders);
}

TEST_F(FolderRewalkTest, AFolderThatCannotBeListedCountsLikeInAWholeWalk) {
    const QString work = root + u"/Work"_qs;
    handToUnprivilegedUser(home.path());
    const std::string seen = runInChild(
        [&] {
            // Only a string comes back from the child, so walks are compared there and described
            // in words if they differ.
            const auto described = [](const LibraryWalk& walk) {
                std::ostringstream out;
                PrintTo(walk, &out);
                return out.str();
            };
            if (!QFile::setPermissions(work, closedFolder))
                return std::string("<could not close the folder>");
            // Work counts as the one unlisted folder. Work/Old cannot be reached through it, so it
            // is neither counted nor kept from the snapshot.
            const LibraryWalk closedWalk = rewalkFolders(snapshot, {{pathOf(u"Work"_qs), true}});
            const LibraryWalk closedWhole = walkLibrary(root);
            std::string outcome = "unlisted " + std::to_string(closedWalk.unlistedFolders);
            outcome += closedWalk == closedWhole
                           ? "; as a whole walk"
                           : "; " + described(closedWalk) + " but a whole walk " + described(closedWhole);
            if (!QFile::setPermissions(work, openFolder))
                return outcome + "; <could not open the folder again>";
            // Reported by the folder's own events alone, it is walked deep: what is below it was never seen.
            const LibraryWalk reopened = rewalkFolders(snapshot, {{pathOf(u"Work"_qs), false}});
            const LibraryWalk reopenedWhole = walkLibrary(root);
            outcome += reopened == reopenedWhole ? "; reopened as a whole walk"
                                                 : "; reopened " + described(reopened) +
                                                       " but a whole walk " + described(reopenedWhole);
            return outcome;
        },
        ChildUser::unprivileged);
    // Repeated in the parent in case the child stopped before opening the folder, which would keep
    // the temporary folder from being removed.
    QFile::setPermissions(work, openFolder);
    EXPECT_EQ(seen, "unlisted 1; as a whole walk; reopened as a whole walk");
}

} // namespace
