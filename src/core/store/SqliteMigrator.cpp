/*
 * Brings a database file up to the registered schema. migrate first reads the names the file
 * records and refuses the file if one is unknown, then walks the registered list and gives each
 * missing migration a write transaction of its own, in which the body runs before its name is
 * recorded. Registration order is the order of application, so a migration that builds on
 * another's tables must be registered after it.
 */
#include "core/store/SqliteMigrator.h"

#include "core/store/SqliteError.h"

#include <stdexcept>

namespace tavrine {
namespace {

constexpr std::string_view createRecordTable = "CREATE TABLE IF NOT EXISTS tavrine_migrations (\n"
                                               "    name TEXT NOT NULL PRIMARY KEY\n"
                                               ")";

// Asks the schema first, so that a fresh file reads as having no migrations instead of failing on
// a table that is not there yet.
bool hasRecordTable(SqliteTransaction& transaction) {
    return transaction
        .fetchValue("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                    {QString::fromLatin1(SqliteMigrator::recordTable.data(),
                                         qsizetype(SqliteMigrator::recordTable.size()))})
        .has_value();
}

} // namespace

void SqliteMigrator::registerMigration(QString name, Body body) {
    // The name is the migration's identity in the file: a second body under the same name would
    // never run, because the first one's record makes migrate skip it.
    for (const Migration& migration : migrations_)
        if (migration.name == name)
            throw std::invalid_argument("SqliteMigrator: migration registered twice: " + name.toStdString());
    migrations_.push_back({std::move(name), std::move(body)});
}

QStringList SqliteMigrator::names() const {
    QStringList names;
    for (const Migration& migration : migrations_)
        names.append(migration.name);
    return names;
}

QStringList SqliteMigrator::appliedMigrations(SqliteTransaction& transaction) {
    QStringList names;
    if (!hasRecordTable(transaction))
        return names;
    // A TEXT key leaves the table its implicit rowid, which follows the order of insertion.
    // Sorting by name would put "v10" before "v2".
    for (const SqliteRow& row : transaction.fetchAll("SELECT name FROM tavrine_migrations ORDER BY rowid"))
        names.append(row.text(u"name"_qs));
    return names;
}

QStringList SqliteMigrator::appliedMigrations(SqliteDatabase& database) {
    return database.read([](SqliteTransaction& transaction) { return appliedMigrations(transaction); });
}

QStringList SqliteMigrator::migrate(SqliteDatabase& database) const {
    const QStringList known = names();
    QStringList applied;
    try {
        applied = appliedMigrations(database);
    } catch (const DecodingError& error) {
        throw SqliteError::unexpectedLayout(database.path(), u"the migration record cannot be read: "_qs +
                                                                 error.description());
    }
    for (const QString& name : applied)
        if (!known.contains(name))
            throw SqliteError::unknownMigration(database.path(), name);

    QStringList ran;
    for (const Migration& migration : migrations_) {
        if (applied.contains(migration.name))
            continue;
        try {
            const bool didRun = database.write([&](SqliteTransaction& transaction) {
                // Another process may have applied it since the record was read.
                transaction.execute(createRecordTable);
                if (transaction.fetchValue("SELECT 1 FROM tavrine_migrations WHERE name = ?",
                                           {migration.name}))
                    return false;
                migration.body(transaction);
                transaction.execute("INSERT INTO tavrine_migrations(name) VALUES (?)", {migration.name});
                return true;
            });
            if (didRun)
                ran.append(migration.name);
        } catch (const SqliteError& error) {
            // Code 0 marks a problem the layer found itself; it has its own description, so it
            // passes on unchanged.
            if (error.extendedCode() == 0)
                throw;
            // Migrations before this one are already committed. If v2 of v1, v2, v3 fails, v1
            // stays recorded, v3 is not tried, and the next call starts again at v2.
            throw SqliteError(u"apply migration \""_qs + migration.name + u"\" to"_qs, database.path(),
                              error.extendedCode(), error.sqliteMessage(), error.sql(), error.systemErrno());
        }
    }
    return ran;
}

} // namespace tavrine
