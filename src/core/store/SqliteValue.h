#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrine {

// One SQLite value: NULL, a 64-bit integer, a double, UTF-8 text (held as QString) or a blob.
class SqliteValue {
public:
    enum class Type { null, integer, real, text, blob };

    SqliteValue() = default;
    SqliteValue(std::nullptr_t) {}
    // Any integer that fits a signed 64-bit value (so no 64-bit unsigned type).
    template <std::integral T>
    requires(std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t)) SqliteValue(T value)
        : value_(static_cast<std::int64_t>(value)) {}
    SqliteValue(double value)
        : value_(value) {}
    SqliteValue(QString value)
        : value_(std::move(value)) {}
    SqliteValue(const char16_t* value)
        : value_(QString::fromUtf16(value)) {}
    SqliteValue(const std::optional<QString>& value) {
        if (value)
            value_ = *value;
    }
    // Bound as a blob, never as text.
    SqliteValue(QByteArray blob)
        : value_(std::move(blob)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::null; }

    // Type-strict reads; `column` names the value in the DecodingError a mismatch throws.
    // An integer reads as a double; a double reads as an integer only when it is one exactly.
    std::int64_t toInt64(const QString& column = {}) const;
    double toDouble(const QString& column = {}) const;
    QString toText(const QString& column = {}) const;
    QByteArray toBlob(const QString& column = {}) const;
    // NULL gives none; any other value must have the right type.
    std::optional<QString> toOptionalText(const QString& column = {}) const;
    std::optional<double> toOptionalDouble(const QString& column = {}) const;

    friend bool operator==(const SqliteValue&, const SqliteValue&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, QString, QByteArray> value_;
};

using SqliteArguments = std::vector<SqliteValue>;

// "NULL", "an integer", "a real number", "text", "a blob": the words of the layer's decoding errors.
QString describe(SqliteValue::Type type);

// One fetched row; columns are found by their name in the result.
class SqliteRow {
public:
    SqliteRow(std::shared_ptr<const QHash<QString, int>> columns, std::vector<SqliteValue> values);

    int size() const { return static_cast<int>(values_.size()); }
    bool hasColumn(const QString& name) const { return columns_->contains(name); }
    const SqliteValue& value(int index) const;
    // Throws DecodingError when the result has no such column.
    const SqliteValue& value(const QString& name) const;

    bool isNull(const QString& name) const { return value(name).isNull(); }
    std::int64_t int64(const QString& name) const { return value(name).toInt64(name); }
    double real(const QString& name) const { return value(name).toDouble(name); }
    QString text(const QString& name) const { return value(name).toText(name); }
    std::optional<QString> optionalText(const QString& name) const {
        return value(name).toOptionalText(name);
    }
    std::optional<double> optionalReal(const QString& name) const {
        return value(name).toOptionalDouble(name);
    }

private:
    std::shared_ptr<const QHash<QString, int>> columns_;
    std::vector<SqliteValue> values_;
};

} // namespace tavrine
