/*
 * Turns JSON bytes into typed values and throws JsonDecodingError at the first value that does not
 * fit. parseJsonDocument() yields the root value, which jsonObjectArray() or the JsonReader
 * constructor wraps; readers for nested objects carry a longer coding path. The getters share one
 * pattern: present() or presentOrAbsent() settles whether there is a value, then a helper such as
 * stringValue() checks its type and converts it. Dates take one step more, through the strict
 * parser parseIsoDateTime().
 */
#include "core/plugins/JsonReader.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTime>
#include <QVariant>

namespace tavrine {
namespace {

// Element 0 of "commands" becomes "commands[0]"; with an empty path, as for a root array, it is
// just "[0]".
QString elementPath(const QString& path, qsizetype index) {
    return path + u'[' + QString::number(index) + u']';
}

QString stringValue(const QJsonValue& value, const QString& path) {
    if (!value.isString())
        throw JsonDecodingError::typeMismatch(path, u"a string"_qs);
    return value.toString();
}

// QJsonDocument keeps a number as an integer when it is whole and fits in 64 bits (60, 60.0, 6e1).
qint64 integerValue(const QJsonValue& value, const QString& path) {
    // isDouble() is true for every JSON number, so the variant's type has to tell whole numbers
    // from the rest. Without that test toInteger() would quietly return its default, turning 1.5
    // into 0. A whole number beyond 64 bits, such as 9223372036854775808, is held as a double and
    // refused too.
    if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong)
        throw JsonDecodingError::typeMismatch(path, u"a whole number"_qs);
    return value.toInteger();
}

bool booleanValue(const QJsonValue& value, const QString& path) {
    if (!value.isBool())
        throw JsonDecodingError::typeMismatch(path, u"true or false"_qs);
    return value.toBool();
}

Timestamp dateValue(const QJsonValue& value, const QString& path) {
    const QString text = stringValue(value, path);
    // A string of the wrong form is reported as corrupted data, while a value that is no string
    // has already thrown a type mismatch in stringValue().
    const std::optional<Timestamp> date = parseIsoDateTime(text);
    if (!date)
        throw JsonDecodingError::dataCorrupted(
            path, u"\u201C"_qs + text + u"\u201D is not an ISO 8601 date-time with whole seconds."_qs);
    return *date;
}

QStringList stringListValue(const QJsonValue& value, const QString& path) {
    if (!value.isArray())
        throw JsonDecodingError::typeMismatch(path, u"an array of strings"_qs);
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(stringValue(array[i], elementPath(path, i)));
    return list;
}

// The JsonReader constructor checks that its value is an object, so one wrong element fails the
// whole list here, with its index in the path, and not later when the element is read.
QList<JsonReader> objectsValue(const QJsonValue& value, const QString& path) {
    if (!value.isArray())
        throw JsonDecodingError::typeMismatch(path, u"an array of objects"_qs);
    const QJsonArray array = value.toArray();
    QList<JsonReader> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(JsonReader(array[i], elementPath(path, i)));
    return list;
}

// Two ASCII digits at `at`, or -1.
int twoDigits(QStringView text, qsizetype at) {
    // Both positions must lie inside the text; the caller checks the length first. The comparison
    // with '0' to '9' keeps out the digits of other scripts, which QChar::isDigit() would accept.
    const char16_t a = text[at].unicode();
    const char16_t b = text[at + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a - u'0') * 10 + (b - u'0');
}

} // namespace

JsonReader::JsonReader(const QJsonValue& value, QString codingPath)
    : path_(std::move(codingPath)) {
    // The error uses path_ because codingPath has been moved from by now.
    if (!value.isObject())
        throw JsonDecodingError::typeMismatch(path_, u"an object"_qs);
    object_ = value.toObject();
}

// The key "timeoutSeconds" under "commands[0]" gives "commands[0].timeoutSeconds"; at the root
// there is no leading dot.
QString JsonReader::pathOf(QStringView key) const {
    return path_.isEmpty() ? key.toString() : path_ + u'.' + key.toString();
}

QJsonValue JsonReader::present(QStringView key) const {
    // QJsonObject::value() returns Undefined for a key that is not there, which is how a missing
    // key is told from an explicit null.
    const QJsonValue value = object_.value(key);
    if (value.isUndefined())
        throw JsonDecodingError::keyNotFound(pathOf(key));
    if (value.isNull())
        throw JsonDecodingError::valueNotFound(pathOf(key));
    return value;
}

