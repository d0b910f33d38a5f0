#pragma once

#include "core/plugins/PluginManifest.h"
#include "core/text/Timestamp.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

class JsonReader;

// The event that caused a run. Origins in use: "app-launch", "user", "filesystem", "plugin",
// "schedule".
struct PluginEventContext {
    QString id;
    QString origin;
    // For events caused by plugin runs: the first of originPluginIDs.
    std::optional<QString> originPluginID;
    // For events caused by plugin runs: those plugins' ids, sorted.
    std::optional<QStringList> originPluginIDs;
    Timestamp occurredAt = 0;
    // Set on events of scheduled automations.
    std::optional<Timestamp> scheduledFor;
    std::optional<QString> libraryFingerprint;
    // Library files that changed, relative to the library folder.
    QStringList changedPaths;
    // 0 unless a plugin run caused the event: then one more than that run's event's depth.
    qint64 causalDepth = 0;
    std::optional<QString> causingRunID;
    std::optional<QStringList> causingRunIDs;
    // Set when changedPaths holds only the first of the paths: the others did not fit in a run's
    // context (fittedRunContext). Written only when set.
    bool changedPathsWereTruncated = false;

    friend bool operator==(const PluginEventContext&, const PluginEventContext&) = default;
};

// What a run is about; written to the plugin process's standard input as one compact JSON document.
struct PluginRunContext {
    qint64 apiVersion = 1;
    // A fresh upper-case UUID per run; it becomes the record's id.
    QString runID;
    QString pluginID;
    QString commandID;
    std::optional<QString> automationID;
    PluginTriggerEvent trigger = PluginTriggerEvent::manual;
    std::optional<PluginEventContext> event;
    // Only for plugins that declare library access, when a library is chosen.
    std::optional<QString> libraryPath;
    // The plugin's stored setting values, as stored.
    QMap<QString, QString> configuration;
    Timestamp timestamp = 0;

    friend bool operator==(const PluginRunContext&, const PluginRunContext&) = default;
};

PluginEventContext decodePluginEventContext(const JsonReader& reader);
PluginRunContext decodePluginRunContext(const JsonReader& reader);
QJsonObject toJson(const PluginEventContext& event);
QJsonObject toJson(const PluginRunContext& context);

// The document a plugin reads on standard input: compact UTF-8 JSON, no trailing line break.
QByteArray runContextDocument(const PluginRunContext& context);

// The short form of a library fingerprint, "sha256:" and the SHA-256 of its UTF-8 in lower-case
// hexadecimal: like the fingerprint, it changes whenever the library does.
QString shortLibraryFingerprint(const QString& fingerprint);

// The context as a run sends it: unchanged while its document holds at most `maximumBytes`. Past
// that, the event's library fingerprint (one line per file of the library) goes in its short form;
// and should the document still be too long, the event keeps only the first of its changed paths,
// as many as fit, with changedPathsWereTruncated set. Nothing else is cut: a context too long for
// other reasons stays too long.
PluginRunContext fittedRunContext(PluginRunContext context, qsizetype maximumBytes);
// runContextDocument(fittedRunContext(context, maximumBytes)), without writing the document twice.
QByteArray fittedRunContextDocument(PluginRunContext context, qsizetype maximumBytes);

} // namespace tavrine
