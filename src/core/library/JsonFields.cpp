/*
 * Looks a key up once in a JSON object and sorts the result into absent, string or wrong type,
 * without converting numbers or booleans to text.
 */
#include "core/library/JsonFields.h"

#include "core/Error.h"

#include <QJsonValue>

namespace tavrine::json {

QString requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Tested before the type, since an absent key would otherwise be reported as "not a string".
    if (value.isUndefined() || value.isNull())
        throw DecodingError(u"The key \""_qs + key + u"\" is missing."_qs);
    if (!value.isString())
        throw DecodingError(u"The value of \""_qs + key + u"\" is not a string."_qs);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // An explicit null counts as absent, but an empty string is still returned as a value.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError(u"The value of \""_qs + key + u"\" is not a string."_qs);
    return value.toString();
}

} // namespace tavrine::json
