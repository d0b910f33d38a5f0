#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tavrine {

// Where a job of the automation job ledger stands. The case order is part of the ledger's file
// format: the status column's CHECK list is written in it.
enum class PluginJobStatus {
    queued,
    running,
    succeeded,
    failed,
    timedOut,
    cancelled,
    skipped,
    interrupted,
    blocked
};

inline constexpr std::array<PluginJobStatus, 9> allPluginJobStatuses{
    PluginJobStatus::queued,  PluginJobStatus::running,     PluginJobStatus::succeeded,
    PluginJobStatus::failed,  PluginJobStatus::timedOut,    PluginJobStatus::cancelled,
    PluginJobStatus::skipped, PluginJobStatus::interrupted, PluginJobStatus::blocked};

// "queued", "running", "succeeded", "failed", "timed-out", "cancelled", "skipped", "interrupted",
// "blocked"; the FromRaw function matches them exactly and gives none for anything else.
QString rawValue(PluginJobStatus status);
std::optional<PluginJobStatus> pluginJobStatusFromRaw(QStringView raw);

// Every status but queued and running: a job in one never changes again.
constexpr bool isTerminal(PluginJobStatus status) {
    return status != PluginJobStatus::queued && status != PluginJobStatus::running;
}

// The ledger's state machine: a queued job may start (running) or be settled without running
// (skipped, interrupted, blocked, cancelled); a running job may end in any terminal status; a
// terminal job moves nowhere, not even to its own status. Nothing moves back to queued.
constexpr bool isAllowedTransition(PluginJobStatus from, PluginJobStatus to) {
    switch (from) {
    case PluginJobStatus::queued:
        return to == PluginJobStatus::running || to == PluginJobStatus::skipped ||
               to == PluginJobStatus::interrupted || to == PluginJobStatus::blocked ||
               to == PluginJobStatus::cancelled;
    case PluginJobStatus::running:
        return isTerminal(to);
    default:
        return false;
    }
}

} // namespace tavrine
