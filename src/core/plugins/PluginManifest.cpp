/*
 * Turns plugin manifests from JSON into typed records and back, and compares those records. Bytes
 * are parsed, wrapped in a JsonReader and decoded key by key, with nested objects going through
 * decodeEach; the toJson functions write the same key names, so a renamed key must change on both
 * sides. Enum spellings live only in the rawValue switches, which serve both directions because
 * fromRaw searches by calling them. Decoding fills in defaults but does not match a trigger's
 * commandID against the commands.
 */
#include "core/plugins/PluginManifest.h"

#include "core/plugins/JsonReader.h"
#include "core/text/Text.h"

#include <QJsonArray>

namespace tavrine {
namespace {

// Tries each listed value and compares its rawValue, so no second table of spellings is needed. An
// enumerator left out of its array could still be written by rawValue but would not be recognised
// when read back.
template <typename E, std::size_t N> std::optional<E> fromRaw(const std::array<E, N>& all, QStringView raw) {
    for (const E value : all)
        if (raw == rawValue(value))
            return value;
    return std::nullopt;
}

// The plain comparison settles identical texts without normalizing. Otherwise both sides are
// composed first: "é" as one code unit and "e" plus U+0301 as two differ on the left but match on
// the right.
bool sameText(const QString& a, const QString& b) {
    return a == b || text::nfc(a) == text::nfc(b);
}

bool sameTexts(const QStringList& a, const QStringList& b) {
    // Equal sizes must be established first, because the loop indexes b with positions taken from
    // a. Order counts too: the same texts in another order are different lists.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i]))
            return false;
    return true;
}

bool sameOptionalText(const std::optional<QString>& a, const std::optional<QString>& b) {
    // Handles the cases where a side is absent, which also makes the dereferences below valid. Two
    // absent values are equal, while an absent one and an empty text are not.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return sameText(*a, *b);
}

// The element type picks the rawValue overload. List order is kept, and an empty list gives an
// empty array rather than a missing key.
template <typename E> QJsonArray rawValues(const QList<E>& values) {
    QJsonArray array;
    for (const E value : values)
        array.append(rawValue(value));
    return array;
}

// Writes all seven fields even when they hold defaults, so reading the result back does not depend
// on the fallbacks in decodeCommand. The order of the entries here has no effect on the output,
// since QJsonObject sorts its keys.
QJsonObject toJson(const PluginCommand& command) {
    return {{u"id"_qs, command.id},
            {u"title"_qs, command.title},
            {u"detail"_qs, command.detail},
            {u"runtime"_qs, rawValue(command.runtime)},
            {u"entrypoint"_qs, command.entrypoint},
            {u"arguments"_qs, QJsonArray::fromStringList(command.arguments)},
            {u"timeoutSeconds"_qs, command.timeoutSeconds}};
}

// The default value goes out as a JSON string whatever the kind: a number setting with default 5
// is written as "5", which is the form decodeSetting reads.
QJsonObject toJson(const PluginSettingDefinition& setting) {
    return {{u"key"_qs, setting.key},
            {u"title"_qs, setting.title},
            {u"detail"_qs, setting.detail},
            {u"kind"_qs, rawValue(setting.kind)},
            {u"defaultValue"_qs, setting.defaultValue},
            {u"choices"_qs, QJsonArray::fromStringList(setting.choices)},
            {u"isRequired"_qs, setting.isRequired}};
}

QJsonObject toJson(const PluginTriggerDefinition& trigger) {
    QJsonObject object{{u"id"_qs, trigger.id},
                       {u"title"_qs, trigger.title},
                       {u"event"_qs, rawValue(trigger.event)},
                       {u"commandID"_qs, trigger.commandID},
                       {u"delaySeconds"_qs, trigger.delaySeconds},
                       {u"debounceSeconds"_qs, trigger.debounceSeconds}};
    // Leaving the key out keeps "no schedule" distinct from an empty one. Writing an empty text
    // instead would decode as a present schedule, and the two triggers would no longer compare
    // equal.
    if (trigger.schedule)
        object.insert(u"schedule"_qs, *trigger.schedule);
    return object;
}

// Each object's keys are read in the order of its table, so the first problem reported is the
// first in that order.
PluginCommand decodeCommand(const JsonReader& reader) {
    PluginCommand command;
    // The readers without "optional" in their name have no fallback here, so id, title and
    // entrypoint are required; the other keys get their default through value_or.
    command.id = reader.string(u"id");
    command.title = reader.string(u"title");
    command.detail = reader.optionalString(u"detail").value_or(QString());
    command.runtime =
        reader.optionalEnumeration(u"runtime", pluginRuntimeFromRaw).value_or(PluginRuntime::shell);
    command.entrypoint = reader.string(u"entrypoint");
    command.arguments = reader.optionalStringList(u"arguments").value_or(QStringList());
    // Overwrites the member's initial value, so this 60 and the initializer in PluginCommand have
    // to change together.
    command.timeoutSeconds = reader.optionalInteger(u"timeoutSeconds").value_or(60);
    return command;
}

PluginSettingDefinition decodeSetting(const JsonReader& reader) {
    PluginSettingDefinition setting;
    setting.key = reader.string(u"key");
    setting.title = reader.string(u"title");
    setting.detail = reader.optionalString(u"detail").value_or(QString());
    // The kind does not steer the rest of the decoding: choices and defaultValue are read the same
    // way for each kind and are not compared with each other here.
    setting.kind =
        reader.optionalEnumeration(u"kind", pluginSettingKindFromRaw).value_or(PluginSettingKind::string);
    setting.defaultValue = reader.optionalString(u"defaultValue").value_or(QString());
    setting.choices = reader.optionalStringList(u"choices").value_or(QStringList());
    setting.isRequired = reader.optionalBoolean(u"isRequired").value_or(false);
    return setting;
}

// The event and the command come first: the defaults of the id and the title are made from them.
// Unlike make(), a present empty title stays empty.
PluginTriggerDefinition decodeTrigger(const JsonReader& reader) {
    PluginTriggerDefinition trigger;
    trigger.event = reader.enumeration(u"event", pluginTriggerEventFromRaw);
    trigger.commandID = reader.string(u"commandID");
    // With event "app-launch" and command "sync", a missing id becomes "app-launch.sync". Two
    // triggers sharing event and command therefore need ids of their own to be told apart.
    trigger.id = reader.optionalString(u"id").value_or(rawValue(trigger.event) + u'.' + trigger.commandID);
    trigger.title = reader.optionalString(u"title").value_or(title(trigger.event));
    // No fallback, so absence survives decoding; the event is not consulted either.
    trigger.schedule = reader.optionalString(u"schedule");
    trigger.delaySeconds = reader.optionalInteger(u"delaySeconds").value_or(0);
    // The same 30 stands as the initializer in PluginTriggerDefinition; keep the two equal.
    trigger.debounceSeconds = reader.optionalInteger(u"debounceSeconds").value_or(30);
    return trigger;
}

// Keeps the order of the readers. An exception from one element leaves the function at once and
// discards the partial list, so with three commands and a faulty second one, the third is not
// decoded.
template <typename T> QList<T> decodeEach(const QList<JsonReader>& readers, T (*decode)(const JsonReader&)) {
    QList<T> values;
    values.reserve(readers.size());
    for (const JsonReader& reader : readers)
        values.append(decode(reader));
    return values;
}

} // namespace

// These spellings are part of the manifest format, so changing one stops existing manifests from
// matching. The switch has no default label, which lets compilers warn about an unhandled
// enumerator; the return after it covers values outside the enum.
QString rawValue(PluginRuntime runtime) {
    switch (runtime) {
    case PluginRuntime::shell:
        return u"shell"_qs;
    case PluginRuntime::python:
        return u"python"_qs;
    case PluginRuntime::javascript:
        return u"javascript"_qs;
    case PluginRuntime::executable:
        return u"executable"_qs;
    }
    return {};
}

QString rawValue(PluginCapability capability) {
    switch (capability) {
    case PluginCapability::libraryRead:
        return u"library.read"_qs;
    case PluginCapability::libraryWrite:
        return u"library.write"_qs;
    case PluginCapability::userSelectedFiles:
        // The spelling does not follow from the enumerator's name, so it cannot be derived from
        // it.
        return u"filesystem.user-selected"_qs;
    case PluginCapability::network:
        return u"network"_qs;
    case PluginCapability::clipboard:
        return u"clipboard"_qs;
    case PluginCapability::notifications:
        return u"notifications"_qs;
    case PluginCapability::ai:
        return u"ai"_qs;
    case PluginCapability::automation:
        return u"automation"_qs;
    }
    return {};
}

// Besides being read and written as the event, these texts form the first half of generated
// trigger ids. A changed spelling would also change the id of a trigger that states none.
QString rawValue(PluginTriggerEvent event) {
    switch (event) {
    case PluginTriggerEvent::manual:
        return u"manual"_qs;
    case PluginTriggerEvent::appLaunch:
        return u"app-launch"_qs;
    case PluginTriggerEvent::libraryChanged:
        return u"library-changed"_qs;
    case PluginTriggerEvent::scheduled:
        return u"scheduled"_qs;
    }
    return {};
}

QString rawValue(PluginSettingKind kind) {
    switch (kind) {
    case PluginSettingKind::string:
        return u"string"_qs;
    case PluginSettingKind::boolean:
        return u"boolean"_qs;
    case PluginSettingKind::number:
        return u"number"_qs;
    case PluginSettingKind::choice:
        return u"choice"_qs;
    }
    return {};
}

// This and the three functions below bind fromRaw to one array and so to one enum, giving the
// decoders a plain function to hand to the reader.
std::optional<PluginRuntime> pluginRuntimeFromRaw(QStringView raw) {
    return fromRaw(allPluginRuntimes, raw);
}

std::optional<PluginCapability> pluginCapabilityFromRaw(QStringView raw) {
    return fromRaw(allPluginCapabilities, raw);
}

std::optional<PluginTriggerEvent> pluginTriggerEventFromRaw(QStringView raw) {
    return fromRaw(allPluginTriggerEvents, raw);
}

std::optional<PluginSettingKind> pluginSettingKindFromRaw(QStringView raw) {
    return fromRaw(allPluginSettingKinds, raw);
}

// Display text, separate from the raw value: the runtime stored as "javascript" is shown as
// "JavaScript for Automation". Nothing here parses a title back.
QString title(PluginRuntime runtime) {
    switch (runtime) {
    case PluginRuntime::shell:
        return u"Shell"_qs;
    case PluginRuntime::python:
        return u"Python"_qs;
    case PluginRuntime::javascript:
        return u"JavaScript for Automation"_qs;
    case PluginRuntime::executable:
        return u"Executable"_qs;
    }
    return {};
}

QString title(PluginCapability capability) {
    switch (capability) {
    case PluginCapability::libraryRead:
        return u"Read library"_qs;
    case PluginCapability::libraryWrite:
        return u"Write library"_qs;
    case PluginCapability::userSelectedFiles:
        return u"User-selected files"_qs;
    case PluginCapability::network:
        return u"Network"_qs;
    case PluginCapability::clipboard:
        return u"Clipboard"_qs;
    case PluginCapability::notifications:
        return u"Notifications"_qs;
    case PluginCapability::ai:
        return u"AI providers"_qs;
    case PluginCapability::automation:
        return u"Automation triggers"_qs;
    }
    return {};
}

// These titles can end up in stored data: decodeTrigger and make() copy one into a trigger that
// lacks its own, and toJson then writes it as ordinary text.
QString title(PluginTriggerEvent event) {
    switch (event) {
    case PluginTriggerEvent::manual:
        return u"Manual"_qs;
    case PluginTriggerEvent::appLaunch:
        return u"App launch"_qs;
    case PluginTriggerEvent::libraryChanged:
        return u"Library changed"_qs;
    case PluginTriggerEvent::scheduled:
        return u"Scheduled"_qs;
    }
    return {};
}

// A new capability needs a case here as well as in title() and rawValue(), or its explanation
// comes out empty.
QString summary(PluginCapability capability) {
    switch (capability) {
    case PluginCapability::libraryRead:
        return u"Receives the active Tavrine library path."_qs;
    case PluginCapability::libraryWrite:
        return u"May create or update files in the active library."_qs;
    case PluginCapability::userSelectedFiles:
        return u"May work with folders explicitly selected by the user."_qs;
    case PluginCapability::network:
        return u"May connect to websites and remote APIs."_qs;
    case PluginCapability::clipboard:
        return u"May read or update clipboard content."_qs;
    case PluginCapability::notifications:
        return u"May surface local notifications."_qs;
    case PluginCapability::ai:
        return u"May call configured AI providers."_qs;
    case PluginCapability::automation:
        return u"May run unattended from approved schedules and app events."_qs;
    }
    return {};
}

// Compares the whole record, not just its identity: two commands with the same id but timeouts of
// 60 and 90 are unequal. A field added to the struct must be added here to count.
bool operator==(const PluginCommand& a, const PluginCommand& b) {
    return sameText(a.id, b.id) && sameText(a.title, b.title) && sameText(a.detail, b.detail) &&
           a.runtime == b.runtime && sameText(a.entrypoint, b.entrypoint) &&
           sameTexts(a.arguments, b.arguments) && a.timeoutSeconds == b.timeoutSeconds;
}

bool operator==(const PluginSettingDefinition& a, const PluginSettingDefinition& b) {
    return sameText(a.key, b.key) && sameText(a.title, b.title) && sameText(a.detail, b.detail) &&
           a.kind == b.kind && sameText(a.defaultValue, b.defaultValue) && sameTexts(a.choices, b.choices) &&
           a.isRequired == b.isRequired;
}

// Numbers and the event must match exactly; only the texts get canonical equivalence.
bool operator==(const PluginTriggerDefinition& a, const PluginTriggerDefinition& b) {
    return sameText(a.id, b.id) && sameText(a.title, b.title) && a.event == b.event &&
           sameText(a.commandID, b.commandID) && sameOptionalText(a.schedule, b.schedule) &&
           a.delaySeconds == b.delaySeconds && a.debounceSeconds == b.debounceSeconds;
}

// The lists compare element by element in order, so capabilities network, ai differ from ai,
// network. Defaults are filled in during decoding, so a manifest that omits apiVersion equals one
// that states 1.
bool operator==(const PluginManifest& a, const PluginManifest& b) {
    return a.apiVersion == b.apiVersion && sameText(a.id, b.id) && sameText(a.name, b.name) &&
           sameText(a.version, b.version) && sameText(a.author, b.author) &&
           sameText(a.description, b.description) && a.commands == b.commands &&
           a.capabilities == b.capabilities && a.settings == b.settings && a.triggers == b.triggers;
}

PluginTriggerDefinition PluginTriggerDefinition::make(const std::optional<QString>& id, const QString& title,
                                                      PluginTriggerEvent event, const QString& commandID,
                                                      const std::optional<QString>& schedule,
                                                      qint64 delaySeconds, qint64 debounceSeconds) {
    PluginTriggerDefinition trigger;
    // The same rule as in decodeTrigger, so a trigger built in code and one read from a file get
    // the same id: "scheduled" and "backup" give "scheduled.backup". Change both together.
    trigger.id = id.value_or(rawValue(event) + u'.' + commandID);
    // The parameter hides the function of the same name, hence the qualified call.
    trigger.title = title.isEmpty() ? tavrine::title(event) : title;
    trigger.event = event;
    trigger.commandID = commandID;
    trigger.schedule = schedule;
    trigger.delaySeconds = delaySeconds;
    trigger.debounceSeconds = debounceSeconds;
    return trigger;
}

PluginManifest decodePluginManifest(const JsonReader& reader) {
    PluginManifest manifest;
    // A missing version counts as 1; another number is stored as read, without a comparison to a
    // supported version here.
    manifest.apiVersion = reader.optionalInteger(u"apiVersion").value_or(1);
    manifest.id = reader.string(u"id");
    manifest.name = reader.string(u"name");
    manifest.version = reader.string(u"version");
    manifest.author = reader.optionalString(u"author").value_or(QString());
    manifest.description = reader.optionalString(u"description").value_or(QString());
    // The commands key has no fallback, unlike capabilities, settings and triggers, which become
    // empty lists when omitted. The scalar fields come before it, so a manifest lacking its name
    // and holding a faulty command reports the name.
    manifest.commands = decodeEach(reader.objects(u"commands"), decodeCommand);
    manifest.capabilities = reader.optionalEnumerationList(u"capabilities", pluginCapabilityFromRaw)
                                .value_or(QList<PluginCapability>());
    manifest.settings =
        decodeEach(reader.optionalObjects(u"settings").value_or(QList<JsonReader>()), decodeSetting);
    manifest.triggers =
        decodeEach(reader.optionalObjects(u"triggers").value_or(QList<JsonReader>()), decodeTrigger);
    return manifest;
}

PluginManifest decodePluginManifest(const QByteArray& bytes) {
    // Parsing finishes before a key is looked up, so malformed JSON is reported ahead of missing
    // or mistyped fields.
    return decodePluginManifest(JsonReader(parseJsonDocument(bytes), QString()));
}

// Overload resolution picks the toJson for each element type, and list order is preserved. Empty
// lists are written as empty arrays, which matters for commands because the decoder requires that
// key.
QJsonObject toJson(const PluginManifest& manifest) {
    QJsonArray commands;
    for (const PluginCommand& command : manifest.commands)
        commands.append(toJson(command));
    QJsonArray settings;
    for (const PluginSettingDefinition& setting : manifest.settings)
        settings.append(toJson(setting));
    QJsonArray triggers;
    for (const PluginTriggerDefinition& trigger : manifest.triggers)
        triggers.append(toJson(trigger));
    return {{u"apiVersion"_qs, manifest.apiVersion},
            {u"id"_qs, manifest.id},
            {u"name"_qs, manifest.name},
            {u"version"_qs, manifest.version},
            {u"author"_qs, manifest.author},
            {u"description"_qs, manifest.description},
            {u"commands"_qs, commands},
            {u"capabilities"_qs, rawValues(manifest.capabilities)},
            {u"settings"_qs, settings},
            {u"triggers"_qs, triggers}};
}

} // namespace tavrine
