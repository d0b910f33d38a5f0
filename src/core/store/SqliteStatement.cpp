/*
 * Wraps one compiled SQLite statement from preparation to finalization and turns SQLite's error
 * codes into exceptions. Arguments come in either as SqliteValue through bind and bindAll, where
 * SQLite copies text and blobs, or through the typed binds, where text stays in buffers owned by
 * the statement. After binding, step moves to a row, and the column readers look at that row until
 * the next step, reset or rewind. The map from column names to indexes is built on first use and
 * shared with the rows handed out.
 */
#include "core/store/SqliteStatement.h"

#include "core/store/SqliteError.h"
#include "core/store/Utf8.h"

#include <sqlite3.h>

#include <limits>
#include <stdexcept>
#include <utility>

namespace tavrine {
namespace {

// Lets whitespace and semicolons follow the statement: "SELECT 1; " passes, while "SELECT 1;
// SELECT 2" does not, nor does a comment after the semicolon. The end is passed in because a
// string_view need not be terminated.
bool isBlankTail(const char* tail, const char* end) {
    for (; tail < end; ++tail)
        if (*tail != ' ' && *tail != '\n' && *tail != '\t' && *tail != '\r' && *tail != ';')
            return false;
    return true;
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, QString databasePath, std::string_view sql)
    : db_(db)
    , databasePath_(std::move(databasePath)) {
    // SQLite takes the length as an int. A text of 2^31 bytes would become a negative length,
    // which SQLite reads as "up to the first zero byte".
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw SqliteError(u"prepare a statement for"_qs, databasePath_, SQLITE_TOOBIG,
                          u"statement too long"_qs);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &statement_, &tail);
    if (rc != SQLITE_OK)
        throw SqliteError(u"prepare a statement for"_qs, databasePath_, sqlite3_extended_errcode(db_),
                          QString::fromUtf8(sqlite3_errmsg(db_)),
                          QString::fromUtf8(sql.data(), qsizetype(sql.size())), sqlite3_system_errno(db_));
    // One statement per text: a second one would be silently ignored otherwise.
    if (!statement_ || !isBlankTail(tail, sql.data() + sql.size())) {
        // Text that is empty or only a comment prepares without an error but yields no statement,
        // so it ends here too; finalizing null does nothing. A destructor does not run when its
        // constructor throws, so the statement must be released by hand.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw SqliteError(u"prepare a statement for"_qs, databasePath_, SQLITE_MISUSE,
                          u"the text must hold exactly one statement"_qs,
                          QString::fromUtf8(sql.data(), qsizetype(sql.size())));
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

// The source is left with a null statement, which its destructor finalizes without effect. Moving
// the vector hands over its storage, so text bound in place keeps its address and SQLite's
// pointers to it stay valid.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_)
    , statement_(std::exchange(other.statement_, nullptr))
    , databasePath_(std::move(other.databasePath_))
    , columns_(std::move(other.columns_))
    , parameterBuffers_(std::move(other.parameterBuffers_)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The old statement goes first, because it may still point into the buffers that are
        // replaced below.
        sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
        databasePath_ = std::move(other.databasePath_);
        columns_ = std::move(other.columns_);
        parameterBuffers_ = std::move(other.parameterBuffers_);
    }
    return *this;
}

// Reads the error from the connection, so it must directly follow the failing call, before another
// call on the same connection replaces the error.
void SqliteStatement::fail(const QString& action) const {
    throw SqliteError(action, databasePath_, sqlite3_extended_errcode(db_),
                      QString::fromUtf8(sqlite3_errmsg(db_)), sql(), sqlite3_system_errno(db_));
}

QString SqliteStatement::sql() const {
    return statement_ ? QString::fromUtf8(sqlite3_sql(statement_)) : QString();
}

int SqliteStatement::parameterCount() const {
    // SQLite gives the largest parameter index, not the number of placeholders: a text that uses
    // ?1 twice counts 1, and one with only ?5 counts 5.
    return sqlite3_bind_parameter_count(statement_);
}

void SqliteStatement::bind(int index, const SqliteValue& value) {
    int rc = SQLITE_OK;
    switch (value.type()) {
    case SqliteValue::Type::null:
        rc = sqlite3_bind_null(statement_, index);
        break;
    case SqliteValue::Type::integer:
        rc = sqlite3_bind_int64(statement_, index, value.toInt64());
        break;
    case SqliteValue::Type::real:
        rc = sqlite3_bind_double(statement_, index, value.toDouble());
        break;
    case SqliteValue::Type::text: {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is gone
        // when this case ends.
        const QByteArray utf8 = value.toText().toUtf8();
        rc = sqlite3_bind_text64(statement_, index, utf8.constData(),
                                 static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case SqliteValue::Type::blob: {
        const QByteArray blob = value.toBlob();
        rc = sqlite3_bind_blob64(statement_, index, blob.constData(),
                                 static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(u"bind an argument of a statement on"_qs);
}

void SqliteStatement::bindAll(const SqliteArguments& arguments) {
    // Checked before binding, since SQLite treats an unbound parameter as NULL: two arguments for
    // three parameters would otherwise run without an error.
    const int expected = parameterCount();
    if (arguments.size() != static_cast<std::size_t>(expected))
        throw SqliteError(u"bind the arguments of a statement on"_qs, databasePath_, SQLITE_RANGE,
                          QString::number(arguments.size()) + u" arguments given for "_qs +
                              QString::number(expected) + u" parameters"_qs,
                          sql());
    for (int i = 0; i < expected; ++i)
        bind(i + 1, arguments[static_cast<std::size_t>(i)]);
}

void SqliteStatement::reset() {
    // The code sqlite3_reset returns repeats the last step's error, already reported.
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bindings, so without this a parameter that is not bound again would
    // carry its old value into the next run.
    sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::step() {
    // Stop at the first false: SQLite restarts a finished statement when it is stepped again,
    // which would run an INSERT twice.
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(u"run a statement on"_qs);
}

// Needed before binding the next row, as SQLite refuses to bind to a statement that has been
// stepped and not reset. A parameter that is not bound again keeps the previous row's value.
void SqliteStatement::rewind() {
    // As in reset: a failed step has already been reported.
    sqlite3_reset(statement_);
}

void SqliteStatement::checkBound(int rc) {
    if (rc != SQLITE_OK)
        fail(u"bind an argument of a statement on"_qs);
}

// All buffers are made at the first use and the vector does not grow afterwards, so the returned
// reference stays good while other parameters are bound. With three parameters, indexes 1 to 3 map
// to slots 0 to 2.
QByteArray& SqliteStatement::parameterBuffer(int index) {
    if (parameterBuffers_.empty())
        parameterBuffers_.resize(static_cast<std::size_t>(parameterCount()));
    if (index < 1 || static_cast<std::size_t>(index) > parameterBuffers_.size())
        checkBound(sqlite3_bind_null(statement_, index)); // SQLite reports the bad index
    return parameterBuffers_[static_cast<std::size_t>(index - 1)];
}

void SqliteStatement::bindBuffer(int index, const QByteArray& buffer) {
    // SQLITE_STATIC: the buffer belongs to this statement and changes only when this parameter
    // is bound again, which replaces SQLite's reference to it.
    checkBound(sqlite3_bind_text64(statement_, index, buffer.constData(),
                                   static_cast<sqlite3_uint64>(buffer.size()), SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::bindText(int index, QStringView text) {
    // Rewriting the buffer can move or change bytes SQLite still points to from the previous row.
    // The statement must therefore be rewound already, and must not be stepped until bindBuffer
    // has passed the new address and size.
    QByteArray& buffer = parameterBuffer(index);
    buffer.truncate(0); // keeps the capacity
    appendUtf8(buffer, text);
    bindBuffer(index, buffer);
}

void SqliteStatement::bindOptionalText(int index, const std::optional<QString>& text) {
    if (text)
        bindText(index, QStringView(*text));
    else
        bindNull(index);
}

// The bytes are copied into the buffer as given, so the caller's view has to last only for this
// call.
void SqliteStatement::bindUtf8(int index, QByteArrayView utf8) {
    QByteArray& buffer = parameterBuffer(index);
    buffer.truncate(0);
    buffer.append(utf8);
    bindBuffer(index, buffer);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    checkBound(sqlite3_bind_int64(statement_, index, value));
}

void SqliteStatement::bindDouble(int index, double value) {
    checkBound(sqlite3_bind_double(statement_, index, value));
}

void SqliteStatement::bindNull(int index) {
    checkBound(sqlite3_bind_null(statement_, index));
}

void SqliteStatement::run(const SqliteArguments& arguments) {
    reset();
    bindAll(arguments);
    // Rows are dropped, but stepping goes on to the end so that a statement that returns rows also
    // completes.
    while (step()) {
    }
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(statement_);
}

QString SqliteStatement::columnName(int column) const {
    // The callers pass an index in range, so null here means that SQLite ran out of memory.
    const char* name = sqlite3_column_name(statement_, column);
    if (!name)
        throw std::bad_alloc();
    return QString::fromUtf8(name);
}

const QHash<QString, int>& SqliteStatement::columns() const {
    if (!columns_) {
        // For columns id, name, id the backward loop inserts id as 2, then overwrites it with 0.
        // The map is held by shared pointer so that rows can keep it after the statement is gone.
        auto map = std::make_shared<QHash<QString, int>>();
        const int count = columnCount();
        // The first column of a name wins, as SQLite's own name lookups do.
        for (int i = count - 1; i >= 0; --i)
            map->insert(columnName(i), i);
        columns_ = std::move(map);
    }
    return *columns_;
}

int SqliteStatement::columnIndex(const QString& name) const {
    const auto found = columns().constFind(name);
    if (found == columns().constEnd())
        throw DecodingError(u"The result has no column \""_qs + name + u"\"."_qs);
    return *found;
}

// SQLite leaves the result of reading a column outside the range undefined, so the readers check
// first.
void SqliteStatement::checkColumn(int column) const {
    if (column < 0 || column >= columnCount())
        throw std::out_of_range("SqliteStatement: column index out of range");
}

SqliteValue SqliteStatement::value(int column) const {
    checkColumn(column);
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return SqliteValue(static_cast<std::int64_t>(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT:
        return SqliteValue(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // Asked after sqlite3_column_text, so that the size is that of the UTF-8 form.
        const int size = sqlite3_column_bytes(statement_, column);
        if (!text && size > 0)
            throw std::bad_alloc();
        return SqliteValue(QString::fromUtf8(text, size));
    }
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        // SQLite also returns null for a blob of length zero, so only null together with a size
        // means a failed allocation.
        if (!blob && size > 0)
            throw std::bad_alloc();
        return SqliteValue(QByteArray(static_cast<const char*>(blob), size));
    }
    default:
        return SqliteValue();
    }
}

bool SqliteStatement::isNull(int column) const {
    checkColumn(column);
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int column) const {
    checkColumn(column);
    // The common case skips building a SqliteValue and the column's name. Other types go through
    // toInt64 and its rules: a stored 3.0 reads as 3, while 3.5, text or NULL throws with the
    // column's name.
    if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(statement_, column);
    return value(column).toInt64(columnName(column));
}

double SqliteStatement::real(int column) const {
    checkColumn(column);
    // An integer takes the slower path below and is converted, so a stored 3 reads as 3.0.
    if (sqlite3_column_type(statement_, column) == SQLITE_FLOAT)
        return sqlite3_column_double(statement_, column);
    return value(column).toDouble(columnName(column));
}

QString SqliteStatement::text(int column) const {
    checkColumn(column);
    if (sqlite3_column_type(statement_, column) == SQLITE_TEXT)
        return value(column).toText();
    return value(column).toText(columnName(column));
}

std::optional<QString> SqliteStatement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const {
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

SqliteRow SqliteStatement::row() const {
    // Called to fill columns_, which the row shares; without it the first row would get a null
    // map.
    columns();
    const int count = columnCount();
    std::vector<SqliteValue> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values.push_back(value(i));
    return SqliteRow(columns_, std::move(values));
}

} // namespace tavrine
