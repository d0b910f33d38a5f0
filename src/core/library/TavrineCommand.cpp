#include "core/library/TavrineCommand.h"

#include "core/library/JsonFields.h"
#include "core/text/Uuid.h"

namespace tavrine {

QJsonObject TavrineCommand::toJson() const {
    return QJsonObject{{u"id"_qs, id}, {u"name"_qs, name}, {u"command"_qs, command}, {u"expectedOutput"_qs, expectedOutput}};
}

TavrineCommand TavrineCommand::fromJson(const QJsonObject& object) {
    TavrineCommand variant;
    const std::optional<QString> id = json::optionalString(object, u"id"_qs);
    variant.id = id ? *id : newUuidText();
    variant.name = json::requiredString(object, u"name"_qs);
    variant.command = json::requiredString(object, u"command"_qs);
    variant.expectedOutput = json::optionalString(object, u"expectedOutput"_qs).value_or(QString());
    return variant;
}

} // namespace tavrine
