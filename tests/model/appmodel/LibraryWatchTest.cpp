/*
 * Runs a LibraryWatch on a real folder in a temporary home and checks when it walks the library,
 * how much of it, and what it hands over. The handler records the fingerprint of each walk it is
 * given and answers whether the index has caught up. Tests usually wait for the first walk before
 * they touch files, since that walk sets up the watches. After that they compare walk counts and
 * fingerprints, and wholeWalkCount tells full walks from partial ones.
 */
#include "model/library/LibraryWatch.h"

#include "LibraryEdits.h"
#include "ModelTestSupport.h"

#include <QDirIterator>
#include <QThreadPool>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

class LibraryWatchTest : public ::testing::Test {
protected:
    LibraryWatchTest() {
        root = home.filePath(u"library"_qs);
        writeEntry(root, u"Notes/a.md"_qs, u"A"_qs);
        // Short enough that a wait of a few hundred milliseconds spans several periods.
        options.period = std::chrono::milliseconds(80);
        options.settle = std::chrono::milliseconds(10);
    }
    ~LibraryWatchTest() override {
        // The watch goes first so that it asks for no further walks, then the pool is drained
        // while the folder and the members the handler uses still exist. Left to member order,
        // fingerprints would be destroyed before the watch.
        watch.reset();
        pool.waitForDone();
    }

    // Options and root are handed over here, so a test that changes them does so first. The
    // handler reads settled through this, so a later change counts from the next walk.
    void start() {
        watch = std::make_unique<LibraryWatch>(&pool, options, [this](const LibraryWalk& walk) {
            fingerprints.append(walk.fingerprint);
            return settled;
        });
        watch->start(root);
    }
    // Waits for the walk after the ones seen so far.
    bool waitForWalk(std::int64_t seen, int timeout = 3000) {
        // The comparison is strict: waitForWalk(0) waits for the first walk, waitForWalk(2) for
        // the third.
        return waitUntil([&] { return watch->walkCount() > seen; }, timeout);
    }
    void edit(const QString& relativePath) {
        QFile file(root + u'/' + relativePath);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more\n");
    }

    // Waits until the handler has been given the library as a whole walk sees it now.
    bool waitForLibrary(int timeout = 2000) {
        // The library is walked afresh at each check, so fingerprints of a half-finished change
        // are passed over. The emptiness test guards last(), which needs an element.
        return waitUntil(
            [&] { return !fingerprints.isEmpty() && fingerprints.last() == libraryFingerprint(root); },
            timeout);
    }

    QTemporaryDir home;
    QString root;
    QThreadPool pool;
    LibraryWatch::Options options;
    std::unique_ptr<LibraryWatch> watch;
    QStringList fingerprints;
    // The handler's answer: false says the index is still behind, which makes the watch ask again.
    bool settled = true;
};

TEST_F(LibraryWatchTest, ListensWithoutWalkingWhileNothingChanges) {
    start();
    EXPECT_EQ(watch->mode(), LibraryWatch::Mode::events);
    ASSERT_TRUE(waitForWalk(0)) << "the first walk sets up the watches";
    // Five periods of 80 ms, in which a watch on the timer would have walked again.
    spin(400);
    EXPECT_EQ(watch->walkCount(), 1) << "an unchanged library is not walked again";
}

TEST_F(LibraryWatchTest, AnEditedEntryCallsForAWalk) {
    start();
    ASSERT_TRUE(waitForWalk(0));
    const QString before = fingerprints.last();
    QThread::msleep(20); // a later modification time
    edit(u"Notes/a.md"_qs);
    ASSERT_TRUE(waitForWalk(1, 1000));
    EXPECT_NE(fingerprints.last(), before);
}

TEST_F(LibraryWatchTest, ChangesThatCannotChangeTheFingerprintAreIgnored) {
    start();
    ASSERT_TRUE(waitForWalk(0));
    // Both files land in a folder that is being watched, so it is their names that must rule them
    // out.
    writeEntry(root, u"Notes/.draft.md"_qs, u"Hidden"_qs);
    QFile text(root + u"/Notes/readme.txt"_qs);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("x");
    text.close();
    spin(300);
    EXPECT_EQ(watch->walkCount(), 1);
}

TEST_F(LibraryWatchTest, AFolderMadeAfterTheStartIsWatchedToo) {
    start();
    ASSERT_TRUE(waitForWalk(0));
    writeEntry(root, u"New/Deeper/b.md"_qs, u"B"_qs);
    ASSERT_TRUE(waitForWalk(1, 1000));
    // Folders and file appear one after another, so the first walk may come too early to see the
    // entry.
    ASSERT_TRUE(waitUntil([&] { return fingerprints.last().contains(u"/New/Deeper/b.md"_qs); }, 1000));
    const std::int64_t walks = watch->walkCount();
    spin(50);
    QThread::msleep(20);
    edit(u"New/Deeper/b.md"_qs);
    ASSERT_TRUE(waitForWalk(walks, 1000)) << "the new folder's entries are listened to";
}

class LibraryWatchEditTest : public LibraryWatchTest, public ::testing::WithParamInterface<LibraryEdit> {
protected:
    LibraryWatchEditTest() { writeSmallLibrary(root); }
};

