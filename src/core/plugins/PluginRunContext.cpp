/*
 * Converts run contexts and their events to and from JSON, and shortens a context whose document
 * would exceed a byte limit. Both fitting functions take the context by value and hand their own
 * copy to fit, which edits it in place and measures each attempt by encoding the whole context. It
 * first swaps the library fingerprint for its digest, then drops changed paths from the end, so
 * the cheaper loss comes first. When fit returns no document, the context still holds whatever was
 * shortened and must be encoded once more by whoever needs the bytes.
 */
#include "core/plugins/PluginRunContext.h"

#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"
#include "core/plugins/Sha256.h"

#include <QJsonArray>

#include <optional>

namespace tavrine {

// Keys read with the optional calls are the ones toJson leaves out when unset, so the two
// functions must change together.
PluginEventContext decodePluginEventContext(const JsonReader& reader) {
    PluginEventContext event;
    event.id = reader.string(u"id");
    event.origin = reader.string(u"origin");
    event.originPluginID = reader.optionalString(u"originPluginID");
    event.originPluginIDs = reader.optionalStringList(u"originPluginIDs");
    event.occurredAt = reader.date(u"occurredAt");
    event.scheduledFor = reader.optionalDate(u"scheduledFor");
    event.libraryFingerprint = reader.optionalString(u"libraryFingerprint");
    event.changedPaths = reader.stringList(u"changedPaths");
    event.causalDepth = reader.integer(u"causalDepth");
    event.causingRunID = reader.optionalString(u"causingRunID");
    event.causingRunIDs = reader.optionalStringList(u"causingRunIDs");
    // toJson writes this key only when it is true, so absence has to read as false for an event to
    // survive a round trip.
    event.changedPathsWereTruncated = reader.optionalBoolean(u"changedPathsWereTruncated").value_or(false);
    return event;
}

PluginRunContext decodePluginRunContext(const JsonReader& reader) {
    PluginRunContext context;
    context.apiVersion = reader.integer(u"apiVersion");
    context.runID = reader.string(u"runID");
    context.pluginID = reader.string(u"pluginID");
    context.commandID = reader.string(u"commandID");
    context.automationID = reader.optionalString(u"automationID");
    context.trigger = reader.enumeration(u"trigger", pluginTriggerEventFromRaw);
    if (const std::optional<JsonReader> event = reader.optionalObject(u"event"))
        context.event = decodePluginEventContext(*event);
    context.libraryPath = reader.optionalString(u"libraryPath");
    context.configuration = reader.stringMap(u"configuration");
    context.timestamp = reader.date(u"timestamp");
    return context;
}

QJsonObject toJson(const PluginEventContext& event) {
    QJsonObject object{{u"id"_qs, event.id},
                       {u"origin"_qs, event.origin},
                       {u"occurredAt"_qs, time::iso8601(event.occurredAt)},
                       {u"changedPaths"_qs, QJsonArray::fromStringList(event.changedPaths)},
                       {u"causalDepth"_qs, event.causalDepth}};
    // Unset values leave their key out instead of writing null. An optional list that is set but
    // empty is still written, as an empty array, which keeps it distinct from an unset one.
    if (event.originPluginID)
        object.insert(u"originPluginID"_qs, *event.originPluginID);
    if (event.originPluginIDs)
        object.insert(u"originPluginIDs"_qs, QJsonArray::fromStringList(*event.originPluginIDs));
    if (event.scheduledFor)
        object.insert(u"scheduledFor"_qs, time::iso8601(*event.scheduledFor));
    if (event.libraryFingerprint)
        object.insert(u"libraryFingerprint"_qs, *event.libraryFingerprint);
    if (event.causingRunID)
        object.insert(u"causingRunID"_qs, *event.causingRunID);
    if (event.causingRunIDs)
        object.insert(u"causingRunIDs"_qs, QJsonArray::fromStringList(*event.causingRunIDs));
    if (event.changedPathsWereTruncated)
        object.insert(u"changedPathsWereTruncated"_qs, true);
    return object;
}

QJsonObject toJson(const PluginRunContext& context) {
    QJsonObject configuration;
    for (auto it = context.configuration.begin(); it != context.configuration.end(); ++it)
        configuration.insert(it.key(), it.value());
    QJsonObject object{{u"apiVersion"_qs, context.apiVersion},
                       {u"runID"_qs, context.runID},
                       {u"pluginID"_qs, context.pluginID},
                       {u"commandID"_qs, context.commandID},
                       {u"trigger"_qs, rawValue(context.trigger)},
                       {u"configuration"_qs, configuration},
                       {u"timestamp"_qs, time::iso8601(context.timestamp)}};
    if (context.automationID)
        object.insert(u"automationID"_qs, *context.automationID);
    if (context.event)
        object.insert(u"event"_qs, toJson(*context.event));
    if (context.libraryPath)
        object.insert(u"libraryPath"_qs, *context.libraryPath);
    return object;
}

QByteArray runContextDocument(const PluginRunContext& context) {
    return jsonText(toJson(context), JsonStyle::compact);
}

QString shortLibraryFingerprint(const QString& fingerprint) {
    Sha256 digest;
    digest.addData(fingerprint.toUtf8());
    return u"sha256:"_qs + QString::fromLatin1(digest.result().toHex());
}

namespace {

// Fits the context in place; returns its document when that was written on the way (the last one
// that fitted), so that it need not be written again.
std::optional<QByteArray> fit(PluginRunContext& context, qsizetype maximumBytes) {
    // Only the event holds anything that may be shortened, so without one the context stays as it
    // is, whatever its size.
    if (!context.event)
        return std::nullopt;
    PluginEventContext& event = *context.event;
    std::optional<QByteArray> fitting;
    // Encodes the context as it stands at the moment of the call, including edits made through the
    // event reference. A failed try leaves the earlier fitting document in place.
    const auto fits = [&] {
        QByteArray document = runContextDocument(context);
        if (document.size() > maximumBytes)
            return false;
        fitting = std::move(document);
        return true;
    };
    // A fingerprint longer than the whole document may be, in UTF-16 code units and so in UTF-8 bytes
    // too, is not encoded only to be measured.
    const bool fingerprintTooLong =
        event.libraryFingerprint && event.libraryFingerprint->size() > maximumBytes;
    if (!fingerprintTooLong && fits())
        return fitting;
    if (event.libraryFingerprint) {
        const QString shortForm = shortLibraryFingerprint(*event.libraryFingerprint);
        // The short form is always 71 characters, 7 for the prefix and 64 for the digest. A
        // fingerprint of 71 or fewer stays whole, because replacing it would gain nothing and
        // could lengthen the document.
        if (shortForm.size() < event.libraryFingerprint->size()) {
            event.libraryFingerprint = shortForm;
            if (fits())
                return fitting;
        }
    }
    // The fingerprint may already have been replaced here, yet no document fitted, so the caller
    // has to encode the changed context itself.
    if (event.changedPaths.isEmpty())
        return std::nullopt;
    // The most paths that fit, at least one fewer than all: the flag only adds to the document.
    const QStringList paths = event.changedPaths;
    // Set before the search so that every try measures the flag's own bytes too. Setting it
    // afterwards could push a document that just fitted over the limit.
    event.changedPathsWereTruncated = true;
    qsizetype kept = 0;
    // Binary search, valid because each added path lengthens the document. With 10 paths of which
    // 6 fit, most starts at 9: 5 fits, 7 does not, 6 fits, and the loop ends with kept at 6. A
    // single path gives most 0, so the loop is skipped and the list ends up empty.
    for (qsizetype most = paths.size() - 1; kept < most;) {
        // Rounds up so that tried is always above kept. With kept 5 and most 6, rounding down
        // would try 5 again without end.
        const qsizetype tried = kept + (most - kept + 1) / 2;
        event.changedPaths = paths.first(tried);
        if (fits())
            kept = tried;
        else
            most = tried - 1;
    }
    // The last try may have been one that failed, leaving too many paths in the event, so the list
    // is set back to the count that fitted.
    event.changedPaths = paths.first(kept);
    // Only tries that fitted were kept, the last of them with `kept` paths; none when none fitted.
    return fitting;
}

} // namespace

PluginRunContext fittedRunContext(PluginRunContext context, qsizetype maximumBytes) {
    fit(context, maximumBytes);
    return context;
}

QByteArray fittedRunContextDocument(PluginRunContext context, qsizetype maximumBytes) {
    if (std::optional<QByteArray> document = fit(context, maximumBytes))
        return *std::move(document);
    // Reached when fit wrote no fitting document. The result can therefore exceed maximumBytes,
    // and callers that need a hard limit must check its size.
    return runContextDocument(context);
}

} // namespace tavrine
