#include "core/store/SqliteError.h"

namespace tavrine {

SqliteError::SqliteError(QString description, QString action, QString databasePath, int extendedCode,
                         QString sqliteMessage, QString sql)
    : Error(std::move(description))
    , action_(std::move(action))
    , databasePath_(std::move(databasePath))
    , extendedCode_(extendedCode)
    , sqliteMessage_(std::move(sqliteMessage))
    , sql_(std::move(sql)) {}

SqliteError::SqliteError(QString action, QString databasePath, int extendedCode, QString sqliteMessage,
                         QString sql)
    : SqliteError(u"Could not "_qs + action + u" the database file "_qs + databasePath + u": "_qs +
                      sqliteMessage + u" (SQLite error "_qs + QString::number(extendedCode) + u")."_qs,
                  action, databasePath, extendedCode, sqliteMessage, std::move(sql)) {}

SqliteError SqliteError::unknownMigration(const QString& databasePath, const QString& migrationName) {
    return SqliteError(
        u"The database file "_qs + databasePath + u" records the migration \""_qs + migrationName +
            u"\", which this version of Tavrine does not know; it was written by a newer version."_qs,
        u"migrate"_qs, databasePath, 0, QString(), QString());
}

SqliteError SqliteError::unexpectedLayout(const QString& databasePath, const QString& problem) {
    return SqliteError(u"The database file "_qs + databasePath + u" has an unexpected layout: "_qs + problem,
                       u"check"_qs, databasePath, 0, QString(), QString());
}

} // namespace tavrine
