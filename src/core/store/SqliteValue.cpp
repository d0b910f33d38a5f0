/*
 * Typed reads of a SQLite value held in a variant, and lookups in a fetched row of such values. A
 * read returns the alternative it asks for, converts only between integer and real, and otherwise
 * ends in mismatch, which throws a DecodingError worded with describe. A row turns a column name
 * into an index through its shared map, then reads by index.
 */
#include "core/store/SqliteValue.h"

#include "core/Error.h"

#include <cmath>
#include <stdexcept>

namespace tavrine {
namespace {

// Gives, for a column age, the message: The column "age" holds text, not an integer. An empty
// column name makes the subject "The value".
[[noreturn]] void mismatch(const QString& column, SqliteValue::Type actual, const QString& expected) {
    const QString subject = column.isEmpty() ? u"The value"_qs : u"The column \""_qs + column + u"\""_qs;
    throw DecodingError(subject + u" holds "_qs + describe(actual) + u", not "_qs + expected + u"."_qs);
}

} // namespace

QString describe(SqliteValue::Type type) {
    switch (type) {
    case SqliteValue::Type::null:
        return u"NULL"_qs;
    case SqliteValue::Type::integer:
        return u"an integer"_qs;
    case SqliteValue::Type::real:
        return u"a real number"_qs;
    case SqliteValue::Type::text:
        return u"text"_qs;
    case SqliteValue::Type::blob:
        return u"a blob"_qs;
    }
    return {};
}

std::int64_t SqliteValue::toInt64(const QString& column) const {
    if (const auto* integer = std::get_if<std::int64_t>(&value_))
        return *integer;
    if (const auto* real = std::get_if<double>(&value_)) {
        // Only exact whole numbers inside the 64-bit range: 2^63 itself is out of range.
        constexpr double limit = 9223372036854775808.0;
        // So 3.0 gives 3 and -2^63 is accepted, while 3.5, 1e19 and NaN fall through to the
        // mismatch. The test must come before the cast, which is undefined for a value out of
        // range.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -limit && *real < limit)
            return static_cast<std::int64_t>(*real);
    }
    mismatch(column, type(), u"an integer"_qs);
}

double SqliteValue::toDouble(const QString& column) const {
    if (const auto* real = std::get_if<double>(&value_))
        return *real;
    // Beyond 2^53 a double cannot hold every integer, so the result may be rounded:
    // 9007199254740993 reads as 9007199254740992.
    if (const auto* integer = std::get_if<std::int64_t>(&value_))
        return static_cast<double>(*integer);
    mismatch(column, type(), u"a real number"_qs);
}

QString SqliteValue::toText(const QString& column) const {
    if (const auto* text = std::get_if<QString>(&value_))
        return *text;
    mismatch(column, type(), u"text"_qs);
}

QByteArray SqliteValue::toBlob(const QString& column) const {
    if (const auto* blob = std::get_if<QByteArray>(&value_))
        return *blob;
    mismatch(column, type(), u"a blob"_qs);
}

std::optional<QString> SqliteValue::toOptionalText(const QString& column) const {
    // Only NULL gives none; an empty text is still a present value.
    if (isNull())
        return std::nullopt;
    return toText(column);
}

std::optional<double> SqliteValue::toOptionalDouble(const QString& column) const {
    if (isNull())
        return std::nullopt;
    return toDouble(column);
}

SqliteRow::SqliteRow(std::shared_ptr<const QHash<QString, int>> columns, std::vector<SqliteValue> values)
    : columns_(std::move(columns))
    , values_(std::move(values)) {}

// The reference points into this row, so it must not be kept longer than the row.
const SqliteValue& SqliteRow::value(int index) const {
    if (index < 0 || index >= size())
        throw std::out_of_range("SqliteRow::value: column index out of range");
    return values_[static_cast<std::size_t>(index)];
}

const SqliteValue& SqliteRow::value(const QString& name) const {
    const auto found = columns_->constFind(name);
    if (found == columns_->constEnd())
        throw DecodingError(u"The result has no column \""_qs + name + u"\"."_qs);
    return value(*found);
}

} // namespace tavrine