TEST_P(LibraryWatchEditTest, WalksOnlyTheFoldersThatChanged) {
    // Lies beside the library in the same home, so that an edit can move folders across its
    // border.
    const QString outside = home.filePath(u"outside"_qs);
    QDir().mkpath(outside);
    start();
    ASSERT_TRUE(waitForWalk(0));
    QThread::msleep(5); // a later modification time
    GetParam().apply(root, outside);
    ASSERT_TRUE(waitForLibrary()) << "the walk that followed the edit is the whole walk's";
    // Only the first walk was whole, so the matching fingerprint above came from a partial one.
    EXPECT_EQ(watch->wholeWalkCount(), 1);
    // Every folder the library has now is listened to, and none it lost.
    QThread::msleep(5);
    // If a folder were not listened to, the change to its files would go unseen and the wait below
    // would time out.
    for (QDirIterator files(root, {u"*.md"_qs}, QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        appendLine(files.next());
    ASSERT_TRUE(waitForLibrary());
    const std::int64_t walks = watch->walkCount();
    for (QDirIterator files(outside, {u"*.md"_qs}, QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();)
        appendLine(files.next());
    spin(150);
    EXPECT_EQ(watch->walkCount(), walks) << "a folder moved out is no longer listened to";
    EXPECT_EQ(watch->wholeWalkCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Edits, LibraryWatchEditTest, ::testing::ValuesIn(libraryEdits()),
                         [](const auto& tested) { return testNameOf(tested.param); });

TEST_F(LibraryWatchTest, LostEventsCallForAWholeWalk) {
    std::int64_t queueLimit = 16384;
    QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_qs);
    if (limit.open(QIODevice::ReadOnly))
        queueLimit = limit.readAll().trimmed().toLongLong();
    // Unreadable text converts to 0 and skips the test too; a file that cannot be opened leaves
    // the default of 16384.
    if (queueLimit <= 0 || queueLimit > 100000)
        GTEST_SKIP() << "the event queue is too long to overflow here";
    start();
    ASSERT_TRUE(waitForWalk(0));
    // Each new file raises three events, none read until the test lets the watch run.
    const QString folder = root + u"/Notes/"_qs;
    // For a limit of 16384 this makes 5461 + 100 = 5561 files, whose 16683 events exceed the
    // queue.
    for (std::int64_t i = 0; i < queueLimit / 3 + 100; ++i) {
        QFile file(folder + QString::number(i) + u".md"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_TRUE(waitForLibrary(5000));
    // The first walk and one after the overflow: with events lost, the watch can't know which
    // folders changed.
    EXPECT_EQ(watch->wholeWalkCount(), 2);
}

TEST_F(LibraryWatchTest, AskingAgainWhileTheIndexIsBehindDoesNotWalk) {
    settled = false;
    start();
    ASSERT_TRUE(waitForWalk(0));
    ASSERT_TRUE(waitForWalk(2, 1000));
    // walkCount rises with these repeats as well, but only the first one read the whole library.
    EXPECT_EQ(watch->wholeWalkCount(), 1) << "nothing was reported meanwhile";
    EXPECT_EQ(fingerprints.last(), fingerprints.first());
}

TEST_F(LibraryWatchTest, WalksAgainWhileTheIndexIsBehind) {
    settled = false;
    start();
    ASSERT_TRUE(waitForWalk(0));
    ASSERT_TRUE(waitForWalk(1, 1000));
    settled = true;
    // The watch learns of the new answer only by handing over another walk, so one more must come
    // before walking can stop.
    ASSERT_TRUE(waitForWalk(2, 1000));
    const std::int64_t walks = watch->walkCount();
    spin(300);
    EXPECT_EQ(watch->walkCount(), walks) << "once the index holds the library, walking stops";
}

TEST_F(LibraryWatchTest, WalksOnATimerWithoutEvents) {
    options.useEvents = false;
    start();
    EXPECT_EQ(watch->mode(), LibraryWatch::Mode::timed);
    ASSERT_TRUE(waitForWalk(0, 1000));
    ASSERT_TRUE(waitForWalk(1, 1000));
    ASSERT_TRUE(waitForWalk(2, 1000));
}

TEST_F(LibraryWatchTest, FallsBackToTheTimerWithMoreFoldersThanItMayWatch) {
    options.maxWatchedFolders = 1; // the library has two
    start();
    ASSERT_TRUE(waitForWalk(0));
    // Checked after the first walk, since only then are the folders known to exceed the limit.
    EXPECT_EQ(watch->mode(), LibraryWatch::Mode::timed);
    const QString before = fingerprints.last();
    QThread::msleep(20);
    edit(u"Notes/a.md"_qs);
    // Waits for a new fingerprint, not a count, because the timer raises the count without any
    // change.
    ASSERT_TRUE(waitUntil([&] { return fingerprints.last() != before; }, 1000));
}

TEST_F(LibraryWatchTest, AMissingLibraryIsLookedForAgainOnTheTimer) {
    root = home.filePath(u"not-yet"_qs);
    start();
    ASSERT_TRUE(waitForWalk(0));
    // A missing root still counts as a walk and reaches the handler, with an empty fingerprint.
    EXPECT_EQ(fingerprints.last(), QString());
    writeEntry(root, u"a.md"_qs, u"A"_qs);
    ASSERT_TRUE(waitUntil([&] { return !fingerprints.last().isEmpty(); }, 1000));
}

TEST_F(LibraryWatchTest, AStoppedWatchNeitherWalksNorHandsOverAWalkUnderWay) {
    start();
    // Stopped before the test lets the watch run, when the first walk may already be on a pool
    // thread; its result must not reach the handler.
    watch->stop();
    spin(200);
    EXPECT_EQ(watch->walkCount(), 0);
    EXPECT_TRUE(fingerprints.isEmpty());
    EXPECT_EQ(watch->mode(), LibraryWatch::Mode::stopped);
}

} // namespace
