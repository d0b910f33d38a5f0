/*
 * Converts one variant to and from a JSON object. Writing passes each compact text to the object
 * writer through a view made with a scratch buffer; reading lets the json helpers' errors reach
 * the caller.
 */
#include "core/library/TavrineCommand.h"

#include "core/store/Json.h"
#include "core/text/Uuid.h"

namespace tavrine {

void TavrineCommand::appendJson(QByteArray& out) const {
    QString buffer;
    appendJson(out, buffer);
}

void TavrineCommand::appendJson(QByteArray& out, QString& buffer) const {
    json::ObjectWriter object(out);
    // The four views share one buffer, so each is written before the next is made.
    object.field(u"id", id.view(buffer));
    object.field(u"name", name.view(buffer));
    object.field(u"command", command.view(buffer));
    object.field(u"expectedOutput", expectedOutput.view(buffer));
}

TavrineCommand TavrineCommand::fromJson(const QJsonObject& object) {
    TavrineCommand variant;
    const std::optional<QString> id = json::optionalString(object, u"id"_qs);
    // Reading the same object without an id twice gives two variants that compare unequal.
    variant.id = id ? *id : newUuidText();
    variant.name = json::requiredString(object, u"name"_qs);
    variant.command = json::requiredString(object, u"command"_qs);
    variant.expectedOutput = json::optionalString(object, u"expectedOutput"_qs).value_or(QString());
    return variant;
}

} // namespace tavrine
