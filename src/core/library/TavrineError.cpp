/*
 * Builds the library core's errors, one factory per kind. Each factory hands the private
 * constructor the kind, the path, the raw detail and a finished sentence; the sentence goes to the
 * base class, and the rest is kept for callers to inspect and compare.
 */
#include "core/library/TavrineError.h"

#include <QFileInfo>

namespace tavrine {
namespace {

QString fileName(const QString& path) {
    // Messages show only the last part of the path: "/lib/bug/a.md" reads as "a.md", while
    // filePath() keeps it whole.
    return QFileInfo(path).fileName();
}

} // namespace

TavrineError::TavrineError(Kind kind, QString filePath, std::optional<QString> payload, QString description)
    : Error(std::move(description))
    , kind_(kind)
    , filePath_(std::move(filePath))
    , payload_(std::move(payload)) {}

TavrineError TavrineError::missingFrontMatter(const QString& filePath) {
    return {Kind::missingFrontMatter, filePath, std::nullopt,
            fileName(filePath) + u" is missing YAML front matter."_qs};
}

TavrineError TavrineError::malformedFrontMatter(const QString& filePath, const QString& detail) {
    return {Kind::malformedFrontMatter, filePath, detail,
            fileName(filePath) + u" has malformed YAML: "_qs + detail};
}

TavrineError TavrineError::unsupportedSchema(const QString& filePath, const std::optional<QString>& schema) {
    // A missing schema reads as "nil" in the sentence, but the payload stays empty, so callers can
    // still tell it from a schema spelled "nil".
    return {Kind::unsupportedSchema, filePath, schema,
            fileName(filePath) + u" uses unsupported schema "_qs + schema.value_or(u"nil"_qs) + u"."_qs};
}

TavrineError TavrineError::missingRequiredField(const QString& filePath, const QString& field) {
    return {Kind::missingRequiredField, filePath, field,
            fileName(filePath) + u" is missing required field "_qs + field + u"."_qs};
}

TavrineError TavrineError::invalidType(const QString& filePath, const std::optional<QString>& type) {
    return {Kind::invalidType, filePath, type,
            fileName(filePath) + u" has invalid type "_qs + type.value_or(u"nil"_qs) + u"."_qs};
}

TavrineError TavrineError::database(const QString& message) {
    // No file is involved, so the path is empty and the message is both payload and description.
    return {Kind::database, QString(), message, message};
}

} // namespace tavrine
