#pragma once

#include "core/plugins/JsonDecodingError.h"
#include "core/text/Timestamp.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tavrine {

// Type-strict reading of one JSON object of the plugin records, keeping the coding path for errors.
// A required key that is missing or null, a value of the wrong type or an unknown enum raw value
// throws JsonDecodingError; for an optional key, missing and null both read as absent.
class JsonReader {
public:
    // The value must be an object.
    JsonReader(const QJsonValue& value, QString codingPath);

    const QString& codingPath() const { return path_; }
    QString pathOf(QStringView key) const;

    QString string(QStringView key) const;
    std::optional<QString> optionalString(QStringView key) const;
    // Whole numbers in the signed 64-bit range only.
    qint64 integer(QStringView key) const;
    std::optional<qint64> optionalInteger(QStringView key) const;
    bool boolean(QStringView key) const;
    std::optional<bool> optionalBoolean(QStringView key) const;
    // "2024-05-01T09:30:00Z": ISO 8601 date-time with whole seconds.
    Timestamp date(QStringView key) const;
    std::optional<Timestamp> optionalDate(QStringView key) const;
    QStringList stringList(QStringView key) const;
    std::optional<QStringList> optionalStringList(QStringView key) const;
    // An object whose members are all strings.
    QMap<QString, QString> stringMap(QStringView key) const;
    JsonReader object(QStringView key) const;
    std::optional<JsonReader> optionalObject(QStringView key) const;
    // An array whose elements are all objects.
    QList<JsonReader> objects(QStringView key) const;
    std::optional<QList<JsonReader>> optionalObjects(QStringView key) const;

    template <typename E> using FromRaw = std::optional<E> (*)(QStringView);

    template <typename E> E enumeration(QStringView key, FromRaw<E> fromRaw) const {
        return enumFrom(string(key), pathOf(key), fromRaw);
    }
    template <typename E> std::optional<E> optionalEnumeration(QStringView key, FromRaw<E> fromRaw) const {
        const std::optional<QString> raw = optionalString(key);
        if (!raw)
            return std::nullopt;
        return enumFrom(*raw, pathOf(key), fromRaw);
    }
    template <typename E> QList<E> enumerationList(QStringView key, FromRaw<E> fromRaw) const {
        return enumsFrom(stringList(key), pathOf(key), fromRaw);
    }
    template <typename E>
    std::optional<QList<E>> optionalEnumerationList(QStringView key, FromRaw<E> fromRaw) const {
        const std::optional<QStringList> raws = optionalStringList(key);
        if (!raws)
            return std::nullopt;
        return enumsFrom(*raws, pathOf(key), fromRaw);
    }

    // The raw value of an enum that matches no case.
    [[noreturn]] static void throwUnknownValue(const QString& raw, const QString& codingPath);

private:
    QJsonValue present(QStringView key) const;
    std::optional<QJsonValue> presentOrAbsent(QStringView key) const;

    template <typename E>
    static E enumFrom(const QString& raw, const QString& codingPath, FromRaw<E> fromRaw) {
        const std::optional<E> value = fromRaw(raw);
        if (!value)
            throwUnknownValue(raw, codingPath);
        return *value;
    }
    template <typename E>
    static QList<E> enumsFrom(const QStringList& raws, const QString& codingPath, FromRaw<E> fromRaw) {
        QList<E> values;
        values.reserve(raws.size());
        for (qsizetype i = 0; i < raws.size(); ++i)
            values.append(enumFrom(raws[i], codingPath + u'[' + QString::number(i) + u']', fromRaw));
        return values;
    }

    QJsonObject object_;
    QString path_;
};

// Parses a whole document; text that is not JSON throws JsonDecodingError (data corrupted).
QJsonValue parseJsonDocument(const QByteArray& bytes);
// The elements of a document that must be an array of objects.
QList<JsonReader> jsonObjectArray(const QJsonValue& document);

// ISO 8601 date-time text with whole seconds and a zone ("Z" or "+02:00"); none for anything else.
std::optional<Timestamp> parseIsoDateTime(QStringView text);

} // namespace tavrine
