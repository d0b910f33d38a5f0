#pragma once

#include "core/store/SqliteStatement.h"
#include "core/store/SqliteValue.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace tavrine {

class SqliteDatabase;

// The open transaction handed to SqliteDatabase::write and ::read: the only way to run SQL.
// Every argument is bound; statements and rows must not outlive the transaction.
class SqliteTransaction {
public:
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Prepares one statement, to be reused across rows (reset, bind, step).
    SqliteStatement prepare(std::string_view sql);
    void execute(std::string_view sql, const SqliteArguments& arguments = {});
    std::vector<SqliteRow> fetchAll(std::string_view sql, const SqliteArguments& arguments = {});
    // The first row, or none.
    std::optional<SqliteRow> fetchOne(std::string_view sql, const SqliteArguments& arguments = {});
    // The first column of the first row, or none when there is no row (a NULL is a null value).
    std::optional<SqliteValue> fetchValue(std::string_view sql, const SqliteArguments& arguments = {});

    // How many parameters one statement may bind on this connection.
    int hostParameterLimit() const;
    const QString& databasePath() const;

private:
    friend class SqliteDatabase;
    explicit SqliteTransaction(SqliteDatabase& database)
        : database_(database) {}

    SqliteDatabase& database_;
};

// One connection to one database file, serialised by a mutex: every use is one transaction, and
// callers from other threads wait for it. Opened with the WAL journal, foreign keys enforced, a
// busy timeout and a 16 MiB page cache. Throws SqliteError when the file cannot be opened or is not
// a database.
class SqliteDatabase {
public:
    static constexpr int busyTimeoutMilliseconds = 5000;

    explicit SqliteDatabase(QString path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& path() const { return path_; }

    // Runs fn(SqliteTransaction&) between BEGIN IMMEDIATE and COMMIT; an exception rolls it back and
    // propagates. Returns what fn returns. Transactions do not nest: calling write or read from
    // inside fn throws std::logic_error.
    template <class Fn> std::invoke_result_t<Fn&, SqliteTransaction&> write(Fn&& fn) {
        return transact(Begin::immediate, fn);
    }
    // The same between BEGIN DEFERRED and COMMIT, for reads.
    template <class Fn> std::invoke_result_t<Fn&, SqliteTransaction&> read(Fn&& fn) {
        return transact(Begin::deferred, fn);
    }

    // Returns the connection's cached pages to the heap: after a read or write of the whole library
    // they hold tens of megabytes that are seldom read again.
    void releaseMemory();

    // SQLITE_LIMIT_VARIABLE_NUMBER of this connection; setting returns the previous value.
    int hostParameterLimit() const;
    int setHostParameterLimit(int limit);

private:
    friend class SqliteTransaction;
    enum class Begin { deferred, immediate };

    class Lock {
    public:
        explicit Lock(SqliteDatabase& database);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SqliteDatabase& database_;
    };

    template <class Fn> std::invoke_result_t<Fn&, SqliteTransaction&> transact(Begin begin, Fn& fn) {
        using Result = std::invoke_result_t<Fn&, SqliteTransaction&>;
        Lock lock(*this);
        SqliteTransaction transaction(*this);
        beginTransaction(begin);
        try {
            if constexpr (std::is_void_v<Result>) {
                fn(transaction);
                commitTransaction();
            } else {
                Result result = fn(transaction);
                commitTransaction();
                return result;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }

    void beginTransaction(Begin begin);
    void commitTransaction();
    void rollbackTransaction() noexcept;
    // Runs a statement outside any transaction (connection set-up only).
    void executeDirect(std::string_view sql, const QString& action);

    QString path_;
    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

} // namespace tavrine
