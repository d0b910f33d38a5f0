#pragma once

#include "core/Error.h"

#include <QString>

namespace tavrine {

// A failure of the SQLite layer: what the layer tried to do, to which database file, and SQLite's own
// message and extended result code, with the system's error number behind it when there was one.
// Problems the layer detects itself (an unknown migration, tables of another layout) carry no SQLite
// code (0).
class SqliteError : public Error {
public:
    // "Could not <action> the database file <path>: <message> (SQLite error <code>)." A disk that
    // refuses the write (full, over quota, read-only, failing) is named as the cause instead:
    // "Could not write the database file <path>: the disk is full."; a lock another connection kept
    // past the wait as such.
    // `action` reads after "Could not": "open", "run a statement on", "apply migration \"v1\" to".
    SqliteError(QString action, QString databasePath, int extendedCode, QString sqliteMessage,
                QString sql = {}, int systemErrno = 0);

    // The file was written by a newer version: it records a migration this version does not know.
    static SqliteError unknownMigration(const QString& databasePath, const QString& migrationName);
    // The file's tables do not have the layout the program expects.
    static SqliteError unexpectedLayout(const QString& databasePath, const QString& problem);

    const QString& action() const { return action_; }
    const QString& databasePath() const { return databasePath_; }
    int extendedCode() const { return extendedCode_; }
    int primaryCode() const { return extendedCode_ & 0xff; }
    const QString& sqliteMessage() const { return sqliteMessage_; }
    // The system call's error number behind the failure (sqlite3_system_errno), 0 when none is known.
    int systemErrno() const { return systemErrno_; }
    // Whether the disk refused the write: full, over quota, read-only or failing.
    bool isDiskFailure() const;
    // The statement that failed, when one did (for diagnostics; not part of the description).
    const QString& sql() const { return sql_; }

private:
    SqliteError(QString description, QString action, QString databasePath, int extendedCode,
                QString sqliteMessage, QString sql, int systemErrno);

    QString action_;
    QString databasePath_;
    int extendedCode_ = 0;
    QString sqliteMessage_;
    QString sql_;
    int systemErrno_ = 0;
};

} // namespace tavrine
