#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace tavrine::json {

// Type-strict reads of one key: a wrong type (or null for a required key) throws DecodingError.
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);

// Compact JSON written directly as UTF-8, for columns written once per entry on every import
// (QJsonDocument builds a tree first and costs several times more). The bytes are those of the
// same JSON text converted with QString::toUtf8().
void appendString(QByteArray& out, QStringView text);
void appendStringArray(QByteArray& out, std::span<const QString> items);

// Writes one object's members in the order given: {"key":"value",...}.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out);
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    void field(QStringView key, QStringView value);

private:
    QByteArray& out_;
    bool first_ = true;
};

} // namespace tavrine::json
