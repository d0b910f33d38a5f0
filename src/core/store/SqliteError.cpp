/*
 * Turns SQLite result codes into errors with a readable message. The public constructor has
 * describeFailure compose the text and passes it to the private one, which stores the fields. The
 * message and isDiskFailure both rest on refusedByDisk, so they agree on what counts as the disk's
 * fault.
 */
#include "core/store/SqliteError.h"

#include "core/SystemError.h"

#include <sqlite3.h>

#include <cerrno>

namespace tavrine {
namespace {

bool refusedByDisk(int extendedCode, int systemErrno) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR.
    switch (extendedCode & 0xff) {
    case SQLITE_FULL:
        return true;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        // These codes have other causes too, such as a missing directory, so the system's errno
        // decides.
        return isDiskFailure(systemErrno);
    default:
        return false;
    }
}

QString describeFailure(const QString& action, const QString& databasePath, int extendedCode,
                        const QString& sqliteMessage, int systemErrno) {
    // Checked first, so a disk failure reads the same as one from a plain file write. SQLITE_FULL
    // may come without a matching errno; ENOSPC then stands in for the cause.
    if (refusedByDisk(extendedCode, systemErrno))
        return couldNotWrite(u"the database file "_qs + databasePath,
                             isDiskFailure(systemErrno) ? systemErrno : ENOSPC);
    const int primary = extendedCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return u"Could not "_qs + action + u" the database file "_qs + databasePath +
               u": another process kept it locked for too long (SQLite error "_qs +
               QString::number(extendedCode) + u")."_qs;
    return u"Could not "_qs + action + u" the database file "_qs + databasePath + u": "_qs + sqliteMessage +
           u" (SQLite error "_qs + QString::number(extendedCode) + u")."_qs;
}

} // namespace

SqliteError::SqliteError(QString description, QString action, QString databasePath, int extendedCode,
                         QString sqliteMessage, QString sql, int systemErrno)
    : Error(std::move(description))
    , action_(std::move(action))
    , databasePath_(std::move(databasePath))
    , extendedCode_(extendedCode)
    , sqliteMessage_(std::move(sqliteMessage))
    , sql_(std::move(sql))
    , systemErrno_(systemErrno) {}

// Only sql is moved, because describeFailure reads the other arguments and the order in which
// arguments are evaluated is not fixed.
SqliteError::SqliteError(QString action, QString databasePath, int extendedCode, QString sqliteMessage,
                         QString sql, int systemErrno)
    : SqliteError(describeFailure(action, databasePath, extendedCode, sqliteMessage, systemErrno), action,
                  databasePath, extendedCode, sqliteMessage, std::move(sql), systemErrno) {}

bool SqliteError::isDiskFailure() const {
    return refusedByDisk(extendedCode_, systemErrno_);
}

// No SQLite call failed here, so the code is 0 and isDiskFailure() gives false.
SqliteError SqliteError::unknownMigration(const QString& databasePath, const QString& migrationName) {
    return SqliteError(
        u"The database file "_qs + databasePath + u" records the migration \""_qs + migrationName +
            u"\", which this version of Tavrine does not know; it was written by a newer version."_qs,
        u"migrate"_qs, databasePath, 0, QString(), QString(), 0);
}

SqliteError SqliteError::unexpectedLayout(const QString& databasePath, const QString& problem) {
    return SqliteError(u"The database file "_qs + databasePath + u" has an unexpected layout: "_qs + problem,
                       u"check"_qs, databasePath, 0, QString(), QString(), 0);
}

} // namespace tavrine
