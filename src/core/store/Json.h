#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tavrine::json {

// Type-strict reads of one key: a wrong type (or null for a required key) throws DecodingError.
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);

// Compact JSON text written directly, for columns written once per entry on every import
// (QJsonDocument builds a tree first and costs several times more).
void appendString(QString& out, QStringView text);
QString stringArray(const QStringList& items);

// Writes one object's members in the order given: {"key":"value",...}.
class ObjectWriter {
public:
    explicit ObjectWriter(QString& out);
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    void field(QStringView key, QStringView value);

private:
    QString& out_;
    bool first_ = true;
};

} // namespace tavrine::json
