#pragma once

#include "core/Error.h"

#include <QString>

#include <optional>

namespace tavrine {

// The library core's error: a malformed entry file, or a failed store or write.
class TavrineError : public Error {
public:
    enum class Kind {
        missingFrontMatter,
        malformedFrontMatter,
        unsupportedSchema,
        missingRequiredField,
        invalidType,
        database
    };

    static TavrineError missingFrontMatter(const QString& filePath);
    static TavrineError malformedFrontMatter(const QString& filePath, const QString& detail);
    static TavrineError unsupportedSchema(const QString& filePath, const std::optional<QString>& schema);
    static TavrineError missingRequiredField(const QString& filePath, const QString& field);
    static TavrineError invalidType(const QString& filePath, const std::optional<QString>& type);
    static TavrineError database(const QString& message);

    Kind kind() const { return kind_; }
    const QString& filePath() const { return filePath_; }
    // The detail, schema, field, type or message the error carries, if any.
    const std::optional<QString>& payload() const { return payload_; }

    friend bool operator==(const TavrineError& a, const TavrineError& b) {
        return a.kind_ == b.kind_ && a.filePath_ == b.filePath_ && a.payload_ == b.payload_;
    }

private:
    TavrineError(Kind kind, QString filePath, std::optional<QString> payload, QString description);

    Kind kind_;
    QString filePath_;
    std::optional<QString> payload_;
};

} // namespace tavrine