// Only absence is forgiven: a value that is there but has the wrong type still throws in the
// optional getters.
std::optional<QJsonValue> JsonReader::presentOrAbsent(QStringView key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QString JsonReader::string(QStringView key) const {
    return stringValue(present(key), pathOf(key));
}

std::optional<QString> JsonReader::optionalString(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return stringValue(*value, pathOf(key));
    return std::nullopt;
}

qint64 JsonReader::integer(QStringView key) const {
    return integerValue(present(key), pathOf(key));
}

std::optional<qint64> JsonReader::optionalInteger(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return integerValue(*value, pathOf(key));
    return std::nullopt;
}

bool JsonReader::boolean(QStringView key) const {
    return booleanValue(present(key), pathOf(key));
}

std::optional<bool> JsonReader::optionalBoolean(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return booleanValue(*value, pathOf(key));
    return std::nullopt;
}

Timestamp JsonReader::date(QStringView key) const {
    return dateValue(present(key), pathOf(key));
}

std::optional<Timestamp> JsonReader::optionalDate(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return dateValue(*value, pathOf(key));
    return std::nullopt;
}

QStringList JsonReader::stringList(QStringView key) const {
    return stringListValue(present(key), pathOf(key));
}

std::optional<QStringList> JsonReader::optionalStringList(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return stringListValue(*value, pathOf(key));
    return std::nullopt;
}

QMap<QString, QString> JsonReader::stringMap(QStringView key) const {
    const QJsonValue value = present(key);
    const QString path = pathOf(key);
    if (!value.isObject())
        throw JsonDecodingError::typeMismatch(path, u"an object of strings"_qs);
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    // Each member is checked under its own path, so a number at "PATH" in "env" is reported as
    // "env.PATH".
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), stringValue(it.value(), path + u'.' + it.key()));
    return map;
}

JsonReader JsonReader::object(QStringView key) const {
    return JsonReader(present(key), pathOf(key));
}

std::optional<JsonReader> JsonReader::optionalObject(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return JsonReader(*value, pathOf(key));
    return std::nullopt;
}

QList<JsonReader> JsonReader::objects(QStringView key) const {
    return objectsValue(present(key), pathOf(key));
}

std::optional<QList<JsonReader>> JsonReader::optionalObjects(QStringView key) const {
    if (const auto value = presentOrAbsent(key))
        return objectsValue(*value, pathOf(key));
    return std::nullopt;
}

void JsonReader::throwUnknownValue(const QString& raw, const QString& codingPath) {
    throw JsonDecodingError::dataCorrupted(codingPath,
                                           u"\u201C"_qs + raw + u"\u201D is not an allowed value."_qs);
}

QJsonValue parseJsonDocument(const QByteArray& bytes) {
    QJsonParseError error;
    // The parse error is checked before the document is used, since a failed parse returns a null
    // document that would otherwise read as an empty object below.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodingError::dataCorrupted(QString(), u"The text is not valid JSON ("_qs +
                                                              error.errorString() + u" at byte "_qs +
                                                              QString::number(error.offset) + u")."_qs);
    if (document.isArray())
        return document.array();
    return document.object();
}

// The empty path makes the errors speak of "The document" when the root is no array, and of "[2]"
// when its third element is no object.
QList<JsonReader> jsonObjectArray(const QJsonValue& document) {
    return objectsValue(document, QString());
}

std::optional<Timestamp> parseIsoDateTime(QStringView text) {
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±HH:mm.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    // The length check above keeps every fixed index below within the text: 20 units end at the Z,
    // 25 at the last digit of the offset.
    const int century = twoDigits(text, 0);
    const int yearInCentury = twoDigits(text, 2);
    if (century < 0 || yearInCentury < 0 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    // Month and day are not tested for -1 here, because QDate is invalid with such a part, and
    // isValid() below refuses it along with dates like 30 February. QDate has no year 0, so "0000"
    // is refused as well.
    const QDate date(century * 100 + yearInCentury, twoDigits(text, 5), twoDigits(text, 8));
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    // The time is checked by hand so that 24:00:00 and a leap second, 23:59:60, are refused.
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    qint64 offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const char16_t sign = text[19].unicode();
        const int offsetHours = twoDigits(text, 20);
        const int offsetMinutes = twoDigits(text, 23);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || offsetHours < 0 || offsetHours > 23 ||
            offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // The offset is how far local time is ahead of UTC, so it is subtracted at the end. For
        // 09:30:00+02:00 it is 7200 and the result is 07:30:00 UTC; for -02:00 it is -7200 and the
        // result is 11:30:00 UTC.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    // The clock fields are first taken as if they were UTC, which keeps the time zone of the
    // machine out of the result.
    const QDateTime utc(date, QTime(hour, minute, second), Qt::UTC);
    return static_cast<Timestamp>(utc.toSecsSinceEpoch() - offsetSeconds);
}

} // namespace tavrine
