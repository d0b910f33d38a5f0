#pragma once

#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/PluginRunRecord.h"
#include "core/text/Timestamp.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace tavrine {

class JsonReader;

// How one automation attempt ended.
enum class PluginAutomationOutcome { succeeded, failed, timedOut, cancelled, blocked, skipped };

inline constexpr std::array<PluginAutomationOutcome, 6> allPluginAutomationOutcomes{
    PluginAutomationOutcome::succeeded, PluginAutomationOutcome::failed,  PluginAutomationOutcome::timedOut,
    PluginAutomationOutcome::cancelled, PluginAutomationOutcome::blocked, PluginAutomationOutcome::skipped};

// "succeeded", "failed", "timed-out", "cancelled", "blocked", "skipped".
QString rawValue(PluginAutomationOutcome outcome);
std::optional<PluginAutomationOutcome> pluginAutomationOutcomeFromRaw(QStringView raw);
// The outcome of the same name (the two enums list skipped and blocked in opposite orders).
PluginAutomationOutcome pluginAutomationOutcome(PluginRunStatus status);

// The stored state of one automation: one non-manual trigger of one installed plugin.
struct PluginAutomationState {
    QString pluginID;
    QString triggerID;
    // Whether it may run unattended.
    bool enabled = false;
    // The user's schedule in place of the trigger's declared one.
    std::optional<PluginAutomationSchedule> scheduleOverride;
    std::optional<Timestamp> lastAttemptAt;
    std::optional<Timestamp> nextAttemptAt;
    std::optional<Timestamp> lastRunAt;
    std::optional<PluginAutomationOutcome> lastOutcome;
    std::optional<QString> lastMessage;
    // Attempts in a row that failed, timed out or were blocked.
    qint64 consecutiveFailures = 0;

    PluginAutomationState() = default;
    // A negative consecutiveFailures is stored as 0.
    PluginAutomationState(QString pluginID, QString triggerID, bool enabled,
                          std::optional<PluginAutomationSchedule> scheduleOverride,
                          std::optional<Timestamp> lastAttemptAt, std::optional<Timestamp> nextAttemptAt,
                          std::optional<Timestamp> lastRunAt,
                          std::optional<PluginAutomationOutcome> lastOutcome,
                          std::optional<QString> lastMessage, qint64 consecutiveFailures);

    // "<pluginID>:<triggerID>".
    QString id() const { return pluginID + u':' + triggerID; }

    friend bool operator==(const PluginAutomationState&, const PluginAutomationState&) = default;
};

// Reads consecutiveFailures as stored, negative or not.
PluginAutomationState decodePluginAutomationState(const JsonReader& reader);
QJsonObject toJson(const PluginAutomationState& state);

} // namespace tavrine
