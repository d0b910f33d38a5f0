#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavrine::json {

// Type-strict reads of one key: a wrong type (or null for a required key) throws DecodingError.
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);

} // namespace tavrine::json
