#pragma once

#include "core/store/SqliteValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrine {

// A prepared statement. Made by SqliteTransaction::prepare and valid only inside that transaction.
// Reuse it across rows: reset, bind, step.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, QString databasePath, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int parameterCount() const;
    // 1-based, as SQLite counts parameters.
    void bind(int index, const SqliteValue& value);
    // Binds every parameter; the count must match the statement's.
    void bindAll(const SqliteArguments& arguments);
    // Rewinds the statement and clears its bindings.
    void reset();
    // Runs one step; true while a row is available.
    bool step();
    // reset, bindAll, then steps until done.
    void run(const SqliteArguments& arguments = {});

    // Binds for statements run once per row of a bulk write: no SqliteValue and no argument list
    // are built, and text is converted to UTF-8 into a buffer the statement keeps per parameter
    // (reused from row to row), which SQLite reads in place instead of copying. Call rewind()
    // first and bind every parameter before stepping.
    void rewind(); // rewinds the statement, keeping the bindings
    void bindText(int index, QStringView text);
    void bindOptionalText(int index, const std::optional<QString>& text); // NULL when absent
    void bindUtf8(int index, QByteArrayView utf8);                        // text given as UTF-8 bytes
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);

    int columnCount() const;
    // Throws DecodingError when the result has no column of that name.
    int columnIndex(const QString& name) const;
    SqliteValue value(int column) const;
    SqliteValue value(const QString& name) const { return value(columnIndex(name)); }
    // Type-strict reads of the current row (see SqliteValue).
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::int64_t int64(const QString& name) const { return int64(columnIndex(name)); }
    double real(const QString& name) const { return real(columnIndex(name)); }
    QString text(const QString& name) const { return text(columnIndex(name)); }
    std::optional<QString> optionalText(const QString& name) const { return optionalText(columnIndex(name)); }
    std::optional<double> optionalReal(const QString& name) const { return optionalReal(columnIndex(name)); }
    // The current row as a value.
    SqliteRow row() const;

    QString sql() const;

private:
    [[noreturn]] void fail(const QString& action) const;
    void checkBound(int rc);
    QByteArray& parameterBuffer(int index);
    void bindBuffer(int index, const QByteArray& buffer);
    const QHash<QString, int>& columns() const;
    QString columnName(int column) const;
    void checkColumn(int column) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    QString databasePath_;
    mutable std::shared_ptr<const QHash<QString, int>> columns_;
    std::vector<QByteArray> parameterBuffers_; // by index - 1; see bindText
};

} // namespace tavrine
