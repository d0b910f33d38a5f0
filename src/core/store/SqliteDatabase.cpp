/*
 * Opens and configures one SQLite connection and runs SQL on it inside transactions. The write and
 * read templates take a Lock, begin, call the caller's function with a SqliteTransaction, then
 * commit or roll back. Lock holds the mutex and records the owning thread in owner_, which is how
 * a nested call is detected. SqliteTransaction takes no lock itself: it relies on the one held
 * around it.
 */
#include "core/store/SqliteDatabase.h"

#include "core/store/SqliteError.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tavrine {

SqliteDatabase::SqliteDatabase(QString path)
    : path_(std::move(path)) {
    // Our own mutex serialises the connection, so SQLite's per-connection mutex is not needed.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it holds the details. It
        // is null when memory ran out, so then only the result code is left to describe.
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        const int systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
        // Everything needed has been read from the handle by now. The destructor does not run when
        // a constructor throws, so each failing path here closes the connection itself.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(u"open"_qs, path_, code, message, {}, systemErrno);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyTimeoutMilliseconds);
        executeDirect("PRAGMA foreign_keys = ON", u"open"_qs);
        // SQLite's default page cache (2 MiB) spills a large import to the journal and reads it back;
        // 16 MiB makes a 100k-entry import about a third faster. Pages are allocated only as used.
        executeDirect("PRAGMA cache_size = -16384", u"open"_qs);
        // Reading the journal mode also reads the file header: a file that is not a database fails here.
        SqliteStatement journal(db_, path_, "PRAGMA journal_mode = WAL");
        if (journal.step() && journal.text(0).compare(u"wal"_qs, Qt::CaseInsensitive) != 0)
            throw SqliteError(u"open"_qs, path_, SQLITE_ERROR,
                              u"the WAL journal could not be enabled (journal mode "_qs + journal.text(0) +
                                  u")"_qs);
    } catch (const SqliteError& error) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // Errors from executeDirect and the WAL check already name the action "open". One thrown
        // by the journal statement itself may name another, so it is rebuilt to report the same
        // action.
        if (error.action() == u"open"_qs)
            throw;
        throw SqliteError(u"open"_qs, path_, error.extendedCode(), error.sqliteMessage(), error.sql(),
                          error.systemErrno());
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(db_);
}

void SqliteDatabase::executeDirect(std::string_view sql, const QString& action) {
    try {
        SqliteStatement statement(db_, path_, sql);
        while (statement.step()) {
        }
    } catch (const SqliteError& error) {
        throw SqliteError(action, path_, error.extendedCode(), error.sqliteMessage(), error.sql(),
                          error.systemErrno());
    }
}

// Comparing owner_ before holding the mutex is enough: only this thread ever stores its own id, so
// a match means it already holds the lock. Throwing here leaves the outer transaction's lock
// untouched.
SqliteDatabase::Lock::Lock(SqliteDatabase& database)
    : database_(database) {
    // A nested call would wait for itself forever.
    if (database_.owner_.load() == std::this_thread::get_id())
        throw std::logic_error("SqliteDatabase: transactions do not nest");
    database_.mutex_.lock();
    database_.owner_.store(std::this_thread::get_id());
}

SqliteDatabase::Lock::~Lock() {
    // Cleared while the mutex is still held; after unlocking, this store could wipe out the id of
    // the next owner.
    database_.owner_.store(std::thread::id());
    database_.mutex_.unlock();
}

// BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through the caller's work. BEGIN DEFERRED takes no lock until the first statement needs
// one.
void SqliteDatabase::beginTransaction(Begin begin) {
    executeDirect(begin == Begin::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED",
                  u"begin a transaction on"_qs);
}

void SqliteDatabase::commitTransaction() {
    executeDirect("COMMIT", u"commit a transaction to"_qs);
}

// Also runs after a failed COMMIT, which can leave the transaction open. The result of ROLLBACK is
// ignored so that the exception being handled is the one the caller sees.
void SqliteDatabase::rollbackTransaction() noexcept {
    // Some errors (a full disk, an interrupted write) roll the transaction back by themselves.
    if (sqlite3_get_autocommit(db_))
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::releaseMemory() {
    Lock lock(*this);
    sqlite3_db_release_memory(db_);
}

// Takes the lock, so calling it inside a transaction throws std::logic_error; use
// SqliteTransaction::hostParameterLimit there. A limit of -1 only queries the current value.
int SqliteDatabase::hostParameterLimit() const {
    Lock lock(const_cast<SqliteDatabase&>(*this));
    return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

int SqliteDatabase::setHostParameterLimit(int limit) {
    Lock lock(*this);
    return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, limit);
}

SqliteStatement SqliteTransaction::prepare(std::string_view sql) {
    return SqliteStatement(database_.db_, database_.path_, sql);
}

void SqliteTransaction::execute(std::string_view sql, const SqliteArguments& arguments) {
    SqliteStatement statement = prepare(sql);
    statement.run(arguments);
}

std::vector<SqliteRow> SqliteTransaction::fetchAll(std::string_view sql, const SqliteArguments& arguments) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(arguments);
    std::vector<SqliteRow> rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

std::optional<SqliteRow> SqliteTransaction::fetchOne(std::string_view sql, const SqliteArguments& arguments) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(arguments);
    if (!statement.step())
        return std::nullopt;
    return statement.row();
}

std::optional<SqliteValue> SqliteTransaction::fetchValue(std::string_view sql,
                                                         const SqliteArguments& arguments) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(arguments);
    if (!statement.step())
        return std::nullopt;
    // Builds a default SqliteValue inside the optional, which keeps this case distinct from the
    // empty optional that means no row.
    if (statement.columnCount() < 1)
        return std::optional<SqliteValue>(std::in_place);
    return statement.value(0);
}

int SqliteTransaction::hostParameterLimit() const {
    return sqlite3_limit(database_.db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

const QString& SqliteTransaction::databasePath() const {
    return database_.path_;
}

} // namespace tavrine
