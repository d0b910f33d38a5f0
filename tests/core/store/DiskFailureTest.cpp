// How a disk that refuses writes is told: one cause for every write, whichever layer made it.

#include "core/store/DiskFailure.h"
#include "core/Error.h"
#include "core/SystemError.h"
#include "core/store/AtomicFile.h"
#include "core/store/FileLock.h"
#include "core/store/SqliteDatabase.h"
#include "core/store/SqliteError.h"

#include "QtPrinters.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// One row pairs what SQLite reports with the message and the verdict expected from it. The
// extended code alone is not enough: the same code can have different causes, which the errno
// tells apart.
struct SqliteCase {
    const char* name;
    int extendedCode;
    // 0 where no system error came with the code.
    int systemErrno;
    const char16_t* description; // after "<path>"
    bool diskFailure;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name for a parameter,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const SqliteCase& c, std::ostream* out) {
    *out << c.name;
}

class SqliteFailureTextTest : public ::testing::TestWithParam<SqliteCase> {};

TEST_P(SqliteFailureTextTest, NamesTheCauseAndTheFile) {
    const SqliteCase& c = GetParam();
    // The action goes into the message only when the failure is not the disk's. Disk failures read
    // "Could not write" whatever the statement was doing, so that all writes sound alike.
    const SqliteError error(u"run a statement on"_qs, u"/data/tavrine.sqlite"_qs, c.extendedCode,
                            QString::fromUtf8(sqlite3_errstr(c.extendedCode)), {}, c.systemErrno);
    EXPECT_EQ(error.description(), QString::fromUtf16(c.description));
    EXPECT_EQ(error.isDiskFailure(), c.diskFailure);
    // The member and the free function must agree, as callers holding a plain error use the
    // latter.
    EXPECT_EQ(isDiskFailure(error), c.diskFailure);
}

// SQLITE_IOERR_WRITE appears with three errnos: ENOSPC gives the full disk, EDQUOT the quota, and
// 0 leaves SQLite's own text and no disk failure. SQLITE_FULL names its cause even without an
// errno. The numbers in the messages are extended codes: 778 is the primary code 10 plus 3 * 256,
// and 2067 is 19 plus 8 * 256.
INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteFailureTextTest,
    ::testing::Values(
        SqliteCase{"full", SQLITE_FULL, 0,
                   u"Could not write the database file /data/tavrine.sqlite: the disk is full.", true},
        SqliteCase{"full with its errno", SQLITE_FULL, ENOSPC,
                   u"Could not write the database file /data/tavrine.sqlite: the disk is full.", true},
        SqliteCase{"write error on a full disk", SQLITE_IOERR_WRITE, ENOSPC,
                   u"Could not write the database file /data/tavrine.sqlite: the disk is full.", true},
        SqliteCase{"quota", SQLITE_IOERR_WRITE, EDQUOT,
                   u"Could not write the database file /data/tavrine.sqlite: the disk quota is used up.",
                   true},
        SqliteCase{"read-only file system", SQLITE_READONLY_DIRECTORY, EROFS,
                   u"Could not write the database file /data/tavrine.sqlite: the file system is read-only.",
                   true},
        SqliteCase{"shared memory on a full disk", SQLITE_IOERR_SHMSIZE, ENOSPC,
                   u"Could not write the database file /data/tavrine.sqlite: the disk is full.", true},
        SqliteCase{"failing disk", SQLITE_IOERR_FSYNC, EIO,
                   u"Could not write the database file /data/tavrine.sqlite: the disk reported an "
                   u"input/output error.",
                   true},
        SqliteCase{"busy", SQLITE_BUSY, 0,
                   u"Could not run a statement on the database file /data/tavrine.sqlite: another process "
                   u"kept it locked for too long (SQLite error 5).",
                   false},
        SqliteCase{"constraint", SQLITE_CONSTRAINT_UNIQUE, 0,
                   u"Could not run a statement on the database file /data/tavrine.sqlite: constraint "
                   u"failed (SQLite error 2067).",
                   false},
        SqliteCase{"write error of no known cause", SQLITE_IOERR_WRITE, 0,
                   u"Could not run a statement on the database file /data/tavrine.sqlite: disk I/O error "
                   u"(SQLite error 778).",
                   false}));

// Having a named cause does not make an error a disk failure: ENOENT gets its text, yet a missing
// folder says nothing about the disk.
TEST(SystemErrorTest, EveryWriteNamesTheSameCause) {
    EXPECT_EQ(couldNotWrite(u"/a/b.json"_qs, ENOSPC), u"Could not write /a/b.json: the disk is full."_qs);
    EXPECT_EQ(couldNotWrite(u"/a/b.json"_qs, ENOENT),
              u"Could not write /a/b.json: no such file or directory."_qs);
    // Running out of space is the narrower question. A used up quota counts as such, while a
    // read-only file system is a disk failure without being a lack of space, and a refused
    // permission is neither.
    EXPECT_TRUE(isOutOfSpace(EDQUOT));
    EXPECT_FALSE(isOutOfSpace(EROFS));
    EXPECT_TRUE(isDiskFailure(EROFS));
    EXPECT_FALSE(isDiskFailure(EACCES));
    // For an error object the answer rests on the errno it carries: the write error has ENOSPC,
    // the plain read error has no cause to go by.
    EXPECT_FALSE(isDiskFailure(IoError(u"Could not read x."_qs)));
    EXPECT_TRUE(isDiskFailure(WriteError(u"w"_qs, ENOSPC)));
}

