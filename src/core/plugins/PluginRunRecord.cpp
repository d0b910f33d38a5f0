/*
 * Translates run records and their statuses to and from JSON, and bounds the texts of a record
 * before it is stored. The status spellings exist only in rawValue, which serves both writing and
 * reading. Decoding checks the exit code's range but does not bound the texts, and toJson writes
 * them as given, so storedRunRecord has to be applied before encoding for the size limit to hold.
 */
#include "core/plugins/PluginRunRecord.h"

#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"

#include <limits>

namespace tavrine {

QString rawValue(PluginRunStatus status) {
    switch (status) {
    case PluginRunStatus::succeeded:
        return u"succeeded"_qs;
    case PluginRunStatus::failed:
        return u"failed"_qs;
    case PluginRunStatus::timedOut:
        return u"timed-out"_qs;
    case PluginRunStatus::cancelled:
        return u"cancelled"_qs;
    case PluginRunStatus::skipped:
        return u"skipped"_qs;
    case PluginRunStatus::blocked:
        return u"blocked"_qs;
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new status has no spelling.
    return {};
}

// Searches by comparing against rawValue, so the match is exact and case-sensitive. A status
// missing from allPluginRunStatuses could be written but not read back.
std::optional<PluginRunStatus> pluginRunStatusFromRaw(QStringView raw) {
    for (const PluginRunStatus status : allPluginRunStatuses)
        if (raw == rawValue(status))
            return status;
    return std::nullopt;
}

PluginRunRecord decodePluginRunRecord(const JsonReader& reader) {
    PluginRunRecord record;
    record.id = reader.string(u"id");
    record.pluginID = reader.string(u"pluginID");
    record.pluginName = reader.string(u"pluginName");
    record.commandID = reader.string(u"commandID");
    record.commandTitle = reader.string(u"commandTitle");
    record.automationID = reader.optionalString(u"automationID");
    record.eventID = reader.optionalString(u"eventID");
    record.trigger = reader.enumeration(u"trigger", pluginTriggerEventFromRaw);
    record.startedAt = reader.date(u"startedAt");
    record.finishedAt = reader.date(u"finishedAt");
    record.status = reader.enumeration(u"status", pluginRunStatusFromRaw);
    if (const std::optional<qint64> exitCode = reader.optionalInteger(u"exitCode")) {
        // Checked before narrowing, since a value such as 2147483648 would otherwise turn into a
        // negative exit code.
        if (*exitCode < std::numeric_limits<qint32>::min() || *exitCode > std::numeric_limits<qint32>::max())
            throw JsonDecodingError::typeMismatch(reader.pathOf(u"exitCode"), u"a 32-bit integer"_qs);
        record.exitCode = static_cast<qint32>(*exitCode);
    }
    record.standardOutput = reader.string(u"standardOutput");
    record.standardError = reader.string(u"standardError");
    record.outputWasTruncated = reader.boolean(u"outputWasTruncated");
    return record;
}

PluginRunRecord storedRunRecord(PluginRunRecord record) {
    for (QString* text : {&record.standardOutput, &record.standardError}) {
        // The limit applies to the escaped length while kept counts characters of the unescaped
        // text. At six bytes per control character, 131072 bytes hold 21845 of them, so a text of
        // 30000 is cut to about that many.
        const qsizetype kept = escapedJsonPrefix(*text, maximumStoredTextBytes);
        if (kept < text->size()) {
            text->truncate(kept);
            // Only ever raised, so a truncation noted earlier survives even when both texts fit
            // here.
            record.outputWasTruncated = true;
        }
    }
    return record;
}

QJsonObject toJson(const PluginRunRecord& record) {
    QJsonObject object{{u"id"_qs, record.id},
                       {u"pluginID"_qs, record.pluginID},
                       {u"pluginName"_qs, record.pluginName},
                       {u"commandID"_qs, record.commandID},
                       {u"commandTitle"_qs, record.commandTitle},
                       {u"trigger"_qs, rawValue(record.trigger)},
                       {u"startedAt"_qs, time::iso8601(record.startedAt)},
                       {u"finishedAt"_qs, time::iso8601(record.finishedAt)},
                       {u"status"_qs, rawValue(record.status)},
                       {u"standardOutput"_qs, record.standardOutput},
                       {u"standardError"_qs, record.standardError},
                       {u"outputWasTruncated"_qs, record.outputWasTruncated}};
    // An absent exit code leaves its key out, which keeps it distinct from an exit code of 0 when
    // the record is read back.
    if (record.automationID)
        object.insert(u"automationID"_qs, *record.automationID);
    if (record.eventID)
        object.insert(u"eventID"_qs, *record.eventID);
    if (record.exitCode)
        object.insert(u"exitCode"_qs, *record.exitCode);
    return object;
}

} // namespace tavrine
