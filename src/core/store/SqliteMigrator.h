#pragma once

#include "core/store/SqliteDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavrine {

// Ordered, named schema migrations. The names applied to a file are recorded in the file itself
// (table tavrine_migrations); each missing migration runs in its own write transaction together
// with its record, so a failed one leaves neither its changes nor its name behind.
class SqliteMigrator {
public:
    using Body = std::function<void(SqliteTransaction&)>;

    static constexpr std::string_view recordTable = "tavrine_migrations";

    // Names are unique; registering one twice throws std::invalid_argument.
    void registerMigration(QString name, Body body);

    // Applies every registered migration the file does not record, in registration order, and
    // returns the names applied. Throws SqliteError: from a failing body (with the migration's name),
    // or SqliteError::unknownMigration when the file records a name this program does not know (a
    // newer version wrote it), before anything is changed.
    QStringList migrate(SqliteDatabase& database) const;

    // The names the file records, in the order they were applied (empty for a fresh file).
    static QStringList appliedMigrations(SqliteDatabase& database);
    static QStringList appliedMigrations(SqliteTransaction& transaction);

    QStringList names() const;

private:
    struct Migration {
        QString name;
        Body body;
    };
    std::vector<Migration> migrations_;
};

} // namespace tavrine
