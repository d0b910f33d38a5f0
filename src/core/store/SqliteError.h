#pragma once

#include "core/Error.h"

#include <QString>

namespace tavrine {

// A failure of the SQLite layer: what the layer tried to do, to which database file, and SQLite's own
// message and extended result code. Problems the layer detects itself (an unknown migration, tables
// of another layout) carry no SQLite code (0).
class SqliteError : public Error {
public:
    // "Could not <action> the database file <path>: <message> (SQLite error <code>)."
    // `action` reads after "Could not": "open", "run a statement on", "apply migration \"v1\" to".
    SqliteError(QString action, QString databasePath, int extendedCode, QString sqliteMessage,
                QString sql = {});

    // The file was written by a newer version: it records a migration this version does not know.
    static SqliteError unknownMigration(const QString& databasePath, const QString& migrationName);
    // The file's tables do not have the layout the program expects.
    static SqliteError unexpectedLayout(const QString& databasePath, const QString& problem);

    const QString& action() const { return action_; }
    const QString& databasePath() const { return databasePath_; }
    int extendedCode() const { return extendedCode_; }
    int primaryCode() const { return extendedCode_ & 0xff; }
    const QString& sqliteMessage() const { return sqliteMessage_; }
    // The statement that failed, when one did (for diagnostics; not part of the description).
    const QString& sql() const { return sql_; }

private:
    SqliteError(QString description, QString action, QString databasePath, int extendedCode,
                QString sqliteMessage, QString sql);

    QString action_;
    QString databasePath_;
    int extendedCode_ = 0;
    QString sqliteMessage_;
    QString sql_;
};

} // namespace tavrine