TEST(AtomicFileTest, ReplacesWholeOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"states.json"_qs);
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    // The listing must hold the target alone: a temporary file left by either write would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"states.json"_qs});

    // The parent folder is not created on the way, so the write fails with ENOENT. It is still a
    // write error, but not one to blame on the disk.
    const QString missing = dir.filePath(u"gone/states.json"_qs);
    try {
        writeFileAtomically(missing, "x");
        FAIL() << "wrote into a missing folder";
    } catch (const WriteError& error) {
        EXPECT_EQ(error.description(), u"Could not write "_qs + missing + u": no such file or directory."_qs);
        EXPECT_FALSE(isDiskFailure(error));
    }
}

// The full disk itself: a file of ours, SQLite's database and the engine's lock.
TEST(DiskFailureTest, AFullDiskIsNamedAsSuchForEveryKindOfWrite) {
    QTemporaryDir dir;
    const QString disk = dir.path();
    // Mismatches inside the run are collected as text and returned, then compared with an empty
    // string at the end. A run that could not mount the disk is skipped there instead of passing.
    const SmallDiskRun run = onSmallDisk(disk, 256, [&] {
        Problems problems;
        const QString json = disk + u"/automations.json"_qs;
        // The file, the database with its table and the lock are all made while there is room. The
        // writes after the disk is filled can then fail for lack of space and not for a missing
        // file.
        writeFileAtomically(json, "[]");
        const QString database = disk + u"/automation-jobs.sqlite"_qs;
        SqliteDatabase db(database);
        db.write([](SqliteTransaction& t) { t.execute("CREATE TABLE t(x BLOB)"); });
        FileLock lock(disk + u"/engine.lock"_qs);
        problems.expect(lock.tryLock() == FileLock::Outcome::owned, u"the lock was not taken"_qs);
        fillDisk(disk);

        try {
            writeFileAtomically(json, QByteArray(64 * 1024, 'x'));
            problems.expect(false, u"a file was written on a full disk"_qs);
        } catch (const WriteError& error) {
            problems.expect(error.description() == u"Could not write "_qs + json + u": the disk is full."_qs,
                            u"file: "_qs + error.description());
            problems.expect(isDiskFailure(error), u"file: not a disk failure"_qs);
        }
        QFile kept(json);
        // The old content has to survive the failed replacement, which it can only do if the
        // target is left alone until the new file is complete.
        problems.expect(kept.open(QIODevice::ReadOnly) && kept.readAll() == "[]", u"the old file changed"_qs);
        problems.expect(!QFile::exists(disk + u"/filler"_qs) ||
                            QDir(disk).entryList({u"*.tmp-*"_qs}, QDir::Files).isEmpty(),
                        u"a new file was left behind"_qs);

        try {
            db.write([](SqliteTransaction& t) {
                // 64 rows of 16 KiB make 1 MiB in one transaction. Whether an insert or the commit
                // hits the limit does not matter to the check, because the message for a full disk
                // leaves the action out.
                for (int i = 0; i < 64; ++i)
                    t.execute("INSERT INTO t VALUES (?)", {QByteArray(16 * 1024, 'y')});
            });
            problems.expect(false, u"a database was written on a full disk"_qs);
        } catch (const SqliteError& error) {
            problems.expect(error.description() == u"Could not write the database file "_qs + database +
                                                       u": the disk is full."_qs,
                            u"database: "_qs + error.description());
        }

        // The lock needs no room: a second holder in this process is refused as another would be.
        FileLock again(disk + u"/engine.lock"_qs);
        // A lock held through another object must be reported as held elsewhere, which is a
        // different outcome from failing to open the lock file.
        problems.expect(again.tryLock() == FileLock::Outcome::heldElsewhere, u"the lock was taken twice"_qs);
        freeDisk(disk);
        return problems.text();
    });
    if (!run.mounted)
        GTEST_SKIP() << "no small disk: neither root nor user namespaces";
    EXPECT_EQ(run.problems, QString());
}

TEST(FileLockTest, AFolderThatIsGoneIsNotAnotherProcess) {
    QTemporaryDir dir;
    FileLock lock(dir.filePath(u"gone/engine.lock"_qs));
    // Mistaking this for a lock held elsewhere would blame another process for a missing folder,
    // so the outcome must be a failure, with the reason kept for the caller.
    EXPECT_EQ(lock.tryLock(), FileLock::Outcome::failed);
    EXPECT_EQ(lock.failure(), std::optional(u"Could not write "_qs + dir.filePath(u"gone/engine.lock"_qs) +
                                            u": no such file or directory."_qs));
}

} // namespace
