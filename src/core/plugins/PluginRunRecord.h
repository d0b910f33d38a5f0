#pragma once

#include "core/plugins/PluginManifest.h"
#include "core/text/Timestamp.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace tavrine {

class JsonReader;

// The outcome of one run.
enum class PluginRunStatus { succeeded, failed, timedOut, cancelled, skipped, blocked };

inline constexpr std::array<PluginRunStatus, 6> allPluginRunStatuses{
    PluginRunStatus::succeeded, PluginRunStatus::failed,  PluginRunStatus::timedOut,
    PluginRunStatus::cancelled, PluginRunStatus::skipped, PluginRunStatus::blocked};

// "succeeded", "failed", "timed-out", "cancelled", "skipped", "blocked".
QString rawValue(PluginRunStatus status);
std::optional<PluginRunStatus> pluginRunStatusFromRaw(QStringView raw);

// One finished run: what ran, when, how it ended and what it wrote.
struct PluginRunRecord {
    // The run context's runID.
    QString id;
    QString pluginID;
    QString pluginName;
    QString commandID;
    QString commandTitle;
    // Absent for manual runs.
    std::optional<QString> automationID;
    std::optional<QString> eventID;
    PluginTriggerEvent trigger = PluginTriggerEvent::manual;
    Timestamp startedAt = 0;
    Timestamp finishedAt = 0;
    PluginRunStatus status = PluginRunStatus::failed;
    // The process's exit status, or the signal that ended it; absent when no started process ended.
    std::optional<qint32> exitCode;
    // Decoded and trimmed; empty when no process ran.
    QString standardOutput;
    // The process's own text, or why no process ran.
    QString standardError;
    // Whether either stream passed its cap.
    bool outputWasTruncated = false;

    // Seconds from start to finish.
    double duration() const { return finishedAt - startedAt; }

    friend bool operator==(const PluginRunRecord&, const PluginRunRecord&) = default;
};

// The most bytes either text of a stored record takes in the history file once escaped for JSON: as
// many as the runner keeps of a stream, so output of plain text is stored whole, while output that
// escaping multiplies (a control byte takes six) is cut to fit. 100 records thus stay within about
// 26 MB however their output reads.
inline constexpr qsizetype maximumStoredTextBytes = 131072;

// The record as the history stores it: each text cut to maximumStoredTextBytes once escaped, and a
// record whose text was cut says that its output was truncated.
PluginRunRecord storedRunRecord(PluginRunRecord record);

PluginRunRecord decodePluginRunRecord(const JsonReader& reader);
QJsonObject toJson(const PluginRunRecord& record);

} // namespace tavrine
