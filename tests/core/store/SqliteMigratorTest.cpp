/*
 * Runs a SqliteMigrator against a database file in a temporary directory and checks which
 * migrations it applies, records and undoes. The fixture's migrator() builds a fresh object with
 * migrations a, b and c on each call, so a later migrate() can learn only from the file what was
 * done before. Those migrations count their calls in runs, which lives in memory and survives a
 * rollback. The tests compare that count with the recorded names and with the tables found in the
 * file.
 */
#include "core/store/SqliteMigrator.h"
#include "core/store/SqliteDatabase.h"
#include "core/store/SqliteError.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace tavrine;

namespace {

// Matches by name alone, so an index or view of that name would count as well as a table.
bool hasTable(SqliteDatabase& db, const QString& name) {
    return db.read([&](SqliteTransaction& tx) {
        return tx.fetchValue("SELECT 1 FROM sqlite_master WHERE name = ?", {name}).has_value();
    });
}

class SqliteMigratorTest : public ::testing::Test {
protected:
    SqliteMigrator migrator(bool thirdFails = false) {
        SqliteMigrator m;
        // The lambdas capture the fixture, not the local m, so they stay valid after m is
        // returned, for as long as the fixture lives.
        m.registerMigration(u"a"_qs, [this](SqliteTransaction& tx) {
            ++runs["a"];
            tx.execute("CREATE TABLE a (x)");
        });
        m.registerMigration(u"b"_qs, [this](SqliteTransaction&) { ++runs["b"]; });
        m.registerMigration(u"c"_qs, [this, thirdFails](SqliteTransaction& tx) {
            ++runs["c"];
            tx.execute("CREATE TABLE c (x)");
            // Needs the table from migration a, and leaves a trace outside c's own table if a
            // failed c is not fully undone.
            tx.execute("INSERT INTO a VALUES (1)");
            if (thirdFails)
                tx.execute("INSERT INTO no_such_table VALUES (1)");
        });
        return m;
    }

    // Must be declared before db: the database path is built from it, and reverse destruction ends
    // db before the directory is removed.
    QTemporaryDir dir;
    SqliteDatabase db{dir.filePath(u"m.sqlite"_qs)};
    std::map<std::string, int> runs;
};

TEST_F(SqliteMigratorTest, AppliesMissingMigrationsOnceInOrder) {
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), QStringList());
    EXPECT_EQ(migrator().migrate(db), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(migrator().migrate(db), QStringList());
    EXPECT_EQ(runs, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

TEST_F(SqliteMigratorTest, AFailingMigrationLeavesNeitherItsChangesNorItsRecord) {
    try {
        migrator(true).migrate(db);
        FAIL() << "the migration did not fail";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.action(), u"apply migration \"c\" to"_qs);
        EXPECT_TRUE(
            error.description().startsWith(u"Could not apply migration \"c\" to the database file "_qs))
            << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(u"no such table: no_such_table"_qs));
    }
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(hasTable(db, u"a"_qs));
    EXPECT_FALSE(hasTable(db, u"c"_qs));
    // Migration c inserted a row here before it failed, so a count of 0 shows that its changes to
    // older tables are undone too.
    EXPECT_EQ(
        db.read([](SqliteTransaction& tx) { return tx.fetchValue("SELECT COUNT(*) FROM a")->toInt64(); }), 0);

    // Once mended, the run goes on from the failed migration.
    EXPECT_EQ(migrator().migrate(db), QStringList{u"c"_qs});
    EXPECT_EQ(runs["a"], 1);
}

TEST_F(SqliteMigratorTest, AFailedFirstMigrationLeavesTheFileUntouched) {
    SqliteMigrator m;
    // The unclosed bracket is a syntax error, so the very first statement fails.
    m.registerMigration(u"first"_qs, [](SqliteTransaction& tx) { tx.execute("CREATE TABLE a (x"); });
    EXPECT_THROW(m.migrate(db), SqliteError);
    // The table of records must not outlast the failure either. fromLatin1 gets no length here, so
    // it reads up to the terminating null.
    EXPECT_FALSE(hasTable(db, QString::fromLatin1(SqliteMigrator::recordTable.data())));
}

TEST_F(SqliteMigratorTest, RefusesAFileWrittenByANewerVersion) {
    SqliteMigrator older;
    older.registerMigration(u"a"_qs, [](SqliteTransaction&) {});
    older.registerMigration(u"future"_qs, [](SqliteTransaction&) {});
    older.migrate(db);
    try {
        migrator().migrate(db);
        FAIL() << "an unknown migration was accepted";
    } catch (const SqliteError& error) {
        // The refusal comes from comparing names, not from a failed SQLite call, so there is no
        // SQLite code to report.
        EXPECT_EQ(error.extendedCode(), 0);
        EXPECT_EQ(error.description(),
                  u"The database file "_qs + db.path() +
                      u" records the migration \"future\", which this version of Tavrine does "
                      u"not know; it was written by a newer version."_qs);
    }
    // Nothing ran, not even the migrations it lacks.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(SqliteMigrator::appliedMigrations(db), (QStringList{u"a"_qs, u"future"_qs}));
}

TEST_F(SqliteMigratorTest, NamesAreUnique) {
    SqliteMigrator m;
    m.registerMigration(u"a"_qs, [](SqliteTransaction&) {});
    EXPECT_THROW(m.registerMigration(u"a"_qs, [](SqliteTransaction&) {}), std::invalid_argument);
}

} // namespace
