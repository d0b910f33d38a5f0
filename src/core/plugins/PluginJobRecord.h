#pragma once

#include "core/plugins/PluginJobStatus.h"
#include "core/plugins/PluginManifest.h"
#include "core/text/Timestamp.h"

#include <QString>

#include <optional>

namespace tavrine {

// One job of the automation job ledger: one occurrence of an automation, from the moment it was
// enqueued to its terminal status.
struct PluginJobRecord {
    QString id;
    // "<pluginID>:<triggerID>".
    std::optional<QString> automationID;
    QString pluginID;
    QString commandID;
    PluginTriggerEvent trigger = PluginTriggerEvent::manual;
    std::optional<QString> triggerID;
    // The event context that caused the job.
    std::optional<QString> eventID;
    // The command run that carries the job out.
    std::optional<QString> runID;
    PluginJobStatus status = PluginJobStatus::queued;
    // When the occurrence was due.
    Timestamp scheduledFor = 0;
    // How many times the job was marked running.
    qint64 attempt = 0;
    // The occurrence's key; the ledger holds at most one job per key, for good.
    QString dedupeKey;
    Timestamp createdAt = 0;
    Timestamp updatedAt = 0;
    // When the job was last marked running.
    std::optional<Timestamp> startedAt;
    // When it reached its terminal status.
    std::optional<Timestamp> finishedAt;
    // The reason given with the terminal status.
    std::optional<QString> message;

    friend bool operator==(const PluginJobRecord&, const PluginJobRecord&) = default;
};

} // namespace tavrine
